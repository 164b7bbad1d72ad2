// The import plan: reading rows through the mapping, matching customers, linking movements,
// duplicates and totals; the preview never writes.
#include "plan_fixture.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::testing;
using importer::Plan;

namespace {

// Test rows are lists of cells by position, so they must follow the order of these columns.
const QStringList CARD_COLUMNS = {"Kod", "Unvan", "Telefon"};
// A row such as K1, 05.03.2024, empty, 10, empty, empty, a is therefore a debit of 10 lira without
// a kind, described as "a".
const QStringList MOVEMENT_COLUMNS = {"CariKod", "Tarih", "Tur",     "Borc",
                                      "Alacak",  "Tutar", "Aciklama"};

// The automatic mapping is enough here: Kod, Unvan and Telefon become code, title and phone.
Table cards(const QList<QStringList>& rows) {
    return text_table("cariler.csv", CARD_COLUMNS, rows);
}

// A movements table whose customer column is mapped onto the customer reference.
Table movements(const QList<QStringList>& rows, const QList<qint64>& numbers = {}) {
    Table table = text_table("hareketler.csv", MOVEMENT_COLUMNS, rows, Role::movements, numbers);
    table.mapping.insert("CariKod", "customer_ref");
    return table;
}

// Builds the fields of one row directly, without a table or a mapping. A field that is not listed
// is absent, not empty.
importer::Mapped record(std::initializer_list<std::pair<const char*, const char*>> fields) {
    importer::Mapped result;
    for (const auto& [key, value] : fields) result.insert(key, Value::text(value));
    return result;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot named before that ending, so the two must be renamed together. Tests that need a data
// file build their own fixture and do not depend on each other's order.
class TestImportPlan : public QObject {
    Q_OBJECT

  private slots:
    // Each row fills the four cells that decide direction and amount. What is expected is either
    // the resulting kind with its amount in kuruş, or the exact text of the refusal.
    void movement_values_data() {
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");  // kind and kuruş, or the refusal
        // Borç Dekontu is accepted as another name for Borçlandır, and it agrees with the debit
        // column. 100 lira become 10000 kuruş.
        QTest::newRow("debit with dekont") << "100"
                                           << ""
                                           << "Borç Dekontu"
                                           << ""
                                           << "Borçlandır 10000";
        // Without a kind, the filled column decides: a credit gives Alacaklandır. The comma is the
        // decimal sign, so 12,50 is 1250 kuruş.
        QTest::newRow("credit alone") << ""
                                      << "12,50"
                                      << ""
                                      << ""
                                      << "Alacaklandır 1250";
        // With both side columns empty, the kind gives the direction, whatever its letter case. In
        // 1.234,56 the dot groups thousands, which gives 123456 kuruş.
        QTest::newRow("kind and amount") << ""
                                         << ""
                                         << "tahsilat"
                                         << "1.234,56"
                                         << "Tahsilat 123456";
        QTest::newRow("both sides") << "100"
                                    << "50"
                                    << ""
                                    << ""
                                    << "Borç/alacak yönü belirsiz";
        // A negative debit is refused, not turned into a credit of 5.
        QTest::newRow("negative debit") << "-5"
                                        << ""
                                        << ""
                                        << ""
                                        << "Borç/alacak yönü belirsiz";
        // Tahsilat is a credit, so it cannot stand beside a filled debit column.
        QTest::newRow("kind against debit") << "100"
                                            << ""
                                            << "Tahsilat"
                                            << ""
                                            << "İşlem türü borç/alacak yönüyle çelişiyor";
        // When a side column and the amount are both filled, they must be equal; neither takes
        // precedence over the other.
        QTest::newRow("amount differs") << "100"
                                        << ""
                                        << ""
                                        << "99"
                                        << "Tutar borç/alacak ile uyuşmuyor";
        // The comparison is by value, so 100 and 100,00 agree. Ödeme is a debit kind and is kept
        // as given; it is not replaced by the Borçlandır that a bare debit would get.
        QTest::newRow("amount agrees") << "100"
                                       << ""
                                       << "Ödeme"
                                       << "100,00"
                                       << "Ödeme 10000";
        QTest::newRow("unknown kind") << ""
                                      << ""
                                      << "Virman"
                                      << "10"
                                      << "Desteklenmeyen işlem türü";
        // An amount by itself has no direction, so the kind is required here. A zero amount gets
        // the same refusal, while text that is not a number has a message of its own.
        QTest::newRow("no kind") << ""
                                 << ""
                                 << ""
                                 << "10"
                                 << "Geçersiz tutar veya eksik işlem türü";
        QTest::newRow("zero amount") << ""
                                     << ""
                                     << "Tahsilat"
                                     << "0"
                                     << "Geçersiz tutar veya eksik işlem türü";
        QTest::newRow("bad amount") << ""
                                    << ""
                                    << "Tahsilat"
                                    << "on lira"
                                    << "Geçersiz tutar";
    }
    // All the fields are set even when their text is empty, so the rows also show that an empty
    // debit, credit, kind or amount counts as not given.
    void movement_values() {
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        importer::Mapped fields;
        fields.insert("debit", Value::text(debit));
        fields.insert("credit", Value::text(credit));
        fields.insert("kind", Value::text(kind));
        fields.insert("amount", Value::text(amount));
        fields.insert("occurred_at", Value::text("05.03.2024"));
        fields.insert("time", Value::text("14:30"));
        QString got;
        try {
            const importer::MovementValues values = importer::movement_values(fields);
            got = values.kind + ' ' + QString::number(values.amount);
            // Reached for accepted rows alone. The date is read with the day first and joined with
            // the separate time, so 05.03.2024 and 14:30 become 2024-03-05T14:30:00.
            QCOMPARE(values.occurred_at, QStringLiteral("2024-03-05T14:30:00"));
            QVERIFY(!values.due_date);
        } catch (const UserError& refusal) {
            got = refusal.message();
        }
        QCOMPARE(got, expected);
    }

    // Covers what the table above leaves out: an ISO date is read as well, a missing time means
    // midnight, the due date is stored without a time, and the description loses its outer spaces.
    void movement_values_take_the_due_date_and_description() {
        const auto values = importer::movement_values(record({{"amount", "10"},
                                                              {"kind", "Borçlandır"},
                                                              {"occurred_at", "2024-03-05"},
                                                              {"due_date", "05.04.2024"},
                                                              {"description", "  fatura 12 "}}));
        QCOMPARE(values.occurred_at, QStringLiteral("2024-03-05T00:00:00"));
        // value_or turns a missing due date into a failed comparison instead of reading an empty
        // optional.
        QCOMPARE(values.due_date.value_or(""), QStringLiteral("2024-04-05"));
        QCOMPARE(values.description, QStringLiteral("fatura 12"));
    }

    // What is expected is the trimmed title followed by 1 for active or 0 for passive, or the text
    // of the refusal.
    void customer_values_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("expected");
        // An empty flag means an active customer.
        QTest::newRow("plain") << " Ayşe Kaya "
                               << ""
                               << "Ayşe Kaya 1";
        // Written with the Turkish dotted capital İ, which still has to be recognised as pasif.
        QTest::newRow("pasif") << "Ali"
                               << "PASİF"
                               << "Ali 0";
        QTest::newRow("false") << "Ali"
                               << "false"
                               << "Ali 0";
        QTest::newRow("aktif") << "Ali"
                               << "Aktif"
                               << "Ali 1";
        // A title of spaces is empty once trimmed, so it counts as missing.
        QTest::newRow("no title") << "  "
                                  << ""
                                  << "Ünvan eksik";
        // An unknown flag refuses the row; it does not fall back to active.
        QTest::newRow("bad flag") << "Ali"
                                  << "belki"
                                  << "Aktif/pasif değeri geçersiz";
    }
    void customer_values() {
        QFETCH(QString, title);
        QFETCH(QString, active);
        QFETCH(QString, expected);
        importer::Mapped fields;
        fields.insert("title", Value::text(title));
        fields.insert("active", Value::text(active));
        fields.insert("code", Value::text(" K1 "));
        QString got;
        try {
            const auto values = importer::customer_values(fields);
            got = values.title + ' ' + QString::number(values.active);
            // The code is trimmed too: it was given with a space on either side.
            QCOMPARE(values.code, QStringLiteral("K1"));
        } catch (const UserError& refusal) {
            got = refusal.message();
        }
        QCOMPARE(got, expected);
    }

    void one_customer_against_an_empty_company_writes_nothing() {
        ImportFixture f;
        const QString before = whole_file(*f.db);
        const Plan plan =
            importer::preview(*f.service, source_of({cards({{"K1", "Ayşe Kaya", ""}})}));
        QCOMPARE(plan.customers.size(), size_t(1));
        // A customer that is not stored yet has a negative placeholder id in the plan. Planned
        // movements use it to point to their card before a real id exists.
        QCOMPARE(plan.customers[0].id, qint64(-1));
        QCOMPARE(plan.customers[0].values.code, QStringLiteral("K1"));
        QVERIFY(plan.issues.empty());
        QCOMPARE(plan.found_customers, qint64(1));
        QCOMPARE(whole_file(*f.db), before);
    }

    void a_bad_mapping_skips_every_row_of_the_table_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        // Unvan is already mapped onto title, so sending Telefon there as well gives that field
        // two columns.
        QTest::newRow("two columns, one field") << "Telefon"
                                                << "title"
                                                << "Aynı hedef alan iki kez eşleştirilemez";
        // The cards table has no column named Faks, so this entry of the mapping points at
        // nothing.
        QTest::newRow("missing column") << "Faks"
                                        << "phone2"
                                        << "Geçersiz alan eşleştirme";
        QTest::newRow("unknown field") << "Telefon"
                                       << "fax"
                                       << "Geçersiz alan eşleştirme";
    }
    void a_bad_mapping_skips_every_row_of_the_table() {
        QFETCH(QString, column);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        ImportFixture f;
        Table table = cards({{"K1", "Ayşe", "1"}, {"K2", "Ali", "2"}});
        table.mapping.insert(column, field);
        const Plan plan = importer::preview(*f.service, source_of({table}));
        QVERIFY(plan.customers.empty());
        // The fault is in the mapping of the table, but it is reported once for each row. Two rows
        // give the same reason twice, and the count of skipped customers matches the rows.
        QCOMPARE(reasons(plan), QStringList({reason, reason}));
        QCOMPARE(importer::summary(plan).atlanan_cari, qint64(2));
    }

