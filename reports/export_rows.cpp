/*
 * Turns statements, general reports and aging sheets into rows of cells that carry a kind and a
 * raw value, so that the file writers decide how a date or an amount looks. Statement and aging
 * rows are built as complete lists. A general report is pushed to a sink in order, head, details,
 * summary, with the detail rows passing through one reused line. In all three, four rows stand
 * before the headings, as HEADING_ROW says.
 */
#include "reports/export_rows.h"

namespace zembra::reports {
namespace {

Cell text(const QString& value) {
    return Cell::of_text(value);
}
// Text typed by users or brought in by an import.
Cell typed(const QString& value) {
    return Cell::typed(value);
}
// A blank text cell holds a column open, so that the amounts after it stay under their headings.
Cell empty() {
    return Cell::of_text(QString());
}

QString setting(const Settings& settings, const char* key) {
    return settings.value(QString::fromLatin1(key));
}

}  // namespace

QString safe_cell(const QString& text) {
    // The first character that is not white space decides: " -5" becomes "' -5", with the
    // apostrophe before the space, while "a-5" stays. A text that is empty or all white space
    // comes back unchanged.
    for (const QChar c : text) {
        if (c.isSpace()) continue;
        const bool formula = c == u'=' || c == u'+' || c == u'-' || c == u'@';
        return formula ? QLatin1Char('\'') + text : text;
    }
    return text;
}

std::vector<ExportRow> export_rows(const Statement& statement, const Settings& settings) {
    const Record& customer = statement.customer;
    // The opening amount is the sixth cell of its row, which puts it under the balance heading.
    std::vector<ExportRow> rows = {
        {typed(setting(settings, "company")), typed(setting(settings, "address")),
         typed(setting(settings, "phone"))},
        {text(QStringLiteral("Cari")), typed(customer.text(QStringLiteral("title"))),
         typed(customer.text(QStringLiteral("code")))},
        {text(QStringLiteral("Dönem")), Cell::date(statement.start), Cell::date(statement.end),
         typed(setting(settings, "currency"))},
        {text(QStringLiteral("Devir")), empty(), empty(), empty(), empty(),
         Cell::amount(statement.opening)},
        {text(QStringLiteral("Tarih")), text(QStringLiteral("İşlem")),
         text(QStringLiteral("Açıklama")), text(QStringLiteral("Borç")),
         text(QStringLiteral("Alacak")), text(QStringLiteral("Bakiye"))},
    };
    rows.reserve(rows.size() + statement.rows.size() + 1);
    for (const Record& row : statement.rows)
        rows.push_back({Cell::date(row.text(QStringLiteral("occurred_at"))),
                        text(row.text(QStringLiteral("kind"))),
                        typed(row.text(QStringLiteral("description"))),
                        Cell::amount(row.integer(QStringLiteral("debit"))),
                        Cell::amount(row.integer(QStringLiteral("credit"))),
                        Cell::amount(row.integer(QStringLiteral("balance")))});
    // The totals come from the statement and are not summed here; they stand under debit, credit
    // and balance.
    rows.push_back({text(QStringLiteral("Toplam")), empty(), empty(), Cell::amount(statement.debit),
                    Cell::amount(statement.credit), Cell::amount(statement.balance)});
    return rows;
}

// Settings go in as typed cells, so that the CSV file guards them; the fixed captions need no
// guard.
std::vector<ExportRow> report_head_rows(const CompanyReport& report, const Settings& settings) {
    return {
        {typed(setting(settings, "company")), text(QStringLiteral("ZEMBRA"))},
        {text(QStringLiteral("Genel Ciro ve Tahsilat Raporu")), Cell::date(report.start),
         Cell::date(report.end)},
        {text(QStringLiteral("Detay filtresi")), text(report.kind_filter),
         text(QStringLiteral("Özet: tüm dönem işlemleri"))},
        {text(QStringLiteral("Para birimi")), typed(setting(settings, "currency"))},
        {text(QStringLiteral("Tarih / Saat")), text(QStringLiteral("Cari")),
         text(QStringLiteral("İşlem")), text(QStringLiteral("Açıklama")),
         text(QStringLiteral("Tutar"))},
    };
}

// Each of the five cells is assigned anew, so nothing of the previous row survives in a reused
// line. The order follows the headings of report_head_rows.
void report_detail_row(const ReportRow& row, ExportRow& line) {
    line.resize(5);
    line[0] = Cell::date(row.occurred_at);
    line[1] = typed(row.customer_title);
    line[2] = text(row.kind);
    line[3] = typed(row.description);
    line[4] = Cell::amount(row.amount);
}

std::vector<ExportRow> report_summary_rows(const CompanyReport& report) {
    std::vector<ExportRow> rows;
    for (const auto& [title, amount] : report.summary)
        rows.push_back({text(title), empty(), empty(), empty(), Cell::amount(amount)});
    return rows;
}

void export_rows(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                 const RowSink& sink) {
    for (const ExportRow& row : report_head_rows(report, settings)) sink(row);
    // One row for the whole stream, so that no list of cells is allocated per row.
    ExportRow line;
    // The sink sees the same object for each detail row and must copy what it wants to keep.
    rows([&](const ReportRow& row) {
        report_detail_row(row, line);
        sink(line);
        return true;
    });
    for (const ExportRow& row : report_summary_rows(report)) sink(row);
}

std::vector<ExportRow> aging_rows(const AgingSheet& aging, const Settings& settings) {
    std::vector<ExportRow> rows = {
        {typed(setting(settings, "company")), text(QStringLiteral("ZEMBRA"))},
        {text(QStringLiteral("Alacak Yaşlandırması")), Cell::date(aging.date)},
        {text(QStringLiteral("Açık tutarlar, vadeye göre gecikme günü"))},
        {text(QStringLiteral("Para birimi")), typed(setting(settings, "currency"))},
    };
    ExportRow heading = {text(QStringLiteral("Cari kodu")), text(QStringLiteral("Cari"))};
    for (const QString& caption : ledger::AGE_GROUP_CAPTIONS) heading.push_back(text(caption));
    heading.push_back(text(QStringLiteral("Toplam")));
    rows.push_back(std::move(heading));
    ledger::Aging total;
    for (const AgingLine& line : aging.lines) {
        ExportRow row = {typed(line.code), typed(line.title)};
        // One cell per age group; the headings come from AGE_GROUP_CAPTIONS, so both must have the
        // same length and order.
        for (qint64 amount : line.groups.open) row.push_back(Cell::amount(amount));
        row.push_back(Cell::amount(line.groups.total()));
        rows.push_back(std::move(row));
        total += line.groups;
    }
    // The first cell is blank to put the caption in the title column. This row is added even when
    // there are no customers.
    ExportRow sum = {empty(), text(QStringLiteral("Toplam"))};
    for (qint64 amount : total.open) sum.push_back(Cell::amount(amount));
    sum.push_back(Cell::amount(total.total()));
    rows.push_back(std::move(sum));
    return rows;
}

}  // namespace zembra::reports
