#include "agent/poll.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/error.h"
#include "core/log.h"
#include "notify/reminder_notify.h"

#include <sqlite3.h>

#include <chrono>
#include <utility>

namespace zembra::agent {
namespace {

const QString CONNECT_FAILED = QStringLiteral("Veritabanına bağlanılamadı");
const QString POLL_FAILED = QStringLiteral("Hatırlatma kontrolü başarısız");

// The schema version that brought the claim table.
constexpr int CLAIMS_SCHEMA_VERSION = 8;

// The connection's busy handler does all the waiting for the other program's write lock, so
// that a stop ends it; the shared reads and claims try once.
constexpr std::chrono::milliseconds ONCE{0};
constexpr int LOCK_WAIT_STEP_MS = 10;

QString stamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A claim may go once its occurrence is past the age limit and no longer due; the claim of a
// reminder that is still open at the same notify time stays, or it would be announced again.
const QString UNPINNED = QStringLiteral(
    "FROM reminder_notifications WHERE NOT EXISTS (SELECT 1 FROM reminders r "
    "WHERE r.id = reminder_notifications.ref_id AND r.done = 0 AND r.deleted_at IS NULL "
    "AND r.notify_at = reminder_notifications.due_at)");
const QString PRUNABLE = UNPINNED + QStringLiteral(" AND due_at < ?1");

// The due time of the oldest claim that will go once it is old enough; empty when none will.
QString oldest_unpinned(Connection& c) {
    return c
        .scalar(QStringLiteral("SELECT due_at ") + UNPINNED +
                QStringLiteral(" ORDER BY due_at LIMIT 1"))
        .toString();
}

// Looks first, so that an hour with nothing to prune writes nothing.
void prune(Connection& c, const QDateTime& moment) {
    const QString limit = stamp(moment.addDays(-PRUNE_AFTER_DAYS));
    if (c.scalar(QStringLiteral("SELECT 1 ") + PRUNABLE + QStringLiteral(" LIMIT 1"), {limit})
            .isNull())
        return;
    c.exec(QStringLiteral("DELETE ") + PRUNABLE, {limit});
}

QString claimer_of(Connection& c, const QString& key) {
    const QVariant by = c.scalar(
        QStringLiteral("SELECT claimed_by FROM reminder_notifications WHERE dedupe_key=?"), {key});
    return by.isNull() ? QStringLiteral("?") : by.toString().toUpper();
}

// What the pop-up of a single reminder shows beside its title.
void add_details(Connection& c, Announcement& announcement) {
    const std::optional<Record> row =
        c.one(QStringLiteral("SELECT r.movement_id, r.expected_amount, c.title AS customer_title "
                             "FROM reminders r LEFT JOIN customers c ON c.id = r.customer_id "
                             "WHERE r.id=?"),
              {announcement.reminders.front().id});
    if (!row) return;
    announcement.automatic = !row->is_null(QStringLiteral("movement_id"));
    announcement.customer_title = row->text(QStringLiteral("customer_title"));
    announcement.amount = row->optional_integer(QStringLiteral("expected_amount"));
}

// The earliest notify time of an open reminder after `current`; empty when none is left.
QString next_due(Connection& c, const QString& current) {
    return c
        .scalar(QStringLiteral("SELECT notify_at FROM reminders WHERE done=0 AND notify_at > ? "
                               "AND deleted_at IS NULL ORDER BY notify_at LIMIT 1"),
                {current})
        .toString();
}

}  // namespace

bool LogThrottle::allow(const QString& line, const QDateTime& moment) {
    for (auto it = written_.begin(); it != written_.end();) {
        // A clock that went back leaves nothing to count from.
        if (it.value() > moment || it.value().secsTo(moment) >= period_)
            it = written_.erase(it);
        else
            ++it;
    }
    if (written_.contains(line)) return false;
    written_.insert(line, moment);
    return true;
}

Poller::Poller(QString data_file, std::function<bool()> main_running, int busy_timeout_ms)
    : data_file_(std::move(data_file)),
      main_running_(std::move(main_running)),
      busy_timeout_ms_(busy_timeout_ms) {}

std::optional<Announcement> Poller::poll() {
    const QDateTime moment = clock::now();
    try {
        std::optional<Announcement> found = poll_at(moment);
        return found;
    } catch (...) {
        report(POLL_FAILED, std::current_exception(), moment);
        return std::nullopt;
    }
}

void Poller::report(const QString& message, std::exception_ptr failure, const QDateTime& moment) {
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        detail = failure_detail(error);
    } catch (...) {
    }
    if (failure_log_.allow(message + u'\n' + detail, moment)) log::failure(message, failure);
}

int Poller::wait_for_lock(void* poller, int attempts) {
    const auto* self = static_cast<const Poller*>(poller);
    if (self->stopping_ || qint64(attempts) * LOCK_WAIT_STEP_MS >= self->busy_timeout_ms_) return 0;
    sqlite3_sleep(LOCK_WAIT_STEP_MS);
    return 1;
}

SqliteHandle Poller::open_file(const QDateTime& moment, bool& complete) {
    complete = false;
    SqliteHandle handle;
    int version = 0;
    try {
        handle = open_sqlite(data_file_, SQLITE_OPEN_READWRITE);
        sqlite3_busy_handler(handle.get(), &Poller::wait_for_lock, this);
        Connection probe(handle.get());
        version = probe.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    } catch (...) {
        report(CONNECT_FAILED, std::current_exception(), moment);
        return {};
    }
    complete = true;
    // Not yet migrated by the main program: nothing to do until it is.
    if (version < CLAIMS_SCHEMA_VERSION) return {};
    // A newer program's file may mean something else by its claims: it is left alone.
    if (version > SCHEMA_VERSION) {
        const QString line = QStringLiteral(
                                 "Veri dosyası daha yeni bir sürüme ait (şema %1), hatırlatmalar "
                                 "denetlenmiyor: %2")
                                 .arg(version)
                                 .arg(data_file_);
        if (failure_log_.allow(line, moment)) log::warning(line);
        return {};
    }
    return handle;
}

