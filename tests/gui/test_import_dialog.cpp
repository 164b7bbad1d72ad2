// The import dialog as an administrator uses it: choose a file, build the preview, commit it,
// save the report; and the main window showing the company the dialog left active.
#include "import/commit.h"
#include "tests/gui/page_fixture.h"
#include "ui/import/import_dialog.h"
#include "ui/main_window/main_window.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>

using namespace page_test;
using namespace gui_test;

namespace {

// The page number given to MainWindow::navigate in the last test; it has to stay the page that
// carries the "Veri İçe Aktarma" button.
constexpr int SETTINGS = 6;
// UTF-8 mark, a header and one row, so a preview counts 1 cari and 0 hareket. The hex escape
// before the header ends only because "M" is no hex digit; a header starting with A to F would be
// swallowed into it.
const QByteArray ONE_CUSTOMER = "\xEF\xBB\xBFMusteriAdi;CariKod\nAyşe Kaya;K1\n";
const QByteArray CARDS_AND_MOVES =
    "Kod;Unvan;Tarih;Borc;Aciklama\nK1;Ayşe Kaya;05.03.2024;100;ilk\n";

// The plain text separates lines with "\n", so the tests compare against "\n" even though the
// saved report uses "\r\n".
QString output_of(const ImportDialog& dialog) {
    return named<QPlainTextEdit>(dialog, "import_output")->toPlainText();
}

// A Terkon backup of one company file with two cards and two movements, written by the import
// tests' fixture generator.
bool write_terkon_backup(const QString& path) {
    // With -c, Python puts "-c" in argv[0], so the fixture folder arrives as argv[1] and the
    // target path as argv[2]. The folder must go on sys.path before make_fixtures is imported.
    QProcess python;
    python.start(QStringLiteral(SYSTEM_PYTHON3),
                 {"-c",
                  "import sys; sys.path.insert(0, sys.argv[1]); import make_fixtures as m; "
                  "open(sys.argv[2], 'wb').write(m.exa([('data.edb', m.general_file(['TL'])), "
                  "('frm1.edb', m.company_file(m.CARDS, m.MOVEMENTS))]))",
                  QStringLiteral(FIXTURE_FOLDER), path});
    // False when Python cannot start, runs longer than 60 seconds or exits with an error; the exit
    // code is read only once the process has finished.
    return python.waitForFinished(60000) && python.exitCode() == 0;
}

// Chooses the file through the dialog's button as a person would.
void choose(ImportDialog& dialog, const QString& path) {
    // The file name is queued before the click, because the click itself opens the file dialog
    // that consumes it.
    modal::set_next_file_name(path);
    // QVERIFY returns only from this helper: after a failed click the calling test is marked as
    // failed but runs on.
    QVERIFY(click(dialog, "Dosya seç"));
}

}  // namespace

