// The open amounts by lateness where people see them: the strip above the collection list,
// whose groups filter the list, and the line under the customer card's summary cards.
#include "core/money.h"
#include "support/ledger_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/customer_detail.h"
#include "ui/main_window/aging_strip.h"
#include "ui/main_window/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace gui_test;
using zembra::ledger::AgeGroup;
using zembra::testing::LedgerFixture;

namespace {

// Checks that the strip, the collection list and the customer card sort open debts into the same
// groups by days past the due date. Shop fills a ledger at a fixed day with a debt on each edge of
// the groups, and Page opens the main window on the collection page and finds its widgets. The
// tests build their own Shop, so a change made in one is not seen by the next. Expected sums are
// written as additions, which shows the debts that make them up.
const QString DEBIT = QStringLiteral("Borçlandır");
// Every offset in the tests counts from this day, so a debt never moves to another group as real
// time passes.
const QDateTime TODAY(QDate(2024, 3, 13), QTime(12, 0));

// Negative offsets lie in the past: day(-30) is 2024-02-12 and day(7) is 2024-03-20.
QString day(int offset) {
    return TODAY.date().addDays(offset).toString(Qt::ISODate);
}

QTableView* collection_list(const MainWindow& window) {
    return window.findChild<QTableView*>(QStringLiteral("collections"));
}

// Reads the first column in the order shown, so comparing the result checks the sorting as well as
// the filter.
QStringList titles(const QTableView* table) {
    QStringList texts;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        texts << table->model()->index(r, 0).data().toString();
    return texts;
}

// A debt for every edge of the groups, one undated, one with its follow-up closed and one
// payment plan: each group holds what its name says.
struct Shop : LedgerFixture {
    Shop() {
        // The clock is set before any record is made.
        clock.set(TODAY);
        const QList<std::pair<QString, int>> dated = {
            {"Gelecek hafta", 7}, {"Bugün", 0},      {"Dün", -1},
            {"Otuz", -30},        {"Otuz bir", -31}, {"Altmış", -60},
            {"Altmış bir", -61},  {"Doksan", -90},   {"Doksan bir", -91}};
        // Each debt is 1000 larger than the one before, from 1000 for "Gelecek hafta" to 9000 for
        // "Doksan bir", so a debt in the wrong group changes two sums.
        qint64 amount = 1000;
        for (const auto& [title, offset] : dated) {
            move(customer(title), DEBIT, amount, "2023-10-01T10:00:00", day(offset));
            amount += 1000;
        }
        move(customer("Vadesiz"), DEBIT, 70000, "2023-10-01T10:00:00");
        // 45 days late with its follow-up closed: the amount is still open and counts in the
        // strip, but the item leaves the list of planned ones.
        const qint64 closed =
            move(customer("Kapatılmış"), DEBIT, 500, "2023-10-01T10:00:00", day(-45));
        service->collection_action(closed, "Tamamlandı");
        // A plan of 9900 dated 20 days ago. It appears in the full list but in no total of the
        // strip, since it is not a debt in the ledger.
        const qint64 planned = customer("Planlı");
        service->save_reminder(planned, "Ödeme sözü", QString(), day(-20) + "T10:00:00",
                               day(-20) + "T10:00:00", "Normal", std::nullopt, 9900, true);
    }
};

// Opens the collection page as a person would, by its button, and keeps pointers to the widgets
// the tests use. The window owns those widgets, so they are valid only as long as the Page. It
// must be declared after the Shop, so that the window goes before the service it works on.
struct Page {
    std::unique_ptr<MainWindow> window;
    AgingStrip* strip = nullptr;
    QComboBox* filter = nullptr;
    QTableView* list = nullptr;

    explicit Page(Service& service) : window(std::make_unique<MainWindow>(service)) {
        // Shown first, because the tests ask for visibility and send real mouse clicks.
        window->show();
        click(*window, "Tahsilat Takip");
        strip = window->findChild<AgingStrip*>();
        filter = window->findChild<QComboBox*>(QStringLiteral("collection_filter"));
        list = collection_list(*window);
    }
    void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

}  // namespace

class AgingViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Runs before every test and every data row, so no prepared answer is carried over from the
    // one before.
    void init() { modal::reset(); }