std::vector<Poller::Candidate> Poller::unknown_due(Connection& c, const QString& current) {
    const Records due = notify::due_reminders(c, current, ONCE);
    QSet<QString> still_due;
    still_due.reserve(qsizetype(due.size()));
    std::vector<Candidate> unknown;
    for (const Record& reminder : due) {
        const qint64 id = reminder.integer(QStringLiteral("id"));
        const QString notify_at = reminder.text(QStringLiteral("notify_at"));
        QString key = notify::dedupe_key(id, notify_at);
        still_due.insert(key);
        if (!known_claimed_.contains(key))
            unknown.push_back(
                {std::move(key), id, notify_at, reminder.text(QStringLiteral("title"))});
    }
    // Only what is still due needs remembering.
    known_claimed_.intersect(still_due);
    return unknown;
}

Announcement Poller::claim_new(Connection& c, const std::vector<Candidate>& unknown,
                               const QString& current) {
    // Looked up first: a key claimed before costs a read, not a write.
    std::vector<notify::Occurrence> wanted;
    std::vector<const Candidate*> wanted_from;
    for (const Candidate& candidate : unknown) {
        if (notify::already_claimed(c, candidate.key, ONCE)) {
            known_claimed_.insert(candidate.key);
            continue;
        }
        wanted.push_back({candidate.key, candidate.id, candidate.notify_at,
                          notify::is_missed(candidate.notify_at, current)});
        wanted_from.push_back(&candidate);
    }
    const QSet<QString> won =
        notify::claim_all(c, wanted, notify::REMINDER_KIND, notify::CLAIMED_BY_AGENT, false, ONCE);

    Announcement announcement;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const notify::Occurrence& occurrence = wanted[i];
        known_claimed_.insert(occurrence.key);
        if (!won.contains(occurrence.key)) {
            log::info(QStringLiteral("REMINDER_ALREADY_CLAIMED_BY_%1: %2")
                          .arg(claimer_of(c, occurrence.key), occurrence.key));
            continue;
        }
        announcement.reminders.push_back(
            {occurrence.ref_id, wanted_from[i]->title, occurrence.due_at, occurrence.missed});
        announcement.missed = announcement.missed || occurrence.missed;
    }
    return announcement;
}

bool Poller::prune_due(const QDateTime& moment) const {
    return !last_prune_ || *last_prune_ > moment ||
           last_prune_->secsTo(moment) >= PRUNE_EVERY_SECONDS;
}

bool Poller::quiet_at(const FileStamp& file, const QDateTime& moment) const {
    if (!quiet_ || !(quiet_->file == file) || moment < quiet_->at) return false;
    if (!quiet_->next_due.isEmpty() && stamp(moment) >= quiet_->next_due) return false;
    // Time alone makes claims old enough to go.
    return quiet_->oldest_claim.isEmpty() || !prune_due(moment) ||
           quiet_->oldest_claim >= stamp(moment.addDays(-PRUNE_AFTER_DAYS));
}

std::optional<Announcement> Poller::poll_at(const QDateTime& moment) {
    if (stopping_) return std::nullopt;
    const FileStamp file = FileStamp::of(data_file_);
    // Opening would create a missing file; the main program alone makes the data file.
    if (!file.data.exists) {
        quiet_.reset();
        const QString line = QStringLiteral("REMINDER_AGENT_DB_UNAVAILABLE: %1").arg(data_file_);
        if (missing_log_.allow(line, moment)) log::info(line);
        return std::nullopt;
    }
    // While the main program works on this folder it announces the due reminders itself;
    // a claim here would only take its sound away. Once it has closed, the file is read anew.
    if (main_running_()) {
        quiet_.reset();
        return std::nullopt;
    }
    if (quiet_at(file, moment)) return std::nullopt;
    quiet_.reset();
    Look result = look(moment);
    // Compared with the file as it was before the look, so that a change by another program
    // during the look is seen by the next poll. A look that wrote (claims, pruning) changed the
    // file itself and is followed by one more, which writes nothing.
    if (result.complete && !result.wrote)
        quiet_ = Quiet{file, moment, result.next_due, result.oldest_claim};
    return std::move(result.found);
}

Poller::Look Poller::look(const QDateTime& moment) {
    Look result;
    const SqliteHandle handle = open_file(moment, result.complete);
    if (!handle) return result;
    result.complete = false;
    Connection c(handle.get());
    if (prune_due(moment)) {
        prune(c, moment);
        last_prune_ = moment;
    }

    const QString current = stamp(moment);
    const std::vector<Candidate> unknown = unknown_due(c, current);
    result.next_due = next_due(c, current);
    result.oldest_claim = oldest_unpinned(c);
    if (!unknown.empty()) {
        // Started meanwhile: the same as at the start of the poll.
        if (main_running_()) return result;
        Announcement announcement = claim_new(c, unknown, current);
        if (!announcement.reminders.empty()) {
            announcement.sound =
                notify::read_setting(c, QStringLiteral("reminder_sound_enabled"),
                                     QStringLiteral("1"), ONCE) == QStringLiteral("1");
            if (announcement.reminders.size() == 1) add_details(c, announcement);
            result.found = std::move(announcement);
        }
    }
    result.wrote = sqlite3_total_changes(handle.get()) > 0;
    result.complete = true;
    return result;
}

}  // namespace zembra::agent
