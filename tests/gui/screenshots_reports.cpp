// The statement dialog and the general report dialog rendered to PNG files: on an empty data
// file, then with a small ledger in the first of two companies, at a fixed day.
#include "core/accounts_fixture.h"
#include "core/clock.h"
#include "core/service.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/main_window/main_window.h"
#include "ui/reports/company_report.h"
#include "ui/reports/statement_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace zembra;

// Renders the statement, the company report, the reports page and the chart on a customer card,
// all with the clock held at noon on 15 March 2024. Three separate workspaces are used: an empty
// one, one filled by add_ledger and one filled by add_year, so the figures of one never reach the
// pictures of another. save hides the window after each grab, which is why the chart pictures show
// it again before scrolling. One failed picture makes the whole result false without stopping the
// rest.
bool save(QWidget& window, const QDir& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(folder.filePath(name + QStringLiteral(".png")));
    window.hide();
    return saved;
}

void add_ledger(Service& s) {
    const auto customer = [&](const QString& title, const QString& city) {
        return s.save_customer({{"title", title}, {"city", city}, {"phone", "0532 111 22 33"}});
    };
    const qint64 yildiz = customer(QStringLiteral("Yıldız Yapı Market"), QStringLiteral("Konya"));
    const qint64 akin = customer(QStringLiteral("Akın Tekstil Ltd. Şti."), QStringLiteral("Bursa"));
    const auto move = [&](qint64 id, const char* kind, qint64 amount, const char* at,
                          const QString& description) {
        s.save_movement(id, QString::fromUtf8(kind), amount, QString::fromLatin1(at), description,
                        std::nullopt, std::nullopt, true);
    };
    // The movements cover four kinds and run from 1 February to 14 March 2024, so all of them lie
    // before the fixed day.
    move(yildiz, "Borçlandır", 1250000, "2024-02-01T10:00:00", QStringLiteral("Çimento, 50 torba"));
    move(yildiz, "Borçlandır", 845050, "2024-03-02T09:15:00",
         QStringLiteral("Seramik yapıştırıcı"));
    move(yildiz, "Tahsilat", 250000, "2024-03-05T16:40:00", QStringLiteral("Nakit tahsilat"));
    move(yildiz, "Alacaklandır", 42000, "2024-03-07T11:00:00", QStringLiteral("İade: 3 torba"));
    move(yildiz, "Tahsilat", 500000, "2024-03-12T14:20:00", QStringLiteral("Havale — Ziraat"));
    move(akin, "Borçlandır", 425000, "2024-03-04T10:00:00", QStringLiteral("Kumaş siparişi"));
    move(akin, "Ödeme", 18000, "2024-03-09T12:00:00", QStringLiteral("Fazla tahsilat iadesi"));
    move(akin, "Tahsilat", 200000, "2024-03-14T17:30:00", QStringLiteral("Çek"));
    s.save_settings({{"company", QStringLiteral("Kaya Yapı Malzemeleri")},
                     {"address", QStringLiteral("Sanayi Mah. 12. Sokak No: 4, Konya")},
                     {"phone", QStringLiteral("0332 222 33 44")}});
}

// A year of a shop's sales on account and collections, with debts in every group of lateness.
qint64 add_year(Service& s) {
    const auto customer = [&](const QString& title) { return s.save_customer({{"title", title}}); };
    const qint64 yildiz = customer(QStringLiteral("Yıldız Yapı Market"));
    const qint64 akin = customer(QStringLiteral("Akın Tekstil Ltd. Şti."));
    const qint64 ozkan = customer(QStringLiteral("Özkan Gıda"));
    // Fifteen months, counted from 2 January 2023 to 2 March 2024. The 2nd exists in every month,
    // so addMonths never has to shorten a date.
    for (int month = 0; month < 15; ++month) {
        const QDate day = QDate(2023, 1, 2).addMonths(month);
        // For month 0, at(8, 11) gives 2023-01-10T11:00:00.
        const auto at = [&](int days, int hour) {
            return day.addDays(days).toString(Qt::ISODate) + QStringLiteral("T%1:00:00").arg(hour, 2, 10, QChar(u'0'));
        };
        // Counted from the 2nd of the month and not from the movement: in month 0 the fabric sold
        // on 10 January is due on 1 February, 22 days later.
        const auto due = [&](int days) { return day.addDays(days).toString(Qt::ISODate); };
        // Grows by 95000 a month, from 1800000 to 3130000. The fifteen debts come to 36975000 and
        // the collections below to 26250000, so 10725000 stays open.
        s.save_movement(yildiz, QStringLiteral("Borçlandır"), 1800000 + month * 95000, at(0, 10),
                        QStringLiteral("Malzeme"), due(45), std::nullopt, true);
        // Repeats every four months: 640000, 760000, 880000, 1000000.
        s.save_movement(akin, QStringLiteral("Borçlandır"), 640000 + (month % 4) * 120000,
                        at(8, 11), QStringLiteral("Kumaş"), due(30), std::nullopt, true);
        s.save_movement(yildiz, QStringLiteral("Tahsilat"), 1500000 + (month % 3) * 250000,
                        at(12, 15), QStringLiteral("Havale"), std::nullopt, std::nullopt, true);
        // Every second month only, so this customer falls further behind. Month 14 is left out
        // because its date would be 22 March 2024, after the fixed day.
        if (month % 2 == 0 && month < 14)
            s.save_movement(akin, QStringLiteral("Tahsilat"), 520000, at(20, 16),
                            QStringLiteral("Nakit"), std::nullopt, std::nullopt, true);
        // Months 1, 6 and 11, which gives 5 February, 5 July and 5 December 2023. These debts have
        // no due date and are never collected.
        if (month % 5 == 1)
            s.save_movement(ozkan, QStringLiteral("Borçlandır"), 230000, at(3, 9),
                            QStringLiteral("Erzak"), std::nullopt, std::nullopt, true);
    }
    return yildiz;
}

