// The import commit: the safety copy, the plan written in one transaction with its audit
// report, and a data file left exactly as it was by every failure.
#include "plan_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace zembra;
using namespace zembra::testing;
using importer::Plan;

namespace {

// Builds the movement table of these tests from rows of six cells in the order of the columns
// here: customer, date, kind, amount, due date, description. The customer column is mapped by hand
// onto customer_ref, replacing whatever the automatic mapping gave it.
Table movement_table(const QList<QStringList>& rows) {
    Table table =
        text_table("hareketler.csv", {"CariKod", "Tarih", "Tur", "Tutar", "Vade", "Aciklama"}, rows,
                   Role::movements);
    table.mapping.insert("CariKod", "customer_ref");
    return table;
}

// Three cards, and movements that alternate between K1, linked by code, and Ali Can, linked by
// title because that card has no code. Amounts run from 100 lira upwards, so the default three
// give 100 + 101 + 102 = 303 lira, or 30300 kuruş. The first movement alone has a due date. The
// card Eski Cari is there to meet a customer that a test has already stored.
Source cards_and_movements(int movements = 3) {
    QList<QStringList> rows;
    for (int i = 0; i < movements; ++i)
        rows.append({i % 2 ? "Ali Can" : "K1", "05.03.2024", "Borçlandır", QString::number(100 + i),
                     i == 0 ? "10.03.2024" : "", QString("satış %1").arg(i)});
    return source_of({text_table("cariler.csv", {"Kod", "Unvan"},
                                 {{"K1", "Ayşe Kaya"}, {"", "Ali Can"}, {"", "Eski Cari"}}),
                      movement_table(rows)});
}

// Each copy has a name of its own: the clock moves on between them.
void tick(ImportFixture& f) {
    f.clock.advance_seconds(2);
}

}  // namespace

class TestImportCommit : public QObject {
    Q_OBJECT

  private slots:
    // Eski Cari is stored before the preview, so of the three cards found two are new.
    void a_commit_writes_the_reviewed_plan_with_its_report() {
        ImportFixture f;
        const qint64 existing = f.customer("Eski Cari");
        f.move(existing, "Tahsilat", 700);
        const Source source = cards_and_movements();
        const Plan plan = importer::preview(*f.service, source);
        const importer::ImportReport report = importer::commit_import(*f.service, source, plan);

        QCOMPARE(report.summary.aktarilan_cari, qint64(2));
        QCOMPARE(report.summary.aktarilan_hareket, qint64(3));
        // Totals holds debit and credit in kuruş. The stored collection of 700 is the whole
        // balance before, and the import adds its 30300 to the debit side without touching the
        // credit.
        QCOMPARE(report.hedef_once, importer::Totals(0, 700));
        QCOMPARE(report.hedef_sonra, importer::Totals(30300, 700));
        QVERIFY(QFileInfo::exists(report.yedek));
        QVERIFY(QFileInfo(report.yedek).fileName().startsWith("PRE_IMPORT_"));
        QCOMPARE(pre_import_copies(f.dir.path()).size(), 1);

        const Records customers =
            f.db->rows("SELECT code, title, company_id FROM customers ORDER BY id");
        QCOMPARE(customers.size(), size_t(3));
        // Ordered by id, the stored Eski Cari is at index 0 and the imported cards follow in the
        // order of the source.
        QCOMPARE(customers[1].text("code"), QStringLiteral("K1"));
        // The card without a code is numbered after the largest customer id of the file.
        QCOMPARE(customers[2].text("code"), QStringLiteral("IMP-000003"));
        QCOMPARE(customers[2].integer("company_id"), *f.service->company_id());
        // The imported rows carry the signed-in user and the fixture clock's time as created_at,
        // not the dates of the source. The collection stored by the test itself is kept out
        // through its customer.
        QCOMPARE(f.count("SELECT COUNT(*) FROM movements WHERE user_id=? AND created_at=? AND "
                         "customer_id<>?",
                         {f.user_id, "2024-03-15T12:00:00", existing}),
                 3);
        // The dated debit has its automatic reminder from the same transaction.
        QCOMPARE(f.count("SELECT COUNT(*) FROM reminders r JOIN movements m ON m.id=r.movement_id "
                         "WHERE m.description='satış 0'"),
                 1);

        const Record audit = *f.db->one("SELECT * FROM audit WHERE action='Veri içe aktarma'");
        QCOMPARE(audit.text("entity"), QStringLiteral("import"));
        const QString detail = audit.text("detail");
        // Compared as raw text because the order of the keys counts here, and a parsed QJsonObject
        // sorts its keys and would hide a change.
        QVERIFY(detail.startsWith(
            "{\"bulunan_cari\": 3, \"bulunan_hareket\": 3, \"aktarilan_cari\": 2"));
        const QJsonObject json = QJsonDocument::fromJson(detail.toUtf8()).object();
        QCOMPARE(json["kaynak"].toString(), QStringLiteral("kaynak.csv"));
        QCOMPARE(json["yedek"].toString(), report.yedek);
        QCOMPARE(json["hata"].toInt(), 0);
        QCOMPARE(json["hedef_sonra"].toArray(), QJsonArray({30300, 700}));

        // A second commit of the same plan finds the rows already there.
        QCOMPARE(refusal_of([&] { importer::commit_import(*f.service, source, plan); }),
                 QStringLiteral("Veriler veya eşleştirme değişti; önizlemeyi yenileyin"));
        // A fresh preview matches both the cards and the movements against what the first commit
        // stored, so nothing is left to import.
        const Plan again = importer::preview(*f.service, source);
        QVERIFY(again.customers.empty());
        QVERIFY(again.movements.empty());
    }

