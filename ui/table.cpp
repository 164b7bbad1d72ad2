/*
 * Builds read-only lists whose rows carry a record's key and sort by value rather than by the text
 * shown. fill_table turns each Cell into a SortItem with its text, sort key and row key, and the
 * table orders rows through the item's less-than operator. Since the row key sits in the items, it
 * moves with them when they are sorted; selected reads it for the next action, and a refill uses
 * it to find the chosen record again.
 */
#include "ui/table.h"

#include "core/collation.h"
#include "core/error.h"

#include <QHeaderView>

#include <algorithm>

namespace zembra {
namespace {

constexpr int ROW_HEIGHT = 43;
constexpr int MIN_COLUMN = 100;
constexpr int MAX_COLUMN = 340;

bool is_zero(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return false;
    bool number = false;
    const double amount = value.toDouble(&number);
    return number && amount == 0;
}

std::optional<QVariant> current_key(const QTableWidget* table) {
    const int row = table->currentRow();
    const QTableWidgetItem* first = row >= 0 ? table->item(row, 0) : nullptr;
    if (!first) return std::nullopt;
    return first->data(Qt::UserRole);
}

// Makes the row with this key current, or none when no row has it.
void choose_key(QTableWidget* table, const std::optional<QVariant>& key, int column) {
    if (key) {
        for (int r = 0; r < table->rowCount(); ++r) {
            const QTableWidgetItem* first = table->item(r, 0);
            if (first && first->data(Qt::UserRole) == *key) {
                // The first row with the key wins if several share it. The column is capped in
                // case the table now has fewer columns than the remembered position.
                table->setCurrentCell(r, std::min(column, table->columnCount() - 1));
                return;
            }
        }
    }
    // Without this, selected could hand on a record that merely took the old row position.
    table->setCurrentItem(nullptr);
    table->clearSelection();
}

}  // namespace

QString Cell::display() const {
    if (const auto* sort = std::get_if<SortValue>(&content_)) return sort->display;
    const QVariant& plain = std::get<QVariant>(content_);
    return plain.isNull() ? QStringLiteral("—") : plain.toString();
}

SortKey Cell::sort_key() const {
    if (const auto* sort = std::get_if<SortValue>(&content_)) return sort->value;
    const QVariant& plain = std::get<QVariant>(content_);
    // An absent value and a plain 0 share the empty key, so they sort together, ahead of non-empty
    // text keys in ascending order, although one shows a dash and the other "0".
    if (plain.isNull() || is_zero(plain)) return QString();
    return collation::sort_key(plain.toString());
}

// Differs from sort_key only for other plain values, where it answers nullopt instead of making
// the collation key.
std::optional<SortKey> Cell::given_sort_key() const {
    if (const auto* sort = std::get_if<SortValue>(&content_)) return sort->value;
    const QVariant& plain = std::get<QVariant>(content_);
    if (plain.isNull() || is_zero(plain)) return QString();
    return std::nullopt;
}

bool Cell::present() const {
    return std::holds_alternative<SortValue>(content_) || !std::get<QVariant>(content_).isNull();
}

SortItem::SortItem(const QString& text, std::optional<SortKey> key)
    : QTableWidgetItem(text, QTableWidgetItem::UserType), key_(std::move(key)) {}

bool SortItem::operator<(const QTableWidgetItem& other) const {
    const auto* sortable = dynamic_cast<const SortItem*>(&other);
    // Keys of one kind compare by value: 900 comes before 1250, though as text it would follow. A
    // variant compares the kind first, so in a mixed column text keys would precede all numbers.
    if (key_ && sortable && sortable->key_) return *key_ < *sortable->key_;
    return collation::compare(text(), other.text()) < 0;
}

QTableWidget* table(const QStringList& headers) {
    auto* widget = new QTableWidget(0, static_cast<int>(headers.size()));
    widget->setHorizontalHeaderLabels(headers);
    widget->setSelectionBehavior(QAbstractItemView::SelectRows);
    widget->setSelectionMode(QAbstractItemView::SingleSelection);
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setAlternatingRowColors(true);
    widget->setShowGrid(false);
    widget->verticalHeader()->setVisible(false);
    widget->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    widget->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    widget->horizontalHeader()->setStretchLastSection(true);
    widget->setSortingEnabled(false);
    return widget;
}

void enable_sorting(QTableWidget* table, int column, bool descending) {
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    // Turning sorting on already sorts by the header's current indicator; this call then sets the
    // column and order asked for.
    table->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void fill_table(QTableWidget* table, const QList<TableRow>& rows, const QList<int>& numeric_columns,
                const std::map<int, QColor>& colours) {
    // The next action works on the chosen record, so the choice follows its key, not the row
    // position that the new rows may give to another record.
    const std::optional<QVariant> chosen = current_key(table);
    // currentColumn is -1 when no cell is current.
    const int chosen_column = std::max(table->currentColumn(), 0);
    // Rows would jump while they are filled if sorting stayed on.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TableRow& row = rows[r];
        // Looked up by position in `rows` while sorting is off, so the colour lands on the
        // intended record and then moves with its items.
        const auto colour = colours.find(r);
        for (int c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells[c];
            auto* item = new SortItem(cell.display(), cell.sort_key());
            item->setData(Qt::UserRole, row.key);
            item->setToolTip(cell.present() ? cell.display() : QString());
            if (numeric_columns.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (colour != colours.end()) item->setForeground(colour->second);
            table->setItem(r, c, item);
        }
    }
    // This sorts the new rows at once by the header's column and order, so choose_key afterwards
    // finds the chosen row at its final place.
    table->setSortingEnabled(sorting);
    choose_key(table, chosen, chosen_column);

    table->resizeColumnsToContents();
    // A content width of 60 becomes 100, 200 stays, and 500 becomes 340.
    for (int c = 0; c < table->columnCount(); ++c)
        table->setColumnWidth(c, std::clamp(table->columnWidth(c), MIN_COLUMN, MAX_COLUMN));
}

QVariant selected(const QTableWidget* table) {
    const int row = table->currentRow();
    const QTableWidgetItem* first = row >= 0 ? table->item(row, 0) : nullptr;
    if (!first) throw UserError(QStringLiteral("Önce listeden bir kayıt seçin."));
    return first->data(Qt::UserRole);
}

}  // namespace zembra