    // The first card has the code and the title of the stored customer. Without merging it is
    // skipped as a duplicate, and with merging it is linked to that customer. Both outcomes leave
    // an entry among the issues, so an issue does not by itself mean a lost row.
    void importing_the_same_customers_again_adds_none() {
        ImportFixture f;
        f.customer("Ayşe Kaya");  // CR-000001
        const Source source =
            source_of({cards({{"CR-000001", "Ayşe Kaya", ""}, {"K9", "Ali Can", ""}})});
        Plan plan = importer::preview(*f.service, source);
        QCOMPARE(plan.customers.size(), size_t(1));
        QCOMPARE(reasons(plan), QStringList({"Mükerrer / belirsiz cari atlandı"}));
        QCOMPARE(plan.duplicates, qint64(1));
        plan = importer::preview(*f.service, source, true);
        QCOMPARE(reasons(plan), QStringList({"Mevcut cariyle ilişkilendirildi"}));
    }

    // The code matches although its letters are in lower case, but the title belongs to someone
    // else. Even with merging switched on, the card is then refused, because linking it would put
    // one person's movements on another's account.
    void a_code_of_a_customer_with_another_title_is_never_merged() {
        ImportFixture f;
        f.customer("Ayşe Kaya");
        const Plan plan = importer::preview(
            *f.service, source_of({cards({{"cr-000001", "Başka Biri", ""}})}), true);
        QVERIFY(plan.customers.empty());
        QCOMPARE(
            reasons(plan),
            QStringList({"Cari kodu farklı kişide kullanılıyor; otomatik birleştirme yapılmadı"}));
    }

