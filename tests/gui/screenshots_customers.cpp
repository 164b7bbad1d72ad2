// The customers page, the customer card and the two entry dialogs rendered to PNG files: first
// on the empty data file, then with a few customers and their movements.
#include "core/service.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/dialogs/customer_dialog.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QDate>
#include <QDir>

namespace {

using namespace zembra;

// Renders the customers page, the customer card and the entry dialogs through one service that the
// caller owns. The pictures of the empty state come first, because add_sample_customers writes to
// that same service and nothing here takes the records out again. The id it returns then opens the
// card, the edit dialog and both movement dialogs. A picture that cannot be saved turns the result
// false, but the later ones are still taken.
bool save(QWidget& window, const QDir& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(folder.filePath(name + QStringLiteral(".png")));
    window.hide();
    return saved;
}

// Counts back from the real current date, so the samples keep the same age on whatever day this
// runs. On 2024-03-15, days_ago(12) gives 2024-03-03T10:30:00.
QString days_ago(int days, const char* time = "10:30:00") {
    return QDate::currentDate().addDays(-days).toString(Qt::ISODate) + u'T' +
           QString::fromLatin1(time);
}

// A small shop: a regular with many movements, a late payer, a blacklisted and an inactive
// customer, and one without movements.
qint64 add_sample_customers(Service& s) {
    // The title is added to a copy, since extra is const and may be the shared empty default.
    const auto customer = [&](const QString& title, const CustomerFields& extra = {}) {
        CustomerFields fields = extra;
        fields.insert(QStringLiteral("title"), title);
        return s.save_customer(fields);
    };
    const auto move = [&](qint64 id, const QString& kind, qint64 amount, int days,
                          const QString& description = {}, std::optional<QString> due = {}) {
        s.save_movement(id, kind, amount, days_ago(days), description, due, std::nullopt, true);
    };
    const qint64 regular = customer(QStringLiteral("ŞAHİN YAPI MALZEMELERİ"),
                                    {{"phone", "0532 411 22 33"},
                                     {"credit_limit", qint64(5000000)},
                                     {"note", "Ödemeleri her ayın 15'inde yapar."}});
    // Recorded 60 days ago and due 20 days ago; the next KINDS[0] movement is due in 10 days, so
    // the card has one due date in the past and one still ahead.
    move(regular, KINDS[0], 1250050, 60, QStringLiteral("Çimento ve demir"),
         QDate::currentDate().addDays(-20).toString(Qt::ISODate));
    move(regular, KINDS[2], 500000, 45, QStringLiteral("Nakit"));
    move(regular, KINDS[0], 340000, 30, QStringLiteral("Boya"),
         QDate::currentDate().addDays(10).toString(Qt::ISODate));
    move(regular, KINDS[1], 25000, 20, QStringLiteral("İade"));
    move(regular, KINDS[3], 10000, 12, QStringLiteral("Nakliye"));
    move(regular, KINDS[2], 300000, 3, QStringLiteral("Havale"));
    const qint64 late = customer(QStringLiteral("İZMİR GIDA LTD."), {{"phone", "0232 555 10 10"}});
    move(late, KINDS[0], 87500, 40, QString(),
         QDate::currentDate().addDays(-9).toString(Qt::ISODate));
    const qint64 blacklisted =
        customer(QStringLiteral("KARA KUTU TİCARET"), {{"blacklisted", qint64(1)}});
    // Without a due argument the movement is stored with no due date at all.
    move(blacklisted, KINDS[0], 150000, 100);
    const qint64 inactive = customer(QStringLiteral("ESKİ MÜŞTERİ"));
    move(inactive, KINDS[0], 20000, 200);
    move(inactive, KINDS[2], 45000, 150);
    // The flag is cleared last, after both movements were recorded on a customer that was still
    // active. Passing the id aims the call at that customer instead of adding another.
    s.save_customer({{"title", "ESKİ MÜŞTERİ"}, {"active", qint64(0)}}, inactive);
    customer(QStringLiteral("Acar Kırtasiye"), {{"phone2", "0533 000 11 22"}});
    return regular;
}

}  // namespace

bool save_customer_screenshots(Service& service, const QDir& folder) {
    bool saved = true;
    {
        // The block destroys this window before the sample customers are added.
        MainWindow empty(service);
        empty.refresh_company_switcher();
        empty.navigate(1);
        saved &= save(empty, folder, QStringLiteral("customers_page_empty"));
    }
    CustomerDialog new_customer(nullptr, service);
    saved &= save(new_customer, folder, QStringLiteral("customer_dialog_new"));

    // A picture of the empty data file has to be taken above this line.
    const qint64 regular = add_sample_customers(service);
    MainWindow window(service);
    window.refresh_company_switcher();
    window.navigate(1);
    saved &= save(window, folder, QStringLiteral("customers_page"));
    CustomerDetail card(&window, service, regular);
    saved &= save(card, folder, QStringLiteral("customer_card"));
    CustomerDialog edit(nullptr, service, regular);
    saved &= save(edit, folder, QStringLiteral("customer_dialog_edit"));
    MovementDialog movement(nullptr, service, regular, KINDS[2], 125000);
    saved &= save(movement, folder, QStringLiteral("movement_dialog"));
    // front() needs a list that is not empty; add_sample_customers gave this customer six
    // movements.
    MovementDialog edit_movement(nullptr, service, regular, KINDS[0], std::nullopt,
                                 service.movements(regular).front());
    saved &= save(edit_movement, folder, QStringLiteral("movement_dialog_edit"));
    return saved;
}
