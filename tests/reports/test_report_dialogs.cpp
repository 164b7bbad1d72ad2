// The reports page, the statement dialog and the general report dialog, driven as a shop owner
// uses them, with boxes and file dialogs answered through the modal seam.
#include "core/money.h"
#include "reports/reports.h"
#include "tests/gui/ledger_gui.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/main_window/main_window.h"
#include "ui/reports/company_report.h"
#include "ui/reports/report_output.h"
#include "ui/reports/statement_dialog.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextTable>
#include <QTimer>

using namespace ledger_gui;

namespace {

// Where a save dialog proposes a bare file name: the user's documents, else home; never the
// program's working folder.
QString in_documents(const QString& name) {
    // writableLocation can return a folder that does not exist, or an empty string. isDir is false
    // for both, so both cases fall back to home.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).filePath(name);
}

// The rows of a picture on which anything dark is drawn.
int inked_rows(const QImage& image) {
    // Each row counts once, however many dark pixels it has: the scan leaves the row at its first
    // pixel with a grey value under 128. The result runs from 0 to the image height, and an image
    // without rows gives 0.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
    return rows;
}

// These texts are compared whole with what the dialogs show, so a change of wording, even of a
// full stop, has to be made here too.
const QString NO_CUSTOMERS =
    QStringLiteral("Henüz cari yok. Cariler ekranından bir kayıt ekleyin.");
const QString ADD_FIRST = QStringLiteral("Rapor için önce bir cari ekleyin.");
const QString FAILED = QStringLiteral("İşlem tamamlanamadı");

// Reads the text without its markup, so the tests can search for descriptions whatever the layout.
// The viewer is found by object name; renaming it would make findChild return null, which is
// dereferenced here.
QString viewer_text(const StatementDialog& dialog) {
    return dialog.findChild<QTextBrowser*>("statement_viewer")->toPlainText();
}

// Returns null when no date field has that object name. The tests use the result at once, so a
// renamed field shows up as a crash and not as a failed comparison.
QDateEdit* date_field(const QWidget& dialog, const char* name) {
    return dialog.findChild<QDateEdit*>(name);
}

// Finds a label by how its text begins, because the rest holds figures that change from test to
// test. The first match wins, and null comes back when there is none, so the start must be one
// that a single label has.
QLabel* label_starting(const QWidget& root, const QString& start) {
    for (QLabel* candidate : root.findChildren<QLabel*>())
        if (candidate->text().startsWith(start)) return candidate;
    return nullptr;
}

// Keeps the order in which the boxes were shown. An empty list gives an empty list, which is how a
// test states that no box of a kind appeared.
QStringList texts_of(const QList<modal::Shown>& shown) {
    QStringList texts;
    for (const modal::Shown& entry : shown) texts << entry.text;
    return texts;
}

// `count` movements of one kind for the customer on 2 March 2024, one second apart, described
// "Satır 1", "Satır 2" … in time order; written at once, as an import would.
void add_many(Shop& shop, qint64 customer_id, int count, const QString& kind = "Borçlandır") {
    // The placeholders are filled by position: count comes first because the recursive part with
    // its limit precedes the selected columns. Row i lies i seconds after midnight and has the
    // amount 100 + i, so row 1200 is at 00:20:00 with 1300. The times stay within the day as long
    // as count is below 86400.
    shop.db->transaction([&](Connection& c) {
        c.exec(
            "INSERT INTO movements(customer_id, occurred_at, kind, amount, description, user_id, "
            "created_at) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < ?) SELECT ?, printf('2024-03-02T%02d:%02d:%02d', i / 3600, "
            "(i / 60) % 60, i % 60), ?, 100 + i, 'Satır ' || i, "
            "(SELECT MIN(id) FROM users), '2024-03-02T00:00:00' FROM n",
            {count, customer_id, kind});
    });
}

// The shop of most tests: two customers, movements before, inside and after March 2024.
struct Ledger : Shop {
    // Both customers are created after the Shop base and before the constructor body, which
    // already needs their ids. BURAK comes first on purpose for the tests: an order by creation
    // and an order by title then give different results.
    qint64 burak = customer("BURAK");
    qint64 ahmet = customer("AHMET");
    Ledger() {
        // A code as an import brings it, with a character no file name may hold.
        db->transaction([&](Connection& c) {
            c.exec("UPDATE customers SET code='M/001' WHERE id=?", {burak});
        });
        // This movement lies before March, so a total for March that included it would show 170000
        // charged instead of 120000.
        move(burak, "Borçlandır", 50000, "2024-02-10T10:00:00");
        // These five movements are the whole of March, and the tests count on their sums: 120000
        // charged, 30000 + 10000 = 40000 collected, 5000 credited and 2000 paid out. Adding or
        // changing one here alters the expected row counts and totals further down.
        service->save_movement(burak, "Borçlandır", 120000, "2024-03-05T09:00:00", "Mart satışı");
        service->save_movement(burak, "Tahsilat", 30000, "2024-03-08T11:30:00", "Mart tahsilatı");
        service->save_movement(ahmet, "Tahsilat", 10000, "2024-03-09T15:00:00", "Ahmet ödedi");
        service->save_movement(ahmet, "Alacaklandır", 5000, "2024-03-10T15:00:00", "İade");
        service->save_movement(ahmet, "Ödeme", 2000, "2024-03-11T15:00:00", "Geri ödeme");
    }
};

}  // namespace

