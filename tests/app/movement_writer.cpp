// Keeps writing movements into a data file until it is killed, as a busy program would. Each
// transaction books one sale on account to the first customer and the same amount collected
// from the second, with its audit row, so every committed state has balances that sum to zero
// and exactly two movements for each "writer" audit row. Prints "writing" after the first
// commit. Arguments: the data file.
#include "core/database.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

using namespace zembra;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) return 2;
    Database db(QString::fromLocal8Bit(argv[1]));
    const qint64 user = db.connection().scalar("SELECT MIN(id) FROM users").toLongLong();
    const Records customers = db.rows("SELECT id FROM customers ORDER BY id LIMIT 2");
    if (customers.size() != 2) return 3;
    const qint64 debtor = customers[0].integer("id");
    const qint64 payer = customers[1].integer("id");
    for (qint64 round = 1;; ++round) {
        const qint64 amount = 100 + round % 997;
        const QString at =
            QStringLiteral("2024-03-01T10:%1:00").arg(round % 60, 2, 10, QChar(u'0'));
        db.transaction([&](Connection& c) {
            const QString insert = QStringLiteral(
                "INSERT INTO movements(customer_id, occurred_at, kind, amount, user_id, "
                "created_at) VALUES(?, ?, ?, ?, ?, ?)");
            c.insert(insert, {debtor, at, QStringLiteral("Borçlandır"), amount, user, at});
            c.insert(insert, {payer, at, QStringLiteral("Tahsilat"), amount, user, at});
            c.exec(
                "INSERT INTO audit(at, user_id, action, entity, detail) "
                "VALUES(?, ?, 'writer', 'movement', ?)",
                {at, user, QString::number(round)});
        });
        if (round == 1) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
        // A busy program still leaves the file between its writes; SQLite's waiting is not
        // fair, and a loop without a pause could starve the other process's one write.
        ::usleep(1000);
    }
}
