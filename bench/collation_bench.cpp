// Turkish alphabetical order on 20000 customer names: the list's keys and sort, the direct
// comparison, and SQL's ORDER BY ... COLLATE TR beside the byte order it replaces.
// Run: build/bench/collation_bench [count]
#include "bench/timing.h"
#include "core/collation.h"
#include "core/database.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace zembra;

namespace {

// The fixed seed gives the same list on each run, so times can be compared. There are 14 * 10 =
// 140 pairs of words, so 20000 names share each pair about 143 times and many comparisons go as
// far as the number, which makes each name unique.
QStringList names(int count) {
    const QStringList first = {"Çağrı", "Oğuz",   "Şule", "Ümit",  "İlker", "Ilgın", "Ahmet",
                               "ÖZGÜR", "zeynep", "Gül",  "Hakan", "Sedat", "Uğur",  "Cem"};
    const QStringList second = {"Gıda",   "Tekstil", "İnşaat", "Oto",       "Halı",
                                "Market", "Ticaret", "Yapı",   "Ltd. Şti.", "A.Ş."};
    QRandomGenerator random(20240315);
    QStringList made;
    for (int i = 0; i < count; ++i)
        made << first[random.bounded(first.size())] + u' ' + second[random.bounded(second.size())] +
                    u' ' + QString::number(i);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // An argument that is not a number is read as 0 and gives an empty list.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const QStringList list = names(count);
    const int runs = 5;

    const double keyed = bench::best_ms(runs, [&] {
        std::vector<QString> keys;
        keys.reserve(size_t(list.size()));
        // A key is built once for each name, and the sort then compares finished keys.
        for (const QString& name : list) keys.push_back(collation::sort_key(name));
        std::vector<int> order(keys.size());
        // Sorts positions instead of names, so the keys stay where they are and the comparator can
        // look them up.
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    });
    // The copy is part of the time, because sorting in place would hand later runs a list already
    // in order. The direct variant below copies too.
    const double plain = bench::best_ms(runs, [&] {
        std::vector<QString> copy(list.begin(), list.end());
        std::stable_sort(copy.begin(), copy.end());
    });
    bench::ratio("keys and sort", keyed, "sort by code units", plain);
    const double direct = bench::best_ms(runs, [&] {
        std::vector<QString> copy(list.begin(), list.end());
        std::stable_sort(copy.begin(), copy.end(), [](const QString& a, const QString& b) {
            return collation::compare(a, b) < 0;
        });
    });
    bench::ratio("direct comparisons", direct, "sort by code units", plain);

    const SqliteHandle handle = open_sqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
    Connection c(handle.get());
    c.exec(QStringLiteral("CREATE TABLE names(id INTEGER PRIMARY KEY, title TEXT)"));
    // One transaction spares a commit for each inserted row.
    c.exec(QStringLiteral("BEGIN"));
    for (const QString& name : list)
        c.exec(QStringLiteral("INSERT INTO names(title) VALUES(?)"), {name});
    c.exec(QStringLiteral("COMMIT"));
    // The table has no index on title, so SQLite sorts anew for each query. The empty callback
    // leaves reading and sorting as the cost.
    const auto read = [&](const QString& order) {
        return bench::best_ms(runs, [&] {
            c.each_row(QStringLiteral("SELECT id, title FROM names ORDER BY ") + order, {},
                       [](sqlite3_stmt*) {});
        });
    };
    bench::ratio("ORDER BY title COLLATE TR, id", read(QStringLiteral("title COLLATE TR, id")),
                 "COLLATE NOCASE, id", read(QStringLiteral("title COLLATE NOCASE, id")));
    return 0;
}
