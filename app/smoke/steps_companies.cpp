// A second company ("firma/defter") made on the settings page, switched to in the sidebar, where
// it shows none of the first company's customers, and switched back.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "ui/main_window/main_window.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace zembra::smoke {
namespace {

// Typed into the form, then used to find the company both in the settings list and in the sidebar,
// so all three must show it unchanged.
const QString BRANCH = QStringLiteral("Şube Defteri");

// Compares the first column with the whole name; cells without an item are passed over.
bool lists_company(const QTableWidget& companies, const QString& name) {
    for (int row = 0; row < companies.rowCount(); ++row)
        if (companies.item(row, 0) && companies.item(row, 0)->text() == name) return true;
    return false;
}

// Switches in the sidebar; the customers page must then show the company's own customers.
void switch_to(Run& run, MainWindow& window, const QString& company, bool with_customer) {
    auto& switcher = child<QComboBox>(window, QStringLiteral("company_switcher"));
    choose_entry(switcher, company);
    Service& service = run.current().service();
    // With no active company the lookup uses 0, and finding no row fails the check below.
    const auto active = service.db().one(QStringLiteral("SELECT name FROM companies WHERE id=?"),
                                         {service.company_id().value_or(0)});
    expect(active && active->text(QStringLiteral("name")) == company,
           QStringLiteral("the active company is not \"%1\" after the switch").arg(company));
    open_page(window, QStringLiteral("Cariler"));
    auto& table = child<QTableView>(window, QStringLiteral("customer_table"));
    // One condition serves both directions. In the new company line_of is negative, so false ==
    // false holds; back in the first one the line is 0 or more, so true == true holds.
    expect(
        run.wait_for([&] { return (line_of(table, run.facts.customer_id) >= 0) == with_customer; }),
        with_customer ? QStringLiteral("\"%1\" does not list its own customer").arg(company)
                      : QStringLiteral("\"%1\" lists another company's customer").arg(company));
    // Missing the known customer is not enough for a new company: its list must be empty
    // altogether.
    if (!with_customer)
        expect(table.model()->rowCount() == 0,
               QStringLiteral("the new company lists %1 customers").arg(table.model()->rowCount()));
}

void second_company(Run& run) {
    MainWindow& window = main_window(run);
    Service& service = run.current().service();
    // The name is read from the data rather than written here, so that the run can switch back to
    // whatever the first company is called.
    const auto main_book = service.db().one(QStringLiteral("SELECT name FROM companies WHERE id=?"),
                                            {service.company_id().value_or(0)});
    expect(main_book.has_value(), QStringLiteral("no company is active"));
    const QString first = main_book->text(QStringLiteral("name"));

    open_page(window, QStringLiteral("Ayarlar"));
    auto& tabs = child<QTabWidget>(window, QStringLiteral("settings_tabs"));
    open_tab(tabs, QStringLiteral("Firma / Defter Yönetimi"));
    // Set before the click below, which returns only after the form has closed; the locals
    // captured by reference therefore stay alive.
    modal::set_next_responder(respond(run, [&](QDialog& form) {
        activate(form);
        type_text(child<QLineEdit>(form, QStringLiteral("name")), BRANCH);
        type_text(child<QLineEdit>(form, QStringLiteral("description")),
                  QStringLiteral("İkinci mağaza"));
        run.shot(form);
        click(form, QStringLiteral("Kaydet"));
    }));
    click(tabs, QStringLiteral("Yeni firma/defter"));
    expect(lists_company(child<QTableWidget>(tabs, QStringLiteral("companies")), BRANCH),
           QStringLiteral("the companies list does not show the new company"));

    switch_to(run, window, BRANCH, false);
    run.shot(window);
    // Switching back proves that the first company kept its customer, and leaves it active for the
    // steps that follow.
    switch_to(run, window, first, true);
}

}  // namespace

// Runs after the restore because the backup was taken before this company existed: restoring later
// would remove it again.
std::vector<Step> company_steps() {
    return {{QStringLiteral("second_company"),
             {QStringLiteral("restored_data")},
             20000,
             second_company}};
}

}  // namespace zembra::smoke
