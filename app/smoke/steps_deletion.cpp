// A customer deleted from the customers page after its confirmation: the program takes a
// safety copy first, and that copy must hold the customer that is gone from the data file.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "backup/safety_backup.h"
#include "core/database.h"
#include "ui/main_window/main_window.h"

#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <sqlite3.h>

namespace zembra::smoke {
namespace {

constexpr int TITLE_COLUMN = 1;
const QString LEAVING = QStringLiteral("Mehmet Demir");

// Gives 0 when no customer has the title. The deletion step relies on it both ways: above 0 before
// the deletion, exactly 0 after it.
qint64 id_of(Database& db, const QString& title) {
    const auto found = db.one(QStringLiteral("SELECT id FROM customers WHERE title=?"), {title});
    return found ? found->integer(QStringLiteral("id")) : 0;
}

// The customer's title as the copy at `path` keeps it; empty when the copy lacks it.
QString title_in_copy(const QString& path, qint64 customer_id) {
    // Opened read-only, so looking into the copy cannot change it. The handle is declared before
    // the connection that borrows its pointer and so outlives it.
    const SqliteHandle copy = open_sqlite(path, SQLITE_OPEN_READONLY);
    Connection connection(copy.get());
    const auto found =
        connection.one(QStringLiteral("SELECT title FROM customers WHERE id=?"), {customer_id});
    return found ? found->text(QStringLiteral("title")) : QString();
}

void customer_deleted(Run& run) {
    MainWindow& window = main_window(run);
    Database& db = run.current().service().db();
    // Kept from before the deletion: afterwards the title finds nothing in the live data, while
    // the copy is still searched by this id.
    const qint64 id = id_of(db, LEAVING);
    expect(id > 0, QStringLiteral("the customer \"%1\" to delete is not there").arg(LEAVING));
    // Earlier steps may have left copies too, so only the difference counts: with 2 before, there
    // must be 3 after.
    const auto copies_before = window.backups.safety_copies().size();

    open_page(window, QStringLiteral("Cariler"));
    auto& table = child<QTableView>(window, QStringLiteral("customer_table"));
    const int line = line_of(table, id);
    expect(line >= 0, QStringLiteral("the customers page does not list \"%1\"").arg(LEAVING));
    click_line(table, line);
    // Set before the click, because the question is asked while the click is still being handled.
    modal::set_next_answer(QMessageBox::Yes);
    click(window, QStringLiteral("Cariyi sil"));
    bool asked = false;
    // The line break after the title makes the match exact: a longer title that begins the same
    // way does not count.
    for (const modal::Shown& box : run.boxes())
        asked = asked || (box.kind == modal::Kind::Question &&
                          box.text.contains(QStringLiteral("Cari: ") + LEAVING + u'\n'));
    expect(asked, QStringLiteral("the deletion was not confirmed naming the customer"));
    // The page and the data file are checked separately; a row could vanish from the list and
    // still be stored.
    expect(run.wait_for([&] { return line_of(table, id) < 0; }),
           QStringLiteral("the customers page still lists the deleted customer"));
    expect(id_of(db, LEAVING) == 0, QStringLiteral("the customer is still in the data file"));

    const std::vector<SafetyCopy> copies = window.backups.safety_copies();
    expect(copies.size() == copies_before + 1,
           QStringLiteral("%1 safety copies instead of one more").arg(copies.size()));
    // Takes the list as newest first. The size check above guarantees at least one entry, so
    // front() is valid.
    const SafetyCopy& newest = copies.front();
    expect(QFileInfo(newest.path).fileName().startsWith(PRE_DELETE_PREFIX + u'_') &&
               newest.purpose == u"Cari silme öncesi",
           QStringLiteral("the newest safety copy is %1 (%2)").arg(newest.path, newest.purpose));
    window.backups.validate(newest.path);
    // The copy must hold the same id with the same title, which shows that it was taken before the
    // row was deleted.
    expect(title_in_copy(newest.path, id) == LEAVING,
           QStringLiteral("the safety copy does not hold the deleted customer"));

    // The backup page lists it among the safety copies.
    open_page(window, QStringLiteral("Yedekleme"));
    auto& tabs = child<QTabWidget>(window, QStringLiteral("backup_tabs"));
    open_tab(tabs, QStringLiteral("Güvenlik yedekleri"));
    auto& listed = child<QTableWidget>(window, QStringLiteral("safety_copies"));
    bool shown = false;
    // The file name may stand in any column, so all cells are searched; empty cells have no item.
    for (int row = 0; row < listed.rowCount(); ++row)
        for (int column = 0; column < listed.columnCount(); ++column)
            shown = shown || (listed.item(row, column) && listed.item(row, column)->text() ==
                                                              QFileInfo(newest.path).fileName());
    expect(shown, QStringLiteral("the backup page does not list the safety copy"));
    run.shot(window);
    // Puts the page back on the tab of backup files, which the backup steps work with next.
    open_tab(tabs, QStringLiteral("Yedek dosyaları"));
}

}  // namespace

// The customer to delete has to be in the data already, hence the need for the CSV import.
std::vector<Step> deletion_steps() {
    return {{QStringLiteral("customer_deleted"),
             {QStringLiteral("csv_import")},
             30000,
             customer_deleted}};
}

}  // namespace zembra::smoke