// At the caller's fixed day.
bool save_chart_screenshots(const QDir& folder) {
    using namespace accounts_test;
    // A workspace of its own keeps these amounts apart from the small ledger of the caller.
    Workspace shop;
    shop.service->_sign_in(add_user(*shop.db, {QStringLiteral("admin")}));
    const qint64 yildiz = add_year(*shop.service);
    bool saved = true;
    MainWindow window(*shop.service);
    window.navigate(4);
    saved &= save(window, folder, QStringLiteral("reports_page"));
    // The save above hid the window, and the scroll range is only of use once the page is laid out
    // on screen.
    window.show();
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("reports_scroll"));
    // A missing scroll area counts as a failure, and the pictures that depend on it are skipped.
    saved &= scroll != nullptr;
    if (scroll) {
        // Lets the layout finish first, so that maximum() belongs to the full height of the page.
        QApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saved &= save(window, folder, QStringLiteral("reports_charts"));
        // The text has to match an entry exactly: a combo box that is not editable ignores an
        // unknown text and would keep the former period.
        window.findChild<QComboBox*>(QStringLiteral("chart_period"))
            ->setCurrentText(QStringLiteral("Son 12 ay"));
        // Hidden again by save, so showing, layout and scrolling are repeated; the new period may
        // also have changed the height.
        window.show();
        QApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saved &= save(window, folder, QStringLiteral("reports_charts_12_months"));
    }
    // Shows the customer with the most movements. As a child of the window on the stack, it must
    // be declared after it, so that it is destroyed first.
    CustomerDetail card(&window, *shop.service, yildiz);
    saved &= save(card, folder, QStringLiteral("customer_card_chart"));
    return saved;
}

}  // namespace

bool save_report_screenshots(const QDir& folder) {
    using namespace accounts_test;
    // Has to be created before the workspaces and to stay until the end, because the ledger, the
    // dialogs and the chart pictures all count from this day.
    const clock::Fake day(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
    bool saved = true;
    {
        // The block closes the empty workspace and its dialogs before the filled one is opened.
        Workspace empty;
        empty.service->_sign_in(add_user(*empty.db, {QStringLiteral("admin")}));
        StatementDialog statement(nullptr, *empty.service);
        saved &= save(statement, folder, QStringLiteral("statement_empty"));
        CompanyReportDialog report(nullptr, *empty.service);
        saved &= save(report, folder, QStringLiteral("company_report_empty"));
    }
    Workspace shop;
    shop.service->_sign_in(add_user(*shop.db, {QStringLiteral("admin")}));
    shop.service->save_company(QStringLiteral("Şube Defteri"));
    add_ledger(*shop.service);
    StatementDialog statement(nullptr, *shop.service);
    saved &= save(statement, folder, QStringLiteral("statement_filled"));
    CompanyReportDialog report(nullptr, *shop.service);
    saved &= save(report, folder, QStringLiteral("company_report_filled"));
    // The same dialog is used again with only its kind changed. add_ledger holds three movements
    // of this kind, 250000, 500000 and 200000, which makes 950000.
    report.findChild<QComboBox*>(QStringLiteral("report_kind"))
        ->setCurrentText(QStringLiteral("Tahsilat"));
    saved &= save(report, folder, QStringLiteral("company_report_collections"));
    saved &= save_chart_screenshots(folder);
    return saved;
}
