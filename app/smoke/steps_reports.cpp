// The reports page: the customer's statement saved as PDF, and the general report exported as
// XLSX and CSV. The files stay in the evidence folder.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "ui/main_window/main_window.h"

#include <QDialog>
#include <QDir>
#include <QFile>

namespace zembra::smoke {
namespace {

QByteArray contents_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("%1 was not written").arg(path));
    return file.readAll();
}

// Whether the dialog told the user that this file was saved.
bool reported_saved(Run& run, const QString& path) {
    for (const modal::Shown& box : run.boxes())
        if (box.kind == modal::Kind::Information && box.text.endsWith(u'\n' + path)) return true;
    return false;
}

void statement_pdf(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Raporlar"));
    const QString target = QDir(run.evidence).filePath(QStringLiteral("ekstre.pdf"));
    QFile::remove(target);
    modal::set_next_responder(respond(run, [&](QDialog& dialog) {
        modal::set_next_file_name(target);
        click(dialog, QStringLiteral("PDF oluştur"));
        run.shot(dialog);
        click(dialog, QStringLiteral("Kapat"));
    }));
    click(window, QStringLiteral("Ekstre oluştur"));
    expect(contents_of(target).startsWith("%PDF"),
           QStringLiteral("the statement file is not a PDF document"));
    expect(reported_saved(run, target), QStringLiteral("no word that the statement was saved"));
}

void report_export(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Raporlar"));
    const QString workbook = QDir(run.evidence).filePath(QStringLiteral("genel_rapor.xlsx"));
    const QString table = QDir(run.evidence).filePath(QStringLiteral("genel_rapor.csv"));
    QFile::remove(workbook);
    QFile::remove(table);
    modal::set_next_responder(respond(run, [&](QDialog& dialog) {
        modal::set_next_file_name(workbook);
        click(dialog, QStringLiteral("Excel / XLSX"));
        modal::set_next_file_name(table);
        click(dialog, QStringLiteral("CSV"));
        run.shot(dialog);
        click(dialog, QStringLiteral("Kapat"));
    }));
    click(window, QStringLiteral("Genel raporu aç"));
    // An XLSX workbook is a ZIP archive.
    expect(contents_of(workbook).startsWith("PK\x03\x04"),
           QStringLiteral("the exported workbook is not an XLSX file"));
    expect(QString::fromUtf8(contents_of(table)).contains(run.facts.customer_title),
           QStringLiteral("the exported CSV does not name the customer"));
    expect(reported_saved(run, workbook) && reported_saved(run, table),
           QStringLiteral("no word that both exports were saved"));
}

}  // namespace

std::vector<Step> report_steps() {
    return {
        {QStringLiteral("statement_pdf"), {QStringLiteral("payment")}, 30000, statement_pdf},
        {QStringLiteral("report_export"), {QStringLiteral("payment")}, 30000, report_export},
    };
}

}  // namespace zembra::smoke
