// Times the XLSX and CSV exports of the general report of a large data file, each beside a bare
// loop that reads the same rows and writes the same cells (libxlsxwriter for the workbook, a
// plain buffer for the CSV file), and shows the peak heap of each export for a quarter and a
// year, measured in a fresh process: the rows are streamed, so memory stays flat as they grow.
//
//   export_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// The data file is generated when it does not exist and is never changed: the program works on
// a copy in a temporary folder.

#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "core/database.h"
#include "core/service.h"
#include "reports/export.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace zembra;
using namespace zembra::bench;

namespace {

struct Period {
    const char* name;
    QString start;
    QString end;
};
const Period QUARTER = {"2024 Q1", QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31")};
const Period YEAR = {"2024", QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")};

const char* ROWS_SQL =
    "SELECT m.occurred_at, c.title, m.kind, m.description, m.amount FROM movements m "
    "JOIN customers c ON c.id=m.customer_id WHERE c.company_id=1 AND m.deleted_at IS NULL "
    "AND m.occurred_at >= ? AND m.occurred_at < ? ORDER BY m.occurred_at, m.id";

const char* text_of(sqlite3_stmt* s, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(s, column));
}

// Runs `write` on every row of the period straight from SQLite.
template <class Write>
void each_bare_row(sqlite3* db, const Period& period, const Write& write) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, ROWS_SQL, -1, &raw, nullptr);
    const std::string start = period.start.toStdString();
    const std::string after =
        QDate::fromString(period.end, Qt::ISODate).addDays(1).toString(Qt::ISODate).toStdString();
    sqlite3_bind_text(raw, 1, start.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, after.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW) write(raw);
    sqlite3_finalize(raw);
}

// The same cells as the export, with no more work than libxlsxwriter needs: the five header
// rows, one row per movement (a date, three texts, a number), the five summary rows.
void bare_xlsx(sqlite3* db, const Period& period, const CompanyReport& report,
               const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Genel Rapor");
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_font_color(heading, LXW_COLOR_WHITE);
    format_set_pattern(heading, LXW_PATTERN_SOLID);
    format_set_bg_color(heading, 0x245FA8);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00;[Red]-#,##0.00");
    format_set_align(money, LXW_ALIGN_RIGHT);
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "yyyy-mm-dd hh:mm:ss");
    const double widths[] = {23, 32, 23, 48, 22, 23};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_set_column(sheet, c, c, widths[c], nullptr);
    worksheet_freeze_panes(sheet, 5, 4);
    worksheet_repeat_rows(sheet, 0, 4);
    worksheet_set_paper(sheet, 9);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_write_string(sheet, 0, 0, "İşletmeniz", nullptr);
    worksheet_write_string(sheet, 0, 1, "ZEMBRA", nullptr);
    worksheet_write_string(sheet, 1, 0, "Genel Ciro ve Tahsilat Raporu", nullptr);
    lxw_datetime day = {2024, 1, 1, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 1, &day, time);
    worksheet_write_datetime(sheet, 1, 2, &day, time);
    worksheet_write_string(sheet, 2, 0, "Detay filtresi", nullptr);
    worksheet_write_string(sheet, 3, 0, "Para birimi", nullptr);
    const char* headings[] = {"Tarih / Saat", "Cari", "İşlem", "Açıklama", "Tutar"};
    for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(sheet, 4, c, headings[c], heading);
    lxw_row_t row = 5;
    each_bare_row(db, period, [&](sqlite3_stmt* s) {
        int y, mo, d, h, mi, se;
        std::sscanf(text_of(s, 0), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &se);
        lxw_datetime at = {y, mo, d, h, mi, double(se)};
        worksheet_write_datetime(sheet, row, 0, &at, time);
        worksheet_write_string(sheet, row, 1, text_of(s, 1), nullptr);
        worksheet_write_string(sheet, row, 2, text_of(s, 2), nullptr);
        if (sqlite3_column_bytes(s, 3) > 0)
            worksheet_write_string(sheet, row, 3, text_of(s, 3), nullptr);
        worksheet_write_number(sheet, row, 4, double(sqlite3_column_int64(s, 4)) / 100.0, money);
        ++row;
    });
    worksheet_autofilter(sheet, 4, 0, row - 1, 4);
    for (const auto& [title, amount] : report.summary) {
        worksheet_write_string(sheet, row, 0, title.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, row++, 4, double(amount) / 100.0, money);
    }
    workbook_close(book);
}

