#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>

#include <concepts>
#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace zembra {

// What a list cell sorts by. Within one column every value is of one kind: a number (an
// amount in kuruş, a count), a text, or a (timestamp, id) pair that keeps equal times stable.
using SortKey = std::variant<QString, qint64, std::pair<QString, qint64>>;

// A cell whose order differs from its text, such as an amount shown as 12.500,00 TL.
struct SortValue {
    QString display;
    SortKey value;
};

// One cell handed to fill_table: a SortValue, a plain value (text or number, sorted by its
// text in Turkish alphabetical order), or nothing, shown as "—".
class Cell {
  public:
    Cell() = default;
    Cell(std::nullopt_t) {}
    Cell(SortValue value) : content_(std::move(value)) {}
    Cell(const QVariant& value) : content_(value) {}
    Cell(const QString& text) : content_(QVariant(text)) {}
    Cell(const char* text) : content_(QVariant(QString::fromUtf8(text))) {}
    template <std::integral Number>
    requires(!std::same_as<Number, bool>) Cell(Number number)
        : content_(QVariant::fromValue(static_cast<qint64>(number))) {}

    QString display() const;
    SortKey sort_key() const;
    // The sort key when it is not the display text's key of the alphabetical order; a long list
    // makes those keys only for the column it is sorted by.
    std::optional<SortKey> given_sort_key() const;
    // False for an absent value, whose tool tip stays empty.
    bool present() const;

  private:
    std::variant<QVariant, SortValue> content_;
};

// One list row: the key every cell stores under Qt::UserRole (as a rule the record's id),
// then the cells in column order.
struct TableRow {
    QVariant key;
    QList<Cell> cells;
};

// A list item that orders itself by its sort key; one without a key orders by its text in
// Turkish alphabetical order.
class SortItem : public QTableWidgetItem {
  public:
    explicit SortItem(const QString& text, std::optional<SortKey> key = std::nullopt);
    bool operator<(const QTableWidgetItem& other) const override;
    const std::optional<SortKey>& sort_key() const { return key_; }

  private:
    std::optional<SortKey> key_;
};

QTableWidget* table(const QStringList& headers);
void enable_sorting(QTableWidget* table, int column = 0, bool descending = false);
// Replaces the rows. Numeric columns are right-aligned; a colour given for a row's position
// in `rows` paints that row's text. The current sort order is kept, keys and colours move
// with their rows, and every column ends up between 100 and 340 pixels wide. The row whose key
// was current before is current again; no row is when that key is gone.
void fill_table(QTableWidget* table, const QList<TableRow>& rows,
                const QList<int>& numeric_columns = {}, const std::map<int, QColor>& colours = {});
// The key of the current row; refuses with "Önce listeden bir kayıt seçin." when no row is
// chosen.
QVariant selected(const QTableWidget* table);

}  // namespace zembra
