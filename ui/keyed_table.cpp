/*
 * Shows keyed rows in a table that can be sorted and narrowed without moving the rows themselves.
 * The entries stay in the order they were given; `sorted_` holds their numbers in sort order and
 * `shown_` those of them that pass the filter, so view row r is entries_[shown_[r]]. A refill or a
 * sort rebuilds both lists, a filter only the second. The free functions work on a view that
 * carries this model, and when filling or narrowing they find the current row again by its key.
 */
#include "ui/keyed_table.h"

#include "core/collation.h"
#include "core/error.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <unordered_map>

namespace zembra {
namespace {

constexpr int ROW_HEIGHT = 43;
// Bounds in pixels that `fill_table` puts on the measured column widths.
constexpr int MIN_COLUMN = 100;
constexpr int MAX_COLUMN = 340;

// Keeps the current row's key across a change of the rows, or drops it when it is gone.
template <typename Change>
void keeping_current(QTableView* view, Change&& change) {
    // Key and column are read before the change, because the model reset clears the view's current
    // index.
    KeyedTableModel* model = model_of(view);
    const QModelIndex current = view->currentIndex();
    const std::optional<QVariant> key =
        current.isValid() ? std::optional(model->key(current.row())) : std::nullopt;
    const int column = current.isValid() ? current.column() : 0;
    change(model);
    if (!key) return;
    // Without a match no row is current afterwards, and `selected` then asks the user to pick one.
    if (const std::optional<int> row = model->row_of(*key))
        view->setCurrentIndex(model->index(*row, column));
}

}  // namespace

KeyedTableModel::KeyedTableModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(headers) {}

// Replaces all rows but keeps the sort column and the filter, which are applied to the new rows.
// `colours` is keyed by the position in `rows`, not by the row on screen.
void KeyedTableModel::set_rows(const QList<TableRow>& rows, const QList<int>& numeric_columns,
                               const std::map<int, QColor>& colours) {
    beginResetModel();
    entries_.clear();
    entries_.reserve(static_cast<size_t>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        Entry entry;
        entry.key = rows[r].key;
        entry.values.reserve(static_cast<size_t>(rows[r].cells.size()));
        const QList<Cell>& cells = rows[r].cells;
        for (size_t c = 0; c < static_cast<size_t>(cells.size()); ++c) {
            const Cell& cell = cells[static_cast<qsizetype>(c)];
            std::optional<SortKey> key = cell.given_sort_key();
            // Where a formatted column has a sort key the text stays empty and `shown_text` makes
            // it from the key when it is asked for. This spares formatting rows that never come
            // into view.
            QString text = formatted(c) && key ? QString() : cell.display();
            entry.values.push_back({std::move(text), std::move(key), cell.present()});
        }
        if (const auto colour = colours.find(r); colour != colours.end())
            entry.colour = colour->second;
        entries_.push_back(std::move(entry));
    }
    numeric_ = numeric_columns;
    // Has to come before `pick_shown`, which walks the sorted list.
    order_all();
    pick_shown();
    endResetModel();
}

void KeyedTableModel::set_column_format(int column, Format format) {
    const auto at = static_cast<size_t>(column);
    // Columns skipped by the growth get an empty format.
    if (formats_.size() <= at) formats_.resize(at + 1);
    formats_[at] = std::move(format);
}

void KeyedTableModel::set_column_tool_tip(int column, ToolTip tip) {
    tool_tips_[column] = std::move(tip);
}

QString KeyedTableModel::shown_text(size_t column, const Value& value) const {
    if (formatted(column) && value.sort) return formats_[column](*value.sort);
    return value.display;
}

// `keep` receives the entry's number, which is its position in the rows given to `set_rows`.
// Sorting does not change it, so a caller can index its own list with it. An empty function shows
// all rows.
void KeyedTableModel::set_filter(std::function<bool(int)> keep) {
    beginResetModel();
    keep_ = std::move(keep);
    pick_shown();
    endResetModel();
}

// Narrowing keeps the sorted order of all rows, so a keystroke of a search costs one pass.
void KeyedTableModel::pick_shown() {
    shown_.clear();
    shown_.reserve(sorted_.size());
    for (const int entry : sorted_)
        if (!keep_ || keep_(entry)) shown_.push_back(entry);
}

void KeyedTableModel::order_all() {
    sorted_.resize(entries_.size());
    // Each sort starts from the order of filling, so equal rows do not depend on how the table was
    // sorted before.
    for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<int>(i);
    if (!sort_column_) return;
    // Column -1, Qt's value for no sorting, becomes a huge number here. No row has such a cell,
    // all compare equal and the order of filling returns.
    const auto column = static_cast<size_t>(*sort_column_);
    // Texts get their keys of the alphabetical order here, once per sort, and only in the
    // sorted column.
    std::vector<SortKey> folded(entries_.size());
    // Points at the cell's own key or into `folded`, which has its full size already; if it grew
    // in the loop, these pointers would dangle.
    std::vector<const SortKey*> keys(entries_.size(), nullptr);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (column >= e.values.size()) continue;
        const Value& v = e.values[column];
        if (v.sort) {
            keys[i] = &*v.sort;
        } else {
            folded[i] = collation::sort_key(v.display);
            keys[i] = &folded[i];
        }
    }
    const auto value = [&](int entry) { return keys[static_cast<size_t>(entry)]; };
    // A row without this cell sorts first, as an empty cell of a table widget does.
    const auto less = [&](int a, int b) {
        const SortKey* left = value(a);
        const SortKey* right = value(b);
        // Two missing cells are equal, and a missing one is less than any present one. Returning
        // true for two missing cells would break the strict ordering that the sort requires.
        if (!left || !right) return !left && right;
        return *left < *right;
    };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // order of filling in both directions.
    if (sort_order_ == Qt::AscendingOrder)
        std::stable_sort(sorted_.begin(), sorted_.end(), less);
    else
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](int a, int b) { return less(b, a); });
}