    void the_strip_shows_the_company_totals() {
        Shop shop;
        Page page(*shop.service);
        QVERIFY(page.strip && page.strip->isVisible());
        const auto text = [&](AgeGroup group) { return page.strip->group_button(group)->text(); };
        QCOMPARE(text(AgeGroup::NotDue), "Vadesi gelmemiş\n" + money(1000));
        // Due today, one day late and 30 days late: both edges belong to this group. The plan of
        // 9900 is not part of it.
        QCOMPARE(text(AgeGroup::Due0To30), "0–30 gün\n" + money(2000 + 3000 + 4000));
        // The 500 is the debt whose follow-up is closed.
        QCOMPARE(text(AgeGroup::Late31To60), "31–60 gün\n" + money(5000 + 6000 + 500));
        QCOMPARE(text(AgeGroup::Late61To90), "61–90 gün\n" + money(7000 + 8000));
        QCOMPARE(text(AgeGroup::LateOver90), "90+ gün\n" + money(9000));
        const QLabel* undated = page.window->findChild<QLabel*>(QStringLiteral("agingUndated"));
        QCOMPARE(undated->text(), "Vadesiz\n" + money(70000));
        QVERIFY(page.strip->all_button()->isChecked());
        // The strip sits above the list.
        QVERIFY(page.strip->mapTo(page.window.get(), QPoint(0, 0)).y() <
                page.list->mapTo(page.window.get(), QPoint(0, 0)).y());
    }

