// Turkish alphabetical order: the comparison itself, its keys, SQL's "COLLATE TR" on every
// connection, and the lists of the service that sort customers by name.
#include "core/collation.h"
#include "support/ledger_fixture.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Every way of comparing must agree; gives the common answer as -1, 0 or 1.
int sign(int value) {
    // Comparisons promise a sign but no size, so -7 becomes 0 - 1 = -1 and can be matched with the
    // results of the other routes.
    return (value > 0) - (value < 0);
}

// Compares a and b as QStrings, as UTF-8 and by their sort keys. If the three signs differ, the
// result is 99, which equals no expected order, so the calling test fails and the warning tells
// which route strayed.
int checked_compare(const QString& a, const QString& b) {
    const int direct = sign(collation::compare(a, b));
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const int utf8 = sign(collation::compare_utf8({left.constData(), size_t(left.size())},
                                                  {right.constData(), size_t(right.size())}));
    const int keys = sign(collation::sort_key(a).compare(collation::sort_key(b)));
    if (direct != utf8 || direct != keys)
        qWarning() << a << b << "direct" << direct << "utf8" << utf8 << "keys" << keys;
    return direct == utf8 && direct == keys ? direct : 99;
}

// The table is temporary, so each connection has its own, and clearing it lets one connection be
// used more than once. Callers pass the names in reverse, so a query that did not sort would be
// noticed.
QStringList sql_order(Connection& connection, const QStringList& names) {
    connection.exec("CREATE TEMP TABLE IF NOT EXISTS names(name TEXT)");
    connection.exec("DELETE FROM names");
    for (const QString& name : names) connection.exec("INSERT INTO names VALUES(?)", {name});
    QStringList sorted;
    for (const Record& row : connection.rows("SELECT name FROM names ORDER BY name COLLATE TR"))
        sorted << row.text("name");
    return sorted;
}

// No two entries compare as equal, so there is just one right order and an unstable sort cannot
// upset the tests. Capitals and small letters are mixed, which an order by code points would pull
// apart.
const QStringList ALPHABETICAL = {"1. Cadde", "Ahmet", "ayşe", "Cem",     "ÇAĞRI", "çiçek",
                                  "Dilek",    "Ege",   "Gül",  "Ğ harfi", "Hakan", "Ilgın",
                                  "ırmak",    "İlker", "izci", "Oğuz",    "Ömer",  "öykü",
                                  "Sedat",    "Şule",  "Uğur", "Ümit",    "Zeynep"};

}  // namespace

class TestCollation : public QObject {
    Q_OBJECT

