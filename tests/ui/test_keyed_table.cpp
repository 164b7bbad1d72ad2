/*
 * Checks the keyed table of the kit: sorting, refilling, filtering and finding the chosen record.
 * A test fills a view with rows that each carry a record key, then reads the keys back in the
 * order the view shows them. That makes it visible whether colours and the current record follow
 * their key when rows move. Where no record is chosen, `selected` must raise a UserError, which a
 * helper turns into text.
 */
#include "core/error.h"
#include "core/money.h"
#include "tests/ui/kit_test.h"
#include "ui/keyed_table.h"
#include "ui/widgets.h"

#include <QHeaderView>
#include <QTest>

#include <memory>

using namespace zembra;

namespace {

// The balance sorts by its number and not by its text, where "9,00 TL" would come after "10,00
// TL".
TableRow customer(qint64 id, const QString& name, qint64 balance) {
    return {id, {name, SortValue{money(balance), balance}, QStringLiteral("not")}};
}

// Reads the key from the first cell of each row. The model asked is the one attached to the view,
// so sorting and filtering show in the result and hidden rows are missing from it.
QList<qint64> keys_in_view(const QTableView& view) {
    QList<qint64> keys;
    for (int r = 0; r < view.model()->rowCount(); ++r)
        keys << view.model()->index(r, 0).data(Qt::UserRole).toLongLong();
    return keys;
}

// Row and column count as the view shows them, not as the list was filled.
QVariant cell(const QTableView& view, int row, int column, int role = Qt::DisplayRole) {
    return view.model()->index(row, column).data(role);
}

// Empty when a record is chosen, otherwise the message of the refusal.
QString selection_refusal(const QTableView& view) {
    try {
        selected(&view);
    } catch (const UserError& error) {
        return error.message();
    }
    return QString();
}

}  // namespace

class KeyedTableTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare_kit(); }

    // Balances of 500, 1.500 and 100 lira give the keys 2, 1, 3 in descending order. The colour
    // was set for list position 0, Ayşe, and must turn up in view row 1, where she has moved.
    void refill_keeps_descending_order_with_keys_and_colours() {
        std::unique_ptr<QTableView> view(keyed_table({"Müşteri", "Bakiye", "Not"}));
        enable_sorting(view.get(), 1, true);
        fill_table(
            view.get(),
            {customer(1, "Ayşe", 50000), customer(2, "Burak", 150000), customer(3, "Cem", 10000)},
            {1}, {{0, QColor("#be504a")}});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{2, 1, 3}));
        QCOMPARE(cell(*view, 0, 1).toString(), QStringLiteral("1.500,00 TL"));
        QCOMPARE(cell(*view, 1, 2, Qt::ForegroundRole).value<QColor>(), QColor("#be504a"));
        QVERIFY(!cell(*view, 0, 2, Qt::ForegroundRole).isValid());

        // Refilled without a new call to sort: 2.000, 10 and 300 lira now give 1, 3, 2. As no
        // right-aligned columns or colours are passed this time, the alignment of the first fill
        // must be gone.
        fill_table(view.get(), {customer(1, "Ayşe", 200000), customer(2, "Burak", 1000),
                                customer(3, "Cem", 30000)});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{1, 3, 2}));
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(cell(*view, 0, 1, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment());
    }

    // A missing value shows a dash but no tooltip, while a text repeats itself as its tooltip. The
    // list holding 2 names the right-aligned column, and the key can be read from any cell of the
    // row, not just the first.
    void cells_follow_the_kit_rules() {
        std::unique_ptr<QTableView> view(keyed_table({"A", "B", "C"}));
        fill_table(view.get(), {{7, {Cell(std::nullopt), "İZMİR", SortValue{"5,00 TL", 500}}}},
                   {2});
        QCOMPARE(cell(*view, 0, 0).toString(), QStringLiteral("—"));
        QCOMPARE(cell(*view, 0, 0, Qt::ToolTipRole).toString(), QString());
        QCOMPARE(cell(*view, 0, 1, Qt::ToolTipRole).toString(), QStringLiteral("İZMİR"));
        QCOMPARE(cell(*view, 0, 2, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(cell(*view, 0, 1, Qt::UserRole).toLongLong(), 7);
    }

    // Upper and lower case are mixed so that a plain comparison, which puts capitals first, would
    // fail. View row 3 is key 5, "izci"; after the order is reversed it stands in row 1 and must
    // still be the chosen record.
    void plain_text_sorts_case_folded_and_user_sort_moves_current_row() {
        std::unique_ptr<QTableView> view(keyed_table({"Ad"}));
        enable_sorting(view.get());
        fill_table(view.get(), {{1, {"b"}}, {2, {"İzmir"}}, {3, {"a"}}, {4, {"C"}}, {5, {"izci"}}});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{3, 1, 4, 5, 2}));
        view->setCurrentIndex(view->model()->index(3, 0));
        view->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(keys_in_view(*view), (QList<qint64>{2, 5, 4, 1, 3}));
        QCOMPARE(selected(view.get()).toLongLong(), 5);
    }

    void plain_text_sorts_by_the_turkish_alphabet() {
        std::unique_ptr<QTableView> view(keyed_table({"Ad"}));
        enable_sorting(view.get());
        fill_table(view.get(), {{1, {"Zeynep"}},
                                {2, {"ÇAĞRI"}},
                                {3, {"Oğuz"}},
                                {4, {"Ümit"}},
                                {5, {"Şule"}},
                                {6, {"Cem"}},
                                {7, {"ırmak"}},
                                {8, {"Ilgın"}},
                                {9, {"İlker"}},
                                {10, {"Ömer"}}});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{6, 2, 8, 7, 9, 3, 10, 5, 4, 1}));
    }

    // Sorting has to be switched on explicitly; otherwise the filled order stands.
    void unsorted_view_keeps_list_order() {
        std::unique_ptr<QTableView> view(keyed_table({"Ad"}));
        fill_table(view.get(), {{5, {"c"}}, {6, {"a"}}, {7, {"b"}}});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{5, 6, 7}));
        QVERIFY(!view->isSortingEnabled());
    }

    // After a refill the chosen record stays chosen wherever it moved, or nothing is chosen
    // once it is gone: the next action never works on another record.
    void current_key_survives_a_refill() {
        std::unique_ptr<QTableView> view(keyed_table({"Müşteri", "Bakiye", "Not"}));
        enable_sorting(view.get(), 1, true);
        fill_table(view.get(), {customer(600, "Ayşe", 500), customer(601, "Burak", 900)});
        // In descending order key 601 is on top, so view row 1 is key 600. Column 2 is picked to
        // see that the column survives too.
        view->setCurrentIndex(view->model()->index(1, 2));
        QCOMPARE(selected(view.get()).toLongLong(), 600);

        // The new record goes in on top and pushes key 600 from row 1 to row 2; keeping the row
        // number would now choose key 601.
        fill_table(view.get(), {customer(599, "Can", 5000), customer(600, "Ayşe", 500),
                                customer(601, "Burak", 900)});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{599, 601, 600}));
        QCOMPARE(view->currentIndex().row(), 2);
        QCOMPARE(view->currentIndex().column(), 2);
        QCOMPARE(selected(view.get()).toLongLong(), 600);

        // Key 600 is gone, and no neighbour may take its place.
        fill_table(view.get(), {customer(599, "Can", 5000), customer(601, "Burak", 900)});
        QCOMPARE(selection_refusal(*view), QStringLiteral("Önce listeden bir kayıt seçin."));
    }

    void narrowing_hides_rows_and_keeps_the_current_one() {
        std::unique_ptr<QTableView> view(keyed_table({"Müşteri", "Bakiye", "Not"}));
        enable_sorting(view.get());
        fill_table(view.get(),
                   {customer(1, "Ayşe", 5), customer(2, "Burak", 9), customer(3, "Cem", 7)});
        view->setCurrentIndex(view->model()->index(2, 0));
        // The function returns true for the rows to keep. Hiding position 1, Burak, moves Cem from
        // row 2 to row 1, and he stays chosen.
        narrow(view.get(), [](int position) { return position != 1; });
        QCOMPARE(keys_in_view(*view), (QList<qint64>{1, 3}));
        QCOMPARE(selected(view.get()).toLongLong(), 3);
        // Now the chosen row itself is hidden, so the choice lapses instead of passing to Burak.
        narrow(view.get(), [](int position) { return position == 1; });
        QCOMPARE(selection_refusal(*view), QStringLiteral("Önce listeden bir kayıt seçin."));
        // An empty function lifts the filter.
        narrow(view.get(), {});
        QCOMPARE(keys_in_view(*view), (QList<qint64>{1, 2, 3}));
    }

    // A one-letter column still gets 100 pixels, and 200 wide letters get no more than 340.
    void column_widths_are_clamped() {
        std::unique_ptr<QTableView> view(keyed_table({"K", "Açıklama", "Son"}));
        fill_table(view.get(), {{1, {"a", QString(200, u'W'), "b"}}});
        QCOMPARE(view->columnWidth(0), 100);
        QCOMPARE(view->columnWidth(1), 340);
    }

    void click_on_any_cell_selects_its_row_key() {
        std::unique_ptr<QTableView> view(keyed_table({"Müşteri", "Bakiye", "Not"}));
        QCOMPARE(selection_refusal(*view), QStringLiteral("Önce listeden bir kayıt seçin."));
        enable_sorting(view.get(), 1, true);
        fill_table(view.get(), {customer(11, "Ayşe", 500), customer(12, "Burak", 900),
                                customer(13, "Cem", 700)});
        view->resize(700, 300);
        view->show();
        // The click needs a window that is laid out and on screen, as its target is computed from
        // the visible cell.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Descending balances give 12, 13, 11, so view row 2 is key 11. The rectangle is in
        // viewport coordinates, which is why the click goes to the viewport and not to the view.
        const QRect rect = view->visualRect(view->model()->index(2, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(selected(view.get()).toLongLong(), 11);
        QCOMPARE(view->verticalHeader()->defaultSectionSize(), 43);
    }
};

QTEST_MAIN(KeyedTableTest)
#include "test_keyed_table.moc"