// A row out of range gives an invalid variant, not an error.
QVariant KeyedTableModel::key(int row) const {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return {};
    return entries_[static_cast<size_t>(shown_[static_cast<size_t>(row)])].key;
}

// Searches only the rows shown, so a key hidden by the filter is not found. With duplicate keys
// the first shown row wins.
std::optional<int> KeyedTableModel::row_of(const QVariant& key) const {
    for (size_t row = 0; row < shown_.size(); ++row)
        if (entries_[static_cast<size_t>(shown_[row])].key == key) return static_cast<int>(row);
    return std::nullopt;
}

int KeyedTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int KeyedTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant KeyedTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
    const Entry& entry = entries_[static_cast<size_t>(shown_[static_cast<size_t>(index.row())])];
    const auto column = static_cast<size_t>(index.column());
    // A row may have fewer cells than there are headers; the missing ones are blank but still
    // answer with the row's key.
    if (column >= entry.values.size()) return role == Qt::UserRole ? entry.key : QVariant();
    const Value& value = entry.values[column];
    switch (role) {
        case Qt::DisplayRole:
            return shown_text(column, value);
        case Qt::UserRole:
            return entry.key;
        // A tool tip set for the column takes precedence and is made from the row's key. Otherwise
        // the cell's own text is repeated, which helps where the column is too narrow for it.
        case Qt::ToolTipRole:
            if (const auto tip = tool_tips_.find(index.column()); tip != tool_tips_.end())
                return tip->second(entry.key);
            return value.present ? shown_text(column, value) : QString();
        case Qt::TextAlignmentRole:
            if (numeric_.contains(index.column()))
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        case Qt::ForegroundRole:
            return entry.colour ? QVariant(*entry.colour) : QVariant();
        default:
            return {};
    }
}

QVariant KeyedTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Re-sorting moves the rows under the view; persistent indexes (the current row, the
// selection) follow their entries.
void KeyedTableModel::sort(int column, Qt::SortOrder order) {
    // Sent before anything moves, since views save their state as persistent indexes in response.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Remembered by entry number, because row numbers lose their meaning once the lists are
    // rebuilt.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entries_before;
    entries_before.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        entries_before.push_back(shown_[static_cast<size_t>(index.row())]);

    sort_column_ = column;
    sort_order_ = order;
    order_all();
    pick_shown();

    // Leads from an entry to its new row: if entry 7 stood in row 2 and now stands in row 0, an
    // index on row 2 moves to row 0. The filter has not been replaced, so the entries shown are
    // the same as before.
    std::unordered_map<int, int> row_of_entry;
    for (size_t row = 0; row < shown_.size(); ++row)
        row_of_entry[shown_[row]] = static_cast<int>(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(
            index(row_of_entry[entries_before[static_cast<size_t>(i)]], before[i].column()));
    // The two lists are matched by position, so `after` must keep the order of `before`.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The view is returned without a parent, so the caller has to place it in a layout or own it; the
// model belongs to the view.
QTableView* keyed_table(const QStringList& headers) {
    auto* view = new QTableView;
    // The theme styles lists by this mark, so that the tables inside calendar pop-ups keep
    // their own look.
    view->setProperty("keyedList", true);
    view->setModel(new KeyedTableModel(headers, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->verticalHeader()->setVisible(false);
    // Fixed rows let the view place any of thousands of rows without measuring them.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(true);
    // Rows keep the order in which they are given until `enable_sorting` is called.
    view->setSortingEnabled(false);
    return view;
}

// The cast is unchecked: the view must carry a KeyedTableModel directly, with no proxy model
// between.
KeyedTableModel* model_of(const QTableView* view) {
    return static_cast<KeyedTableModel*>(view->model());
}

// The model remembers this column and direction, so later fills arrive already sorted.
void enable_sorting(QTableView* view, int column, bool descending) {
    view->setSortingEnabled(true);
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void fill_table(QTableView* view, const QList<TableRow>& rows, const QList<int>& numeric_columns,
                const std::map<int, QColor>& colours) {
    keeping_current(
        view, [&](KeyedTableModel* model) { model->set_rows(rows, numeric_columns, colours); });
    // Measuring every row of a long list would cost more than filling it; the rows around the
    // visible ones tell the width well enough.
    view->horizontalHeader()->setResizeContentsPrecision(60);
    // Runs on every fill, so widths set by hand last until the next one. The loop then bounds
    // them: 20 becomes 100, 200 stays and 500 becomes 340.
    view->resizeColumnsToContents();
    for (int c = 0; c < model_of(view)->columnCount(); ++c)
        view->setColumnWidth(c, std::clamp(view->columnWidth(c), MIN_COLUMN, MAX_COLUMN));
}

// Column widths are left alone, so the table does not jump while a search is typed.
void narrow(QTableView* view, std::function<bool(int)> keep) {
    keeping_current(view, [&](KeyedTableModel* model) { model->set_filter(std::move(keep)); });
}

// Returns the key rather than the row number, so the result stays valid when the table is sorted
// or filled again.
QVariant selected(const QTableView* view) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) throw UserError(QStringLiteral("Önce listeden bir kayıt seçin."));
    return model_of(view)->key(current.row());
}

}  // namespace zembra