void bare_csv(sqlite3* db, const Period& period, const QString& path) {
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    std::string buffer = "\xEF\xBB\xBFİşletmeniz;ZEMBRA\r\n";
    each_bare_row(db, period, [&](sqlite3_stmt* s) {
        std::string at = text_of(s, 0);
        at[10] = ' ';
        buffer += at;
        for (int column : {1, 2, 3}) {
            buffer += ';';
            buffer += text_of(s, column);
        }
        const qint64 cents = sqlite3_column_int64(s, 4);
        char amount[32];
        std::snprintf(amount, sizeof amount, ";%lld,%02lld\r\n", cents / 100, cents % 100);
        buffer += amount;
        if (buffer.size() > (1u << 20)) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    });
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::fclose(out);
}

void export_file(Service& service, const CompanyReport& report, bool excel, const QString& path) {
    const Settings settings = service.settings();
    if (excel)
        reports::export_excel(report, service.report_rows(report), settings, path);
    else
        reports::export_csv(report, service.report_rows(report), settings, path);
}

// The peak heap of the process while one export runs, and its growth over the heap in use
// when the export began, in MB, measured in a fresh process of this program that opens the
// data file, asks for the report and exports it.
std::pair<double, double> export_heap_mb(const QString& data, const Period& period, bool excel,
                                         const QString& path) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--export-memory"), data, period.start, period.end,
                 excel ? QStringLiteral("xlsx") : QStringLiteral("csv"), path});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toDouble()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 7 && args[1] == u"--export-memory") {
        Database db(args[2]);
        Service service(db);
        service._sign_in(1);
        const CompanyReport report = service.company_report(args[3], args[4]);
        const double before = static_cast<double>(anonymous_kb()) / 1024.0;
        const double growth =
            anonymous_growth_mb([&] { export_file(service, report, args[5] == u"xlsx", args[6]); });
        std::printf("%.1f %.1f\n", before + growth, growth);
        return 0;
    }
    const BenchOptions bench = bench_options(args);
    const int runs = bench.runs;
    Workbench bench_copy(bench);
    if (!bench_copy.ready()) return 1;
    QTemporaryDir& work = bench_copy.work;
    Database& db = *bench_copy.db;
    Service& service = *bench_copy.service;
    sqlite3* handle = db.connection().handle();
    const QString ours = work.filePath(QStringLiteral("Genel_Rapor"));
    const QString bare = work.filePath(QStringLiteral("bare"));

    for (const Period& period : {QUARTER, YEAR}) {
        const CompanyReport report = service.company_report(period.start, period.end);
        std::printf("general report %s: %lld rows\n", period.name, report.row_count);
        for (const bool excel : {true, false}) {
            const QString suffix = excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
            const auto [peak_mb, growth_mb] = export_heap_mb(bench_copy.copy, period, excel, ours + suffix);
            const double ms =
                best_ms(runs, [&] { export_file(service, report, excel, ours + suffix); });
            const double bare_ms = best_ms(runs, [&] {
                if (excel)
                    bare_xlsx(handle, period, report, bare + suffix);
                else
                    bare_csv(handle, period, bare + suffix);
            });
            std::printf(
                "  %-12s %10.1f ms   bare loop %10.1f ms (%.2fx)   heap %.1f MB at its "
                "peak (%.1f MB more than before the export)   %lld / %lld bytes\n",
                excel ? "export_excel" : "export_csv", ms, bare_ms, ms / bare_ms, peak_mb,
                growth_mb, static_cast<long long>(QFileInfo(ours + suffix).size()),
                static_cast<long long>(QFileInfo(bare + suffix).size()));
        }
    }
    return 0;
}