    // The largest id is 42, so numbering would start at IMP-000043. That code is held by the
    // customer with id 7, so the new card gets IMP-000044. Looking at ids alone would run into the
    // code already taken.
    void new_codes_skip_those_already_taken() {
        ImportFixture f;
        f.db->transaction([&](Connection& c) {
            c.exec(
                "INSERT INTO customers(id, code, title, company_id, created_at) "
                "VALUES(42, 'X42', 'Kırk İki', 1, '2024-01-01T00:00:00'), "
                "(7, 'IMP-000043', 'Yedi', 1, '2024-01-01T00:00:00')");
        });
        const Source source = source_of({text_table("c.csv", {"Unvan"}, {{"Yeni Cari"}})});
        importer::commit_import(*f.service, source, importer::preview(*f.service, source));
        QCOMPARE(f.db->connection()
                     .scalar("SELECT code FROM customers WHERE title='Yeni Cari'")
                     .toString(),
                 QStringLiteral("IMP-000044"));
    }

    // The single card has an empty title and is skipped, which leaves a plan with no customers and
    // no movements.
    void an_empty_plan_is_refused_before_any_copy() {
        ImportFixture f;
        const Source source = source_of({text_table("c.csv", {"Unvan"}, {{""}})});
        const Plan plan = importer::preview(*f.service, source);
        QCOMPARE(refusal_of([&] { importer::commit_import(*f.service, source, plan); }),
                 QStringLiteral("Aktarılabilecek kayıt yok"));
        QVERIFY(pre_import_copies(f.dir.path()).isEmpty());
    }

