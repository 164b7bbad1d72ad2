// The quick search over the customer cards: what it finds, in which order, how many.
#include "support/ledger_fixture.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Keeps the order of the hits, so comparing the list checks ranking as well as content.
QStringList titles(const CustomerHits& found) {
    QStringList list;
    for (const CustomerHit& hit : found.hits) list << hit.title;
    return list;
}

}  // namespace

// Slots ending in _data fill the rows for the slot of the same name, which then runs once per row
// with a new fixture.
class TestFindCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<LedgerFixture> f;

  private slots:
    void init() { f = std::make_unique<LedgerFixture>(); }
    void cleanup() { f.reset(); }

    // Expected titles are listed in result order. All rows search the same six cards, so a row
    // also proves that the other cards stay out.
    void finds_by_title_code_and_phone_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("folded capitals") << "şahin" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("typed in capitals") << "ŞAHİN" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("ASCII for ş and İ") << "sahin" << QStringList{"ŞAHİN TİCARET"};
        QTest::newRow("ASCII for Ç, İ, Ç") << "cicek" << QStringList{"ÇİÇEK EVİ"};
        QTest::newRow("ASCII i for İ") << "iz" << QStringList{"İZMİR GIDA"};
        QTest::newRow("ı finds I only")
            << "ı" << QStringList{"ISPARTA HALI", "İZMİR GIDA", "Şükrü Kılıç"};
        QTest::newRow("typed İ is strict") << "İs" << QStringList{};
        QTest::newRow("ASCII I finds both") << "Is" << QStringList{"ISPARTA HALI"};
        // Letter case does not matter in codes either; ISPARTA HALI is the third card created and
        // so holds number 3.
        QTest::newRow("code") << "cr-000003" << QStringList{"ISPARTA HALI"};
        QTest::newRow("phone as stored") << "0246 222" << QStringList{"ISPARTA HALI"};
        QTest::newRow("phone without spaces") << "5324445566" << QStringList{"Acar"};
        // Signs are dropped on both sides: 53244455 is found inside 05324445566.
        QTest::newRow("second phone with signs") << "(532) 444-55" << QStringList{"Acar"};
        // The bare digits 05324445566 do contain 45, yet two digits are too few for a phone match.
        // With three, 455 is found in the same number.
        QTest::newRow("two digits are no phone number") << "45" << QStringList{};
        QTest::newRow("three digits are") << "455" << QStringList{"Acar"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
        // Unlike the full customer list, where an empty search shows everybody.
        QTest::newRow("empty finds nobody") << "" << QStringList{};
    }
    void finds_by_title_code_and_phone() {
        QFETCH(QString, search);
        // The order of creation decides the codes, so moving the third card would break the code
        // row.
        f->customer("ŞAHİN TİCARET");
        f->customer("İZMİR GIDA");
        f->customer("ISPARTA HALI", {{"phone", "0246 222 11 00"}});
        f->customer("Acar", {{"phone2", "0532 444 55 66"}});
        f->customer("ÇİÇEK EVİ");
        f->customer("Şükrü Kılıç");
        const CustomerHits found = f->service->find_customers(search, 50);
        QTEST(titles(found), "found");
        // With six cards and room for 50 nothing is cut off, so the total must equal the hits
        // shown.
        QCOMPARE(found.total, qint64(found.hits.size()));
    }

    // A title that begins with the text comes first, however many others hold it.
    void titles_that_begin_with_the_text_come_first() {
        // The five other titles are made first and sort before Ş, so neither age nor alphabet
        // alone could put the two expected titles on top.
        for (int i = 1; i <= 5; ++i) f->customer(QStringLiteral("ABC ŞAHİN %1").arg(i));
        f->customer("ŞAHİN DEMİR");
        f->customer("Şahin Avcı");
        const CustomerHits found = f->service->find_customers("şahin", 3);
        // Two titles begin with the text and fill the first places in title order; the third place
        // goes to the first of the rest. The total still counts 2 + 5 = 7.
        QCOMPARE(titles(found), (QStringList{"Şahin Avcı", "ŞAHİN DEMİR", "ABC ŞAHİN 1"}));
        QCOMPARE(found.total, 7);
    }

    void shows_at_most_the_limit_and_counts_all() {
        // Numbers are padded to two digits so that text order equals number order; otherwise 10
        // would sort before 2 and the last hit would not be 50.
        for (int i = 1; i <= 60; ++i)
            f->customer(QStringLiteral("MÜŞTERİ %1").arg(i, 2, 10, QChar('0')));
        const CustomerHits found = f->service->find_customers("müşteri", 50);
        QCOMPARE(found.hits.size(), size_t(50));
        // The total is counted apart from the limit: 50 are shown out of 60.
        QCOMPARE(found.total, 60);
        QCOMPARE(found.hits.front().title, QStringLiteral("MÜŞTERİ 01"));
        QCOMPARE(found.hits.back().title, QStringLiteral("MÜŞTERİ 50"));
    }

    void only_the_active_company_is_searched() {
        const qint64 here = f->customer("ŞAHİN BURADA");
        const qint64 other = f->service->save_company("İkinci Firma");
        // Saving a company does not switch to it, so this call is what places the next card, and
        // the search, in the second company.
        f->service->set_active_company(other);
        const qint64 there = f->customer("ŞAHİN ORADA");
        const CustomerHits found = f->service->find_customers("şahin", 50);
        QCOMPARE(found.hits.size(), size_t(1));
        QCOMPARE(found.hits[0].id, there);
        QVERIFY(found.hits[0].id != here);
        QCOMPARE(found.hits[0].code, f->service->customer(there).text("code"));
    }

    // Quotes and SQL wildcards are plain letters to the search.
    void typed_signs_are_only_text_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("found");
        // As a wildcard it would match both cards; as text it is only in the first title.
        QTest::newRow("percent") << "%" << 1;
        // A wildcard would match any letter and find both cards, but no card holds an underscore.
        QTest::newRow("underscore") << "_" << 0;
        QTest::newRow("quote") << "'" << 1;
        QTest::newRow("statement") << "'; DROP TABLE customers; --" << 0;
    }
    void typed_signs_are_only_text() {
        QFETCH(QString, search);
        f->customer("%100 O'NEIL");
        f->customer("BAŞKA");
        // QTEST reads the column with the type of the value given, so the size is cast to the
        // column's int.
        QTEST(int(f->service->find_customers(search, 50).hits.size()), "found");
        // The table still exists and holds both cards after the statement row.
        QCOMPARE(f->count("SELECT COUNT(*) FROM customers"), 2);
    }
};

// The search needs no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestFindCustomers)
#include "test_find_customers.moc"
