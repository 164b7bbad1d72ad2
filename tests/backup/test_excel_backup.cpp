/*
 * Fills a temporary live database, has the Excel copy written from it, and compares the workbook,
 * settings, audit trail and folder with literal expectations. Content cases call
 * excel_backup::build directly through build_and_read(), while cases about names, rights, rotation
 * and failures go through Backups. Cells are read back as JSON from a separate Python process, so
 * a mistake shared by this project's writer and reader can't hide; the project's own reader has
 * its cases at the end. The temporary folder, the fake clock and the live data are made anew for
 * each run of a case and dropped in reverse order. Amounts go in as whole hundredths of a lira and
 * are expected back as lira, so 150075 must read 1500.75.
 */
#include "backup/excel_backup.h"
#include "backup/xlsx_reader.h"
#include "backup/zip_reader.h"
#include "core/clock.h"
#include "core/log.h"
#include "fixtures.h"
#include "support/file_modes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace backup_test;

namespace {

// Many literals below are worked out from this moment: the "2024-03-15_120000" in file names, the
// seven days since a due date of 2024-03-08, and the ages in weekly_interval_data(). Move it and
// they have to move too.
const QDateTime NOW(QDate(2024, 3, 15), QTime(12, 0));
// The order matters: the comparisons with sheet_names() are order-sensitive, and the tests address
// sheets by position, 0 for the summary up to 3 for the collection list.
const QStringList SHEETS = {"CARİ ÖZET", "TÜM HAREKETLER", "HATIRLATMALAR", "TAHSİLAT TAKİP"};
// The part before the semicolon formats positive amounts and zero, the part after it negative
// ones, in red and with their own minus sign. The comparison is on the exact format string, so
// even a changed space fails.
const QString MONEY = QStringLiteral("#,##0.00 \"TL\";[Red]-#,##0.00 \"TL\"");

// What openpyxl, a reader this project did not write, finds in a workbook.
QJsonObject read_workbook(const QString& path) {
    // Both macros must expand to string literals, because QStringLiteral accepts nothing else.
    QProcess python;
    python.start(QStringLiteral(SYSTEM_PYTHON3), {QStringLiteral(READ_WORKBOOK), path});
    // A failed start, a run over 60 seconds or a non-zero exit code only logs the script's error
    // output. Output that isn't valid JSON then parses to an empty object, and the failure shows
    // up in the caller's comparisons.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The index has to exist, since operator[] on a non-const QJsonArray expects a valid position.
// Comparing the names or the row count first ends a test before it gets that far.
QJsonObject sheet(const QJsonObject& book, int index) {
    return book["sheets"].toArray()[index].toObject();
}

QJsonArray rows(const QJsonObject& sheet) {
    return sheet["rows"].toArray();
}

// Both positions count from zero and row 0 holds the titles, so cell(s, 1, 6) is what Excel calls
// G2.
QJsonObject cell(const QJsonObject& sheet, int row, int column) {
    return rows(sheet)[row].toArray()[column].toObject();
}

// Text and numbers come back as plain JSON values. A date comes back as an object whose "datetime"
// member holds the ISO time, so it must be read with toObject() first; toString() on it gives an
// empty string.
QJsonValue value(const QJsonObject& sheet, int row, int column) {
    return cell(sheet, row, column)["value"];
}

QStringList sheet_names(const QJsonObject& book) {
    QStringList names;
    for (const QJsonValue& s : book["sheets"].toArray()) names << s.toObject()["name"].toString();
    return names;
}

// The new row's id travels out of the lambda through transaction(), and tests pass it to
// add_customer() as the company. The one name fills both text columns.
qint64 add_company(Database& db, const QString& name) {
    return db.transaction([&](Connection& c) {
        return c.insert("INSERT INTO companies(name, company, created_at) VALUES(?, ?, ?)",
                        {name, name, "2024-01-01T00:00:00"});
    });
}

// Runs a single statement in a transaction of its own, so several calls in a row are not atomic
// together.
void exec(Database& db, const QString& sql, const Params& params = {}) {
    db.transaction([&](Connection& c) { c.exec(sql, params); });
}

// A key with no row reads as an empty string, which the tests use to say that nothing was
// recorded. It can't be told apart from a stored empty value.
QString setting(Database& db, const QString& key) {
    return db.connection().scalar("SELECT value FROM settings WHERE key=?", {key}).toString();
}

}  // namespace

// Qt Test runs the private slots in turn, with init() before and cleanup() after each one, and
// again for each row when a slot has a partner ending in _data. No state therefore passes from one
// row or case to the next through these members.
class TestExcelBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Nothing is handed this object, yet file names, recorded times and lateness follow it, so it
    // has to be in place before the code under test asks for the time.
    std::unique_ptr<clock::Fake> clock_;
    std::unique_ptr<Live> live_;

    Database& db() { return live_->db(); }
    Service& service() { return live_->service(); }
    QString temp(const QString& name) const { return dir_->filePath(name); }

    // A live file with nothing in it but its administrator.
    void empty_live() {
        // Movements and reminders point at customers through customer_id, so they go first;
        // deleting customers first could break those references. Companies are left alone, and
        // later cases rely on company 1 being there under the name "İşletmeniz".
        exec(db(), "DELETE FROM movements");
        exec(db(), "DELETE FROM reminders");
        exec(db(), "DELETE FROM customers");
    }

