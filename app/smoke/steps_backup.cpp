// The backup page: a checked copy of the data file, its validation, the readable Excel copy
// read back, and a restore from the copy, after which the program opens the restored file in a
// new cycle and the data is checked there.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "backup/backup.h"
#include "backup/excel_backup.h"
#include "backup/xlsx_reader.h"
#include "core/money.h"
#include "import/xlsx_source.h"
#include "ui/main_window/main_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

namespace zembra::smoke {
namespace {

constexpr int TITLE_COLUMN = 1;
constexpr int BALANCE_COLUMN = 6;
// In hundredths: the sale of 150000 less the payment of 40000.
constexpr qint64 OPEN = 110000;
const QString AFTER_BACKUP = QStringLiteral("YEDEKTEN SONRA");
const QString SAFETY = QStringLiteral("\nGüvenlik yedeği: ");
// Whatever follows this prefix in the message box is taken as the path, so the wording must match
// the program's message to the letter.
const QString WRITTEN = QStringLiteral("Yedek başarıyla oluşturuldu:\n");
const QString EXCEL_WRITTEN = QStringLiteral("Excel yedeği başarıyla oluşturuldu:\n");

// Counts the customers of all companies, which restored_data later compares with the rows on one
// company's page. That fits because the second company is made only after that check.
qint64 customer_count(Run& run) {
    const auto row =
        run.current().service().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM customers"));
    return row ? row->integer(QStringLiteral("n")) : -1;
}

// The path comes from the success message, not from a guess at the file name, and is then checked
// three ways: the file exists, it lies in the run's backup folder, and the page lists it.
void backup_now(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Yedekleme"));
    click(window, QStringLiteral("Şimdi yedekle"));
    QString written;
    for (const modal::Shown& box : run.boxes())
        if (box.text.startsWith(WRITTEN)) written = box.text.mid(WRITTEN.size());
    expect(!written.isEmpty(), QStringLiteral("no word that the backup was written"));
    expect(QFileInfo(written).isFile(),
           QStringLiteral("the backup %1 does not exist").arg(written));
    // Both sides are made absolute, so a relative path or a different spelling of the same folder
    // does not fail the check.
    expect(QFileInfo(written).absolutePath() == QFileInfo(run.backup_folder()).absoluteFilePath(),
           QStringLiteral("the backup went to %1 instead of the chosen folder").arg(written));
    auto& files = child<QTableWidget>(window, QStringLiteral("backup_files"));
    bool listed = false;
    // item() is null for a cell that was never filled, hence the test before text().
    for (int row = 0; row < files.rowCount(); ++row)
        listed = listed || (files.item(row, 0) &&
                            files.item(row, 0)->text() == QFileInfo(written).fileName());
    expect(listed, QStringLiteral("the backup page does not list the new backup"));
    run.facts.backup_file = written;
    // Counted before anything else is saved, so it is also the number of customers inside the
    // copy.
    run.facts.customers_at_backup = customer_count(run);
    run.shot(window);
}

// Passes when validate() returns; no result is looked at here, so a bad copy has to show itself as
// a thrown or noted failure.
void backup_validation(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Yedekleme"));
    window.backups.validate(run.facts.backup_file);
    run.shot(window);
}

// The readable copy, read back as any spreadsheet would read it: its four sheets, and the
// customer with the balance the ledger holds.
void excel_backup(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Yedekleme"));
    click(window, QStringLiteral("Şimdi Excel Yedeği Al"));
    QString written;
    for (const modal::Shown& box : run.boxes())
        if (box.text.startsWith(EXCEL_WRITTEN)) written = box.text.mid(EXCEL_WRITTEN.size());
    expect(!written.isEmpty(), QStringLiteral("no word that the Excel backup was written"));
    const QStringList sheets = xlsx_reader::sheet_names(written);
    expect(excel_backup::has_expected_sheets(sheets),
           QStringLiteral("the Excel backup holds the sheets %1").arg(sheets.join(u',')));
    QFile file(written);
    expect(file.open(QIODevice::ReadOnly),
           QStringLiteral("the Excel backup %1 cannot be read").arg(written));
    importer::ReadBudget budget;
    const std::vector<importer::Table> tables = importer::xlsx_tables(file.readAll(), budget);
    // The sheet is found by its name, so its place among the tables read does not matter.
    const auto summary = std::find_if(tables.begin(), tables.end(), [](const importer::Table& t) {
        return t.name == excel_backup::SHEET_NAMES.front();
    });
    expect(summary != tables.end(), QStringLiteral("the customers' sheet has no rows"));
    bool found = false;
    // Title and balance must stand in the same row, in whichever columns. OPEN / 100 turns 110000
    // into 1100, so the cell has to read "1100", without separators or currency.
    for (const importer::Row& row : summary->rows) {
        QStringList cells;
        for (qsizetype i = 0; i < row.size(); ++i) cells << row.cell(i).plain();
        found = found || (cells.contains(run.facts.customer_title) &&
                          cells.contains(QString::number(OPEN / 100)));
    }
    expect(found, QStringLiteral("the customers' sheet lacks \"%1\" with its balance")
                      .arg(run.facts.customer_title));
    run.shot(window);
}

// A customer saved after the backup must be gone once the backup is back in place.
void restore(Run& run) {
    MainWindow& window = main_window(run);
    // Saved straight through the service, this row exists in the live data but not in the backup;
    // restored_data looks for its absence.
    run.current().service().save_customer({{QStringLiteral("title"), AFTER_BACKUP}});
    open_page(window, QStringLiteral("Yedekleme"));
    // The file name and the answer to the confirmation are set before the click, because the
    // dialogs run inside the click and nobody is there to answer them.
    modal::set_next_file_name(run.facts.backup_file);
    // The picture is taken while the question is still open; the click on Yes closes it.
    modal::set_next_responder([&run](QDialog& dialog) {
        run.shot(dialog);
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
    });
    click(window, QStringLiteral("Yedeği geri yükle"));
    // The exit code stays empty while the window is open, so having a value is the sign that it
    // has ended. The wait also makes the dereference below valid.
    expect(run.wait_for([&] { return window.exit_code().has_value(); }),
           QStringLiteral("the main window stayed open after the restore"));
    // Only RESTART_CODE makes the program start a new cycle, which the next step needs in order to
    // sign in on the restored file.
    expect(
        *window.exit_code() == RESTART_CODE,
        QStringLiteral("the main window ended with %1 after the restore").arg(*window.exit_code()));
    QString safety;
    // section(SAFETY, 1) keeps everything after the first marker: a text ending in the marker and
    // "/x/RESTORE_ONCESI_1" gives "/x/RESTORE_ONCESI_1".
    for (const modal::Shown& box : run.boxes())
        if (box.text.contains(SAFETY)) safety = box.text.section(SAFETY, 1);
    expect(!safety.isEmpty() && QFileInfo(safety).isFile() &&
               QFileInfo(safety).fileName().startsWith(QStringLiteral("RESTORE_ONCESI_")),
           QStringLiteral("no safety copy of the replaced data was reported"));
}

// A step of its own because the restore ends the main window: this one has to start from the
// sign-in dialog of the following cycle.
void sign_in_after_restore(Run& run) {
    sign_in(run);
}

void restored_data(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Cariler"));
    auto& table = child<QTableView>(window, QStringLiteral("customer_table"));
    // The row count alone could match by chance, so the checks below also look for the marker
    // customer and for the first customer's balance.
    expect(run.wait_for([&] { return table.model()->rowCount() == run.facts.customers_at_backup; }),
           QStringLiteral("%1 customers are listed, the backup held %2")
               .arg(table.model()->rowCount())
               .arg(run.facts.customers_at_backup));
    const QStringList titles = column_texts(table, TITLE_COLUMN);
    expect(!titles.contains(AFTER_BACKUP),
           QStringLiteral("the customer saved after the backup survived the restore"));
    // Looked up by id, which the restore must keep; a negative line means the customer is not
    // listed.
    const int line = line_of(table, run.facts.customer_id);
    expect(line >= 0, QStringLiteral("the first customer is missing after the restore"));
    // value() gives an empty string when the line is out of range, so a short column fails the
    // comparison instead of reading past the end.
    const QString balance = column_texts(table, BALANCE_COLUMN).value(line);
    expect(
        balance == money(OPEN),
        QStringLiteral("the first customer's balance reads \"%1\" after the restore").arg(balance));
    run.shot(window);
}

}  // namespace

// The needs protect the data as well as the order: the restore runs only from a copy that passed
// validation. The two steps that compare with OPEN also need "payment", since without it the
// balance would differ.
std::vector<Step> backup_steps() {
    return {
        {QStringLiteral("backup"), {QStringLiteral("sign_in")}, 30000, backup_now},
        {QStringLiteral("backup_validation"), {QStringLiteral("backup")}, 20000, backup_validation},
        {QStringLiteral("excel_backup"), {QStringLiteral("payment")}, 30000, excel_backup},
        {QStringLiteral("restore"), {QStringLiteral("backup_validation")}, 30000, restore},
        {QStringLiteral("sign_in_after_restore"),
         {QStringLiteral("restore")},
         20000,
         sign_in_after_restore},
        {QStringLiteral("restored_data"),
         {QStringLiteral("sign_in_after_restore"), QStringLiteral("payment")},
         20000,
         restored_data},
    };
}

}  // namespace zembra::smoke
