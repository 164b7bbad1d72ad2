// The reports page: the customer's statement saved as PDF and printed on a printer that writes
// a PDF file, and the general report exported as XLSX and CSV. The files stay in the evidence
// folder.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "ui/main_window/main_window.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

namespace zembra::smoke {
namespace {

// Drives the reports page through its own buttons and judges the files that come out of it. Each
// step clears its target files, queues a responder for the dialog, and only then clicks the button
// that opens it, since the answer has to be waiting when the dialog appears. The files and message
// boxes are examined after that click returns, by which time the responder has closed the dialog.
// Steps share nothing but the run, so their file names must stay distinct.
QByteArray contents_of(const QString& path) {
    QFile file(path);
    // An empty file opens without complaint and gives an empty array; the callers' checks of the
    // content catch that case.
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("%1 was not written").arg(path));
    return file.readAll();
}

// Whether the dialog told the user that this file was saved.
bool reported_saved(Run& run, const QString& path) {
    // The line break before the path makes it the whole last line of the message, so a longer path
    // that merely ends in the same characters does not match.
    for (const modal::Shown& box : run.boxes())
        if (box.kind == modal::Kind::Information && box.text.endsWith(u'\n' + path)) return true;
    return false;
}

void statement_pdf(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Raporlar"));
    const QString target = QDir(run.evidence).filePath(QStringLiteral("ekstre.pdf"));
    // A file left by an earlier run would pass the checks below even if nothing were written now.
    // The result is ignored because the file is usually absent.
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

// In the print dialog: the printer that prints to a PDF file, the file's name, then print.
void print_to_file(Run& run, QDialog& dialog, const QString& path) {
    // The cast gives null for any other kind of dialog, and the message then names the one that
    // came instead.
    auto* print = qobject_cast<QPrintDialog*>(&dialog);
    expect(print,
           QStringLiteral("\"Yazdır\" opened \"%1\", no print dialog").arg(dialog.windowTitle()));
    // Both fields are found by object name among the dialog's child widgets, so this needs a print
    // dialog built of Qt widgets. With three system printers the list has four entries and index 3
    // is chosen.
    auto& printers = child<QComboBox>(dialog, QStringLiteral("printers"));
    // The file printer comes last, after the printers of the system.
    choose_entry(printers, printers.itemText(printers.count() - 1));
    retype(child<QLineEdit>(dialog, QStringLiteral("filename")), path);
    QPushButton* ok = nullptr;
    // button() gives null for a box without an OK button, so the search goes on to the next one.
    // The button's caption plays no part.
    for (const QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (!ok) ok = buttons->button(QDialogButtonBox::Ok);
    expect(ok && ok->isEnabled(), QStringLiteral("the print dialog offers no way to print"));
    run.shot(dialog);
    QTest::mouseClick(ok, Qt::LeftButton);
    expect(print->printer()->outputFormat() == QPrinter::PdfFormat,
           QStringLiteral("the print dialog did not choose the PDF printer"));
}

// A statement printed on the PDF printer: a whole PDF of one page with the company's logo.
void statement_print(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Raporlar"));
    const QString target = QDir(run.evidence).filePath(QStringLiteral("ekstre_yazdirilan.pdf"));
    QFile::remove(target);
    // The print dialog opens from inside the statement dialog, so its responder is queued by the
    // outer one, just before the click on "Yazdır".
    modal::set_next_responder(respond(run, [&](QDialog& dialog) {
        modal::set_next_responder(
            respond(run, [&](QDialog& print) { print_to_file(run, print, target); }));
        click(dialog, QStringLiteral("Yazdır"));
        click(dialog, QStringLiteral("Kapat"));
    }));
    click(window, QStringLiteral("Ekstre oluştur"));
    const QByteArray pdf = contents_of(target);
    // A file cut short while being written has the header but lacks the end mark; trimmed() allows
    // for a line break after it.
    expect(pdf.startsWith("%PDF") && pdf.trimmed().endsWith("%%EOF"),
           QStringLiteral("the printed statement is not a whole PDF document"));
    // Counts page objects in the raw bytes. The character after "Page" keeps out the page tree's
    // "/Type /Pages": a file with one such tree and one "/Type /Page" followed by a line break
    // gives 1.
    const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") +
                            pdf.count("/Type /Page ") + pdf.count("/Type /Page/");
    expect(pages == 1,
           QStringLiteral("the printed statement has %1 pages instead of 1").arg(pages));
    // The logo is the one saved by company_details, which is why this step also depends on that
    // one.
    expect(pdf.contains("/Subtype /Image"),
           QStringLiteral("the printed statement does not carry the company's logo"));
}

void report_export(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Raporlar"));
    const QString workbook = QDir(run.evidence).filePath(QStringLiteral("genel_rapor.xlsx"));
    const QString table = QDir(run.evidence).filePath(QStringLiteral("genel_rapor.csv"));
    QFile::remove(workbook);
    QFile::remove(table);
    // One dialog makes both exports, and each asks for a file name, so the name is set right
    // before the click that uses it.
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
        {QStringLiteral("statement_print"),
         {QStringLiteral("payment"), QStringLiteral("company_details")},
         30000,
         statement_print},
        {QStringLiteral("report_export"), {QStringLiteral("payment")}, 30000, report_export},
    };
}

}  // namespace zembra::smoke
