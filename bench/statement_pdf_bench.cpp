// Times the printed documents against a large data file, each beside the bare service call
// beneath it, and measures their peak memory:
//   - the PDF of a statement of 5000 movements with descriptions of two printed lines, beside
//     `Service::statement` (and its layout alone);
//   - the layout of a year's general report, read from the service's row stream without holding
//     the rows, beside that stream read bare; the layout of one month beside it shows that the
//     memory does not grow with the rows;
//   - drawing the first and the last page of the year, as a print preview does.
//
//   statement_pdf_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// The data file is generated when it does not exist and is never changed: the program works on
// a copy in a temporary folder, which gets the busy customer.

#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "core/database.h"
#include "core/service.h"
#include "reports/reports.h"
#include "ui/typography.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace zembra;
using namespace zembra::bench;

namespace {

const QString DESCRIPTION =
    QStringLiteral("Fatura karşılığı mal teslimi, irsaliye numarası ve açıklaması ile kayıt");

// Lays out the general report of a period from the service's stream; prints pages, time and
// peak memory beside the bare stream.
void report_layout(Service& service, const Settings& settings, const QString& start,
                   const QString& end, int runs) {
    const CompanyReport report = service.company_report(start, end);
    // Reads the rows from the service on every call, holding nothing of them.
    const RowSource stream = [&](const RowVisitor& visit) {
        service.each_report_row(report, visit);
    };
    qint64 rows = 0;
    const double bare = best_ms(runs, [&] {
        rows = 0;
        service.each_report_row(report, [&](const ReportRow&) { return ++rows > 0; });
    });
    int pages = 0;
    const double layout =
        best_ms(runs, [&] { pages = reports::Paper(report, stream, settings).page_count(); });
    const double memory =
        anonymous_growth_mb([&] { reports::Paper(report, stream, settings).page_count(); });
    const QString what = QStringLiteral("layout %1 .. %2").arg(start, end);
    ratio(qPrintable(what), layout, "bare row stream", bare);
    std::printf("%-36s %lld rows, %d pages, peak %.1f MB more memory\n", "", rows, pages, memory);

    const reports::Paper paper(report, stream, settings);
    QTemporaryDir work;
    for (const int page : {1, paper.page_count()}) {
        const double draw = best_ms(runs, [&] {
            const auto device = reports::printer(settings, work.filePath("page.pdf"));
            paper.print(*device, {page, page});
        });
        std::printf("%-36s %9.1f ms   (page %d of %d)\n", "  drawing one page", draw, page,
                    paper.page_count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    install_fonts(application);
    const BenchOptions bench = bench_options(application.arguments());
    const int runs = bench.runs;

    QTemporaryDir work;
    const QString copy = working_copy(bench.data.path, work.path());
    if (copy.isEmpty()) return 1;
    Database db(copy);
    const qint64 busy = add_busy_customer(db, BUSY_MOVEMENTS, DESCRIPTION);
    Service service(db);
    service._sign_in(1);
    const Settings settings = service.settings();

    // Memory first, while the heap holds nothing freed that the work could reuse: the whole
    // PDF, then the bare call's records.
    const QString pdf = work.filePath("ekstre.pdf");
    const double memory = anonymous_growth_mb([&] {
        reports::export_pdf(service.statement(busy, "2000-01-01", "2099-12-31"), settings, pdf);
    });
    const double call_memory =
        anonymous_growth_mb([&] { service.statement(busy, "2000-01-01", "2099-12-31"); });

    // The statement: the service call, its layout, and the whole PDF.
    Statement statement;
    const double call =
        best_ms(runs * 5, [&] { statement = service.statement(busy, "2000-01-01", "2099-12-31"); });
    const double layout = best_ms(runs, [&] { reports::Paper(statement, settings).page_count(); });
    const double whole = best_ms(runs, [&] {
        reports::export_pdf(service.statement(busy, "2000-01-01", "2099-12-31"), settings, pdf);
    });
    std::printf("statement of %zu movements, %d pages, PDF of %.1f MB\n", statement.rows.size(),
                reports::Paper(statement, settings).page_count(),
                double(QFileInfo(pdf).size()) / 1e6);
    ratio("statement layout", layout, "Service::statement", call);
    ratio("statement PDF (call + layout + file)", whole, "Service::statement", call);
    std::printf("%-36s peak %.1f MB more memory   (bare call %.1f MB)\n", "", memory, call_memory);

    // The general report: a year of the file, then a month of it; the memory stays that of a
    // page list whatever the number of rows.
    report_layout(service, settings, "2024-01-01", "2024-12-31", 1);
    report_layout(service, settings, "2024-06-01", "2024-06-30", runs);
    return 0;
}