    void a_click_filters_the_list_to_its_group_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("not yet due") << int(AgeGroup::NotDue) << QStringList{"Gelecek hafta"};
        // The earliest due date comes first: 30 days late, one day late, then today.
        QTest::newRow("0–30") << int(AgeGroup::Due0To30) << QStringList{"Otuz", "Dün", "Bugün"};
        // "Kapatılmış" is 45 days late but not expected here, although its 500 counts in the
        // button's sum.
        QTest::newRow("31–60") << int(AgeGroup::Late31To60) << QStringList{"Altmış", "Otuz bir"};
        QTest::newRow("61–90") << int(AgeGroup::Late61To90) << QStringList{"Doksan", "Altmış bir"};
        QTest::newRow("90+") << int(AgeGroup::LateOver90) << QStringList{"Doksan bir"};
    }
    void a_click_filters_the_list_to_its_group() {
        QFETCH(int, group);
        QFETCH(QStringList, shown);
        Shop shop;
        Page page(*shop.service);
        QCOMPARE(titles(page.list), QStringList{"Bugün"});  // the page opens on "Bugün"
        QPushButton* button = page.strip->group_button(AgeGroup(group));
        page.press(button);
        QVERIFY(button->isChecked());
        QVERIFY(!page.strip->all_button()->isChecked());
        // Choosing a group moves the filter off "Bugün", which would hide every debt not due
        // today.
        QCOMPARE(page.filter->currentText(), QStringLiteral("Tüm planlanan"));
        QCOMPARE(titles(page.list), shown);
        // A second click on it shows every open item again, payment plan included.
        page.press(button);
        QVERIFY(!button->isChecked());
        QVERIFY(page.strip->all_button()->isChecked());
        // The nine dated debts and the plan. The undated debt and the closed one are not among
        // them.
        QCOMPARE(titles(page.list).size(), 10);
        QVERIFY(titles(page.list).contains("Planlı"));
    }

    void all_clears_and_closed_follow_ups_keep_their_filter() {
        Shop shop;
        Page page(*shop.service);
        QComboBox* filter = page.filter;
        filter->setCurrentText(QStringLiteral("Takibi tamamlanan"));
        // Unlike "Bugün", this filter stays when a group is chosen, and the two work together: the
        // only closed item is 45 days late.
        page.press(page.strip->group_button(AgeGroup::Late31To60));
        QCOMPARE(filter->currentText(), QStringLiteral("Takibi tamamlanan"));
        QCOMPARE(titles(page.list), QStringList{"Kapatılmış"});
        // No closed item is over 90 days late, so the list is empty, and the group chosen before
        // is released.
        page.press(page.strip->group_button(AgeGroup::LateOver90));
        QCOMPARE(titles(page.list), QStringList());
        QVERIFY(!page.strip->group_button(AgeGroup::Late31To60)->isChecked());
        // Clears the group only; the filter stays, so the closed item is back.
        page.press(page.strip->all_button());
        QVERIFY(page.strip->all_button()->isChecked());
        QCOMPARE(titles(page.list), QStringList{"Kapatılmış"});
    }

    void the_group_survives_a_change_of_the_data() {
        Shop shop;
        Page page(*shop.service);
        page.press(page.strip->group_button(AgeGroup::LateOver90));
        const qint64 late = shop.customer("Yeni gecikmiş");
        shop.move(late, DEBIT, 4200, "2023-10-02T10:00:00", day(-120));
        // Leaving the page and coming back loads the new debt, while the chosen group has to stay
        // in force.
        click(*page.window, "Genel Bakış");
        click(*page.window, "Tahsilat Takip");
        // 120 days late comes before 91 days late.
        QCOMPARE(titles(page.list), (QStringList{"Yeni gecikmiş", "Doksan bir"}));
        QCOMPARE(page.strip->group_button(AgeGroup::LateOver90)->text(),
                 "90+ gün\n" + money(9000 + 4200));
    }

    void the_card_files_a_debt_due_today_as_due() {
        Shop shop;
        const qint64 customer = shop.customer("Bugün vadeli");
        shop.move(customer, DEBIT, 150000, "2024-03-01T10:00:00", day(0));
        CustomerDetail card(nullptr, *shop.service, customer);
        card.show();
        const auto* line = card.findChild<QLabel*>(QStringLiteral("customer_aging"));
        QVERIFY(line);
        // Zero days late already belongs to 0–30, the same rule the strip follows for "Bugün".
        QVERIFY2(line->text().contains("Vadesi gelmemiş: " + money(0)), qPrintable(line->text()));
        QVERIFY2(line->text().contains("0–30 gün: " + money(150000)), qPrintable(line->text()));
    }

    void the_card_has_one_line_of_groups() {
        Shop shop;
        const qint64 customer = shop.customer("Karma");
        shop.move(customer, DEBIT, 10000, "2023-10-01T10:00:00", day(-40));
        shop.move(customer, DEBIT, 2500, "2023-10-02T10:00:00", day(3));
        shop.move(customer, QStringLiteral("Ödeme"), 1200, "2023-10-03T10:00:00");
        // The collection of 4000 goes to the oldest debt, so 10000 becomes 6000 in 31–60. The 2500
        // due in three days and the undated 1200 stay whole, and 9700 remains open.
        shop.move(customer, QStringLiteral("Tahsilat"), 4000, "2023-10-04T10:00:00");
        CustomerDetail card(nullptr, *shop.service, customer);
        card.show();
        auto* line = card.findChild<QLabel*>(QStringLiteral("customer_aging"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), "Yaşlandırma  ·  Vadesi gelmemiş: " + money(2500) +
                                   "  ·  0–30 gün: " + money(0) + "  ·  31–60 gün: " + money(6000) +
                                   "  ·  61–90 gün: " + money(0) + "  ·  90+ gün: " + money(0) +
                                   "  ·  Vadesiz: " + money(1200));
        // Under the summary cards, above the movements.
        const auto y = [&](const QWidget* widget) {
            return widget->mapTo(&card, QPoint(0, 0)).y();
        };
        const QWidget* balance = card.findChild<QWidget*>(QStringLiteral("ledgerBalanceCard"));
        QVERIFY(y(line) > y(balance));
        QVERIFY(y(line) < y(card.findChild<QWidget*>(QStringLiteral("movement_table"))));
        // A payment that settles everything.
        shop.move(customer, QStringLiteral("Tahsilat"), 9700, "2024-03-13T10:00:00");
        // The card is told to read the ledger again. The label found earlier is checked
        // afterwards, so refresh has to change its text in place and not replace it.
        card.refresh();
        QCOMPARE(line->text(), QStringLiteral("Yaşlandırma: açık borç yok"));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The class is
// declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(AgingViewsTest)
#include "test_aging_views.moc"