    // The first three rows are refusals because the plan no longer fits the data, the mapping or
    // the merge choice. The last two let the writing begin and make SQLite fail during it. The
    // text "(database error)" is the test's own marker, set in its catch block.
    void a_failed_commit_leaves_the_file_as_it_was_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("merge choice changed")
            << "merge"
            << "Veriler veya eşleştirme değişti; önizlemeyi yenileyin";
        QTest::newRow("data changed") << "data"
                                      << "Veriler veya eşleştirme değişti; önizlemeyi yenileyin";
        QTest::newRow("mapping changed") << "mapping"
                                         << "Veriler veya eşleştirme değişti; önizlemeyi yenileyin";
        QTest::newRow("row refused by the file") << "refused"
                                                 << "(database error)";
        QTest::newRow("disk full") << "full"
                                   << "(database error)";
    }
    void a_failed_commit_leaves_the_file_as_it_was() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        ImportFixture f;
        const qint64 existing = f.customer("Eski Cari");
        f.move(existing, "Borçlandır", 500, "2024-01-10T10:00:00", QString("2024-02-01"));
        // With 400 movements, the failures inside the transaction come after many rows have been
        // written, so there is something to roll back.
        Source source = cards_and_movements(400);
        const Plan plan = importer::preview(*f.service, source);
        bool merge = false;
        if (failure == "merge") merge = true;
        if (failure == "data") f.customer("Ayşe Kaya");
        if (failure == "mapping") source.tables[1].mapping.remove("Vade");
        // The trigger refuses the last movement of the source, the one numbered 399. As a TEMP
        // trigger it belongs to the connection and is not stored in the data file. RAISE(ABORT)
        // undoes just the failing statement, so the earlier rows disappear only if the commit
        // rolls back its transaction.
        if (failure == "refused")
            f.db->connection().script(
                "CREATE TEMP TRIGGER refuse_one BEFORE INSERT ON main.movements "
                "WHEN NEW.description='satış 399' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Taken after the changes above, so that the test's own tampering does not count as a
        // difference.
        const QString before = whole_file(*f.db);
        if (failure == "full") {
            // The page limit makes SQLite report a full database without filling a disk. Two spare
            // pages leave room for the small writes that go with the safety copy, but not for 400
            // movements.
            const qint64 pages = f.db->connection().scalar("PRAGMA page_count").toLongLong();
            f.db->connection().scalar(QString("PRAGMA max_page_count=%1").arg(pages + 2));
        }

        QString got;
        try {
            importer::commit_import(*f.service, source, plan, merge);
            got = "(no failure)";
        } catch (const UserError& refusal) {
            got = refusal.message();
        } catch (const DatabaseError&) {
            got = "(database error)";
        }
        QCOMPARE(got, message);
        // whole_file leaves out the settings and audit row that the safety copy writes, so the
        // states can be equal although a copy was made.
        QCOMPARE(whole_file(*f.db), before);
        QCOMPARE(pre_import_copies(f.dir.path()).size(), 1);
    }

    // Each attempt's copy may be the only one of the data as it was before: none of them goes.
    void every_recent_safety_copy_is_kept() {
        // Eski Cari is already stored, so the merge choice changes what the plan says about its
        // card: skipped as a duplicate without merging, linked to the customer with it.
        ImportFixture f;
        f.customer("Eski Cari");
        const Source source = cards_and_movements();
        const Plan plan = importer::preview(*f.service, source);
        for (int attempt = 0; attempt < 7; ++attempt) {
            tick(f);
            // A plan reviewed with the other merge choice: each attempt fails after its copy.
            QVERIFY(refusal_of([&] { importer::commit_import(*f.service, source, plan, true); }) !=
                    "(no refusal)");
        }
        QCOMPARE(pre_import_copies(f.dir.path()).size(), 7);
    }

    // The 350 rows for the unknown customer YOK are rows 2 to 351, the good row is 352 and the
    // unsupported kind is 353. That makes 351 skipped rows, more than the 300 that the audit
    // lists.
    void the_audit_keeps_the_first_skipped_rows_and_counts_every_reason() {
        ImportFixture f;
        QList<QStringList> rows;
        for (int i = 0; i < 350; ++i)
            rows.append({"YOK", "05.03.2024", "Tahsilat", "10", "", QString::number(i)});
        rows.append({"K1", "05.03.2024", "Tahsilat", "10", "", "iyi"});
        rows.append({"K1", "05.03.2024", "Virman", "10", "", ""});
        const Source source = source_of(
            {text_table("c.csv", {"Kod", "Unvan"}, {{"K1", "Ayşe"}}), movement_table(rows)});
        const Plan plan = importer::preview(*f.service, source);
        const importer::ImportReport report = importer::commit_import(*f.service, source, plan);
        QCOMPARE(report.atlananlar.size(), size_t(351));
        // The report returned to the caller is not cut at 300; its last entry is still row 353.
        QCOMPARE(report.atlananlar[350].satir, qint64(353));

        const QJsonObject json =
            QJsonDocument::fromJson(f.db->connection()
                                        .scalar("SELECT detail FROM audit WHERE entity='import'")
                                        .toString()
                                        .toUtf8())
                .object();
        QCOMPARE(json["atlananlar"].toArray().size(), 300);
        QCOMPARE(json["atlananlar"].toArray()[0].toObject()["satir"].toInt(), 2);
        QCOMPARE(json["atlanan_kayit_sayisi"].toInt(), 351);
        const QJsonObject reasons = json["atlanan_nedenleri"].toObject();
        // The counts are keyed by the full reason text, reference included, and add up to 351
        // because they also cover the rows left out of the list.
        QCOMPARE(reasons["Eksik, mükerrer veya belirsiz cari bağlantısı: YOK"].toInt(), 350);
        QCOMPARE(reasons["Desteklenmeyen işlem türü"].toInt(), 1);
    }

    void a_process_killed_inside_the_commit_leaves_the_old_data() {
        QTemporaryDir dir;
        const QString path = dir.filePath("cari.sqlite3");
        qint64 admin = 0;
        QString before;
        {
            // The inner scope closes this connection before the helper process opens the same
            // file.
            Database db(path);
            admin = add_admin(db);
            before = whole_file(db);
        }
        QProcess killer;
        killer.start(QStringLiteral(IMPORT_KILLER_BINARY), {path, QString::number(admin)});
        QVERIFY(killer.waitForStarted());
        QVERIFY(killer.waitForReadyRead(60000));
        // The helper prints this line from the progress callback once half the work is done, and
        // then sleeps. Waiting for it makes sure that the kill lands inside the open write
        // transaction.
        QCOMPARE(killer.readLine().trimmed(), QByteArray("inside"));
        killer.kill();  // SIGKILL
        QVERIFY(killer.waitForFinished());
        // A helper that had ended by itself, for example with a failure code, would report a
        // normal exit, and the test would prove nothing.
        QCOMPARE(killer.exitStatus(), QProcess::CrashExit);

        Database db(path);
        // Opening the file again lets SQLite recover it, which discards the unfinished
        // transaction.
        QCOMPARE(db.connection().scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(whole_file(db), before);
        QCOMPARE(pre_import_copies(dir.path()).size(), 1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestImportCommit)
#include "test_import_commit.moc"
