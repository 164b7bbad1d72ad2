/*
 * Checks how rows are put into a table widget, sorted, coloured and chosen. A row is a key with
 * its cells; fill_table stores the key in the items, the sort follows separate sort keys instead
 * of the shown text, and selected() turns the current row back into its key. Tests mostly fill a
 * table, often a second time, and then compare the keys from top to bottom. Sorting is switched on
 * before the first fill and must survive later ones. Clicking tests show the table first, because
 * cell positions are needed for the mouse.
 */
#include "core/collation.h"
#include "core/error.h"
#include "core/money.h"
#include "tests/ui/kit_test.h"
#include "ui/widgets.h"

#include <QHeaderView>
#include <QTest>

#include <memory>

using namespace zembra;

// Lets these types travel through a QVariant, which the data columns and QFETCH in the cell tests
// depend on.
Q_DECLARE_METATYPE(zembra::Cell)
Q_DECLARE_METATYPE(zembra::SortKey)

namespace {

// Builds a three-column row: the name, the balance as display text paired with its raw number for
// sorting, and a fixed note. The balance is in hundredths, so 150000 is shown as 1.500,00 TL.
TableRow customer(qint64 id, const QString& name, qint64 balance) {
    return {id, {name, SortValue{money(balance), balance}, QStringLiteral("not")}};
}

// Lists the row keys in the order shown, so one comparison covers the sort and the link between
// rows and keys. It reads column 0 without a null check, so each row needs a first cell.
QList<qint64> keys_in_view(const QTableWidget& list) {
    QList<qint64> keys;
    for (int r = 0; r < list.rowCount(); ++r)
        keys << list.item(r, 0)->data(Qt::UserRole).toLongLong();
    return keys;
}

QColor colour_of(const QTableWidget& list, int row, int column) {
    return list.item(row, column)->foreground().color();
}

// Returns the message with which selected() refuses, or an empty string when it accepts. Only
// UserError is caught; any other exception still fails the test.
QString selection_refusal(const QTableWidget& list) {
    try {
        selected(&list);
    } catch (const UserError& error) {
        return error.message();
    }
    return QString();
}

}  // namespace

class TableTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare_kit(); }

    void refill_keeps_descending_order_with_keys_and_colours() {
        std::unique_ptr<QTableWidget> list(table({"Müşteri", "Bakiye", "Not"}));
        // Column 1 is the balance, and true asks for descending order.
        enable_sorting(list.get(), 1, true);

        fill_table(
            list.get(),
            {customer(1, "Ayşe", 50000), customer(2, "Burak", 150000), customer(3, "Cem", 10000)},
            {1}, {{0, QColor("#be504a")}, {2, QColor("#2868bc")}});
        // The balances 150000, 50000 and 10000 give keys 2, 1, 3. Colours are given by position in
        // the supplied list, so the one for index 0 belongs to Ayşe and must move with her to view
        // row 1.
        QCOMPARE(keys_in_view(*list), (QList<qint64>{2, 1, 3}));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("1.500,00 TL"));
        QCOMPARE(colour_of(*list, 1, 2), QColor("#be504a"));
        QCOMPARE(colour_of(*list, 2, 0), QColor("#2868bc"));

        // The amounts change: the rows re-sort by value, not by their text.
        fill_table(
            list.get(),
            {customer(1, "Ayşe", 200000), customer(2, "Burak", 1000), customer(3, "Cem", 30000)},
            {1}, {{1, QColor("#a07626")}});
        // By value the order is 200000, 30000, 1000. By text, 300,00 TL would come before 2.000,00
        // TL and put key 3 first.
        QCOMPARE(keys_in_view(*list), (QList<qint64>{1, 3, 2}));
        QCOMPARE(list->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Burak was supplied at index 1 but is shown last. Each cell of his row must carry the key
        // and the colour, not just the first.
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(list->item(2, c)->data(Qt::UserRole).toLongLong(), 2);
            QCOMPARE(colour_of(*list, 2, c), QColor("#a07626"));
        }
        // A row without a colour keeps an unset brush, so the view's own text colour applies.
        QCOMPARE(list->item(0, 0)->foreground().style(), Qt::NoBrush);
        QCOMPARE(list->item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        // Only the column listed for right alignment gets one; elsewhere no horizontal flag is
        // set.
        QCOMPARE(list->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, 0);
    }

    // Until enable_sorting is called, the rows stay as supplied, even though c, a, b is not
    // alphabetical.
    void unsorted_table_keeps_list_order() {
        std::unique_ptr<QTableWidget> list(table({"Ad"}));
        fill_table(list.get(), {{5, {"c"}}, {6, {"a"}}, {7, {"b"}}});
        QCOMPARE(keys_in_view(*list), (QList<qint64>{5, 6, 7}));
        QVERIFY(!list->isSortingEnabled());
    }

    void cells_data() {
        QTest::addColumn<zembra::Cell>("cell");
        QTest::addColumn<QString>("display");
        QTest::addColumn<zembra::SortKey>("key");
        QTest::addColumn<QString>("tool_tip");

        // A missing value is shown as a dash but sorts as empty text, and it has no tool tip.
        QTest::newRow("absent") << Cell(std::nullopt) << "—" << SortKey(QString()) << "";
        QTest::newRow("empty text") << Cell(QString()) << "" << SortKey(QString()) << "";
        // A plain zero is shown as "0" yet has the empty key, so it sorts together with the blank
        // cells.
        QTest::newRow("zero") << Cell(0) << "0" << SortKey(QString()) << "0";
        // A bare number is keyed by its text. A column that has to sort by value must use
        // SortValue.
        QTest::newRow("number as text")
            << Cell(12) << "12" << SortKey(collation::sort_key(u"12")) << "12";
        QTest::newRow("turkish capitals fold")
            << Cell("İZMİR") << "İZMİR" << SortKey(collation::sort_key(u"izmir")) << "İZMİR";
        QTest::newRow("dotless capital folds")
            << Cell("ISPARTA") << "ISPARTA" << SortKey(collation::sort_key(u"ısparta"))
            << "ISPARTA";
        QTest::newRow("sort value") << Cell(SortValue{"1.234,00 TL", qint64(123400)})
                                    << "1.234,00 TL" << SortKey(qint64(123400)) << "1.234,00 TL";
    }
    void cells() {
        QFETCH(zembra::Cell, cell);
        std::unique_ptr<QTableWidget> list(table({"Değer"}));
        fill_table(list.get(), {{1, {cell}}});
        // The sort key exists only on SortItem, so the cast also proves that fill_table creates
        // that type; a plain item gives null and fails the next check.
        const auto* item = dynamic_cast<const SortItem*>(list->item(0, 0));
        QVERIFY(item);
        QTEST(item->text(), "display");
        QTEST(*item->sort_key(), "key");
        QTEST(item->toolTip(), "tool_tip");
    }

    void plain_text_sorts_case_folded() {
        std::unique_ptr<QTableWidget> list(table({"Ad"}));
        enable_sorting(list.get());
        fill_table(list.get(), {{1, {"b"}}, {2, {"İzmir"}}, {3, {"a"}}, {4, {"C"}}, {5, {"izci"}}});
        // This reads a, b, C, izci, İzmir. Comparing raw character codes would put the capital C
        // first; izci precedes İzmir because c comes before m once both start with the same iz.
        QCOMPARE(keys_in_view(*list), (QList<qint64>{3, 1, 4, 5, 2}));
    }

    void plain_text_sorts_by_the_turkish_alphabet() {
        std::unique_ptr<QTableWidget> list(table({"Ad"}));
        enable_sorting(list.get());
        fill_table(list.get(), {{1, {"Zeynep"}},
                                {2, {"ÇAĞRI"}},
                                {3, {"Oğuz"}},
                                {4, {"Ümit"}},
                                {5, {"Şule"}},
                                {6, {"Cem"}},
                                {7, {"ırmak"}},
                                {8, {"Ilgın"}},
                                {9, {"İlker"}},
                                {10, {"Ömer"}}});
        // In order: Cem, ÇAĞRI, Ilgın, ırmak, İlker, Oğuz, Ömer, Şule, Ümit, Zeynep. Ç, Ö, Ş and Ü
        // are letters of their own after C, O, S and U, and dotless ı comes before dotted i
        // whatever the case.
        QCOMPARE(keys_in_view(*list), (QList<qint64>{6, 2, 8, 7, 9, 3, 10, 5, 4, 1}));
    }

    void timestamp_pairs_order_equal_times_by_id() {
        std::unique_ptr<QTableWidget> list(table({"Tarih"}));
        enable_sorting(list.get());
        // The key is the pair of time text and id. ISO times of the same form sort by date when
        // compared as text, and the id decides only between equal times.
        const auto at = [](const char* time, qint64 id) {
            return Cell(SortValue{display_date(QString::fromLatin1(time)),
                                  std::pair(QString::fromLatin1(time), id)});
        };
        fill_table(list.get(), {{9, {at("2024-03-05T14:30:00", 9)}},
                                {4, {at("2024-03-05T14:30:00", 4)}},
                                {7, {at("2024-01-10T08:00:00", 7)}}});
        // Record 9 was supplied before record 4 with the same time, so 4 coming first shows that
        // the id settled the tie and not the order of insertion.
        QCOMPARE(keys_in_view(*list), (QList<qint64>{7, 4, 9}));
    }

    void refill_leaves_no_stale_cells() {
        std::unique_ptr<QTableWidget> list(table({"A", "B", "C"}));
        fill_table(list.get(), {{1, {"x", "y", "z"}}, {2, {"x", "y", "z"}}});
        // The second fill has fewer rows and a row with fewer cells than columns. The missing
        // cells must be empty, not left with y and z from the first fill.
        fill_table(list.get(), {{3, {"yalnız"}}});
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(!list->item(0, 1));
    }

    void column_widths_are_clamped() {
        std::unique_ptr<QTableWidget> list(table({"K", "Açıklama", "Son"}));
        fill_table(list.get(), {{1, {"a", QString(200, u'W'), "b"}}});
        // A single letter would need far less and 200 wide letters far more, so the two columns
        // land on the bounds, 100 and 340 pixels.
        QCOMPARE(list->columnWidth(0), 100);
        QCOMPARE(list->columnWidth(1), 340);
    }

    // Goes through an empty table, a filled one with nothing current, and a current cell in the
    // second column. The last must still return the row's key, which here is a string, so callers
    // cannot assume that keys are numbers.
    void selected_needs_a_current_row() {
        std::unique_ptr<QTableWidget> list(table({"Ad", "Bakiye"}));
        QCOMPARE(selection_refusal(*list), QStringLiteral("Önce listeden bir kayıt seçin."));
        fill_table(list.get(), {{QStringLiteral("/yedek/a.backup"), {"a", "1"}}});
        list->setCurrentItem(nullptr);
        QCOMPARE(selection_refusal(*list), QStringLiteral("Önce listeden bir kayıt seçin."));
        list->setCurrentCell(0, 1);
        QCOMPARE(selected(list.get()).toString(), QStringLiteral("/yedek/a.backup"));
    }

    void selected_refuses_a_row_without_first_cell() {
        std::unique_ptr<QTableWidget> list(table({"Ad", "Bakiye"}));
        // The row is current but has no item in the first column, so there is no key to return. It
        // must give the same refusal as no choice at all and not read through a null item.
        list->setRowCount(1);
        list->setItem(0, 1, new QTableWidgetItem(QStringLiteral("5")));
        list->setCurrentCell(0, 1);
        QCOMPARE(selection_refusal(*list), QStringLiteral("Önce listeden bir kayıt seçin."));
    }

    void click_on_any_cell_selects_its_row_key() {
        std::unique_ptr<QTableWidget> list(table({"Müşteri", "Bakiye", "Not"}));
        enable_sorting(list.get(), 1, true);
        fill_table(list.get(), {customer(11, "Ayşe", 500), customer(12, "Burak", 900),
                                customer(13, "Cem", 700)});
        // The rectangle from visualItemRect is in viewport coordinates, so the table needs a real
        // size and a window on screen, and the click goes to the viewport instead of the table.
        list->resize(700, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        // Sorted downwards the balances are 900, 700 and 500, so view row 2 is record 11, the
        // first one supplied. The click lands on the note, a column that is neither the first nor
        // the sorted one.
        const QRect cell = list->visualItemRect(list->item(2, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(selected(list.get()).toLongLong(), 11);
    }

    // A refill that moves the chosen record to another position, as a refresh does when a row
    // above it comes or goes, keeps the choice on the record and not on the position.
    void refill_keeps_the_chosen_key_data() {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expected_row");
        // Record 601 moves from row 1 to row 0. Keeping the position would silently choose 602
        // instead.
        QTest::newRow("row above removed")
            << QList<qint64>{600, 601, 602} << QList<qint64>{601, 602} << 1 << 0;
        QTest::newRow("row above added")
            << QList<qint64>{600, 601} << QList<qint64>{599, 600, 601} << 0 << 1;
        QTest::newRow("same rows") << QList<qint64>{1, 2, 3} << QList<qint64>{1, 2, 3} << 2 << 2;
        // An expected row of -1 means that nothing is current once the chosen record has gone; the
        // choice must not slide to a neighbour.
        QTest::newRow("chosen record gone")
            << QList<qint64>{600, 601, 602} << QList<qint64>{600, 602} << 1 << -1;
        QTest::newRow("list emptied") << QList<qint64>{7} << QList<qint64>{} << 0 << -1;
    }
    void refill_keeps_the_chosen_key() {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(int, row);
        QFETCH(int, expected_row);
        const auto rows_of = [](const QList<qint64>& keys) {
            QList<TableRow> rows;
            for (qint64 key : keys) rows << customer(key, QString::number(key), key);
            return rows;
        };
        std::unique_ptr<QTableWidget> list(table({"Müşteri", "Bakiye", "Not"}));
        fill_table(list.get(), rows_of(before));
        list->resize(700, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        const QRect cell = list->visualItemRect(list->item(row, 1));
        // A real click makes the row both current and selected. These are separate states in Qt,
        // and the refill has to carry over both.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        const qint64 chosen = selected(list.get()).toLongLong();

        fill_table(list.get(), rows_of(after));
        QCOMPARE(list->currentRow(), expected_row);
        if (expected_row < 0) {
            QCOMPARE(selection_refusal(*list), QStringLiteral("Önce listeden bir kayıt seçin."));
            // Clearing only the current row would leave a highlighted row that selected() refuses
            // to return.
            QVERIFY(list->selectedItems().isEmpty());
        } else {
            QCOMPARE(selected(list.get()).toLongLong(), chosen);
            // Three items are one full row of the three columns, so just one row is highlighted
            // and it is complete.
            QCOMPARE(list->selectedItems().size(), 3);
            QCOMPARE(list->selectedItems().first()->data(Qt::UserRole).toLongLong(), chosen);
        }
    }

    // A refill restores an earlier choice but must not invent one: with nothing clicked, neither
    // the first row nor any other may become current.
    void refill_without_a_choice_chooses_nothing() {
        std::unique_ptr<QTableWidget> list(table({"Müşteri", "Bakiye", "Not"}));
        fill_table(list.get(), {customer(1, "Ayşe", 5), customer(2, "Burak", 9)});
        fill_table(list.get(), {customer(2, "Burak", 9), customer(1, "Ayşe", 5)});
        QCOMPARE(list->currentRow(), -1);
    }
};

// Defines main() for this test program; the moc output for the class above has to be included in
// the same file.
QTEST_MAIN(TableTest)
#include "test_table.moc"