    // K1 and K2 share a title and remain apart through their codes. The two Ali Can cards have
    // nothing but the title, so four cards make three customers.
    void two_cards_with_the_same_title_but_their_own_codes_stay_two_customers() {
        ImportFixture f;
        const Source source = source_of({cards({{"K1", "Mehmet Yılmaz", ""},
                                                {"K2", "Mehmet Yılmaz", ""},
                                                {"", "Ali Can", ""},
                                                {"", "Ali Can", ""}})});
        const Plan plan = importer::preview(*f.service, source);
        QCOMPARE(plan.customers.size(), size_t(3));
        QCOMPARE(plan.customers[0].values.code, QStringLiteral("K1"));
        QCOMPARE(plan.customers[1].values.code, QStringLiteral("K2"));
        // Without codes the title is the card's reference: the second is the same card again.
        QCOMPARE(reasons(plan),
                 QStringList({"Tekrarlanan kaynak cari bağlantısı; ilgili hareketler atlanır"}));
    }

    // The cards have no codes here, but the ID column gives each a reference of its own, so the
    // equal titles raise no issue.
    void two_cards_with_the_same_title_but_their_own_source_ids_stay_two_customers() {
        ImportFixture f;
        Table table = text_table("frm1.edb/CariKart", {"ID", "Unvan"},
                                 {{"1", "Mehmet Yılmaz"}, {"2", "Mehmet Yılmaz"}});
        const Plan plan = importer::preview(*f.service, source_of({table}, "yedek.exa", true));
        QCOMPARE(plan.customers.size(), size_t(2));
        QVERIFY(plan.issues.empty());
    }

