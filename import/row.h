#pragma once

// The cells of one source row kept in a single buffer. A source of 100000 rows and dozens of
// columns would otherwise cost a value and a heap block per cell, several times the file's own
// size; here a cell costs its offset and its bytes.

#include "import/value.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace zembra::importer {

// One row of a table: its cells in the table's column order and its number in the user's
// file, counted the way the user sees it (CSV and XLSX: the line or sheet row, the titles
// being row 1 and blank lines counted; SQLite: the first row is 2).
class Row {
  public:
    Row() = default;
    Row(qint64 number, const std::vector<Value>& cells);

    qint64 number = 0;

    qsizetype size() const;
    // The cell at `index`; absent past the row's end.
    Value cell(qsizetype index) const;
    // The bytes this row keeps in memory, its buffer's bookkeeping included.
    qint64 kept_bytes() const;

  private:
    friend class RowBuilder;
    // Cell count, offset width, the end offset of every cell, then the cells' bytes.
    QByteArray data_;
};

// Assembles rows cell by cell into one reused buffer. A row of texts only (CSV) keeps an empty
// field as empty text; a typed row keeps its kind before each cell's bytes and an empty cell
// as absent.
class RowBuilder {
  public:
    enum class Cells { text_only, typed };
    explicit RowBuilder(Cells cells) : text_only_(cells == Cells::text_only) {}

    // Bytes of the text field being read (text-only rows), ended by `end_field`.
    void append(QByteArrayView utf8) { payload_.append(utf8); }
    void append(char byte) { payload_.append(byte); }
    void end_field();
    // The bytes appended since the last field ended.
    QByteArrayView pending() const;
    void drop_pending();

    // A whole cell of a typed row.
    void add(const Value& value);
    void add_absent();
    void add_text(QByteArrayView utf8);

    qsizetype size() const { return static_cast<qsizetype>(ends_.size()); }
    // The row built so far; the builder starts again empty.
    Row take(qint64 number);
    void clear();

  private:
    bool text_only_;
    QByteArray payload_;
    std::vector<quint32> ends_;
};

}  // namespace zembra::importer