    // Goes straight to the writer, so no file naming, rights check, audit row or setting is
    // involved. The fixed name can't collide between cases because each run has its own folder.
    QJsonObject build_and_read() {
        const QString path = temp("kitap.xlsx");
        excel_backup::build(db(), path);
        return read_workbook(path);
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // A failed check in init() makes Qt Test skip the test function, so nothing runs against a
        // folder that could not be made.
        QVERIFY(dir_->isValid());
        // The clock comes before the live data, so that opening it already happens at NOW. The
        // data sits in a subfolder, which keeps the workbooks, logs and chosen backup folders of
        // the tests beside it and not inside it.
        clock_ = std::make_unique<clock::Fake>(NOW);
        live_ = std::make_unique<Live>(dir_->filePath("data"));
        empty_live();
    }
    void cleanup() {
        // The live data goes first because it uses both the clock and the folder. Without these
        // resets the members would live on until the next init() replaced them, in the wrong
        // order: the folder would vanish under an open database.
        live_.reset();
        clock_.reset();
        dir_.reset();
    }

    void empty_file_gives_four_title_rows_without_filters() {
        const QJsonObject book = build_and_read();
        QCOMPARE(sheet_names(book), SHEETS);
        const QList<QStringList> titles = {
            {"Firma / Defter", "Cari Kod", "Ünvan", "Telefon", "Toplam Borçlandırma",
             "Toplam Alacaklandırma", "Toplam Tahsilat", "Toplam Ödeme", "Güncel Bakiye",
             "Kara Liste", "Durum"},
            {"Firma / Defter", "Cari Kod", "Cari Ünvan", "Tarih / Saat", "İşlem Türü", "Tutar",
             "Açıklama", "Vade", "İşlem Sonrası Bakiye"},
            {"Firma / Defter", "Cari", "Başlık", "Açıklama", "Beklenen Tutar", "Tarih / Saat",
             "Durum"},
            {"Firma / Defter", "Cari", "Vade / Planlanan Tarih", "Kalan Tutar", "Gecikme (Gün)",
             "Durum", "Son Not"}};
        // Widths are in characters. The check below accepts a stored width from the wanted one up
        // to, but not including, one more: for 14, a stored 14.71 passes and 15 fails.
        const QList<QList<double>> widths = {{22, 14, 30, 16, 20, 20, 18, 18, 18, 12, 12},
                                             {22, 14, 30, 18, 16, 16, 42, 14, 20},
                                             {22, 26, 26, 40, 18, 18, 20},
                                             {22, 26, 20, 18, 14, 16, 40}};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject s = sheet(book, i);
            QCOMPARE(rows(s).size(), 1);
            QStringList found;
            for (const QJsonValue& c : rows(s)[0].toArray())
                found << c.toObject()["value"].toString();
            QCOMPARE(found, titles[i]);
            // With no data rows there must be no filter at all. Once there is data, the filter
            // spans the titles and the data, as "A1:K5" in the next case.
            QVERIFY(s["filter"].isNull());
            // Freezing at A2 keeps row 1, the titles, in view while the rest scrolls.
            QCOMPARE(s["freeze"].toString(), QStringLiteral("A2"));
            QVERIFY(s["gridlines"].toBool());
            const QJsonArray stored = s["widths"].toArray();
            QCOMPARE(stored.size(), widths[i].size());
            for (int c = 0; c < stored.size(); ++c)  // Excel keeps a padding of under a character
                QVERIFY2(
                    stored[c].toDouble() >= widths[i][c] && stored[c].toDouble() < widths[i][c] + 1,
                    qPrintable(QString::number(stored[c].toDouble())));
            const QJsonObject style = s["title_style"].toObject();
            QVERIFY(style["bold"].toBool());
            // Colours are read as alpha, red, green, blue: opaque white text on an opaque blue
            // fill.
            QCOMPARE(style["font"].toString(), QStringLiteral("FFFFFFFF"));
            QCOMPARE(style["fill"].toString(), QStringLiteral("solid"));
            QCOMPARE(style["fill_colour"].toString(), QStringLiteral("FF245FA8"));
            QCOMPARE(style["horizontal"].toString(), QStringLiteral("center"));
            QCOMPARE(style["vertical"].toString(), QStringLiteral("center"));
            QVERIFY(style["wrap"].toBool());
        }
    }

    void summary_has_every_customer_of_every_company() {
        const qint64 branch = add_company(db(), "Şube Defteri");
        const qint64 a = add_customer(db(), "A1", "zeytin evi", 1);
        const qint64 b = add_customer(db(), "B1", "Ayva Ltd", 1);
        const qint64 c = add_customer(db(), "S1", "Şube Müşterisi", branch);
        const qint64 d = add_customer(db(), "X1", "Yetim Kart", 1);
        // A customer without a company must still get a row, with a dash in the company column. A
        // query that kept only customers with a matching company would give four rows here instead
        // of five.
        exec(db(), "UPDATE customers SET company_id=NULL WHERE id=?", {d});
        exec(db(), "UPDATE customers SET phone='0532', blacklisted=1, active=0 WHERE id=?", {b});
        add_movement(db(), a, "Borçlandır", 100000);
        add_movement(db(), a, "Ödeme", 5000);
        add_movement(db(), a, "Tahsilat", 30000);
        add_movement(db(), a, "Alacaklandır", 10000);
        // This customer's single movement is then marked deleted, so the customer stays in the
        // list and the 700 lira must not show in any total.
        const qint64 gone = add_movement(db(), c, "Borçlandır", 70000);
        exec(db(), "UPDATE movements SET deleted_at='2024-03-01T00:00:00' WHERE id=?", {gone});
        add_movement(db(), b, "Alacaklandır", 12345);

        const QJsonObject s = sheet(build_and_read(), 0);
        // One title row and four customers; the filter's last column K is the eleventh title.
        QCOMPARE(rows(s).size(), 5);
        QCOMPARE(s["filter"].toString(), QStringLiteral("A1:K5"));
        // Company, then title without regard to ASCII case; the company-less card first.
        QCOMPARE(value(s, 1, 0).toString(), QStringLiteral("—"));
        QCOMPARE(value(s, 2, 2).toString(), QStringLiteral("Ayva Ltd"));
        QCOMPARE(value(s, 3, 2).toString(), QStringLiteral("zeytin evi"));
        QCOMPARE(value(s, 4, 0).toString(), QStringLiteral("Şube Defteri"));
        QCOMPARE(value(s, 2, 0).toString(), QStringLiteral("İşletmeniz"));

        // Borçlandır 1000, Ödeme 50, Tahsilat 300, Alacaklandır 100 (lira): balance 650.
        QCOMPARE(value(s, 3, 4).toDouble(), 1000.0);
        QCOMPARE(value(s, 3, 5).toDouble(), 100.0);
        QCOMPARE(value(s, 3, 6).toDouble(), 300.0);
        QCOMPARE(value(s, 3, 7).toDouble(), 50.0);
        // Debits and payments raise the balance, collections and credits lower it: 1000 + 50 - 300
        // - 100 = 650.
        QCOMPARE(value(s, 3, 8).toDouble(), 650.0);
        for (int column = 4; column <= 8; ++column) {
            QCOMPARE(cell(s, 3, column)["format"].toString(), MONEY);
            QCOMPARE(cell(s, 3, column)["align"].toString(), QStringLiteral("right"));
        }
        // A negative balance is a negative number; the format alone shows it red.
        QCOMPARE(value(s, 2, 8).toDouble(), -123.45);
        // The phone has to be stored as text; as a number it would come back as 532 without its
        // leading zero.
        QCOMPARE(value(s, 2, 3).toString(), QStringLiteral("0532"));
        QCOMPARE(value(s, 2, 9).toString(), QStringLiteral("Evet"));
        QCOMPARE(value(s, 2, 10).toString(), QStringLiteral("Pasif"));
        QCOMPARE(value(s, 3, 9).toString(), QStringLiteral("Hayır"));
        QCOMPARE(value(s, 3, 10).toString(), QStringLiteral("Aktif"));
        // Only deleted movements: zeros.
        for (int column = 4; column <= 8; ++column) QCOMPARE(value(s, 4, column).toDouble(), 0.0);
    }

    void movements_carry_dates_and_running_balances() {
        const qint64 a = add_customer(db(), "A1", "Acar");
        const qint64 b = add_customer(db(), "B1", "Bora");
        add_movement(db(), a, "Borçlandır", 100000, "2024-02-01T10:15:00", "2024-03-01");
        // Bora's movement is the oldest of all but is expected in the last row: the sheet goes
        // customer by customer, and by time only within a customer.
        add_movement(db(), b, "Ödeme", 4000, "2024-01-05T08:00:00");
        add_movement(db(), a, "Tahsilat", 25000, "2024-02-03T09:30:00");
        // The deleted debit of 999 lies in time between two that count. If the running balance
        // took it in, the row after it would read 1749 instead of 750.
        const qint64 gone = add_movement(db(), a, "Borçlandır", 99900, "2024-02-02T00:00:00");
        exec(db(), "UPDATE movements SET deleted_at='2024-03-01T00:00:00' WHERE id=?", {gone});
        const qint64 odd = add_movement(db(), a, "Alacaklandır", 100, "2024-02-04T00:00:00");
        // Replaces a valid time with text no date parser can read, to show that such a row is
        // neither dropped nor a reason to fail.
        exec(db(), "UPDATE movements SET occurred_at='dün akşam' WHERE id=?", {odd});
        exec(db(),
             "UPDATE movements SET description='Fatura 12' WHERE customer_id=? AND kind='Tahsilat'",
             {a});

        const QJsonObject s = sheet(build_and_read(), 1);
        QCOMPARE(rows(s).size(), 5);
        QCOMPARE(s["filter"].toString(), QStringLiteral("A1:I5"));
        QCOMPARE(value(s, 1, 1).toString(), QStringLiteral("A1"));
        QCOMPARE(value(s, 1, 2).toString(), QStringLiteral("Acar"));
        QCOMPARE(value(s, 1, 3).toObject()["datetime"].toString(),
                 QStringLiteral("2024-02-01T10:15:00"));
        QCOMPARE(cell(s, 1, 3)["format"].toString(), QStringLiteral("dd.mm.yyyy hh:mm"));
        QCOMPARE(value(s, 1, 4).toString(), QStringLiteral("Borçlandır"));
        QCOMPARE(value(s, 1, 5).toDouble(), 1000.0);
        // A due date has no time of day, so it is stored as midnight and its format leaves the
        // hours out.
        QCOMPARE(value(s, 1, 7).toObject()["datetime"].toString(),
                 QStringLiteral("2024-03-01T00:00:00"));
        QCOMPARE(cell(s, 1, 7)["format"].toString(), QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(value(s, 1, 8).toDouble(), 1000.0);
        QCOMPARE(value(s, 2, 6).toString(), QStringLiteral("Fatura 12"));
        // A movement without a due date leaves the cell empty instead of holding a zero or some
        // text.
        QVERIFY(value(s, 2, 7).isNull());
        // 1000 - 250 = 750, and the credit of 1 lira in the next row brings it to 749.
        QCOMPARE(value(s, 2, 8).toDouble(), 750.0);
        // "dün akşam" sorts after the ISO times and stays text.
        QCOMPARE(value(s, 3, 3).toString(), QStringLiteral("dün akşam"));
        QCOMPARE(value(s, 3, 8).toDouble(), 749.0);
        // The next customer starts again from zero.
        QCOMPARE(value(s, 4, 2).toString(), QStringLiteral("Bora"));
        QCOMPARE(value(s, 4, 8).toDouble(), 40.0);
    }

    void reminders_show_their_state() {
        const qint64 a = add_customer(db(), "A1", "Acar");
        // The four rows cover the states: open, closed automatically (done and auto_closed both
        // 1), done by hand, and deleted. The third has an event on 12 March but an unreadable
        // notify_at, and it is expected last with that text in its date cell, so both the order
        // and the date column follow notify_at and not event_at.
        exec(db(),
             "INSERT INTO reminders(customer_id, title, description, event_at, notify_at, done, "
             "user_id, created_at, auto_closed, expected_amount, deleted_at) VALUES"
             "(?, 'Ara', 'Sabah', '2024-03-20T09:00:00', '2024-03-20T09:00:00', 0, 1, 'x', 0, "
             "NULL, NULL),"
             "(?, 'Vade', '', '2024-03-10T09:00:00', '2024-03-10T09:00:00', 1, 1, 'x', 1, 25050, "
             "NULL),"
             "(?, 'Bitti', '', '2024-03-12T09:00:00', 'belirsiz', 1, 1, 'x', 0, 0, NULL),"
             "(?, 'Silindi', '', '2024-03-11T09:00:00', '2024-03-11T09:00:00', 0, 1, 'x', 0, 0, "
             "'x')",
             {a, a, a, a});
        const QJsonObject s = sheet(build_and_read(), 2);
        // Three reminders and the title row; the deleted one is left out even though its
        // deleted_at is no date, so any value there counts as deleted.
        QCOMPARE(rows(s).size(), 4);
        QCOMPARE(s["filter"].toString(), QStringLiteral("A1:G4"));
        QCOMPARE(value(s, 1, 2).toString(), QStringLiteral("Vade"));
        QCOMPARE(value(s, 1, 4).toDouble(), 250.5);
        QCOMPARE(value(s, 1, 5).toObject()["datetime"].toString(),
                 QStringLiteral("2024-03-10T09:00:00"));
        QCOMPARE(value(s, 1, 6).toString(), QStringLiteral("Otomatik kapatıldı"));
        QCOMPARE(value(s, 2, 1).toString(), QStringLiteral("Acar"));
        QCOMPARE(value(s, 2, 3).toString(), QStringLiteral("Sabah"));
        // The amount is NULL in the database and is written as zero, not as an empty cell.
        QCOMPARE(value(s, 2, 4).toDouble(), 0.0);
        QCOMPARE(value(s, 2, 6).toString(), QStringLiteral("Bekliyor"));
        QCOMPARE(value(s, 3, 5).toString(), QStringLiteral("belirsiz"));
        QCOMPARE(value(s, 3, 6).toString(), QStringLiteral("Tamamlandı"));
    }

    void collection_items_of_every_company() {
        const qint64 branch = add_company(db(), "Şube");
        const qint64 a = add_customer(db(), "A1", "Acar", 1);
        const qint64 b = add_customer(db(), "B1", "Bora", branch);
        // 500 lira due seven days ago, 200 collected: 300 left, 7 days late.
        add_movement(db(), a, "Borçlandır", 50000, "2024-03-01T10:00:00", "2024-03-08");
        add_movement(db(), a, "Tahsilat", 20000, "2024-03-09T10:00:00");
        // Fully paid: no item. Closed follow-up: still listed. Postponed: its new date counts.
        const qint64 paid =
            add_movement(db(), b, "Borçlandır", 1000, "2024-01-01T10:00:00", "2024-01-10");
        // The credit of 10 lira goes to the earliest debit and covers it exactly, so the debits of
        // 70 and 30 lira stay open in full. Spread in another way, it would change the amounts
        // expected in rows 1 and 3.
        add_movement(db(), b, "Alacaklandır", 1000, "2024-01-02T10:00:00");
        const qint64 closed =
            add_movement(db(), b, "Borçlandır", 7000, "2024-01-03T10:00:00", "2024-02-01");
        const qint64 later =
            add_movement(db(), b, "Borçlandır", 3000, "2024-01-04T10:00:00", "2024-03-01");
        // Closing a follow-up changes the state shown, not whether the item is listed. The
        // postponed debit was due on 1 March, 14 days before NOW; with its new date of 1 April it
        // counts as zero days late.
        exec(db(),
             "INSERT INTO collection_state(movement_id, postponed_to, done, last_note) "
             "VALUES(?, NULL, 1, 'Tamamlandı'), (?, '2024-04-01', 0, 'Ertele: 2024-04-01')",
             {closed, later});
        // A payment plan of the branch, due on the same day as the postponed debit.
        exec(db(),
             "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, created_at, "
             "expected_amount, is_collection) VALUES(?, 'Söz', '2024-04-01T15:00:00', "
             "'2024-04-01T15:00:00', 1, 'x', 45000, 1), (?, 'Bitmiş söz', '2024-03-01T15:00:00', "
             "'2024-03-01T15:00:00', 1, 'x', 0, 1)",
             {b, b});
        // The id serves no statement; this debit matters by its absence from the sheet.
        Q_UNUSED(paid);

        const QJsonObject s = sheet(build_and_read(), 3);
        // The title row and four items, by date: 70 lira on 1 February, 300 on 8 March, then 30
        // and 450 on 1 April.
        QCOMPARE(rows(s).size(), 5);
        QCOMPARE(s["filter"].toString(), QStringLiteral("A1:G5"));
        // Ordered by effective due date.
        QCOMPARE(value(s, 1, 0).toString(), QStringLiteral("Şube"));
        QCOMPARE(value(s, 1, 2).toObject()["datetime"].toString(),
                 QStringLiteral("2024-02-01T00:00:00"));
        QCOMPARE(cell(s, 1, 2)["format"].toString(), QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(value(s, 1, 3).toDouble(), 70.0);
        QCOMPARE(value(s, 1, 5).toString(), QStringLiteral("Takip kapalı"));
        QCOMPARE(value(s, 1, 6).toString(), QStringLiteral("Tamamlandı"));

        QCOMPARE(value(s, 2, 0).toString(), QStringLiteral("İşletmeniz"));
        QCOMPARE(value(s, 2, 1).toString(), QStringLiteral("Acar"));
        QCOMPARE(value(s, 2, 3).toDouble(), 300.0);
        QCOMPARE(value(s, 2, 4).toDouble(), 7.0);
        QCOMPARE(value(s, 2, 5).toString(), QStringLiteral("7 gün gecikmiş"));
        // Without a collection_state row for the movement there is no last note, and the cell
        // stays empty.
        QVERIFY(value(s, 2, 6).isNull());

        // Same date: the movement item before the plan.
        QCOMPARE(value(s, 3, 3).toDouble(), 30.0);
        QCOMPARE(value(s, 3, 4).toDouble(), 0.0);
        QCOMPARE(value(s, 3, 5).toString(), QStringLiteral("Güncel"));
        QCOMPARE(value(s, 3, 6).toString(), QStringLiteral("Ertele: 2024-04-01"));
        QCOMPARE(value(s, 4, 3).toDouble(), 450.0);
        QCOMPARE(value(s, 4, 2).toObject()["datetime"].toString(),
                 QStringLiteral("2024-04-01T00:00:00"));
    }

    void copy_is_checked_renamed_and_recorded_data() {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("weekly") << true;
        QTest::newRow("manual") << false;
    }
    // Follows one copy through Backups in both modes: the file name and folder, the content, and
    // the traces left in settings and audit.
    void copy_is_checked_renamed_and_recorded() {
        QFETCH(bool, automatic);
        add_movement(db(), add_customer(db(), "A1", "Acar"), "Borçlandır", 150075,
                     "2024-03-01T09:30:00");
        Backups backups(service());
        const QString path = backups.create_excel(automatic);
        const QString name = (automatic ? QStringLiteral("KORVA_CARI_EXCEL_OTOMATIK")
                                        : QStringLiteral("KORVA_CARI_EXCEL_MANUEL")) +
                             "_2024-03-15_120000_000000.xlsx";
        QCOMPARE(backups.excel_folder(), live_->path("Yedekler/Excel"));
        QCOMPARE(path, live_->path("Yedekler/Excel/" + name));
        // The finished file has to be alone in the folder, so a temporary name used while writing
        // must be gone by then.
        QCOMPARE(QDir(backups.excel_folder()).entryList(QDir::Files), QStringList{name});

        const QJsonObject book = read_workbook(path);
        QCOMPARE(sheet_names(book), SHEETS);
        QCOMPARE(value(sheet(book, 1), 1, 5).toDouble(), 1500.75);
        QCOMPARE(value(sheet(book, 1), 1, 3).toObject()["datetime"].toString(),
                 QStringLiteral("2024-03-01T09:30:00"));

        // These two settings drive the weekly schedule. A manual copy must leave them unset, or it
        // would put off the next automatic one.
        QCOMPARE(setting(db(), "last_excel_backup"),
                 automatic ? QStringLiteral("2024-03-15T12:00:00") : QString());
        QCOMPARE(setting(db(), "last_excel_backup_file"), automatic ? path : QString());
        // Takes the newest audit row by id, since setting up the data may have written others
        // before it. The dereference needs at least one row to exist.
        const Record audit = *db().one("SELECT * FROM audit ORDER BY id DESC LIMIT 1");
        QCOMPARE(audit.text("action"), automatic
                                           ? QStringLiteral("Haftalık Excel yedeği oluşturuldu")
                                           : QStringLiteral("Excel yedeği oluşturuldu (manuel)"));
        QCOMPARE(audit.text("entity"), QStringLiteral("backup"));
        // The detail is compared as text and not as parsed JSON, so the space after the colon
        // belongs to the expectation.
        QCOMPARE(audit.text("detail"), QStringLiteral("{\"file\": \"%1\"}").arg(path));
    }

    // An automatic copy needs somebody signed in, and a manual one needs an administrator. The
    // last check shows that an ordinary user's session is enough for the weekly copy.
    void rights() {
        service().sign_out();
        Backups backups(service());
        QCOMPARE(refusal_of([&] { backups.create_excel(true); }),
                 QStringLiteral("Önce giriş yapın."));
        service()._sign_in(add_user(db(), "kasiyer", "user"));
        QCOMPARE(refusal_of([&] { backups.create_excel(false); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
        // Both refusals must come before anything is created on disk. This has to be checked
        // before weekly_excel(), which does create the folder.
        QVERIFY(!QFileInfo::exists(live_->path("Yedekler/Excel")));
        QVERIFY(backups.weekly_excel());
    }

    // 32767 is Excel's limit for the characters in a cell, counted here in UTF-16 units as
    // QString::size() does. The text at the limit must stay whole, and the one a unit longer must
    // be cut.
    void long_text_is_cut_and_the_copy_goes_on_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const QString mark = xlsx::CUT_MARK;
        QTest::newRow("at the limit") << QString(32767, u'ş') << false;
        QTest::newRow("one above") << QString(32768, u'ş') << true;
        QTest::newRow("far above") << QString(100000, u'a') << true;
        // A character outside the basic plane straddles the cut: it goes whole.
        QTest::newRow("pair at the cut")
            << QString(32767 - mark.size() - 1, u'a') + QStringLiteral("😀").repeated(20) << true;
    }
    void long_text_is_cut_and_the_copy_goes_on() {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        const qint64 a = add_customer(db(), "A1", "Acar");
        add_movement(db(), a, "Borçlandır", 5000, "2024-03-01T10:00:00");
        exec(db(), "UPDATE movements SET description=?", {text});
        const QString log_path = temp("korva.log");
        log::attach(log_path, 1000000, 1);
        Backups backups(service());
        QString path;
        const QString refusal = refusal_of([&] { path = backups.create_excel(true); });
        // Detached before the first check, because a failing check returns at once and would leave
        // the log attached to a file in a folder about to be deleted.
        log::detach();

        // refusal_of() gives this text when nothing was thrown: overlong text must not stop the
        // copy.
        QCOMPARE(refusal, QStringLiteral("(no refusal)"));
        const QString written = value(sheet(read_workbook(path), 1), 1, 6).toString();
        const QString logged = QString::fromUtf8(file_bytes(log_path));
        if (!cut) {
            QCOMPARE(written, text);
            QVERIFY(!logged.contains("cut to"));
            return;
        }
        QVERIFY(written.size() <= 32767);
        // One unit under the limit is allowed for the surrogate pair case; anything shorter would
        // mean more text was lost than necessary.
        QVERIFY(written.size() >= 32767 - 1);
        QVERIFY(written.endsWith(xlsx::CUT_MARK));
        // What stands before the mark must be the unchanged beginning of the original text.
        QVERIFY(text.startsWith(written.chopped(xlsx::CUT_MARK.size())));
        QVERIFY(!written.chopped(xlsx::CUT_MARK.size()).back().isHighSurrogate());
        // The warning names the cell, G2 being the description in the first data row, and the
        // original length, such as 32768 for the row "one above".
        QVERIFY2(
            logged.contains(
                QStringLiteral("Excel cell TÜM HAREKETLER!G2 held %1 characters").arg(text.size())),
            qPrintable(logged));
    }

    // Five movements at two data rows a sheet need three sheets. The two customers exactly fill
    // the summary's three rows, so a sheet that is just full must not start a continuation.
    void rows_beyond_a_sheet_continue_on_the_next() {
        const qint64 a = add_customer(db(), "A1", "Acar");
        const qint64 b = add_customer(db(), "B1", "Bora");
        for (int day = 1; day <= 4; ++day)
            add_movement(db(), a, "Borçlandır", 10000 * day,
                         QStringLiteral("2024-02-0%1T10:00:00").arg(day));
        add_movement(db(), b, "Tahsilat", 700, "2024-02-05T10:00:00");
        const QString path = temp("kitap.xlsx");
        // Three rows a sheet: the title row and two data rows.
        excel_backup::build(db(), path, 3);

        const QStringList names = xlsx_reader::sheet_names(path);
        QCOMPARE(names, (QStringList{"CARİ ÖZET", "TÜM HAREKETLER", "TÜM HAREKETLER (2)",
                                     "TÜM HAREKETLER (3)", "HATIRLATMALAR", "TAHSİLAT TAKİP"}));
        QVERIFY(excel_backup::has_expected_sheets(names));
        const QJsonObject book = read_workbook(path);
        // Debits of 100, 200, 300 and 400 add up to 100, 300, 600 and 1000; Bora then starts from
        // zero with a collection of 7. The index part * 2 + row - 1 gives 4 for the single row of
        // the third sheet, which is the -7.
        const QList<double> balances = {100, 300, 600, 1000, -7};
        for (int part = 0; part < 3; ++part) {
            const QJsonObject s = sheet(book, 1 + part);
            QCOMPARE(value(s, 0, 0).toString(), QStringLiteral("Firma / Defter"));
            QCOMPARE(value(s, 0, 8).toString(), QStringLiteral("İşlem Sonrası Bakiye"));
            QCOMPARE(s["freeze"].toString(), QStringLiteral("A2"));
            QVERIFY(s["title_style"].toObject()["bold"].toBool());
            const int data_rows = part < 2 ? 2 : 1;
            QCOMPARE(rows(s).size(), 1 + data_rows);
            QCOMPARE(s["filter"].toString(), QStringLiteral("A1:I%1").arg(1 + data_rows));
            // The running balance goes on across the sheets.
            for (int row = 1; row <= data_rows; ++row)
                QCOMPARE(value(s, row, 8).toDouble(), balances[part * 2 + row - 1]);
        }
    }

    // The rule under test: all four names must be present, in any order, and anything more must be
    // a continuation of one of them, numbered from 2 without gaps or repeats. SHEETS is const and
    // operator<< appends in place, hence the copies.
    void sheet_check_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the four") << SHEETS << true;
        QTest::newRow("another order")
            << QStringList{"TAHSİLAT TAKİP", "CARİ ÖZET", "HATIRLATMALAR", "TÜM HAREKETLER"}
            << true;
        QTest::newRow("continued")
            << QStringList{"CARİ ÖZET",          "TÜM HAREKETLER", "TÜM HAREKETLER (2)",
                           "TÜM HAREKETLER (3)", "HATIRLATMALAR",  "TAHSİLAT TAKİP"}
            << true;
        QTest::newRow("gap in the numbers")
            << (QStringList(SHEETS) << "TÜM HAREKETLER (3)") << false;
        QTest::newRow("continuation 1") << (QStringList(SHEETS) << "TÜM HAREKETLER (1)") << false;
        QTest::newRow("continuation twice") << (QStringList(SHEETS) << "TÜM HAREKETLER (2)"
                                                                    << "TÜM HAREKETLER (2)")
                                            << false;
        QTest::newRow("continuation of a stranger")
            << (QStringList(SHEETS) << "Sayfa1 (2)") << false;
        QTest::newRow("foreign sheet") << (QStringList(SHEETS) << "Sayfa1") << false;
        QTest::newRow("one missing") << SHEETS.mid(1) << false;
        // Takes out the second name and adds its continuation: a "(2)" can't stand in for the
        // sheet it continues.
        QTest::newRow("only a continuation")
            << (SHEETS.mid(0, 1) << SHEETS.mid(2) << "TÜM HAREKETLER (2)") << false;
    }
    void sheet_check() {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        QCOMPARE(excel_backup::has_expected_sheets(names), accepted);
    }

    // A missing chosen folder may be a disk that is not plugged in. Creating it would put the copy
    // on the wrong disk without a word, so the call refuses, and neither of the two missing levels
    // may appear.
    void chosen_folder_is_never_created() {
        const QString chosen = temp("usb/Yedekler");
        exec(db(), "INSERT INTO settings(key, value) VALUES('backup_dir', ?)", {chosen});
        Backups backups(service());
        QCOMPARE(refusal_of([&] { backups.create_excel(true); }),
                 QStringLiteral("Yedek klasörü erişilebilir değil: %1. Disk bağlantısını kontrol "
                                "edin.")
                     .arg(QDir::toNativeSeparators(chosen)));
        QVERIFY(!QFileInfo::exists(temp("usb")));
        // A refused copy must not count as the weekly one, or the next try would wait a week.
        QCOMPARE(setting(db(), "last_excel_backup"), QString());

        // An existing chosen folder gets its "Excel" folder.
        QVERIFY(QDir().mkpath(chosen));
        // The same Backups object succeeds once the folder exists, so the refusal is not
        // remembered.
        const QString path = backups.create_excel(true);
        QCOMPARE(QFileInfo(path).absolutePath(), chosen + "/Excel");
    }

    void copy_is_for_the_owner_only() {
        const testing::UsualUmask umask;
        const QString chosen = temp("paylasim");
        QVERIFY(QDir().mkpath(chosen));
        // The mode is set explicitly, since the one mkpath() gives depends on the umask.
        QVERIFY(testing::set_mode(chosen, 0755));
        exec(db(), "INSERT INTO settings(key, value) VALUES('backup_dir', ?)", {chosen});
        Backups backups(service());
        const QString path = backups.create_excel(false);
        QCOMPARE(QFileInfo(path).absolutePath(), chosen + "/Excel");
        // The copy holds customer data, so the file and its "Excel" folder are open to their owner
        // alone even where the umask would allow more. The chosen folder belongs to the user and
        // keeps its own mode.
        QCOMPARE(testing::mode_of(path), 0600);
        QCOMPARE(testing::mode_of(chosen + "/Excel"), 0700);
        QCOMPARE(testing::mode_of(chosen), 0755);
        QVERIFY(!read_workbook(path).isEmpty());
    }

    void writer_failure_reaches_the_user_as_a_sentence() {
        // A folder holds the workbook's temporary name, so the writer cannot create the file.
        Backups backups(service());
        // The name can be foretold because the clock stands still at NOW. mkpath() also makes the
        // "Excel" folder on the way, so creating that isn't what fails.
        QVERIFY(QDir().mkpath(backups.excel_folder() +
                              "/KORVA_CARI_EXCEL_MANUEL_2024-03-15_120000_000000.partial.xlsx"));
        const QString log_path = temp("korva.log");
        log::attach(log_path, 1000000, 1);
        const QString refusal = refusal_of([&] { backups.create_excel(false); });
        log::detach();
        QCOMPARE(refusal, QStringLiteral("Excel yedeği yazılamadı; diskte yer olduğunu ve yedek "
                                         "klasörüne yazılabildiğini kontrol edin."));
        QVERIFY(QString::fromUtf8(file_bytes(log_path)).contains("XLSX: "));
        // The blocking folder is still there but isn't listed, as QDir::Files leaves folders out;
        // the check is that no half-written file stays.
        QCOMPARE(QDir(backups.excel_folder()).entryList(QDir::Files), QStringList());
    }

    void weekly_copies_rotate_to_four() {
        Backups backups(service());
        const QString manual = backups.create_excel(false);
        QStringList weekly;
        for (int week = 0; week < 5; ++week) {
            // The first round needs no step forward, because the manual copy just made doesn't
            // count towards the weekly interval. Later rounds move exactly seven days, the
            // shortest wait that is due again.
            if (week > 0) clock_->advance_seconds(7 * 24 * 3600);
            const std::optional<QString> path = backups.weekly_excel();
            QVERIFY(path);
            weekly << QFileInfo(*path).fileName();
            // Modification times follow the fake weeks, so the oldest is plain.
            QFile file(*path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(clock_->time(), QFileDevice::FileModificationTime));
        }
        // Five weekly copies were made and the first must be gone. The manual one is older than
        // the rest but is neither counted nor removed, which leaves five files. Sorting matches
        // the name order of the listing.
        QStringList expected = weekly.mid(1) << QFileInfo(manual).fileName();
        expected.sort();
        QCOMPARE(QDir(backups.excel_folder()).entryList(QDir::Files, QDir::Name), expected);
    }

    void weekly_interval_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("writes");
        // An empty value means that no setting is stored at all, as the test inserts a row just
        // for the others.
        QTest::newRow("never") << "" << true;
        // A copy is due after seven full days; this one falls an hour short. A stored date that
        // can't be read or lies ahead of the clock counts as due.
        QTest::newRow("six days 23 hours ago") << "2024-03-08T13:00:00" << false;
        QTest::newRow("exactly seven days ago") << "2024-03-08T12:00:00" << true;
        QTest::newRow("unreadable") << "geçen hafta" << true;
        // A clock that was once wrong must not stop the weekly copy until that date passes.
        QTest::newRow("a day in the future") << "2024-03-16T12:00:00" << true;
        QTest::newRow("years in the future") << "2031-01-01T00:00:00" << true;
    }
    void weekly_interval() {
        QFETCH(QString, last);
        QFETCH(bool, writes);
        if (!last.isEmpty())
            exec(db(), "INSERT INTO settings(key, value) VALUES('last_excel_backup', ?)", {last});
        Backups backups(service());
        // A manual copy today moves nothing; automatic database backups being off neither.
        exec(db(), "INSERT INTO settings(key, value) VALUES('backup_mode', 'Kapalı')");
        backups.create_excel(false);
        clock_->advance_seconds(1);
        QCOMPARE(backups.weekly_excel().has_value(), writes);
        // When no copy is due, the stored date has to stay as it was, or each question would push
        // the next copy further away.
        if (!writes) QCOMPARE(setting(db(), "last_excel_backup"), last);
    }

    void failures_leave_no_file_and_no_record_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        // The reason for this failure comes from the system and can differ, so an empty
        // expectation means that any message will do.
        QTest::newRow("folder cannot be made") << "folder"
                                               << "";
        QTest::newRow("due date unreadable") << "due date"
                                             << "Geçersiz ISO 8601 tarih değeri: \"ay sonu\".";
        QTest::newRow("postponement unreadable") << "postponed"
                                                 << "Geçersiz ISO 8601 tarih değeri: \"sonra\".";
    }
    void failures_leave_no_file_and_no_record() {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        const qint64 a = add_customer(db(), "A1", "Acar");
        const qint64 debt =
            add_movement(db(), a, "Borçlandır", 5000, "2024-03-01T10:00:00", "2024-03-10");
        Backups backups(service());
        // A good copy made beforehand must survive the failure that follows. The minute added
        // below gives the next attempt another file name, so it couldn't hide by overwriting this
        // one.
        const QString old = backups.create_excel(true);
        exec(db(), "DELETE FROM settings WHERE key='last_excel_backup'");
        clock_->advance_seconds(60);
        if (fault == u"folder") {
            exec(db(), "INSERT INTO settings(key, value) VALUES('backup_dir', ?)",
                 {temp("engel/Yedekler")});
            block_folder(temp("engel"));
        } else if (fault == u"due date") {
            exec(db(), "UPDATE movements SET due_date='ay sonu' WHERE id=?", {debt});
        } else {
            exec(db(), "INSERT INTO collection_state(movement_id, postponed_to) VALUES(?, 'sonra')",
                 {debt});
        }
        // Taken after the fault is planted, so that the only difference it could show later is one
        // made by the failing call.
        const QString held = live_->contents();
        QString message;
        // Catches std::exception because the faults differ in kind. If nothing is thrown, the
        // message stays empty and the check after the block fails.
        try {
            backups.create_excel(true);
        } catch (const std::exception& error) {
            message = failure_message(error);
        }
        QVERIFY(!message.isEmpty());
        if (!expected.isEmpty()) QCOMPARE(message, expected);
        QCOMPARE(live_->contents(), held);
        QCOMPARE(QDir(live_->path("Yedekler/Excel")).entryList(QDir::Files),
                 QStringList{QFileInfo(old).fileName()});
    }

    // The script makes the workbook with the given sheet names, so the reader is tried on a file
    // this project's writer had no part in. Names outside ASCII and a purely numeric one must come
    // back as text in the same order.
    void reader_finds_sheets_of_a_foreign_workbook() {
        const QString path = temp("yabanci.xlsx");
        QCOMPARE(
            QProcess::execute(QStringLiteral(SYSTEM_PYTHON3),
                              {QStringLiteral(READ_WORKBOOK), "--make", path, "Özet", "İki", "3"}),
            0);
        QCOMPARE(xlsx_reader::sheet_names(path), (QStringList{"Özet", "İki", "3"}));
        const ZipReader package(path);
        QVERIFY(package.contains("xl/workbook.xml"));
        QVERIFY(!refusal_of([&] { package.read("xl/workbook.xml", 10); }).isEmpty());
        QVERIFY(!refusal_of([&] { package.read("yok.xml", 1000); }).isEmpty());
    }

    void reader_refuses_what_is_no_package_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("bu bir zip değil").repeated(20);
        QTest::newRow("empty") << QByteArray();
        // The four bytes open a local file entry in a zip. Repeating them gives something that
        // starts like a package but has no central directory, where a reader looks up the entries.
        QTest::newRow("truncated zip") << QByteArray("PK\x03\x04", 4).repeated(30);
    }
    void reader_refuses_what_is_no_package() {
        QFETCH(QByteArray, bytes);
        write_bytes(temp("kotu.xlsx"), bytes);
        // Any refusal will do; what fails is a call that returns normally.
        QVERIFY(refusal_of([&] { xlsx_reader::sheet_names(temp("kotu.xlsx")); }) !=
                QStringLiteral("(no refusal)"));
    }

    // A broken or absurdly nested workbook part is refused in Turkish, at once; the XML
    // reader's English words stay in the log.
    void reader_refuses_a_broken_workbook_part_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("tags that do not match") << "<workbook><sheets></workbook>";
        // The million elements are opened and not closed. A reader that went one call deeper for
        // each level could exhaust the stack here instead of refusing.
        QTest::newRow("nested a million levels") << "<workbook>" + QString("<a>").repeated(1000000);
    }
    void reader_refuses_a_broken_workbook_part() {
        QFETCH(QString, part);
        const QString path = temp("bozuk_kitap.xlsx");
        // The part goes through a file because the nested one is about three million characters,
        // too much for a command line argument.
        write_bytes(temp("workbook.xml"), part.toUtf8());
        // The zip itself is valid and contains the part under the name the reader expects, so the
        // refusal has to come from the part's content. The exit code 0 shows that the package was
        // made.
        QCOMPARE(QProcess::execute(QStringLiteral(SYSTEM_PYTHON3),
                                   {"-c",
                                    "import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) "
                                    "as z: z.write(sys.argv[2], 'xl/workbook.xml')",
                                    path, temp("workbook.xml")}),
                 0);
        QCOMPARE(
            refusal_of([&] { xlsx_reader::sheet_names(path); }),
            QStringLiteral("Çalışma kitabı okunamadı: %1 dosyasının içeriği bozuk.").arg(path));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in a source file, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestExcelBackup)
#include "test_excel_backup.moc"