// Each test builds its own SignedIn data and dialog. Answers and file names for modal boxes are
// queued before the click that needs them, and the boxes that appeared are collected afterwards
// with take_shown. Widgets are found by object name and buttons by their Turkish caption, so
// renaming either in the dialog breaks these tests.
class TestImportDialog : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Qt Test calls this before every test function and every data row. Some tests end without
    // collecting the boxes they caused, and those must not be counted by the next one.
    void init() { modal::reset(); }

    void only_an_administrator_opens_it() {
        SignedIn data(QStringLiteral("user"));
        // The lambda does nothing but construct the dialog, so the refusal has to come from the
        // constructor, before there is anything to click.
        QCOMPARE(refusal_of([&] { ImportDialog dialog(nullptr, *data.service); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
    }

    void a_new_dialog_waits_for_a_file() {
        SignedIn data;
        ImportDialog dialog(nullptr, *data.service);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Veri İçe Aktarma"));
        QCOMPARE(dialog.size(), QSize(1060, 760));
        QCOMPARE(named<QLabel>(dialog, "import_file")->text(), QStringLiteral("Dosya seçilmedi"));
        QVERIFY(!button_named(dialog, "Onaylanan kayıtları aktar")->isEnabled());
        QVERIFY(!button_named(dialog, "Raporu TXT kaydet")->isEnabled());
        QVERIFY(!named<QCheckBox>(dialog, "import_merge")->isChecked());
        // Unlike commit and save, the preview button can be clicked without a file; it answers
        // with a single box that asks for one.
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("İşlem tamamlanamadı"));
        QCOMPARE(shown[0].text, QStringLiteral("Önce dosya seçin"));
    }

    void a_preview_of_one_customer_writes_nothing_and_a_commit_writes_it() {
        SignedIn data;
        const QString file = data.file("musteriler.csv");
        write_file(file, ONE_CUSTOMER);
        ImportDialog dialog(nullptr, *data.service);
        choose(dialog, file);
        // value(0) gives an empty record when no box was shown, so the comparison fails instead of
        // the index asserting. Taking the list also empties it, which the isEmpty check after the
        // preview relies on.
        QCOMPARE(modal::take_shown().value(0).title, QStringLiteral("İçe aktarılacak dosya"));
        QCOMPARE(named<QLabel>(dialog, "import_file")->text(), QStringLiteral("musteriler.csv"));
        auto* tabs = named<QTabWidget>(dialog, "import_tabs");
        QCOMPARE(tabs->count(), 1);
        // The number in brackets counts data rows without the header: two lines in the file give
        // (1).
        QCOMPARE(tabs->tabText(0), QStringLiteral("musteriler.csv (1)"));
        // In the grid, column 0 holds the source heading, column 1 a combo box with the target
        // field and column 2 a sample value from the data.
        auto* grid = tabs->widget(0)->findChild<QTableWidget*>("import_columns");
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("MusteriAdi"));
        QCOMPARE(qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->currentText(),
                 QStringLiteral("Ünvan / Ad Soyad"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Ayşe Kaya"));
        // Nothing follows the label, because the file's only table was not skipped.
        QVERIFY(output_of(dialog).endsWith("Atlanan tablolar: "));

        // Snapshot of the database, compared again after the preview and after the declined
        // question; both must leave it unchanged.
        const QString before = whole_state(*data.db);
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        QVERIFY(modal::take_shown().isEmpty());
        const QString preview = output_of(dialog);
        QVERIFY(
            preview.startsWith("Kaynak: musteriler.csv\nBulunan: 1 cari / 0 hareket\n"
                               "Aktarılabilecek: 1 cari / 0 hareket\n"));
        // The last field is empty because the file has only the name and code columns.
        QVERIFY(preview.contains("CARİ ÖNİZLEMESİ (ilk 30):\nK1 | Ayşe Kaya | \n"));
        QCOMPARE(whole_state(*data.db), before);
        QPushButton* commit = button_named(dialog, "Onaylanan kayıtları aktar");
        QVERIFY(commit->isEnabled());

        // Saying no to the question writes nothing.
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(dialog, "Onaylanan kayıtları aktar"));
        QCOMPARE(whole_state(*data.db), before);

        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(dialog, "Onaylanan kayıtları aktar"));
        const QList<modal::Shown> shown = modal::take_shown();
        // The question answered with No was not collected, so it is still shown[0]; shown[1] is
        // the question answered with Yes and shown[2] the result. Collecting boxes between the two
        // clicks would shift these indexes.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].text,
                 QStringLiteral("Önizlemedeki kayıtlar mevcut veritabanına eklenecek. Önce "
                                "otomatik güvenlik yedeği alınacak. Aktarılsın mı?"));
        QVERIFY(shown[2].text.startsWith("Aktarıldı: 1 cari, 0 hareket. Hata: 0.\nYedek: "));
        // Everything after "Yedek: " is the backup path; the same path must appear again in the
        // report below.
        const QString backup = shown[2].text.section("Yedek: ", 1);
        QVERIFY(QFileInfo(backup).fileName().startsWith("PRE_IMPORT_"));
        QCOMPARE(data.db->connection().scalar("SELECT code FROM customers").toString(),
                 QStringLiteral("K1"));
        // Keeps only what follows the heading, leaving the preview text out of the checks. Without
        // the heading the result is empty and the next check fails.
        const QString done = output_of(dialog).section("\n\nAKTARIM TAMAMLANDI\n", 1);
        QVERIFY2(done.startsWith("Kaynak dosya: musteriler.csv\nAktarılan: 1 cari / 0 hareket\n"
                                 "Atlanan: 0 cari / 0 hareket — Mükerrer: 0\n"),
                 qPrintable(done));
        QVERIFY(done.contains("\nGüvenlik yedeği: " + backup + "\n"));
        QVERIFY(
            done.contains("\nVeri dosyasındaki toplam, aktarımdan sonra: Borç 0,00 TL / "
                          "Alacak 0,00 TL\n"));
        // The readable report must not show traces of the technical form, such as braces, quotes
        // or raw key names.
        for (const char* technical : {"{", "\"", "_cari", "kurus"})
            QVERIFY2(!done.contains(QString::fromUtf8(technical)), technical);
        // A finished import uses up its preview, so a second click cannot commit the same records
        // again.
        QVERIFY(!commit->isEnabled());

        // The same file again: the customer is already there.
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        // K1 is now in the database, so the one card found counts as skipped and as a duplicate.
        // Nothing is left to import, and commit stays disabled.
        QVERIFY(output_of(dialog).contains("Atlanan: 1 cari / 0 hareket — Mükerrer: 1"));
        QVERIFY(!commit->isEnabled());
    }

    void any_change_after_the_preview_asks_for_a_new_one() {
        SignedIn data;
        const QString file = data.file("cariler.csv");
        write_file(file, ONE_CUSTOMER);
        ImportDialog dialog(nullptr, *data.service);
        dialog.show();
        choose(dialog, file);
        QPushButton* commit = button_named(dialog, "Onaylanan kayıtları aktar");
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        QVERIFY(commit->isEnabled());
        // The preview was built without merging, so ticking the box makes it stale and commit must
        // lock until a new one is built.
        tick(named<QCheckBox>(dialog, "import_merge"));
        QVERIFY(!commit->isEnabled());

        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        QVERIFY(commit->isEnabled());
        auto* role = named<QTabWidget>(dialog, "import_tabs")
                         ->widget(0)
                         ->findChild<QComboBox*>("import_role");
        // Setting the index from code emits currentIndexChanged but not activated, so the dialog
        // has to react to a signal that also fires for changes made in code.
        role->setCurrentIndex(2);  // "Bu tabloyu atla"
        QVERIFY(!commit->isEnabled());
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        // The file's only table is skipped, so even a fresh preview finds nothing and commit stays
        // disabled.
        QVERIFY(output_of(dialog).contains("Bulunan: 0 cari / 0 hareket"));
        QVERIFY(!commit->isEnabled());
    }

    void a_mapping_changed_in_the_grid_is_used_by_the_preview() {
        SignedIn data;
        const QString file = data.file("hareketli.csv");
        write_file(file, CARDS_AND_MOVES);
        ImportDialog dialog(nullptr, *data.service);
        choose(dialog, file);
        QWidget* tab = named<QTabWidget>(dialog, "import_tabs")->widget(0);
        auto* grid = tab->findChild<QTableWidget*>("import_columns");
        // "Kod" now names the customer a movement belongs to, no longer the code of a card.
        // setCurrentText on a combo box that is not editable changes nothing if no entry has this
        // exact text.
        qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->setCurrentText("Hareket cari ID / kod");
        tab->findChild<QComboBox*>("import_role")->setCurrentIndex(1);  // "Hareketler"
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        const QString output = output_of(dialog);
        QVERIFY(output.contains("Bulunan: 0 cari / 1 hareket"));
        // The source total includes the movement's 100 although the row is skipped further down,
        // so this figure is not the amount that would be imported.
        QVERIFY(output.contains("Kaynak geçerli hareketler: Borç 100,00 TL / Alacak 0,00 TL"));
        // Neither the file nor the database has a card K1, so the movement has no customer to
        // attach to. The gap after "ID" is an empty value: the file has no such column.
        QVERIFY(
            output.endsWith("ATLANAN KAYITLAR (tam liste):\nhareketli.csv / satır 2 / ID  / "
                            "Ayşe Kaya: Eksik, mükerrer veya belirsiz cari bağlantısı: K1"));
    }

    void a_terkon_backup_keeps_its_roles_and_columns() {
        SignedIn data;
        const QString file = data.file("yedek.exa");
        QVERIFY(write_terkon_backup(file));
        ImportDialog dialog(nullptr, *data.service);
        choose(dialog, file);
        auto* tabs = named<QTabWidget>(dialog, "import_tabs");
        // The backup holds two .edb files, yet the two tabs are the card and movement tables of
        // frm1.edb; data.edb adds none.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("frm1.edb/CariKart (2)"));
        for (int tab = 0; tab < 2; ++tab) {
            auto* role = tabs->widget(tab)->findChild<QComboBox*>("import_role");
            auto* model = qobject_cast<QStandardItemModel*>(role->model());
            // Cards stay cards and movements stay movements; either can be left out.
            QCOMPARE(role->currentIndex(), tab);
            QCOMPARE(model->item(0)->isEnabled(), tab == 0);
            QCOMPARE(model->item(1)->isEnabled(), tab == 1);
            QVERIFY(model->item(2)->isEnabled());
            auto* grid = tabs->widget(tab)->findChild<QTableWidget*>("import_columns");
            // No row has a combo box in column 1: the mapping of a backup is fixed and shown as
            // plain item text, which is why the check below reads item(1, 1).
            for (int row = 0; row < grid->rowCount(); ++row) QVERIFY(!grid->cellWidget(row, 1));
        }
        auto* cards = tabs->widget(0)->findChild<QTableWidget*>("import_columns");
        QCOMPARE(cards->item(1, 0)->text(), QStringLiteral("Kod"));
        QCOMPARE(cards->item(1, 1)->text(), QStringLiteral("Cari kod"));
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        // The generator's first movement has the kind "Borç", which names no movement kind.
        const QString output = output_of(dialog);
        // Both cards can be imported but only one of the two movements; the other is the last
        // entry of the skipped list.
        QVERIFY2(output.contains("Aktarılabilecek: 2 cari / 1 hareket"), qPrintable(output));
        QVERIFY(output.endsWith("frm1.edb/Data / satır 2 / ID 1 / x: Desteklenmeyen işlem türü"));
    }

    void a_refused_file_keeps_the_loaded_one() {
        SignedIn data;
        const QString good = data.file("cariler.csv");
        write_file(good, ONE_CUSTOMER);
        const QString bad = data.file("liste.txt");
        write_file(bad, "x");
        ImportDialog dialog(nullptr, *data.service);
        choose(dialog, good);
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        const QString output = output_of(dialog);
        // Drops the boxes of the first choice and preview, so that the warning counted below can
        // only come from the second file.
        modal::take_shown();
        choose(dialog, bad);
        // Choosing a file records the file dialog as well, so only the warnings are counted.
        const QList<modal::Shown> shown = boxes_of(modal::take_shown(), modal::Kind::Warning);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Bu dosya türü şu anda desteklenmiyor."));
        QCOMPARE(named<QLabel>(dialog, "import_file")->text(), QStringLiteral("cariler.csv"));
        QCOMPARE(output_of(dialog), output);
        // The refused file replaced nothing: the earlier preview still belongs to the loaded file
        // and may be committed.
        QVERIFY(button_named(dialog, "Onaylanan kayıtları aktar")->isEnabled());
    }

    // A spreadsheet's "Unicode text" export reads as text with its byte-order mark; without
    // the mark its NUL bytes are no text, and nothing of it can be previewed or committed.
    void utf16_files_read_as_text_and_other_nul_bytes_are_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        const QString text = QStringLiteral("MusteriAdi;CariKod\r\nAyşe Kaya;K1\r\n");
        // utf16() returns the text in the byte order of the machine, so this is little-endian on a
        // little-endian host. Each code unit takes two bytes, hence size() * 2.
        QByteArray little(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QByteArray big;
        // High byte first: "ş" is U+015F and becomes 01 5F, while "M" becomes 00 4D.
        for (const QChar c : text) big.append(char(c.unicode() >> 8)).append(char(c.unicode()));
        const QString nul = QStringLiteral(
            "Dosyada metin olmayan boş (NUL) karakterler var; CSV dosyasını UTF-8 olarak yeniden "
            "kaydedip tekrar deneyin.");
        // An empty refusal marks a row whose file must be read; any other text is the exact
        // warning expected.
        QTest::newRow("utf-16 little-endian") << QByteArray("\xFF\xFE") + little << QString();
        QTest::newRow("utf-16 big-endian") << QByteArray("\xFE\xFF") + big << QString();
        // The same bytes as the first row without the mark: "M" is 4D 00, so a NUL is already the
        // second byte.
        QTest::newRow("utf-16 without its mark") << little << nul;
    }
    void utf16_files_read_as_text_and_other_nul_bytes_are_refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        SignedIn data;
        const QString file = data.file("unicode.csv");
        write_file(file, bytes);
        ImportDialog dialog(nullptr, *data.service);
        choose(dialog, file);
        const QList<modal::Shown> warnings = boxes_of(modal::take_shown(), modal::Kind::Warning);
        if (!refusal.isEmpty()) {
            QCOMPARE(warnings.size(), 1);
            QCOMPARE(warnings[0].text, refusal);
            // The file was refused before it was loaded, so the label still shows its initial text
            // and a preview attempt cannot enable commit.
            QCOMPARE(named<QLabel>(dialog, "import_file")->text(),
                     QStringLiteral("Dosya seçilmedi"));
            QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
            QVERIFY(!button_named(dialog, "Onaylanan kayıtları aktar")->isEnabled());
            return;
        }
        QVERIFY(warnings.isEmpty());
        auto* grid = named<QTabWidget>(dialog, "import_tabs")
                         ->widget(0)
                         ->findChild<QTableWidget*>("import_columns");
        // An exact match also proves that the byte-order mark did not end up in the first heading.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("MusteriAdi"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Ayşe Kaya"));
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        QVERIFY(output_of(dialog).contains("CARİ ÖNİZLEMESİ (ilk 30):\nK1 | Ayşe Kaya | \n"));
        QVERIFY(button_named(dialog, "Onaylanan kayıtları aktar")->isEnabled());
    }

    void the_saved_report_is_the_output_with_a_byte_order_mark() {
        SignedIn data;
        const QString file = data.file("cariler.csv");
        write_file(file, ONE_CUSTOMER);
        ImportDialog dialog(nullptr, *data.service);
        choose(dialog, file);
        QVERIFY(click(dialog, "Önizlemeyi oluştur / yenile"));
        modal::take_shown();
        const QString target = data.file("rapor.txt");
        modal::set_next_file_name(target);
        QVERIFY(click(dialog, "Raporu TXT kaydet"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.value(0).title, QStringLiteral("Aktarım raporunu kaydet"));
        // For a file dialog the recorded text is the proposed path: a fixed report name in the
        // folder where the source file lies.
        QCOMPARE(shown.value(0).text, data.file("AKTARIM_RAPORU.txt"));
        QCOMPARE(shown.value(0).filter, QStringLiteral("Metin (*.txt)"));
        QFile saved(target);
        // Opened without the Text flag, so the "\r\n" line ends reach the comparison untranslated
        // on every platform.
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray expected = output_of(dialog).toUtf8();
        expected.replace("\n", "\r\n");
        QCOMPARE(saved.readAll(), "\xEF\xBB\xBF" + expected);
        // The same QFile is opened again below, and opening a device that is already open fails.
        saved.close();

        // After an import the file also holds the whole report in its technical form.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(dialog, "Onaylanan kayıtları aktar"));
        modal::take_shown();
        QVERIFY(output_of(dialog).contains("\nAKTARIM TAMAMLANDI\nKaynak dosya: cariler.csv\n"));
        modal::set_next_file_name(target);
        QVERIFY(click(dialog, "Raporu TXT kaydet"));
        modal::take_shown();
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Drops the three bytes of the mark and turns the line ends back into "\n", so the text
        // can be compared with the output box.
        const QString whole = QString::fromUtf8(bytes.mid(3)).replace("\r\n", "\n");
        // The readable output comes first and unchanged; the technical part follows under its own
        // heading as JSON. The earlier save, made before any import, had no such part.
        QVERIFY(whole.startsWith(output_of(dialog) + "\n\nTEKNİK AYRINTI (teknik servis için)\n{\n"
                                                     "  \"bulunan_cari\": 1,\n"));
        QVERIFY(whole.contains("\n  \"kaynak\": \"cariler.csv\",\n"));
        saved.close();

        // A folder that is not there: a Turkish sentence, not the system's English words.
        modal::set_next_file_name(data.file("yok/rapor.txt"));
        QVERIFY(click(dialog, "Raporu TXT kaydet"));
        const QList<modal::Shown> refused = boxes_of(modal::take_shown(), modal::Kind::Warning);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0].text,
                 QStringLiteral("Rapor kaydedilemedi; seçilen klasöre yazma izniniz olduğunu ve "
                                "diskte yer bulunduğunu denetleyin."));
    }

    void the_main_window_shows_the_company_the_preview_made_active() {
        SignedIn data;
        const qint64 branch = data.service->save_company(QStringLiteral("Şube"));
        // Read after the branch is saved, so this is the company that is active when the window
        // opens.
        const qint64 first = *data.service->company_id();
        const QString file = data.file("cariler.csv");
        write_file(file, ONE_CUSTOMER);
        MainWindow window(*data.service);
        window.navigate(SETTINGS);
        auto* switcher = window.findChild<QComboBox*>(QStringLiteral("company_switcher"));
        QVERIFY(switcher);
        QCOMPARE(switcher->currentData().toLongLong(), first);

        // The import dialog runs modally inside the click on the window's button, so the responder
        // must be set beforehand and has to close the dialog itself with "Kapat" for that click to
        // return. The captured locals outlive the call.
        modal::set_next_responder([&](QDialog& shown) {
            auto& dialog = dynamic_cast<ImportDialog&>(shown);
            choose(dialog, file);
            auto* company = named<QComboBox>(dialog, "import_company");
            // The entries carry the company id as item data; findData gives -1, which clears the
            // selection, if the branch is not listed.
            company->setCurrentIndex(company->findData(branch));
            click(dialog, "Önizlemeyi oluştur / yenile");
            click(dialog, "Kapat");
        });
        QVERIFY(click(window, "Veri İçe Aktarma"));
        // Building the preview is enough to make the chosen company active, and the main window's
        // switcher must follow once the dialog has closed.
        QCOMPARE(*data.service->company_id(), branch);
        QCOMPARE(switcher->currentData().toLongLong(), branch);
        // Only a preview was built, so the company changed without a single customer being
        // written.
        QCOMPARE(data.db->connection().scalar("SELECT COUNT(*) FROM customers").toInt(), 0);
    }
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because a Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestImportDialog)
#include "test_import_dialog.moc"
