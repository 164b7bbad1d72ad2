// Times the report dialogs against a large data file, each beside the bare service calls that
// feed it, so that every figure is a ratio: the general report of a year opened, narrowed to
// one kind and fetched again unchanged, and the statement of a busy customer opened.
//
//   report_dialog_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// Runs headless (QT_QPA_PLATFORM=offscreen); the program works on a copy of the data file.

#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "core/clock.h"
#include "core/service.h"
#include "reports/reports.h"
#include "ui/main_window/report_charts.h"
#include "ui/reports/company_report.h"
#include "ui/reports/statement_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace zembra;
using namespace zembra::bench;

namespace {

// The report's service calls as the dialog makes them, without a window: the figures and
// every detail row read once.
qint64 bare_report(Service& service, const QString& kind) {
    const CompanyReport report =
        service.company_report(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"), kind);
    qint64 rows = 0;
    service.each_report_row(report, [&](const ReportRow&) { return ++rows, true; });
    return rows;
}

QPushButton* button_named(QWidget& root, const QString& text) {
    for (QPushButton* candidate : root.findChildren<QPushButton*>())
        if (candidate->text() == text) return candidate;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    WindowBench start(argc, argv);
    if (!start.copy.ready()) return 1;
    const BenchOptions& bench = start.options;
    const int runs = bench.runs;
    Workbench& bench_copy = start.copy;
    Database& db = *bench_copy.db;
    Service& service = *bench_copy.service;
    // "Bu yıl" is 2024, the last full year of the generated file.
    const clock::Fake day(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));

    const qint64 year_rows = bare_report(service, QStringLiteral("Tümü"));
    std::printf("general report 2024: %lld detail rows\n", year_rows);
    std::unique_ptr<CompanyReportDialog> dialog;
    const double open_ms = best_ms(runs, [&] {
        dialog.reset();
        dialog = std::make_unique<CompanyReportDialog>(nullptr, service);
        dialog->findChild<QComboBox*>(QStringLiteral("report_period"))
            ->setCurrentText(QStringLiteral("Bu yıl"));
    });
    ratio("open the general report (Bu yıl)", open_ms, "company_report + row stream",
          best_ms(runs, [&] { bare_report(service, QStringLiteral("Tümü")); }));
    dialog.reset();
    const double open_mb = anonymous_growth_mb([&] {
        dialog = std::make_unique<CompanyReportDialog>(nullptr, service);
        dialog->findChild<QComboBox*>(QStringLiteral("report_period"))
            ->setCurrentText(QStringLiteral("Bu yıl"));
    });
    std::printf("%-42s %9.1f MB more memory while open\n", "general report dialog (Bu yıl)",
                open_mb);

    auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("report_kind"));
    const double kind_ms = best_ms(runs, [&] {
        kind->setCurrentText(QStringLiteral("Tümü"));
        kind->setCurrentText(QStringLiteral("Tahsilat"));
    });
    std::printf("%s\n",
                qPrintable(dialog->findChild<QLabel*>(QStringLiteral("report_count"))->text()));
    ratio("kind Tümü, then Tahsilat", kind_ms, "both service calls", best_ms(runs, [&] {
              bare_report(service, QStringLiteral("Tümü"));
              bare_report(service, QStringLiteral("Tahsilat"));
          }));
    QPushButton* fetch = button_named(*dialog, QStringLiteral("Raporu getir"));
    ratio("Raporu getir, nothing changed", best_ms(runs, [&] { fetch->click(); }),
          "company_report alone", best_ms(runs, [&] {
              service.company_report(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"),
                                     QStringLiteral("Tahsilat"));
          }));
    dialog.reset();

    // The reports page's charts: "Bu yıl" by month and today's aging, beside their two calls.
    ReportCharts charts(service, QStringLiteral("TL"));
    charts.resize(1000, 420);
    charts.show();
    ratio("reports page charts (Bu yıl, aging)",
          best_ms(runs,
                  [&] {
                      recompute(charts, [&charts] { charts.refresh(); });
                      charts.repaint();
                  }),
          "monthly_volume + aging", best_ms(runs, [&] {
              service.monthly_volume(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
              service.aging();
          }));
    ratio("  monthly_volume (2024)",
          best_ms(runs,
                  [&] {
                      service.monthly_volume(QStringLiteral("2024-01-01"),
                                             QStringLiteral("2024-12-31"));
                  }),
          "company_report (2024)", best_ms(runs, [&] {
              service.company_report(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
          }));

    const qint64 busy = add_busy_customer(db, BUSY_MOVEMENTS, QStringLiteral("Mal satışı"));
    // Opened on the month, then fetched for the customer's whole history.
    const auto whole_statement = [&] {
        StatementDialog statement(nullptr, service, busy);
        statement.findChild<QDateEdit*>(QStringLiteral("statement_start"))
            ->setDate(QDate(2000, 1, 1));
        statement.findChild<QDateEdit*>(QStringLiteral("statement_end"))
            ->setDate(QDate(2026, 12, 31));
        button_named(statement, QStringLiteral("Ekstreyi getir"))->click();
    };
    ratio("statement of 5000 movements shown", best_ms(runs, whole_statement), "statement alone",
          best_ms(runs, [&] {
              service.statement(busy, QStringLiteral("2000-01-01"), QStringLiteral("2026-12-31"));
          }));
    ratio("customers() with balances (no longer read)", best_ms(runs, [&] { service.customers(); }),
          "statement alone", best_ms(runs, [&] {
              service.statement(busy, QStringLiteral("2000-01-01"), QStringLiteral("2026-12-31"));
          }));
    const Statement whole =
        service.statement(busy, QStringLiteral("2000-01-01"), QStringLiteral("2026-12-31"));
    const Settings settings = service.settings();
    for (const int rows : {1000, 2000, reports::SCREEN_ROWS})
        ratio(qPrintable(QStringLiteral("screen document alone, %1 rows").arg(rows)),
              best_ms(1, [&] { reports::document(whole, settings, rows); }), "statement alone",
              best_ms(1, [&] {
                  service.statement(busy, QStringLiteral("2000-01-01"),
                                    QStringLiteral("2026-12-31"));
              }));
    return 0;
}
