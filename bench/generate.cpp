/*
 * Fills a fresh database with repeatable made-up trade: one administrator, numbered customers, and
 * movements spread evenly over the chosen years. A random weight per customer decides how often a
 * movement falls to them, and a running balance kept in memory decides which kinds and amounts can
 * come next. Customers go in before the movements that refer to them. The file is then closed and
 * opened again through the service under a fixed clock.
 */
#include "bench/generate.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/money.h"
#include "core/service.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <random>
#include <vector>

namespace zembra::bench {
namespace {

// What a customer owes in cents after the movements so far, deleted ones left out; it can fall
// below zero.
struct Account {
    qint64 balance = 0;
};

// Customers differ a lot in activity: a few regulars make most of the movements.
std::vector<double> activity_weights(int customers, std::mt19937_64& random) {
    std::vector<double> weights(static_cast<size_t>(customers));
    // The median weight is 1; one standard deviation above it is e^1.2, about 3.3, and two about
    // 11.
    std::lognormal_distribution<double> spread(0.0, 1.2);
    for (double& weight : weights) weight = spread(random);
    return weights;
}

// Ids are set to 1..customers because generate() turns a drawn index into an id by adding one.
void insert_customers(Connection& c, int customers) {
    for (int i = 1; i <= customers; ++i)
        c.exec(QStringLiteral("INSERT INTO customers(id, code, title, phone, credit_limit, "
                              "created_at, company_id) VALUES(?, ?, ?, ?, ?, ?, 1)"),
               {i, QStringLiteral("CR-%1").arg(i, 6, 10, QChar(u'0')),
                QStringLiteral("Müşteri %1 Ticaret").arg(i),
                QStringLiteral("0532 %1").arg(1000000 + i), qint64(i % 7 == 0 ? 5000000 : 0),
                QStringLiteral("2020-01-01T09:00:00")});
}

}  // namespace

void generate(const GeneratorOptions& options) {
    QFile::remove(options.path);
    // All draws share this one generator, so adding or moving a draw changes all the data after
    // it.
    std::mt19937_64 random(options.seed);
    const QDateTime end(QDate(2026, 12, 1), QTime(18, 0));
    const QDateTime start = end.addYears(-options.years);
    const qint64 span = start.secsTo(end);
    {
        Database db(options.path);
        db.connection().exec(QStringLiteral(
            "INSERT INTO users(id, username, password, role, created_at, credential_kind) "
            "VALUES(1, 'yonetici', 'x', 'admin', '2020-01-01T09:00:00', 'pin')"));
        db.transaction([&](Connection& c) { insert_customers(c, options.customers); });

        const std::vector<double> weights = activity_weights(options.customers, random);
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Account> accounts(static_cast<size_t>(options.customers) + 1);
        const QString insert = QStringLiteral(
            "INSERT INTO movements(customer_id, occurred_at, kind, amount, description, due_date, "
            "user_id, created_at, deleted_at, deleted_by) VALUES(?, ?, ?, ?, ?, ?, 1, ?, ?, ?)");
        const int batch = 50000;
        for (int first = 0; first < options.movements; first += batch) {
            db.transaction([&](Connection& c) {
                for (int i = first; i < std::min(options.movements, first + batch); ++i) {
                    const qint64 customer = pick(random) + 1;
                    Account& account = accounts[static_cast<size_t>(customer)];
                    // With the defaults the even step is about 158 seconds and the random part up
                    // to 599, so neighbouring rows can be slightly out of time order.
                    const QDateTime at = start.addSecs(span * i / options.movements +
                                                       static_cast<qint64>(unit(random) * 600));
                    const QString when = at.toString(u"yyyy-MM-ddTHH:mm:ss");
                    const double roll = unit(random);
                    QString kind;
                    qint64 amount = 0;
                    QVariant due;
                    // A customer who owes nothing always gets a sale on account, whatever the
                    // roll, so a payment always has a debt to cover.
                    if (roll < 0.55 || account.balance <= 0) {
                        kind = KINDS[0];
                        amount = 5000 + static_cast<qint64>(unit(random) * 500000);
                        if (unit(random) < 1.0 / 3)
                            due = at.date().addDays(15 + static_cast<int>(unit(random) * 75))
                                      .toString(Qt::ISODate);
                    } else if (roll < 0.90) {
                        kind = KINDS[2];  // a payment covering part or all of what is owed
                        // Usual pays 30% to 105% of the balance, so a debt can be overpaid;
                        // ManyOpen pays 4% to 34%. On 100000 cents, a draw of 0.5 gives 67500 or
                        // 19000.
                        const double share = options.profile == Profile::ManyOpen
                                                 ? 0.04 + 0.30 * unit(random)
                                                 : 0.3 + 0.75 * unit(random);
                        amount = std::max<qint64>(100, static_cast<qint64>(account.balance * share));
                    } else if (roll < 0.95) {
                        kind = KINDS[1];
                        amount = 1000 + static_cast<qint64>(unit(random) * 50000);
                    } else {
                        kind = KINDS[3];
                        amount = 1000 + static_cast<qint64>(unit(random) * 20000);
                    }
                    amount = std::min(amount, MAX_CENTS);
                    const bool deleted = unit(random) < 0.01;
                    // A deleted movement is stored but leaves the balance alone, so later payments
                    // are sized on live movements.
                    if (!deleted) account.balance += POSITIVE.contains(kind) ? amount : -amount;
                    c.exec(insert, {customer, when, kind, amount, QStringLiteral("Fiş %1").arg(i),
                                    due, when, deleted ? QVariant(when) : QVariant(),
                                    deleted ? QVariant(1) : QVariant()});
                }
            });
        }
    }
    // The automatic reminders come from the service's own synchronisation, as in real use.
    clock::Fake now(end);
    // Built after the fake clock and destroyed before it, so the service never sees the real time
    // here.
    Database db(options.path);
    Service service(db);
}

}  // namespace zembra::bench