    void a_title_already_in_the_company_is_a_duplicate_unless_phones_differ() {
        ImportFixture f;
        f.customer("Mehmet Yılmaz", {{"phone", "0532 111 22 33"}});
        const Plan plan = importer::preview(
            *f.service, source_of({cards({{"", "MEHMET YILMAZ", "05321112233"},
                                          {"", "mehmet yılmaz ", "0555 000 00 00"}})}));
        // The second has another phone than the customer of that title: a new customer.
        QCOMPARE(reasons(plan), QStringList({"Mükerrer / belirsiz cari atlandı"}));
        QCOMPARE(plan.customers.size(), size_t(1));
        QCOMPARE(plan.customers[0].values.phone, QStringLiteral("0555 000 00 00"));
    }

    // A code may be used once in the whole data file, not once per company. The preview has to
    // look beyond the active company, or the clash would show up first as a failed insert during
    // the commit.
    void a_code_used_by_another_company_is_caught_in_the_preview() {
        ImportFixture f;
        f.customer("Ayşe Kaya");  // CR-000001 in the first company
        const qint64 second = f.service->save_company("Şube");
        f.service->set_active_company(second);
        const Source source =
            source_of({cards({{"CR-000001", "Ayşe Kaya", ""}, {"K2", "Ali", ""}}),
                       movements({{"CR-000001", "05.03.2024", "", "10", "", "", ""},
                                  {"K2", "05.03.2024", "", "20", "", "", ""}})});
        const Plan plan = importer::preview(*f.service, source);
        QCOMPARE(plan.customers.size(), size_t(1));
        // Refusing the card also takes away the target of its movement, so that row is skipped
        // with a reason of its own. K2 and its movement are not affected.
        QCOMPARE(reasons(plan),
                 QStringList({"Cari kodu başka bir firma/defterde kullanılıyor; kart aktarılmadı",
                              "Eksik, mükerrer veya belirsiz cari bağlantısı: CR-000001"}));
        const auto report = importer::commit_import(*f.service, source, plan);
        QCOMPARE(report.summary.aktarilan_cari, qint64(1));
        // The imported customer belongs to the company that was active, not to the first one.
        QCOMPARE(f.count("SELECT COUNT(*) FROM customers WHERE company_id=?", {second}), 1);
    }

