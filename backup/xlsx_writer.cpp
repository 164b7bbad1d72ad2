/*
 * Streams rows into an Excel workbook through libxlsxwriter. Workbook owns the library's handle;
 * Sheet tracks the current worksheet and row, and moves on to a further worksheet when one is
 * full. A caller makes the formats and a Sheet, calls next_row before each data row's cells, then
 * finish on the Sheet and last close on the Workbook. Error codes of the library become exceptions
 * in check.
 */
#include "backup/xlsx_writer.h"

#include "core/log.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zembra::xlsx {

void check(int error) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("XLSX: ") +
                                 lxw_strerror(static_cast<lxw_error>(error)));
}

void Workbook::Discard::operator()(lxw_workbook* workbook) const {
    lxw_workbook_free(workbook);
}

namespace {

// "A", "B", ... "Z", "AA", ... as Excel names columns.
QString column_letters(int column) {
    // Column letters have no zero digit, hence the - 1 in each step: column 27 starts with rest
    // 28, which gives 'B', then rest 1 gives 'A', so "AB".
    QString letters;
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters;
}

}  // namespace

// At least two rows, so that a data row fits below the titles; with a limit of one, next_row would
// open a new sheet for every row.
Workbook::Workbook(const QString& path, unsigned rows_per_sheet)
    : temporary_folder_(QFile::encodeName(QFileInfo(path).absolutePath())),
      rows_per_sheet_(std::max(rows_per_sheet, 2u)) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The rows wait beside the workbook, not in a system folder that may be small, held in
    // memory, or closed to the user.
    options.tmpdir = temporary_folder_.data();
    const QByteArray native = QFile::encodeName(path);
    workbook_.reset(workbook_new_opt(native.constData(), &options));
    if (!workbook_) throw std::runtime_error("XLSX: the workbook could not be created");
}

lxw_worksheet* Workbook::add_sheet(const QString& name) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), name.toUtf8().constData());
    if (sheet == nullptr) throw std::runtime_error("XLSX: invalid or repeated sheet name");
    return sheet;
}

lxw_format* Workbook::add_format() {
    return workbook_add_format(workbook_.get());
}

void Workbook::close() {
    // workbook_close frees the workbook whatever it answers.
    check(workbook_close(workbook_.release()));
}

Sheet::Sheet(Workbook& book, const QString& name, std::vector<Column> columns, lxw_format* header)
    : book_(book), name_(name), columns_(std::move(columns)), header_(header) {
    start(name_);
}

void Sheet::start(const QString& name) {
    sheet_ = book_.add_sheet(name);
    // Name and row are set before the titles are written, because text writes to row_ and
    // write_cut logs current_name_.
    current_name_ = name;
    row_ = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const auto col = static_cast<lxw_col_t>(i);
        check(worksheet_set_column(sheet_, col, col, columns_[i].width, nullptr));
        text(static_cast<int>(i), columns_[i].title, header_);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
}

void Sheet::next_row() {
    // row_ counts from 0, so at the full 1048576 rows the last data row has index 1048575. finish
    // must run before start, which replaces sheet_ and resets row_.
    if (row_ + 1 >= book_.rows_per_sheet()) {
        finish();
        ++part_;
        start(QStringLiteral("%1 (%2)").arg(name_).arg(part_));
    }
    ++row_;
}

void Sheet::text(int column, const QString& value, lxw_format* format) {
    utf8(column, value.toUtf8().constData(), format);
}

void Sheet::utf8(int column, const char* value, lxw_format* format) {
    const auto col = static_cast<lxw_col_t>(column);
    if (value == nullptr || *value == '\0') {
        check(worksheet_write_blank(sheet_, row_, col, format));
        return;
    }
    // A character takes at least one byte, so only a long byte string can be too long.
    if (std::strlen(value) > static_cast<size_t>(MAX_CELL_CHARS)) {
        // The limit counts UTF-16 units, not bytes: 20000 letters of two bytes each make 40000
        // bytes, yet are written whole.
        const QString whole = QString::fromUtf8(value);
        if (whole.size() > MAX_CELL_CHARS) {
            write_cut(column, whole, format);
            return;
        }
    }
    check(worksheet_write_string(sheet_, row_, col, value, format));
}

// One long note must not make every later copy fail: the cell keeps what fits.
void Sheet::write_cut(int column, const QString& value, lxw_format* format) {
    // The mark takes 14 characters, so 32753 of the text remain, or one fewer when the cut would
    // split a surrogate pair and leave half a character.
    qsizetype kept = MAX_CELL_CHARS - CUT_MARK.size();
    if (value.at(kept - 1).isHighSurrogate()) --kept;
    const QString cut = value.left(kept) + CUT_MARK;
    check(worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(column),
                                 cut.toUtf8().constData(), format));
    log::warning(QStringLiteral("Excel cell %1!%2%3 held %4 characters; cut to %5")
                     .arg(current_name_, column_letters(column))
                     .arg(row_ + 1)
                     .arg(value.size())
                     .arg(cut.size()));
}

void Sheet::number(int column, double value, lxw_format* format) {
    check(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(column), value, format));
}

void Sheet::datetime(int column, const QDate& day, const QTime& time, lxw_format* format) {
    if (!shown_as_date(day)) {
        text(column,
             day.toString(QStringLiteral("dd.MM.yyyy ")) + time.toString(QStringLiteral("HH:mm")));
        return;
    }
    lxw_datetime cell{day.year(),  day.month(),   day.day(),
                      time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
    check(worksheet_write_datetime(sheet_, row_, static_cast<lxw_col_t>(column), &cell, format));
}

void Sheet::date(int column, const QDate& value, lxw_format* format) {
    // Tested here as well as in datetime, which would add "00:00" to the text. An invalid date
    // also fails the test and leaves the cell empty.
    if (!shown_as_date(value)) {
        text(column, value.toString(QStringLiteral("dd.MM.yyyy")));
        return;
    }
    datetime(column, value, QTime(0, 0), format);
}

// next_row calls this for each sheet it fills; the last sheet is left to the caller, before
// Workbook::close frees it.
void Sheet::finish() {
    if (row_ > 0)
        check(
            worksheet_autofilter(sheet_, 0, 0, row_, static_cast<lxw_col_t>(columns_.size() - 1)));
}

}  // namespace zembra::xlsx
