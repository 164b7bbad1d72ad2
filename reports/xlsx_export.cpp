#include "reports/export.h"

#include "backup/xlsx_writer.h"
#include "core/error.h"
#include "core/log.h"
#include "reports/export_file.h"
#include "reports/export_rows.h"
#include "reports/output_file.h"
#include "reports/whole_file.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <xlsxwriter.h>

#include <optional>

namespace zembra::reports {
namespace {

constexpr lxw_row_t FIRST_DATA_ROW = HEADING_ROW + 1;
// The statement's "Toplam" row after its movements.
constexpr size_t STATEMENT_TAIL_ROWS = 1;
constexpr uint8_t PAPER_A4 = 9;
constexpr lxw_color_t HEADING_FILL = 0x245FA8;

// What differs between the statement's sheet and the general report's.
struct SheetLayout {
    QString name;
    std::vector<double> widths;
    lxw_col_t first_amount;  // amount columns run from here to the last column
    lxw_col_t last_column;
};

const SheetLayout STATEMENT_SHEET = {QStringLiteral("Cari Ekstre"), {23, 24, 48, 21, 21, 23}, 3, 5};
const SheetLayout REPORT_SHEET = {QStringLiteral("Genel Rapor"), {23, 32, 23, 48, 22, 23}, 4, 4};
const SheetLayout AGING_SHEET = {
    QStringLiteral("Yaşlandırma"), {16, 40, 19, 17, 17, 17, 17, 17, 19}, 2, 8};
// The aging sheet's "Toplam" row after its customers.
constexpr size_t AGING_TAIL_ROWS = 1;

QString too_many_rows() {
    return QStringLiteral(
               "Rapor bir Excel sayfasının alabileceğinden (%1 satır) uzun. Daha kısa "
               "bir dönem seçin ya da CSV olarak kaydedin.")
        .arg(QLocale(QLocale::Turkish).toString(qint64(xlsx::MAX_ROWS)));
}

int digits(const QString& text, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The stored form of a date (YYYY-MM-DD) or a time (YYYY-MM-DDTHH:MM:SS) as the writer's date;
// nothing for another text or a day a spreadsheet does not show as it is.
std::optional<lxw_datetime> parse_stored(const QString& text) {
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (text.at(4) != u'-' || text.at(7) != u'-') return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (!QDate::isValid(year, month, day) || !xlsx::shown_as_date(QDate(year, month, day)))
        return std::nullopt;
    lxw_datetime value{year, month, day, 0, 0, 0};
    if (text.size() == 19) {
        if (text.at(10) != u'T' || text.at(13) != u':' || text.at(16) != u':') return std::nullopt;
        value.hour = digits(text, 11, 2);
        value.min = digits(text, 14, 2);
        const int second = digits(text, 17, 2);
        if (!QTime::isValid(value.hour, value.min, second)) return std::nullopt;
        value.sec = second;
    }
    return value;
}

QString shown_stored(const QString& text) {
    QString shown = text;
    if (shown.size() > 10 && shown.at(10) == u'T') shown[10] = u' ';
    return shown;
}

// One sheet written row after row in the workbook's constant-memory mode.
class SheetWriter {
  public:
    SheetWriter(xlsx::Workbook& book, const SheetLayout& layout) : layout_(layout) {
        sheet_ = book.add_sheet(layout.name);
        heading_ = book.add_format();
        format_set_bold(heading_);
        format_set_font_color(heading_, LXW_COLOR_WHITE);
        format_set_pattern(heading_, LXW_PATTERN_SOLID);
        format_set_bg_color(heading_, HEADING_FILL);
        money_ = book.add_format();
        format_set_num_format(money_, "#,##0.00;[Red]-#,##0.00");
        format_set_align(money_, LXW_ALIGN_RIGHT);
        day_ = book.add_format();
        format_set_num_format(day_, "yyyy-mm-dd");
        time_ = book.add_format();
        format_set_num_format(time_, "yyyy-mm-dd hh:mm:ss");
        for (size_t i = 0; i < layout.widths.size(); ++i) {
            const auto column = static_cast<lxw_col_t>(i);
            xlsx::check(worksheet_set_column(sheet_, column, column, layout.widths[i], nullptr));
        }
        worksheet_freeze_panes(sheet_, FIRST_DATA_ROW, layout.first_amount);
        xlsx::check(worksheet_repeat_rows(sheet_, 0, HEADING_ROW));
        worksheet_set_paper(sheet_, PAPER_A4);
        worksheet_set_portrait(sheet_);
        worksheet_fit_to_pages(sheet_, 1, 0);
    }

    void row(const ExportRow& cells) {
        if (row_ >= xlsx::MAX_ROWS) throw UserError(too_many_rows());
        for (size_t i = 0; i < cells.size(); ++i) cell(static_cast<lxw_col_t>(i), cells[i]);
        ++row_;
    }

    // Puts the filter over the heading row and the rows written so far: the writer accepts no
    // range that ends above the row it is on.
    void filter_written_rows() {
        xlsx::check(worksheet_autofilter(sheet_, HEADING_ROW, 0, row_ - 1, layout_.last_column));
    }

  private:
    void cell(lxw_col_t column, const Cell& value) {
        const bool heading = row_ == HEADING_ROW;
        switch (value.kind) {
            case Cell::Kind::Amount: {
                const bool formatted = row_ >= FIRST_DATA_ROW && column >= layout_.first_amount;
                xlsx::check(worksheet_write_number(sheet_, row_, column,
                                                   static_cast<double>(value.cents) / 100.0,
                                                   heading     ? heading_
                                                   : formatted ? money_
                                                               : nullptr));
                return;
            }
            case Cell::Kind::Date:
                if (const auto date = parse_stored(value.text)) {
                    lxw_datetime when = *date;
                    xlsx::check(worksheet_write_datetime(sheet_, row_, column, &when,
                                                         value.text.size() == 10 ? day_ : time_));
                    return;
                }
                // As the CSV file and the cell's number format show it.
                text(column, shown_stored(value.text), heading ? heading_ : nullptr);
                return;
            case Cell::Kind::Text:
            case Cell::Kind::Typed:
                break;
        }
        text(column, value.text, heading ? heading_ : nullptr);
    }

    void text(lxw_col_t column, const QString& value, lxw_format* format) {
        if (value.isEmpty()) {
            if (format) xlsx::check(worksheet_write_blank(sheet_, row_, column, format));
            return;
        }
        // A cell holds at most so many characters; the CSV file keeps the whole text.
        QString kept = value;
        if (kept.size() > xlsx::MAX_CELL_CHARS) {
            qsizetype size = xlsx::MAX_CELL_CHARS - xlsx::CUT_MARK.size();
            if (kept.at(size - 1).isHighSurrogate()) --size;
            kept = kept.left(size) + xlsx::CUT_MARK;
        }
        xlsx::check(
            worksheet_write_string(sheet_, row_, column, kept.toUtf8().constData(), format));
    }

    const SheetLayout& layout_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* heading_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* day_ = nullptr;
    lxw_format* time_ = nullptr;
    lxw_row_t row_ = 0;
};

// Writes the workbook under the output file's temporary name and puts it in place. The
// writer's own failures (a full disk, a folder closed to its temporary rows) become a Turkish
// sentence; refusals and storage failures pass unchanged.
// `more` adds further sheets once the first is complete: in constant-memory mode each sheet
// goes to its own temporary file, so the sheets are written one after the other.
template <class Write, class More>
void write_workbook(const QString& path, const SheetLayout& layout, const Write& write,
                    const More& more) {
    OutputFile out(path);
    try {
        xlsx::Workbook book(out.temporary_path());
        SheetWriter sheet(book, layout);
        write(sheet);
        more(book);
        book.close();
    } catch (const UserError&) {
        throw;
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::runtime_error& error) {
        log::failure(QStringLiteral("Excel export failed: ") + out.path(), error);
        out.fail(
            QStringLiteral("Excel dosyası oluşturulamadı; klasörün yazılabildiğini ve "
                           "diskte yer olduğunu denetleyin."));
    }
    out.commit(whole_zip, empty_file_message(out.path()));
}

template <class Write>
void write_workbook(const QString& path, const SheetLayout& layout, const Write& write) {
    write_workbook(path, layout, write, [](xlsx::Workbook&) {});
}

// Rows before the tail rows are under the filter; the tail rows (totals) stay outside it.
void write_rows(SheetWriter& sheet, const std::vector<ExportRow>& rows, size_t tail) {
    for (size_t i = 0; i + tail < rows.size(); ++i) sheet.row(rows[i]);
    sheet.filter_written_rows();
    for (size_t i = rows.size() - tail; i < rows.size(); ++i) sheet.row(rows[i]);
}

}  // namespace

void export_excel(const Statement& statement, const Settings& settings, const QString& path) {
    const std::vector<ExportRow> rows = export_rows(statement, settings);
    // The "Toplam" row stays outside the filter.
    write_workbook(path, STATEMENT_SHEET,
                   [&](SheetWriter& sheet) { write_rows(sheet, rows, STATEMENT_TAIL_ROWS); });
}

void export_excel(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                  const QString& path, const AgingSheet* aging) {
    const std::vector<ExportRow> summary = report_summary_rows(report);
    const qint64 needed = FIRST_DATA_ROW + report.row_count + qint64(summary.size());
    if (needed > qint64(xlsx::MAX_ROWS)) throw UserError(too_many_rows());
    const std::vector<ExportRow> aging_table =
        aging ? aging_rows(*aging, settings) : std::vector<ExportRow>();
    if (aging_table.size() > xlsx::MAX_ROWS) throw UserError(too_many_rows());
    write_workbook(
        path, REPORT_SHEET,
        [&](SheetWriter& sheet) {
            for (const ExportRow& row : report_head_rows(report, settings)) sheet.row(row);
            ExportRow line;
            rows([&](const ReportRow& row) {
                report_detail_row(row, line);
                sheet.row(line);
                return true;
            });
            // The summary rows stay outside the filter.
            sheet.filter_written_rows();
            for (const ExportRow& row : summary) sheet.row(row);
        },
        [&](xlsx::Workbook& book) {
            if (!aging) return;
            SheetWriter sheet(book, AGING_SHEET);
            write_rows(sheet, aging_table, AGING_TAIL_ROWS);
        });
}

}  // namespace zembra::reports