    // The source has no cards at all, so the references are looked up among the customers already
    // stored.
    void movements_alone_link_to_existing_codes() {
        ImportFixture f;
        const qint64 ayse = f.customer("Ayşe Kaya");
        const Source source =
            source_of({movements({{"CR-000001", "05.03.2024", "", "100", "", "", "Fatura"},
                                  {"CR-000099", "05.03.2024", "", "100", "", "", "Fatura"}})});
        const Plan plan = importer::preview(*f.service, source);
        QCOMPARE(plan.movements.size(), size_t(1));
        // This is the stored customer's real id, not a negative placeholder.
        QCOMPARE(plan.movements[0].customer_id, ayse);
        QCOMPARE(plan.movements[0].values.kind, QStringLiteral("Borçlandır"));
        QCOMPARE(reasons(plan),
                 QStringList({"Eksik, mükerrer veya belirsiz cari bağlantısı: CR-000099"}));
        // Rows are numbered from 2, so the second data row is row 3. The description serves as the
        // label by which the user can recognise the skipped record.
        QCOMPARE(plan.issues[0].satir, qint64(3));
        QCOMPARE(plan.issues[0].kayit, QStringLiteral("Fatura"));
    }

    // The deleted debit of 1000 kuruş still blocks the first row, so an import does not bring back
    // what a user removed. The second row equals the stored credit of 500. The third differs from
    // it by its date alone, and that is enough to make it new.
    void a_movement_already_in_the_file_is_a_duplicate_even_when_deleted() {
        ImportFixture f;
        const qint64 ayse = f.customer("Ayşe Kaya");
        f.service->delete_movement(f.move(ayse, "Borçlandır", 1000, "2024-03-05T00:00:00"),
                                   "yanlış giriş");
        f.move(ayse, "Alacaklandır", 500, "2024-03-06T00:00:00");
        const Source source =
            source_of({movements({{"CR-000001", "05.03.2024", "", "10", "", "", ""},
                                  {"CR-000001", "06.03.2024", "", "", "5", "", ""},
                                  {"CR-000001", "07.03.2024", "", "", "5", "", ""}})});
        const Plan plan = importer::preview(*f.service, source);
        QCOMPARE(reasons(plan), QStringList({"Mükerrer hareket", "Mükerrer hareket"}));
        QCOMPARE(plan.movements.size(), size_t(1));
        QCOMPARE(plan.movements[0].values.occurred_at, QStringLiteral("2024-03-07T00:00:00"));
    }

    void skipped_rows_carry_their_row_number_in_the_file() {
        ImportFixture f;
        // Rows 3 and 4 of the file were blank lines.
        const Source source = source_of({movements(
            {{"K1", "05.03.2024", "", "10", "", "", ""}, {"", "05.03.2024", "", "10", "", "", ""}},
            {2, 5})});
        const Plan plan = importer::preview(*f.service, source);
        // Both rows fail on their link: there is no customer K1, and the second row has no
        // reference at all. The issue takes its row number from the table, so the second reports 5
        // and not its position in the list.
        QCOMPARE(plan.issues.size(), size_t(2));
        QCOMPARE(plan.issues[0].satir, qint64(2));
        QCOMPARE(plan.issues[1].satir, qint64(5));
        QCOMPARE(plan.issues[1].tablo, QStringLiteral("hareketler.csv"));
    }

