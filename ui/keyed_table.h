#pragma once

#include "ui/table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zembra {

// The rows of a long list behind a view: the same cells, keys, sort values, alignment and
// colours as `fill_table` gives a table widget, held as plain values instead of one widget
// item per cell, so that tens of thousands of rows fill and sort in a few milliseconds. Rows
// can be narrowed by a test on their position in the list without filling again.
class KeyedTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit KeyedTableModel(const QStringList& headers, QObject* parent = nullptr);

    void set_rows(const QList<TableRow>& rows, const QList<int>& numeric_columns = {},
                  const std::map<int, QColor>& colours = {});
    // Shows a column through `format`, applied to a cell's sort key when the cell is drawn or
    // measured, instead of the text given with the rows: a long list then formats only the
    // rows in sight. The cells of such a column carry a sort key; their text is not used.
    using Format = std::function<QString(const SortKey&)>;
    void set_column_format(int column, Format format);
    // Gives the cells of a column the tool tip `tip` finds for their row's key instead of their
    // text; asked only when a tool tip is shown.
    using ToolTip = std::function<QString(const QVariant& key)>;
    void set_column_tool_tip(int column, ToolTip tip);
    // Shows only the rows whose position in the list given to `set_rows` passes `keep`; an
    // empty function shows every row.
    void set_filter(std::function<bool(int)> keep);

    // The key of a row as shown, and the shown row holding a key (absent when not shown).
    QVariant key(int row) const;
    std::optional<int> row_of(const QVariant& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    struct Value {
        QString display;
        std::optional<SortKey> sort;  // absent: the display text's key of the order
        bool present = false;
    };
    struct Entry {
        QVariant key;
        std::vector<Value> values;
        std::optional<QColor> colour;
    };
    bool formatted(size_t column) const { return column < formats_.size() && formats_[column]; }
    QString shown_text(size_t column, const Value& value) const;
    // All entries in list order, or sorted when a sort column is set.
    void order_all();
    // The entries of that order that pass the filter.
    void pick_shown();

    QStringList headers_;
    std::vector<Entry> entries_;
    std::vector<int> sorted_;  // positions in `entries_`, all of them, in sorted order
    std::vector<int> shown_;   // the ones that pass the filter, in the order shown
    QList<int> numeric_;
    std::vector<Format> formats_;       // by column; empty where the given text is shown
    std::map<int, ToolTip> tool_tips_;  // by column
    std::function<bool(int)> keep_;
    std::optional<int> sort_column_;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

// A view over a KeyedTableModel (its child) that looks and behaves like `table`: whole-row
// single selection, no editing, alternating rows, no grid, rows 43 pixels high, resizable
// columns with the last stretched, sorting off.
QTableView* keyed_table(const QStringList& headers);
KeyedTableModel* model_of(const QTableView* view);

void enable_sorting(QTableView* view, int column = 0, bool descending = false);
// Replaces the rows as `fill_table` does. The row whose key was current stays current, at its
// new place; when its key is gone no row is current.
void fill_table(QTableView* view, const QList<TableRow>& rows,
                const QList<int>& numeric_columns = {}, const std::map<int, QColor>& colours = {});
// Narrows the rows shown (see `KeyedTableModel::set_filter`), keeping the current key as a
// refill does.
void narrow(QTableView* view, std::function<bool(int)> keep);
// The key of the current row; refuses with "Önce listeden bir kayıt seçin." when no row is
// chosen.
QVariant selected(const QTableView* view);

}  // namespace zembra
