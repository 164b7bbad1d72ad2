// The import dialog, opened from the settings page: a small CSV and a small XLSX workbook of
// customers chosen, previewed and committed, as an administrator moves a customer list over
// from another program.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "backup/xlsx_writer.h"
#include "ui/main_window/main_window.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace zembra::smoke {
namespace {

const QByteArray CUSTOMERS = "\xEF\xBB\xBFMusteriAdi;CariKod\nAyşe Kaya;K1\nMehmet Demir;K2\n";

QString write_source(Run& run) {
    const QString path = QDir(run.work).filePath(QStringLiteral("cariler.csv"));
    QFile file(path);
    expect(file.open(QIODevice::WriteOnly) && file.write(CUSTOMERS) == CUSTOMERS.size(),
           QStringLiteral("the file to import cannot be written"));
    return path;
}

// The same list as a workbook, as a spreadsheet program saves it.
QString write_workbook(Run& run) {
    const QString path = QDir(run.work).filePath(QStringLiteral("cariler.xlsx"));
    xlsx::Workbook book(path);
    {
        xlsx::Sheet sheet(book, QStringLiteral("Cariler"),
                          {{QStringLiteral("MusteriAdi"), 30}, {QStringLiteral("CariKod"), 12}},
                          nullptr);
        for (const auto& [title, code] :
             {std::pair{QStringLiteral("Zeynep Aydın"), QStringLiteral("K3")},
              std::pair{QStringLiteral("Ali Çelik"), QStringLiteral("K4")}}) {
            sheet.next_row();
            sheet.text(0, title);
            sheet.text(1, code);
        }
        sheet.finish();
    }
    book.close();
    return path;
}

// Chooses `source` in the import dialog, previews and commits it; the two customers of
// `codes` must be reported and stored.
void import_file(Run& run, const QString& source, const QStringList& codes) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Ayarlar"));
    modal::set_next_responder(respond(run, [&](QDialog& dialog) {
        modal::set_next_file_name(source);
        click(dialog, QStringLiteral("Dosya seç"));
        click(dialog, QStringLiteral("Önizlemeyi oluştur / yenile"));
        expect(button_named(dialog, QStringLiteral("Onaylanan kayıtları aktar")).isEnabled(),
               QStringLiteral("the preview offers nothing to import"));
        modal::set_next_answer(QMessageBox::Yes);
        click(dialog, QStringLiteral("Onaylanan kayıtları aktar"));
        run.shot(dialog);
        click(dialog, QStringLiteral("Kapat"));
    }));
    click(window, QStringLiteral("Veri İçe Aktarma"));
    bool reported = false;
    for (const modal::Shown& box : run.boxes())
        reported = reported ||
                   box.text.startsWith(QStringLiteral("Aktarıldı: 2 cari, 0 hareket. Hata: 0."));
    expect(reported, QStringLiteral("the import did not report two customers imported"));
    Database& db = run.current().service().db();
    const auto imported =
        db.one(QStringLiteral("SELECT COUNT(*) AS n FROM customers WHERE code IN (?, ?)"),
               {codes.value(0), codes.value(1)});
    expect(imported && imported->integer(QStringLiteral("n")) == 2,
           QStringLiteral("the imported customers are not in the data file"));
}

void csv_import(Run& run) {
    import_file(run, write_source(run), {QStringLiteral("K1"), QStringLiteral("K2")});
}

void xlsx_import(Run& run) {
    import_file(run, write_workbook(run), {QStringLiteral("K3"), QStringLiteral("K4")});
}

}  // namespace

std::vector<Step> import_steps() {
    return {{QStringLiteral("csv_import"), {QStringLiteral("sign_in")}, 30000, csv_import},
            {QStringLiteral("xlsx_import"), {QStringLiteral("sign_in")}, 30000, xlsx_import}};
}

}  // namespace zembra::smoke