    // The same repeated row is handled in two ways: in a CSV source the second copy is a
    // duplicate, in a Terkon source both copies are kept.
    void movements_follow_their_cards_and_repeat_only_in_a_terkon_file() {
        ImportFixture f;
        const QList<QStringList> rows = {{"K1", "05.03.2024", "", "10", "", "", "a"},
                                         {"K1", "05.03.2024", "", "10", "", "", "a"},
                                         {"K1", "05.03.2024", "", "", "5", "", "b"}};
        const Source csv = source_of({cards({{"K1", "Ayşe", ""}}), movements(rows)});
        Plan plan = importer::preview(*f.service, csv);
        QCOMPARE(plan.movements.size(), size_t(2));
        // The movement points to the placeholder id of the card K1, which is planned in the same
        // source.
        QCOMPARE(plan.movements[0].customer_id, qint64(-1));
        QCOMPARE(reasons(plan), QStringList({"Mükerrer hareket"}));
        QCOMPARE(plan.duplicates, qint64(1));
        const importer::Summary totals = importer::summary(plan);
        // The source total counts the repeated row as well: 1000 + 1000 = 2000 kuruş of debit. One
        // copy is imported, so the difference is 1000. The credit of 500 has no repeat and goes in
        // whole.
        QCOMPARE(totals.kaynak_borc_kurus, qint64(2000));
        QCOMPARE(totals.aktarim_borc_kurus, qint64(1000));
        QCOMPARE(totals.fark_borc_kurus, qint64(1000));
        QCOMPARE(totals.aktarim_alacak_kurus, qint64(500));

        // A Terkon file holds each of its movements as often as it was entered.
        Table card = text_table("frm1.edb/CariKart", {"ID", "Kod", "Unvan"}, {{"7", "K1", "Ayşe"}});
        // These movements name their card by its ID 7 through CariKartID, and not by its code K1.
        Table data = text_table(
            "frm1.edb/Data", {"CariKartID", "Tarih", "Tur", "Borc", "Alacak", "Tutar", "Aciklama"},
            {{"7", "05.03.2024", "", "10", "", "", "a"},
             {"7", "05.03.2024", "", "10", "", "", "a"}},
            Role::movements);
        const Source exa = source_of({card, data}, "yedek.exa", true);
        plan = importer::preview(*f.service, exa);
        QCOMPARE(plan.movements.size(), size_t(2));
        importer::commit_import(*f.service, exa, plan);
        // Imported twice, the file brings nothing new.
        plan = importer::preview(*f.service, exa, true);
        // The allowance for repeats does not extend to rows already stored: both copies are in the
        // data file now, so both are duplicates. Merging links the card to the stored customer,
        // which is where its movements are compared.
        QVERIFY(plan.customers.empty());
        QVERIFY(plan.movements.empty());
        QCOMPARE(reasons(plan), QStringList({"Mevcut cariyle ilişkilendirildi", "Mükerrer hareket",
                                             "Mükerrer hareket"}));
    }

    // Both tables use the ID 7, but under frm1.edb and frm2.edb. The part of the table name before
    // the slash keeps the references apart, so the movement finds no card. The card itself raises
    // no issue.
    void links_never_cross_terkon_companies() {
        ImportFixture f;
        Table card = text_table("frm1.edb/CariKart", {"ID", "Unvan"}, {{"7", "Ayşe"}});
        Table data = text_table("frm2.edb/Data", {"CariKartID", "Tarih", "Tutar", "Tur"},
                                {{"7", "05.03.2024", "10", "Tahsilat"}}, Role::movements);
        const Plan plan = importer::preview(*f.service, source_of({card, data}, "y.exa", true));
        QCOMPARE(reasons(plan), QStringList({"Eksik, mükerrer veya belirsiz cari bağlantısı: 7"}));
    }

    void the_fingerprint_follows_every_part_of_the_plan() {
        ImportFixture f;
        const Source source = source_of(
            {cards({{"K1", "Ayşe", ""}}), movements({{"K1", "05.03.2024", "", "10", "", "", ""}})});
        const Plan plan = importer::preview(*f.service, source);
        const QString digest = importer::plan_digest(plan);
        QCOMPARE(digest.size(), 64);
        // Two previews of unchanged data give the same digest, so nothing that varies from run to
        // run may go into it.
        QCOMPARE(importer::plan_digest(importer::preview(*f.service, source)), digest);
        // Each change below starts again from the untouched plan, so each part has to alter the
        // digest by itself. A single kuruş is enough.
        Plan changed = plan;
        changed.movements[0].values.amount += 1;
        QVERIFY(importer::plan_digest(changed) != digest);
        changed = plan;
        changed.customers[0].values.phone = "1";
        QVERIFY(importer::plan_digest(changed) != digest);
        changed = plan;
        // An issue adds nothing to what would be written, yet it belongs to what the user reviewed
        // and so counts in the digest.
        changed.issues.push_back({"t", 2, "", "", "x"});
        QVERIFY(importer::plan_digest(changed) != digest);
    }

    // The source is empty, so the refusal comes from the role of the signed-in user and not from
    // the contents. The preview asks for an administrator although it writes nothing.
    void the_preview_needs_an_administrator() {
        ImportFixture f;
        const qint64 clerk = add_user(*f.db, "kasiyer", "user");
        f.service->_sign_in(clerk);
        QCOMPARE(refusal_of([&] { importer::preview(*f.service, source_of({})); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
    }
};

QTEST_MAIN(TestImportPlan)
#include "test_import_plan.moc"
