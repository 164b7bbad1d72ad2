#include "backup/xlsx_writer.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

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

Workbook::Workbook(const QString& path)
    : temporary_folder_(QFile::encodeName(QFileInfo(path).absolutePath())) {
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

Sheet::Sheet(lxw_worksheet* sheet, const std::vector<Column>& columns, lxw_format* header)
    : sheet_(sheet), columns_(static_cast<int>(columns.size())) {
    for (int i = 0; i < columns_; ++i) {
        const auto col = static_cast<lxw_col_t>(i);
        check(worksheet_set_column(sheet_, col, col, columns[i].width, nullptr));
        text(i, columns[i].title, header);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
}

void Sheet::text(int column, const QString& value, lxw_format* format) {
    utf8(column, value.toUtf8().constData(), format);
}

void Sheet::utf8(int column, const char* value, lxw_format* format) {
    const auto col = static_cast<lxw_col_t>(column);
    if (value == nullptr || *value == '\0')
        check(worksheet_write_blank(sheet_, row_, col, format));
    else
        check(worksheet_write_string(sheet_, row_, col, value, format));
}

void Sheet::number(int column, double value, lxw_format* format) {
    check(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(column), value, format));
}

void Sheet::datetime(int column, const QDate& day, const QTime& time, lxw_format* format) {
    lxw_datetime cell{day.year(),  day.month(),   day.day(),
                      time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
    check(worksheet_write_datetime(sheet_, row_, static_cast<lxw_col_t>(column), &cell, format));
}

void Sheet::date(int column, const QDate& value, lxw_format* format) {
    datetime(column, value, QTime(0, 0), format);
}

void Sheet::finish() {
    if (row_ > 0)
        check(worksheet_autofilter(sheet_, 0, 0, row_, static_cast<lxw_col_t>(columns_ - 1)));
}

}  // namespace zembra::xlsx
