/*
 * Prepares the data for the benchmarks and provides the plain reads that the program's own code is
 * measured against. bench_options settles the path and generates the data file if it is absent;
 * Workbench then opens a private copy of it with a signed-in service. The company reads share one
 * column list and one compact row type: one lets SQLite join and sort, the other scans the table
 * and sorts in memory, and the settling builds on the latter. add_busy_customer adds a customer
 * with a long statement to a database.
 */
#include "bench/common.h"

#include "core/service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zembra::bench {
namespace {

// Has a fixed size and owns no memory, so a million rows can be collected and sorted cheaply. The
// kind is reduced to its length in bytes, which is enough to tell the four kinds apart.
struct Row {
    qint64 id, customer_id, amount;
    char occurred[24];
    int kind_bytes;
    bool dated;
};

// read_row fetches these columns by position, so the order here and there must agree. The space at
// the end lets callers append their own clauses.
const QString COLUMNS = QStringLiteral(
    "SELECT m.id, m.customer_id, m.occurred_at, m.kind, m.amount, m.due_date FROM movements m ");

Row read_row(sqlite3_stmt* s) {
    // The zeroes matter: a time of 19 bytes leaves 5 bytes of `occurred` unwritten, and
    // sorted_rows compares all 24.
    Row row{};
    row.id = sqlite3_column_int64(s, 0);
    row.customer_id = sqlite3_column_int64(s, 1);
    std::memcpy(row.occurred, sqlite3_column_text(s, 2),
                std::min<size_t>(24, static_cast<size_t>(sqlite3_column_bytes(s, 2))));
    row.kind_bytes = sqlite3_column_bytes(s, 3);
    row.amount = sqlite3_column_int64(s, 4);
    row.dated = sqlite3_column_type(s, 5) != SQLITE_NULL;
    return row;
}

}  // namespace

Workbench::Workbench(const BenchOptions& options)
    : copy(working_copy(options.data.path, work.path())) {
    // After a failed copy `db` and `service` stay null, so an empty `copy` is the sign to check
    // before using them.
    if (copy.isEmpty()) return;
    db = std::make_unique<Database>(copy);
    service = std::make_unique<Service>(*db);
    service->_sign_in(1);
}

BenchOptions bench_options(const QStringList& arguments) {
    // Takes the argument after the name; a name at the very end has no value and gives the
    // fallback.
    auto option = [&](const char* name, const QString& fallback) {
        const qsizetype at = arguments.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    BenchOptions options;
    options.data.customers = option("--customers", QStringLiteral("20000")).toInt();
    options.data.movements = option("--movements", QStringLiteral("1000000")).toInt();
    const bool many_open = option("--profile", QStringLiteral("usual")) == u"open";
    options.data.profile = many_open ? Profile::ManyOpen : Profile::Usual;
    // The default name carries the profile and both counts, so different data sets do not share a
    // file.
    options.data.path = option("--data", QStringLiteral("/tmp/zembra-bench-%1%2-%3.sqlite3")
                                             .arg(many_open ? QStringLiteral("open-") : QString())
                                             .arg(options.data.customers)
                                             .arg(options.data.movements));
    options.runs = option("--runs", QStringLiteral("3")).toInt();
    // An existing file is used as it is, even if its contents do not match the counts asked for.
    if (!QFileInfo::exists(options.data.path)) {
        std::printf("generating %s ...\n", qPrintable(options.data.path));
        generate(options.data);
    }
    return options;
}

QString working_copy(const QString& source, const QString& work) {
    const QString copy = QDir(work).filePath(QStringLiteral("cari.sqlite3"));
    // QFile::copy does not overwrite, so a file already there also gives an empty result.
    return QFile::copy(source, copy) ? copy : QString();
}

size_t naive_company_read(Connection& c) {
    std::vector<Row> rows;
    c.each_row(
        COLUMNS +
            QStringLiteral("JOIN customers c ON c.id=m.customer_id WHERE c.company_id=1 "
                           "AND m.deleted_at IS NULL ORDER BY m.customer_id, m.occurred_at, m.id"),
        {}, [&](sqlite3_stmt* s) { rows.push_back(read_row(s)); });
    return rows.size();
}

std::vector<Row> sorted_rows(Connection& c) {
    std::vector<Row> rows;
    c.each_row(COLUMNS + QStringLiteral("NOT INDEXED WHERE m.deleted_at IS NULL"), {},
               [&](sqlite3_stmt* s) { rows.push_back(read_row(s)); });
    // Gives the order of the ORDER BY in naive_company_read. ISO times sort as bytes in order of
    // time, and the id decides between equal ones.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.customer_id != b.customer_id) return a.customer_id < b.customer_id;
        const int order = std::memcmp(a.occurred, b.occurred, 24);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return rows;
}

size_t fastest_company_read(Connection& c) {
    return sorted_rows(c).size();
}

size_t fastest_company_settle(Connection& c) {
    // The kinds differ in their UTF-8 length: "Borçlandır" 12, "Alacaklandır" 13,
    // "Tahsilat" 8, "Ödeme" 6.
    const auto credit = [](const Row& row) { return row.kind_bytes == 13 || row.kind_bytes == 8; };
    const std::vector<Row> rows = sorted_rows(c);
    std::vector<std::pair<qint64, qint64>> open;
    for (size_t begin = 0; begin < rows.size();) {
        size_t end = begin;
        qint64 pool = 0;
        // First pass over a customer: adds up the credits, wherever they stand in time, and finds
        // the end of the group.
        for (; end < rows.size() && rows[end].customer_id == rows[begin].customer_id; ++end)
            if (credit(rows[end])) pool += rows[end].amount;
        for (size_t i = begin; i < end; ++i) {
            if (credit(rows[i])) continue;
            // The pool covers debits from the oldest on. With 500 in credits and debits of 300 and
            // 400, the first is covered and the second keeps 200 open. An Ödeme uses up the pool
            // too, but is not listed.
            const qint64 applied = std::min(pool, rows[i].amount);
            pool -= applied;
            if (rows[i].kind_bytes == 12 && rows[i].dated && rows[i].amount > applied)
                open.emplace_back(rows[i].id, rows[i].amount - applied);
        }
        begin = end;
    }
    return open.size();
}

qint64 add_busy_customer(Database& db, int movements, const QString& description) {
    return db.transaction([&](Connection& c) {
        const qint64 id =
            c.insert(QStringLiteral("INSERT INTO customers(code, title, created_at, "
                                    "company_id) VALUES('BENCH-5000', "
                                    "'BENCH EKSTRE 5000', '2021-12-01T09:00:00', 1)"));
        const QDateTime first(QDate(2021, 12, 2), QTime(9, 0));
        for (int i = 0; i < movements; ++i) {
            // Steps of 8 hours 45 minutes, so the second movement falls on 2021-12-02T17:45:00.
            // The 64-bit product keeps large counts from overflowing.
            const QString at = first.addSecs(qint64(i) * 31500).toString(Qt::ISODate);
            c.exec(QStringLiteral("INSERT INTO movements(customer_id, occurred_at, kind, amount, "
                                  "description, user_id, created_at) VALUES(?, ?, ?, ?, ?, 1, ?)"),
                   {id, at,
                    KINDS[i % 4 == 3   ? 2
                          : i % 4 == 2 ? 3
                                       : i % 2],
                    qint64(1000 + i),
                    description.isEmpty() ? description
                                          : QStringLiteral("%1 %2").arg(description).arg(i + 1),
                    at});
        }
        return id;
    });
}

}  // namespace zembra::bench
