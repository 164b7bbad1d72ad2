// Times the due-reminder notice of the main window's tick and the reminders page against a large
// data file, each beside the bare query or bare write beneath it, so that every figure is a ratio:
// the first tick after sign-in (collect every due item, claim them all in one transaction, open
// the notice), a later tick with nothing new, and the page's refresh under two filters.
//
//   notice_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// Runs headless; works on a copy of the data file.

#include "bench/common.h"
#include "bench/timing.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/service.h"
#include "notify/reminder_notify.h"
#include "ui/main_window/due_notice.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <memory>
#include <tuple>
#include <vector>

using namespace zembra;
using namespace zembra::bench;

namespace {

// A window whose own timers stay still: the benchmark runs the ticks.
std::unique_ptr<MainWindow> quiet_window(Service& service) {
    auto window = std::make_unique<MainWindow>(service);
    for (QTimer* timer : window->findChildren<QTimer*>()) timer->stop();
    window->reminder_sound = [] { return true; };
    return window;
}

size_t bare_due_read(Connection& c, const QString& now) {
    size_t rows = 0;
    c.each_row(QStringLiteral("SELECT r.id, r.title, r.notify_at, r.movement_id, c.title "
                              "FROM reminders r JOIN customers c ON c.id=r.customer_id "
                              "WHERE r.done=0 AND r.notify_at<=? AND r.auto_closed=0 "
                              "AND r.deleted_at IS NULL AND c.company_id=1"),
               {now}, [&](sqlite3_stmt*) { ++rows; });
    return rows;
}

// The same rows written by plain SQL in one transaction: the least a claim of them can cost.
void bare_claim_write(Database& db, const std::vector<notify::Occurrence>& occurrences) {
    db.transaction([&](Connection& c) {
        for (const notify::Occurrence& o : occurrences)
            c.exec(QStringLiteral("INSERT INTO reminder_notifications(dedupe_key, kind, ref_id, "
                                  "due_at, claimed_by, claimed_at, missed) "
                                  "VALUES(?, 'reminder', ?, ?, 'app', '2026-01-01T00:00:00', 0)"),
                   {o.key, o.ref_id, o.due_at});
    });
}

void forget_claims(Database& db) {
    db.transaction(
        [](Connection& c) { c.exec(QStringLiteral("DELETE FROM reminder_notifications")); });
}

// Every line of a filter, read as plainly as SQL allows (no index order asked for): what any
// full list of the filter costs at least.
size_t bare_page_read(Connection& c, int filter, const QString& now) {
    const QString week = QDateTime::fromString(now, Qt::ISODate)
                             .addDays(7)
                             .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const QStringList conditions = {
        QStringLiteral("AND r.done=0"), QStringLiteral("AND r.done=0 AND r.notify_at<=?1"),
        QStringLiteral("AND r.done=0 AND r.notify_at>?1 AND r.notify_at<=?2"),
        QStringLiteral("AND r.done=1"), QString()};
    return c
        .rows(QStringLiteral("SELECT r.*, c.title AS customer_title, c.phone FROM reminders r "
                             "JOIN customers c ON c.id=r.customer_id WHERE c.company_id=1 "
                             "AND r.deleted_at IS NULL %1")
                  .arg(conditions[filter]),
              filter == 1   ? Params{now}
              : filter == 2 ? Params{now, week}
                            : Params{})
        .size();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const BenchOptions bench = bench_options(application.arguments());
    const int runs = bench.runs;

    Workbench bench_copy(bench);
    if (!bench_copy.ready()) return 1;
    Database& db = *bench_copy.db;
    Connection& c = db.connection();
    Service& service = *bench_copy.service;
    // Backups are not what is measured here.
    service.save_settings({{QStringLiteral("backup_mode"), QStringLiteral("Kapalı")},
                           {QStringLiteral("last_excel_backup"), now()},
                           {QStringLiteral("reminder_sound_enabled"), QStringLiteral("1")}});
    forget_claims(db);
    const QString current = now();
    std::printf("%s: %lld reminders, %zu due now in company 1\n", qPrintable(bench.data.path),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM reminders")).toLongLong(),
                bare_due_read(c, current));

    // --- the notice's parts ---
    const double bare_due = best_ms(runs, [&] { bare_due_read(c, current); });
    Service::DueItems due;
    ratio("due_items (collect)", best_ms(runs, [&] { due = service.due_items(current); }),
          "bare due-reminder read", bare_due);
    std::printf("%-40s %zu reminders, %zu collections\n", "", due.reminders.size(),
                due.collections.size());
    const auto query_ms = [&](const char* sql, const Params& params) {
        return best_ms(runs,
                       [&] { c.each_row(QString::fromUtf8(sql), params, [](sqlite3_stmt*) {}); });
    };
    std::printf("%-40s %9.1f ms\n", "  of which due reminders",
                query_ms("SELECT r.id, r.title, r.notify_at, r.movement_id, c.title "
                         "FROM reminders r INDEXED BY idx_reminder_due CROSS JOIN customers c "
                         "ON c.id=r.customer_id WHERE r.done=0 AND r.notify_at<=? "
                         "AND r.auto_closed=0 AND r.deleted_at IS NULL AND c.company_id=1 "
                         "ORDER BY r.notify_at, r.id",
                         {current}));
    std::printf("%-40s %9.1f ms\n", "  (a one-query anti-join instead)",
                query_ms("SELECT m.id FROM movements m INDEXED BY idx_movement_due "
                         "JOIN customers c ON c.id=m.customer_id WHERE m.deleted_at IS NULL "
                         "AND m.due_date>'' AND m.kind='Borçlandır' AND c.company_id=1 AND NOT "
                         "EXISTS(SELECT 1 FROM reminders r WHERE r.movement_id=m.id)",
                         {}));
    std::vector<notify::Occurrence> occurrences;
    for (const Record& r : due.reminders)
        occurrences.push_back({reminder_key(r), r.integer(QStringLiteral("id")),
                               r.text(QStringLiteral("notify_at"))});
    double claim_ms = 1e300, bare_claim_ms = 1e300;
    for (int i = 0; i < runs; ++i) {
        forget_claims(db);
        claim_ms = std::min(claim_ms, best_ms(1, [&] {
                                notify::claim_all(c, occurrences, notify::REMINDER_KIND,
                                                  notify::CLAIMED_BY_APP);
                            }));
        forget_claims(db);
        bare_claim_ms =
            std::min(bare_claim_ms, best_ms(1, [&] { bare_claim_write(db, occurrences); }));
    }
    ratio("claim_all (one transaction)", claim_ms, "bare insert, one transaction", bare_claim_ms);
    // The old way, one committed claim per key, on a sample only: it takes seconds in full.
    const size_t sample = std::min<size_t>(occurrences.size(), 500);
    forget_claims(db);
    const double one_by_one = best_ms(1, [&] {
        for (size_t i = 0; i < sample; ++i)
            notify::claim(c, occurrences[i].key, notify::REMINDER_KIND, occurrences[i].ref_id,
                          occurrences[i].due_at, notify::CLAIMED_BY_APP, false);
    });
    std::printf("%-40s %9.1f ms for %zu keys, so about %.0f ms for all %zu\n",
                "claim one by one (for comparison)", one_by_one, sample,
                one_by_one / double(std::max<size_t>(sample, 1)) * double(occurrences.size()),
                occurrences.size());

    // --- whole ticks of the window ---
    double first_tick = 1e300;
    for (int i = 0; i < runs; ++i) {
        forget_claims(db);
        const auto window = quiet_window(service);
        first_tick = std::min(first_tick, best_ms(1, [&] { window->tick(); }));
        if (!window->notice) std::printf("first tick opened no notice!\n");
    }
    ratio("first tick after sign-in (notice)", first_tick, "bare due read + bare claim",
          bare_due + bare_claim_ms);

    const auto window = quiet_window(service);
    window->tick();
    window->seen_notifications = window->due_notifications().keys;
    window->notice->close();
    window->notice_until.reset();
    const double later_tick = best_ms(runs, [&] { window->tick(); });
    const double stamp_read = best_ms(runs, [&] { service.data_stamp(); });
    ratio("later tick, nothing new", later_tick, "bare due-reminder read", bare_due);
    std::printf("%-40s %9.3f ms (the change check: two pragma reads)\n", "", stamp_read);

    // --- the reminders page ---
    window->navigate(3);
    auto* filter = window->findChild<QComboBox*>(QStringLiteral("reminderFilter"));
    // Every line of each filter, filled into the list: the fill beside the service's read and
    // beside the bare read of the same rows.
    for (int index = 0; index < filter->count(); ++index) {
        filter->setCurrentIndex(index);
        auto* list = window->findChild<QTableView*>(QStringLiteral("reminderList"));
        const double refresh = best_ms(runs, [&] { window->refresh(); });
        const QString moment = now();
        const double bare = best_ms(runs, [&] { bare_page_read(c, index, moment); });
        const double call = best_ms(runs, [&] {
            service.reminder_list(static_cast<Service::ReminderFilter>(index), moment);
        });
        const QString what = QStringLiteral("reminders page \"%1\" (%2 lines)")
                                 .arg(filter->itemText(index))
                                 .arg(list->model()->rowCount());
        ratio(qPrintable(what), refresh, "reminder_list", call);
        ratio("  reminder_list", call, "bare read of the same lines", bare);
    }
    const double everything = best_ms(1, [&] { service.reminders(true); });
    std::printf("%-40s %9.1f ms (every reminder of the company, as a full read costs)\n",
                "reminders(include_done)", everything);
    return 0;
}