// Runs each private slot as a test, with a slot of the same name ending in _data supplying its
// rows. A test builds its own shop, queues the answers or a responder for the coming dialogs,
// clicks a button by its caption, and then takes the list of what was shown. The queueing has to
// come before the click, because the dialogs are answered while the click is still running.
class ReportDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this once before the first test.
    void initTestCase() { prepare(); }
    // Called before each test and each data row, so an answer left in the queue or a box not yet
    // taken by one test cannot reach the next.
    void init() { modal::reset(); }

    // --- opening the statement --------------------------------------------------------

    void card_opens_the_statement_of_its_customer_for_this_month() {
        Ledger shop;
        CustomerDetail card(nullptr, *shop.service, shop.burak);
        QVariant chosen;
        QString start, end, text;
        // The responder runs while the statement is open. It copies the values into locals, since
        // the dialog is not at hand once the click has returned. The cast to a reference throws if
        // a different dialog was opened.
        modal::set_next_responder([&](QDialog& dialog) {
            auto& statement = dynamic_cast<StatementDialog&>(dialog);
            chosen = statement.findChild<QComboBox*>("statement_customer")->currentData();
            start = iso(date_field(statement, "statement_start"));
            end = iso(date_field(statement, "statement_end"));
            text = viewer_text(statement);
        });
        QVERIFY(click(card, "Ekstre"));
        // value(0) gives an empty entry when nothing was shown, so the comparison fails with a
        // message where indexing an empty list would not be allowed.
        QCOMPARE(modal::take_shown().value(0).title, QStringLiteral("Cari hesap ekstresi"));
        QCOMPARE(chosen.toLongLong(), shop.burak);
        QCOMPARE(start, QStringLiteral("2024-03-01"));
        // The statement stops at the 15th, while the general report for the same month runs to the
        // 31st.
        QCOMPARE(end, QStringLiteral("2024-03-15"));
        QVERIFY(text.contains("Mart satışı"));
        QVERIFY(text.contains("Mart tahsilatı"));
        QVERIFY(!text.contains("Ahmet ödedi"));
    }

    void reports_page_opens_the_statement_with_the_first_customer_by_title() {
        Ledger shop;
        MainWindow window(*shop.service);
        window.navigate(4);
        QString chosen;
        modal::set_next_responder([&](QDialog& dialog) {
            chosen = dialog.findChild<QComboBox*>("statement_customer")->currentText();
        });
        QVERIFY(click(window, "Ekstre oluştur"));
        // AHMET was created second but is expected here, so the first choice follows the titles
        // and not the ids.
        QCOMPARE(chosen,
                 QStringLiteral("AHMET · ") + shop.service->customer(shop.ahmet).text("code"));
        // Cancel closes the general report as soon as it opens. The list of shown boxes has not
        // been taken since the statement, so it now holds both dialogs and the report is at index
        // 1.
        modal::set_next_answer(QMessageBox::Cancel);
        QVERIFY(click(window, "Genel raporu aç"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].title, QStringLiteral("Genel Ciro ve Tahsilat Raporu • ZEMBRA"));
    }

    void statement_lists_every_customer_and_waits_for_the_button() {
        Ledger shop;
        // An inactive customer can still have a history to print, so the count below must stay at
        // 2.
        shop.set(shop.ahmet, "active", 0);
        StatementDialog dialog(nullptr, *shop.service, shop.burak);
        auto* customers = dialog.findChild<QComboBox*>("statement_customer");
        QCOMPARE(customers->count(), 2);
        QVERIFY(viewer_text(dialog).contains("Mart satışı"));
        // Choosing another customer alone must leave the old statement on screen; the viewer
        // changes when the button is clicked. The check between the two steps holds this apart
        // from a refresh on selection.
        customers->setCurrentIndex(customers->findData(shop.ahmet));
        QVERIFY(viewer_text(dialog).contains("Mart satışı"));
        QVERIFY(click(dialog, "Ekstreyi getir"));
        QVERIFY(viewer_text(dialog).contains("Ahmet ödedi"));
        QVERIFY(!viewer_text(dialog).contains("Mart satışı"));
    }

    // --- without customers --------------------------------------------------------------

    void without_customers_the_viewer_says_so_and_every_output_refuses_data() {
        QTest::addColumn<QString>("caption");
        for (const char* caption : {"PDF oluştur", "Excel", "CSV", "Baskı önizleme", "Yazdır"})
            QTest::newRow(caption) << caption;
    }
    void without_customers_the_viewer_says_so_and_every_output_refuses() {
        QFETCH(QString, caption);
        // A bare Shop and not a Ledger: the test needs a database without customers.
        Shop shop;
        StatementDialog dialog(nullptr, *shop.service);
        QCOMPARE(viewer_text(dialog), NO_CUSTOMERS);
        QVERIFY(click(dialog, caption));
        // The refusal comes before any file or print dialog.
        QCOMPARE(modal::take_shown(),
                 (QList{modal::Shown{modal::Kind::Warning, FAILED, ADD_FIRST, QString()}}));
    }

    // --- saving ---------------------------------------------------------------------------

    void a_name_without_extension_gets_it_and_the_full_path_is_confirmed_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("pdf") << "PDF oluştur"
                             << "pdf"
                             << "ekstre"
                             << "ekstre.pdf";
        // The extension is recognised whatever its case, so the name must not become
        // EKSTRE.PDF.pdf.
        QTest::newRow("pdf in capitals") << "PDF oluştur"
                                         << "pdf"
                                         << "EKSTRE.PDF"
                                         << "EKSTRE.PDF";
        QTest::newRow("xlsx") << "Excel"
                              << "xlsx"
                              << "mart"
                              << "mart.xlsx";
        // Another extension counts as part of the name: mart.txt is kept whole and .csv is added
        // after it.
        QTest::newRow("csv") << "CSV"
                             << "csv"
                             << "mart.txt"
                             << "mart.txt.csv";
    }
    void a_name_without_extension_gets_it_and_the_full_path_is_confirmed() {
        QFETCH(QString, caption);
        QFETCH(QString, extension);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Ledger shop;
        QTemporaryDir out;
        StatementDialog dialog(nullptr, *shop.service, shop.burak);
        // The answer is a full path inside the temporary folder, so nothing is written to the
        // user's documents, although the dialog proposes that folder.
        modal::set_next_file_name(out.filePath(typed));
        QVERIFY(click(dialog, caption));
        const QString path = out.filePath(written);
        QVERIFY(QFileInfo(path).size() > 0);
        // The written file must be the folder's only one: neither a file under the typed name
        // without extension nor a visible leftover of the writing may remain.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        // For pdf this builds "PDF (*.pdf)".
        const QString filter = extension.toUpper() + " (*." + extension + ")";
        const QList<modal::Shown> shown = modal::take_shown();
        // The code "M/001" would name a folder; the dialog adds the extension itself.
        QCOMPARE(shown, (QList{modal::Shown{modal::Kind::File, "Ekstreyi kaydet",
                                            in_documents("Ekstre_M_001_2024-03-15." + extension),
                                            filter, extension},
                               modal::Shown{modal::Kind::Information, "Bilgi",
                                            "Ekstre kaydedildi:\n" + path, QString()}}));
    }

    void a_pdf_starts_as_a_pdf() {
        Ledger shop;
        QTemporaryDir out;
        StatementDialog dialog(nullptr, *shop.service, shop.burak);
        modal::set_next_file_name(out.filePath("ekstre"));
        QVERIFY(click(dialog, "PDF oluştur"));
        QFile file(out.filePath("ekstre.pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The name and size were checked in the test above; the first four bytes show that the
        // content is in the PDF format too.
        QCOMPARE(file.read(4), QByteArray("%PDF"));
    }

    void cancelling_a_save_writes_and_shows_nothing_data() {
        // The flag chooses the dialog, because the two name their buttons differently: "Excel" in
        // the statement is "Excel / XLSX" in the general report.
        QTest::addColumn<bool>("general");
        QTest::addColumn<QString>("caption");
        for (const char* caption : {"PDF oluştur", "Excel", "CSV"})
            QTest::addRow("statement %s", caption) << false << caption;
        for (const char* caption : {"PDF", "Excel / XLSX", "CSV"})
            QTest::addRow("report %s", caption) << true << caption;
    }
    void cancelling_a_save_writes_and_shows_nothing() {
        QFETCH(bool, general);
        QFETCH(QString, caption);
        Ledger shop;
        QTemporaryDir out;
        // A bare or empty file name would be resolved against the working folder. Making the empty
        // temporary folder the working one lets the last check catch a file written that way.
        QDir::setCurrent(out.path());
        std::unique_ptr<QDialog> dialog;
        if (general)
            dialog = std::make_unique<CompanyReportDialog>(nullptr, *shop.service);
        else
            dialog = std::make_unique<StatementDialog>(nullptr, *shop.service, shop.burak);
        // Clears whatever was recorded while the dialog was being built, so that the count below
        // covers the click alone.
        modal::take_shown();
        // An empty name is what a file dialog returns when it is cancelled. The file dialog must
        // then be the one box shown, with neither a confirmation nor a warning after it.
        modal::set_next_file_name(QString());
        QVERIFY(click(*dialog, caption));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, modal::Kind::File);
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void general_report_proposes_its_dates_and_confirms_its_own_way() {
        Ledger shop;
        QTemporaryDir out;
        CompanyReportDialog dialog(nullptr, *shop.service);
        modal::set_next_file_name(out.filePath("rapor"));
        QVERIFY(click(dialog, "CSV"));
        const QString path = out.filePath("rapor.csv");
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(modal::take_shown(),
                 (QList{modal::Shown{modal::Kind::File, "Genel raporu kaydet",
                                     in_documents("Genel_Rapor_2024-03-01_2024-03-31.csv"),
                                     "CSV (*.csv)", "csv"},
                        modal::Shown{modal::Kind::Information, "Bilgi",
                                     "Rapor kaydedildi:\n" + path, QString()}}));
    }

    void exports_take_a_fresh_record_whatever_the_screen_shows_data() {
        QTest::addColumn<bool>("general");
        QTest::newRow("statement") << false;
        QTest::newRow("report") << true;
    }
    void exports_take_a_fresh_record_whatever_the_screen_shows() {
        QFETCH(bool, general);
        Ledger shop;
        QTemporaryDir out;
        std::unique_ptr<QDialog> dialog;
        if (general)
            dialog = std::make_unique<CompanyReportDialog>(nullptr, *shop.service);
        else
            dialog = std::make_unique<StatementDialog>(nullptr, *shop.service, shop.burak);
        // Saved after the dialog has built its view and without a click on its refresh button, so
        // the text can reach the file only if the export reads the database again.
        shop.service->save_movement(shop.burak, "Tahsilat", 700, "2024-03-12T10:00:00",
                                    "Sonradan eklendi");
        modal::set_next_file_name(out.filePath("dosya.csv"));
        QVERIFY(click(*dialog, "CSV"));
        QFile file(out.filePath("dosya.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains("Sonradan eklendi"));
    }

    // --- the general report -------------------------------------------------------------

    void general_report_opens_on_this_month_with_its_days_fixed() {
        Ledger shop;
        CompanyReportDialog dialog(nullptr, *shop.service);
        auto* start = date_field(dialog, "report_start");
        auto* end = date_field(dialog, "report_end");
        QCOMPARE(dialog.findChild<QComboBox*>("report_period")->currentText(),
                 QStringLiteral("Bu ay"));
        QCOMPARE(iso(start), QStringLiteral("2024-03-01"));
        QCOMPARE(iso(end), QStringLiteral("2024-03-31"));
        QVERIFY(!start->isEnabled() && !end->isEnabled());
        // The custom range unlocks both fields and keeps the dates of the previous period as its
        // starting point; the other periods set the dates themselves and lock the fields.
        dialog.findChild<QComboBox*>("report_period")->setCurrentText("Özel tarih aralığı");
        QVERIFY(start->isEnabled() && end->isEnabled());
        QCOMPARE(iso(start), QStringLiteral("2024-03-01"));
        dialog.findChild<QComboBox*>("report_period")->setCurrentText("Bu hafta");
        QVERIFY(!start->isEnabled());
        // The week runs from Monday to Sunday: 11 to 17 March 2024.
        QCOMPARE(iso(start), QStringLiteral("2024-03-11"));
        QCOMPARE(iso(end), QStringLiteral("2024-03-17"));
    }

    void kind_filter_narrows_the_detail_but_not_the_summary() {
        Ledger shop;
        CompanyReportDialog dialog(nullptr, *shop.service);
        auto& table = *dialog.findChild<QTableView*>("report_table");
        // The five March movements of both customers; the one from February is outside the period.
        QCOMPARE(table.model()->rowCount(), 5);
        dialog.findChild<QComboBox*>("report_kind")->setCurrentText("Tahsilat");
        QCOMPARE(column_texts(table, 2), (QStringList{"Tahsilat", "Tahsilat"}));
        // Newest first.
        QCOMPARE(column_texts(table, 0),
                 (QStringList{"2024-03-09 15:00:00", "2024-03-08 11:30:00"}));
        QCOMPARE(column_texts(table, 4), (QStringList{money(10000), money(30000)}));
        // The summary still covers all kinds although the table shows collections alone. The net
        // figure is 120000 charged - 40000 collected - 5000 credited + 2000 paid out = 77000.
        QCOMPARE(label_starting(dialog, "Toplam borçlandırılan")->text(),
                 "Toplam borçlandırılan: " + money(120000) + "   ·   Toplam tahsilat: " +
                     money(40000) + "\nToplam alacaklandırma: " + money(5000) +
                     "   ·   Toplam ödeme: " + money(2000) + "\nNet dönem farkı: " + money(77000));
        QCOMPARE(dialog.findChild<QLabel*>("report_count")->text(),
                 QStringLiteral("2024-03-01 — 2024-03-31 | Detay filtresi: Tahsilat | 2 hareket"));
        QVERIFY(modal::take_shown().isEmpty());
    }

    void a_refused_date_on_a_kind_change_is_shown_like_a_button() {
        Ledger shop;
        CompanyReportDialog dialog(nullptr, *shop.service);
        // The date fields are locked for the fixed periods, so the custom range is chosen first.
        // Setting the start after the end shows nothing by itself; the dates are judged when the
        // change of kind loads the report.
        dialog.findChild<QComboBox*>("report_period")->setCurrentText("Özel tarih aralığı");
        date_field(dialog, "report_start")->setDate(QDate(2024, 4, 2));
        date_field(dialog, "report_end")->setDate(QDate(2024, 4, 1));
        QVERIFY(modal::take_shown().isEmpty());
        dialog.findChild<QComboBox*>("report_kind")->setCurrentText("Ödeme");
        QCOMPARE(modal::take_shown(),
                 (QList{modal::Shown{modal::Kind::Warning, FAILED,
                                     "Başlangıç tarihi bitişten sonra olamaz.", QString()}}));
    }

    void the_screen_holds_the_newest_rows_and_says_the_files_hold_all() {
        Ledger shop;
        // Ledger already has five movements in March, so total - 5 are added to reach three more
        // than the screen holds. The added ones are all on 2 March, before the other five, which
        // makes "Satır 1" to "Satır 3" the oldest of the period.
        const int total = reports::SCREEN_ROWS + 3;
        add_many(shop, shop.ahmet, total - 5);
        CompanyReportDialog dialog(nullptr, *shop.service);
        auto& table = *dialog.findChild<QTableView*>("report_table");
        QCOMPARE(table.model()->rowCount(), reports::SCREEN_ROWS);
        const QStringList descriptions = column_texts(table, 3);
        // The three oldest of the period are left out.
        QVERIFY(!descriptions.contains("Satır 1"));
        QVERIFY(!descriptions.contains("Satır 3"));
        QVERIFY(descriptions.contains("Satır 4"));
        QVERIFY(descriptions.contains("Geri ödeme"));
        // The dialog is never shown here, so isVisible would be false for every label. isVisibleTo
        // tells whether the label would appear if the dialog did.
        QVERIFY(label_starting(dialog, "Ekranda en yeni")->isVisibleTo(&dialog));
        // The figure is written with the locale's digit grouping, so the expected text is
        // formatted the same way and not with a plain number.
        QVERIFY(
            label_starting(dialog, "Ekranda en yeni")->text().contains(QLocale().toString(total)));
        QVERIFY(dialog.findChild<QLabel*>("report_count")
                    ->text()
                    .endsWith(QStringLiteral("| %1 hareket").arg(QLocale().toString(total))));
        // One payment fits on the screen, so the notice about left-out rows must disappear again.
        dialog.findChild<QComboBox*>("report_kind")->setCurrentText("Ödeme");
        QCOMPARE(table.model()->rowCount(), 1);
        QVERIFY(!label_starting(dialog, "Ekranda en yeni")->isVisibleTo(&dialog));
    }

    void the_table_is_filled_again_only_after_a_change() {
        Ledger shop;
        CompanyReportDialog dialog(nullptr, *shop.service);
        auto& table = *dialog.findChild<QTableView*>("report_table");
        // The spy is attached after the constructor has filled the table, so the first fill is not
        // counted. A click with unchanged data must then give no reset, which would cost the user
        // the selection and scroll position.
        QSignalSpy resets(table.model(), &QAbstractItemModel::modelReset);
        QVERIFY(click(dialog, "Raporu getir"));
        QCOMPARE(resets.count(), 0);
        shop.service->save_movement(shop.ahmet, "Tahsilat", 700, "2024-03-12T10:00:00", "Yeni");
        QVERIFY(click(dialog, "Raporu getir"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(table.model()->rowCount(), 6);
        // The new 700 joins the 40000 already collected: 40700, and the sixth row appears with it.
        QVERIFY(label_starting(dialog, "Toplam borçlandırılan")->text().contains(money(40700)));
    }

    // More movements in the period than the printable view holds: the list has every one and
    // opens at the latest, the one a customer asks about.
    void a_long_statement_lists_every_movement_and_opens_at_the_latest() {
        Ledger shop;
        const qint64 busy = shop.customer("ÇOK HAREKETLİ");
        add_many(shop, busy, 1200);
        StatementDialog dialog(nullptr, *shop.service, busy);
        // The window has to be really shown: the scroll bar's range and the row positions checked
        // below depend on a finished layout.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* rows = dialog.findChild<QTableView*>("statement_rows");
        QVERIFY(rows && rows->isVisible());
        QCOMPARE(rows->model()->rowCount(), 1200);
        // Rows run from oldest to newest here, the reverse of the general report's table. The last
        // of the 1200 is thus row 1199: 1200 seconds after midnight is 00:20, and its amount is
        // 100 + 1200 = 1300.
        const QModelIndex last = rows->model()->index(1199, 2);
        QCOMPARE(last.data().toString(), QStringLiteral("Satır 1200"));
        QCOMPARE(rows->model()->index(1199, 0).data().toString(),
                 QStringLiteral("02.03.2024 00:20"));
        QCOMPARE(rows->model()->index(1199, 3).data().toString(), money(1300));
        QCOMPARE(rows->model()->index(0, 2).data().toString(), QStringLiteral("Satır 1"));
        // Without this check the next one could pass with 0 equal to 0 in a list that does not
        // scroll at all.
        QVERIFY(rows->verticalScrollBar()->maximum() > 0);
        QCOMPARE(rows->verticalScrollBar()->value(), rows->verticalScrollBar()->maximum());
        // The last row must lie wholly inside the visible area; a row cut off at the bottom edge
        // fails.
        QVERIFY(rows->viewport()->rect().contains(rows->visualRect(last)));
    }

    void the_statement_viewer_is_capped() {
        Ledger shop;
        add_many(shop, shop.ahmet, reports::SCREEN_ROWS + 50);
        StatementDialog dialog(nullptr, *shop.service, shop.ahmet);
        QTextDocument* document = dialog.findChild<QTextBrowser*>("statement_viewer")->document();
        // Keeps the row count of the largest table found. Both passes cast to QTextTable, so lists
        // and plain frames are skipped, and the second looks at the direct children of the root
        // frame.
        int most = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (auto* table =
                    qobject_cast<QTextTable*>(document->objectForFormat(block.blockFormat()));
                table)
                most = std::max(most, table->rows());
        for (QTextFrame* frame : document->rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(frame))
                most = std::max(most, table->rows());
        // The lower bound keeps the test from passing when no table was found, since most would
        // then still be 0. The upper one allows a single row beyond SCREEN_ROWS.
        QVERIFY(most > 100);
        QVERIFY(most <= reports::SCREEN_ROWS + 1);
    }

    // --- printing -------------------------------------------------------------------------

    void many_pages_are_asked_for_first_data() {
        QTest::addColumn<bool>("agreed");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }
    void many_pages_are_asked_for_first() {
        QFETCH(bool, agreed);
        Ledger shop;
        // Enough rows to pass the page limit; the check on pages below guards this assumption in
        // case the limit or the layout changes.
        add_many(shop, shop.ahmet, 12000);
        CompanyReportDialog dialog(nullptr, *shop.service);
        const CompanyReport report = dialog.current();
        // Lays out the same report with the same rows and settings as the dialog, so the number in
        // the question can be compared exactly.
        const int pages =
            reports::Paper(report, shop.service->report_rows(report), shop.service->settings())
                .page_count();
        QVERIFY(pages > reports::PAGES_WITHOUT_QUESTION);
        modal::take_shown();
        // Answers are used in the order they are queued: the question first, then the preview.
        // When the question is declined no preview opens, and the second answer stays unused until
        // init clears it.
        modal::set_next_answer(agreed ? QMessageBox::Yes : QMessageBox::No);
        modal::set_next_answer(QMessageBox::Cancel);  // the preview, closed at once
        QVERIFY(click(dialog, "Baskı önizleme"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), agreed ? 2 : 1);
        QCOMPARE(shown[0].kind, modal::Kind::Question);
        QVERIFY(shown[0].text.contains(QLocale().toString(pages) + " sayfa"));
        if (agreed) QCOMPARE(shown[1].kind, modal::Kind::Dialog);
    }

    void cancelling_a_long_layout_shows_and_writes_nothing_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("preview") << "Baskı önizleme";
        QTest::newRow("pdf") << "PDF";
    }
    void cancelling_a_long_layout_shows_and_writes_nothing() {
        QFETCH(QString, caption);
        Ledger shop;
        add_many(shop, shop.ahmet, 12000);
        QTemporaryDir out;
        CompanyReportDialog dialog(nullptr, *shop.service);
        modal::take_shown();
        // Needed for the PDF row, where the layout belongs to a save; the preview row asks for no
        // file name.
        modal::set_next_file_name(out.filePath("rapor.pdf"));
        // The progress window keeps the program painting; it is cancelled as soon as events
        // run, before it has even appeared.
        bool cancelled = false;
        // A timer of zero fires the first time events are processed, which happens inside the
        // click while the pages are being laid out. Set after the click it would come too late.
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(window)) {
                    progress->cancel();
                    cancelled = true;
                }
        });
        QVERIFY(click(dialog, caption));
        // Proves that a progress window existed and was cancelled; otherwise the empty results
        // below would say nothing about cancelling.
        QVERIFY(cancelled);
        const QList<modal::Shown> shown = modal::take_shown();
        QVERIFY(boxes_of(shown, modal::Kind::Information).isEmpty());
        QVERIFY(boxes_of(shown, modal::Kind::Question).isEmpty());
        QVERIFY(boxes_of(shown, modal::Kind::Dialog).isEmpty());
        QVERIFY(boxes_of(shown, modal::Kind::Warning).isEmpty());
        // Hidden files are listed too, so a partly written output under a temporary name would
        // also be noticed.
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void a_short_document_is_previewed_without_a_question() {
        Ledger shop;
        StatementDialog dialog(nullptr, *shop.service, shop.burak);
        int pages = 0;
        int zoom_rows = 0;
        int text_height = 0;
        // The figures are gathered while the preview is open and compared after the click, when
        // the responder has returned.
        modal::set_next_responder([&](QDialog& preview) {
            // Lets pending events run first, so the page count is read after the preview has had a
            // chance to lay out its pages.
            QApplication::processEvents();
            pages = preview.findChild<QPrintPreviewWidget*>()->pageCount();
            // The zoom field shows its figure whole: the rows its text is drawn on.
            preview.show();
            QApplication::processEvents();
            QLineEdit* zoom = preview.findChild<QComboBox*>()->lineEdit();
            // The height of a capital letter is the least the digits need. If the field cut the
            // text off at the top or bottom, fewer rows than that would carry ink.
            text_height = zoom->fontMetrics().capHeight();
            zoom_rows = inked_rows(zoom->grab().toImage());
        });
        QVERIFY(click(dialog, "Baskı önizleme"));
        QCOMPARE(texts_of(boxes_of(modal::take_shown(), modal::Kind::Question)), QStringList());
        QCOMPARE(pages, 1);
        QVERIFY2(zoom_rows >= text_height,
                 qPrintable(QString("%1 < %2").arg(zoom_rows).arg(text_height)));
    }

    void the_chosen_page_range_is_what_is_printed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Zero in both columns means that no range is set on the printer. The modes are stored as
        // int, so the columns need no registered enum type.
        QTest::newRow("all") << int(QPrinter::AllPages) << 0 << 0 << 1 << 5;
        QTest::newRow("two to three") << int(QPrinter::PageRange) << 2 << 3 << 2 << 3;
        // The end is cut back to the document: 4 to 9 of five pages becomes 4 to 5.
        QTest::newRow("beyond the end") << int(QPrinter::PageRange) << 4 << 9 << 4 << 5;
    }
    void the_chosen_page_range_is_what_is_printed() {
        QFETCH(int, mode);
        QFETCH(int, from);
        QFETCH(int, to);
        QPrinter printer;
        printer.setPrintRange(QPrinter::PrintRange(mode));
        if (from) printer.setFromTo(from, to);
        const reports::PageRange range = reports::chosen_pages(printer, 5);
        QTEST(range.first, "first");
        QTEST(range.last, "last");
    }

    void separate_page_ranges_are_refused() {
        QPrinter printer;
        printer.setPrintRange(QPrinter::PageRange);
        // Pages 1 to 2 and page 4 leave a gap. The result has one first and one last page, and 1
        // to 4 would also print page 3, so a refusal is expected instead.
        QPageRanges ranges;
        ranges.addRange(1, 2);
        ranges.addPage(4);
        printer.setPageRanges(ranges);
        QVERIFY_THROWS_EXCEPTION(UserError, reports::chosen_pages(printer, 5));
    }

    void printing_draws_only_the_pages_chosen_in_the_print_dialog() {
        Ledger shop;
        // Gives at least four pages, checked below, so that 2 to 3 leaves out pages at both ends.
        add_many(shop, shop.ahmet, 600);
        QTemporaryDir out;
        const QString pdf = out.filePath("baski.pdf");
        StatementDialog dialog(nullptr, *shop.service, shop.ahmet);
        const Statement statement = dialog.current();
        const int pages = reports::Paper(statement, shop.service->settings()).page_count();
        QVERIFY(pages >= 4);
        // Stands in for the user at the print dialog: it turns the output into a PDF file, so no
        // real printer is needed, then sets the range and accepts. The settings go to the dialog's
        // own printer, the one the drawing uses afterwards.
        modal::set_next_responder([&](QDialog& shown) {
            auto& print = dynamic_cast<QPrintDialog&>(shown);
            print.printer()->setOutputFormat(QPrinter::PdfFormat);
            print.printer()->setOutputFileName(pdf);
            print.printer()->setPrintRange(QPrinter::PageRange);
            print.printer()->setFromTo(2, 3);
            print.done(QDialog::Accepted);
        });
        QVERIFY(click(dialog, "Yazdır"));
        QVERIFY(boxes_of(modal::take_shown(), modal::Kind::Warning).isEmpty());
        QProcess info;
        // The pdfinfo program must be installed and on the path; if it cannot be started,
        // waitForFinished returns false and the test fails there.
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished());
        // Pages 2 to 3 make two sheets in the file. The line end in the pattern keeps a count such
        // as 20 from matching.
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+2\\n")));
    }
};

// Creates the QApplication that the dialogs need and runs the tests. The class is declared in a
// source file, so its generated moc code has to be included after it.
QTEST_MAIN(ReportDialogsTest)
#include "test_report_dialogs.moc"