  private slots:
    void pairs_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("Ç after C") << "ÇAĞRI"
                                   << "Cem" << 1;
        QTest::newRow("Ç before D") << "ÇAĞRI"
                                    << "Dilek" << -1;
        QTest::newRow("Ç before O") << "ÇAĞRI"
                                    << "Oğuz" << -1;
        QTest::newRow("ç small before d") << "çiçek"
                                          << "d" << -1;
        QTest::newRow("Ö after O") << "Ömer"
                                   << "Oğuz" << 1;
        QTest::newRow("Ö before P") << "Ömer"
                                    << "Pınar" << -1;
        QTest::newRow("Ş after S") << "Şule"
                                   << "Sedat" << 1;
        QTest::newRow("Ş before T") << "Şule"
                                    << "Tarık" << -1;
        QTest::newRow("Ü after U") << "Ümit"
                                   << "Uğur" << 1;
        QTest::newRow("Ü before V") << "Ümit"
                                    << "Veli" << -1;
        // The second letter decides, ğ after g, although the third letters, a and z, point the
        // other way.
        QTest::newRow("Ğ after G") << "ağa"
                                   << "agz" << 1;
        QTest::newRow("ğ before h") << "ağ"
                                    << "ah" << -1;
        QTest::newRow("ı before i") << "ılık"
                                    << "ilik" << -1;
        QTest::newRow("I is ı") << "ILIK"
                                << "ılık" << 0;
        QTest::newRow("İ is i") << "İZMİR"
                                << "izmir" << 0;
        QTest::newRow("I is not i") << "ISPARTA"
                                    << "isparta" << -1;
        QTest::newRow("capitals and small alike") << "ŞAHİN ÇİÇEK"
                                                  << "şahin çiçek" << 0;
        QTest::newRow("ö and Ö alike") << "ÖZGÜR"
                                       << "özgür" << 0;
        QTest::newRow("prefix first") << "Ali"
                                      << "Ali Veli" << -1;
        QTest::newRow("space before letters") << "Ali Veli"
                                              << "Alican" << -1;
        QTest::newRow("digits before letters") << "3M"
                                               << "Ahmet" << -1;
        QTest::newRow("digits in order") << "Şube 2"
                                         << "Şube 3" << -1;
        QTest::newRow("circumflex ignored") << "Hâlâ"
                                            << "hala" << 0;
        QTest::newRow("accented before next letter") << "Âdem"
                                                     << "Bora" << -1;
        QTest::newRow("q between p and r") << "Qatar"
                                           << "Pınar" << 1;
        QTest::newRow("q before r") << "Qatar"
                                    << "Rıza" << -1;
        QTest::newRow("w after v") << "Wolf"
                                   << "Veli" << 1;
        QTest::newRow("x before y") << "Xenon"
                                    << "Yusuf" << -1;
        QTest::newRow("letters of other alphabets after z") << "Ωmega"
                                                            << "Zeynep" << 1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
        QTest::newRow("empty equal") << ""
                                     << "" << 0;
        QTest::newRow("decomposed İ") << QString("I") + QChar(0x0307) + "ZMİR"
                                      << "izmir" << 0;
        // Each of these signs takes two UTF-16 units and four UTF-8 bytes, and the two differ in
        // the last of them; the three routes must still agree on the order.
        QTest::newRow("outside the basic plane") << "a😀"
                                                 << "a😁" << -1;
        QTest::newRow("decomposed İ after a common start") << QString("BI") + QChar(0x0307) + "R"
                                                           << "BİR" << 0;
        QTest::newRow("I and decomposed İ after a common start")
            << "BIR" << QString("BI") + QChar(0x0307) + "R" << -1;
        // In UTF-8 ö is C3 B6 and ç is C3 A7. The first difference lies inside a letter, so a
        // comparison that skips equal bytes must step back to the letter's start.
        QTest::newRow("letters sharing their first byte") << "kö"
                                                          << "kç" << 1;
        // Digits are compared one by one, not as numbers: 1 comes before 2, so 12 stands before 2.
        QTest::newRow("long common start") << "Yılmaz Ticaret Şube 12"
                                           << "Yılmaz Ticaret Şube 2" << -1;
    }
    void pairs() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(checked_compare(a, b), order);
        // Swapping the sides must flip the sign, and a tie must stay a tie; a sort relies on both.
        QCOMPARE(checked_compare(b, a), -order);
    }

    void broken_utf8_is_compared_without_harm() {
        // The last byte opens a two-byte letter whose second byte is absent. The text must still
        // sort after the same one without it, and be equal to itself.
        const std::string broken = "Ali\xC3";
        const std::string whole = "Ali";
        QCOMPARE(sign(collation::compare_utf8(broken, whole)), 1);
        QCOMPARE(collation::compare_utf8(broken, broken), 0);
    }

    void sorting_by_keys_gives_the_alphabet() {
        QStringList shuffled = ALPHABETICAL;
        std::reverse(shuffled.begin(), shuffled.end());
        // Plain < on the keys is enough to give the alphabet, with no call of collation::compare.
        std::sort(shuffled.begin(), shuffled.end(), [](const QString& a, const QString& b) {
            return collation::sort_key(a) < collation::sort_key(b);
        });
        QCOMPARE(shuffled, ALPHABETICAL);
    }

    void every_connection_sorts_by_the_alphabet() {
        // Declared first, so it is destroyed last, after the connections to the files inside it
        // are closed.
        QTemporaryDir dir;
        const QString path = dir.filePath("names.sqlite3");
        QStringList reversed = ALPHABETICAL;
        std::reverse(reversed.begin(), reversed.end());
        {
            // This block ends before the file is opened again for reading. The Connection works on
            // the raw handle, so it is declared after the handle and is destroyed before it.
            const SqliteHandle handle =
                open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Connection connection(handle.get());
            QCOMPARE(sql_order(connection, reversed), ALPHABETICAL);
            connection.exec("CREATE TABLE kept(name TEXT)");
            for (const QString& name : reversed)
                connection.exec("INSERT INTO kept VALUES(?)", {name});
        }
        // SQLite registers a collation per connection and does not keep its code in the file, so a
        // new connection must be given TR again, even a read-only one; without it the query below
        // fails.
        const SqliteHandle reader = open_sqlite(path, SQLITE_OPEN_READONLY);
        Connection connection(reader.get());
        QStringList sorted;
        for (const Record& row : connection.rows("SELECT name FROM kept ORDER BY name COLLATE TR"))
            sorted << row.text("name");
        QCOMPARE(sorted, ALPHABETICAL);
        Database database(dir.filePath("cari.sqlite3"));
        QCOMPARE(sql_order(database.connection(), reversed), ALPHABETICAL);
    }

    void customer_lists_follow_the_alphabet() {
        LedgerFixture f;
        const QStringList titles = {"Zeynep Gıda",  "Oğuz Ticaret", "ÇAĞRI YAPI",
                                    "Cem Ltd",      "Ümit Market",  "Şule Tekstil",
                                    "Sedat İnşaat", "Ilgın Halı",   "İlker Oto"};
        for (const QString& title : titles) f.customer(title);
        const QStringList expected = {"Cem Ltd",      "ÇAĞRI YAPI",   "Ilgın Halı",
                                      "İlker Oto",    "Oğuz Ticaret", "Sedat İnşaat",
                                      "Şule Tekstil", "Ümit Market",  "Zeynep Gıda"};
        QStringList listed;
        for (const Record& row : f.service->customers()) listed << row.text("title");
        QCOMPARE(listed, expected);
        QStringList chosen;
        for (const CustomerChoice& choice : f.service->customer_choices()) chosen << choice.title;
        QCOMPARE(chosen, expected);
        QStringList found;
        for (const CustomerHit& hit : f.service->find_customers("t", 20).hits) found << hit.title;
        // Six of the nine titles hold a t, in either case; Zeynep Gıda, ÇAĞRI YAPI and Ilgın Halı
        // have none and drop out.
        QCOMPARE(found, (QStringList{"Cem Ltd", "İlker Oto", "Oğuz Ticaret", "Sedat İnşaat",
                                     "Şule Tekstil", "Ümit Market"}));
    }
};

QTEST_GUILESS_MAIN(TestCollation)
#include "test_collation.moc"
