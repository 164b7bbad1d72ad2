// The import dialog, opened from the settings page: a small CSV of customers chosen, previewed
// and committed, as an administrator moves a customer list over from another program.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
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

void csv_import(Run& run) {
    MainWindow& window = main_window(run);
    const QString source = write_source(run);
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
        reported = reported || box.text.startsWith(QStringLiteral("Aktarıldı: 2 cari, 0 hareket. Hata: 0."));
    expect(reported, QStringLiteral("the import did not report two customers imported"));
    Database& db = run.current().service().db();
    const auto imported = db.one(QStringLiteral(
        "SELECT COUNT(*) AS n FROM customers WHERE code IN ('K1', 'K2')"));
    expect(imported && imported->integer(QStringLiteral("n")) == 2,
           QStringLiteral("the imported customers are not in the data file"));
}

}  // namespace

std::vector<Step> import_steps() {
    return {{QStringLiteral("csv_import"), {QStringLiteral("sign_in")}, 30000, csv_import}};
}

}  // namespace zembra::smoke
