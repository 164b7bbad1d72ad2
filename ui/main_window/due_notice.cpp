// The due-reminder notice of the tick: what is due, the claims that keep the tray agent from
// announcing the same reminder, the sound, and the small window itself.
#include "ui/main_window/due_notice.h"

#include "core/clock.h"
#include "notify/reminder_notify.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/reminders_page.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <vector>

namespace zembra {
namespace {

// Used by the "Daha sonra" button and by every other way the notice ends, so both give the same
// 900 seconds.
constexpr qint64 PAUSE_SECONDS = 15 * 60;
// Applied to reminders and to collections separately, so the text holds up to six lines.
constexpr int SHOWN_LINES = 3;

// Fixed-width text with the largest unit first, so that comparing two such strings as text orders
// them by time; still_valid relies on this.
QString stamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Decides whether the last collection may be reused. The company, the data stamp and the day must
// all match, and the next notify time must lie ahead.
bool still_valid(const DueWatch& watch, std::optional<qint64> company, const DataStamp& data,
                 const QDateTime& moment) {
    if (!watch.items || watch.company_id != company || !(watch.stamp == data)) return false;
    // A clock set back also ends validity, since reminders collected at the later time might not
    // be due at the earlier one.
    if (moment < watch.computed_at || moment.date() != watch.computed_at.date()) return false;
    // The bound is exclusive: with a next notify time of 2024-05-01T14:00:00, 13:59:59 still
    // reuses the collection and 14:00:00 collects again. An empty value sets no bound within the
    // day.
    return watch.next_notify_at.isEmpty() || stamp(moment) < watch.next_notify_at;
}

// Entries beyond the limit are left out of the text, but the dialog's heading still counts them.
QString notice_lines(const DueNotifications& due, const MainWindow& window) {
    QStringList lines;
    for (size_t i = 0; i < due.reminders.size() && i < SHOWN_LINES; ++i)
        lines << due.reminders[i].text(QStringLiteral("customer_title")) + QStringLiteral(" • ") +
                     due.reminders[i].text(QStringLiteral("title"));
    for (size_t i = 0; i < due.collections.size() && i < SHOWN_LINES; ++i)
        lines << due.collections[i].text(QStringLiteral("title")) + QStringLiteral(" • ") +
                     window.fmt(due.collections[i].integer(QStringLiteral("remaining")));
    return lines.join(u'\n');
}

}  // namespace

// The notify time is part of the key, so a reminder moved to another time counts as unseen and is
// announced again.
QString reminder_key(const Record& reminder) {
    return notify::dedupe_key(reminder.integer(QStringLiteral("id")),
                              reminder.text(QStringLiteral("notify_at")));
}

// A part payment or a new due date gives a new key. Item 7 due 2024-05-01 with 500 remaining is
// "c:7:2024-05-01:500"; after a payment of 200 it ends in 300 and is unseen again.
QString collection_key(const Record& item) {
    return QStringLiteral("c:%1:%2:%3")
        .arg(item.integer(QStringLiteral("id")))
        .arg(item.text(QStringLiteral("effective_due")))
        .arg(item.integer(QStringLiteral("remaining")));
}

// Collected afresh only when the file was written, the company or the day changed, or another
// reminder's notify time has come; otherwise the last collection still holds.
const DueNotifications& MainWindow::due_notifications() {
    // The returned reference points into this watch, so its contents change with the next fresh
    // collection.
    DueWatch& watch = reminders_->due;
    const QDateTime moment = clock::now();
    const DataStamp data = s.data_stamp();
    if (still_valid(watch, s.company_id(), data, moment)) return *watch.items;

    Service::DueItems found = s.due_items(stamp(moment));
    DueNotifications due{
        std::move(found.reminders), std::move(found.collections), {}, found.open_total};
    due.keys.reserve(qsizetype(due.reminders.size() + due.collections.size()));
    for (const Record& reminder : due.reminders) due.keys.insert(reminder_key(reminder));
    for (const Record& item : due.collections) due.keys.insert(collection_key(item));
    watch.items = std::move(due);
    watch.company_id = s.company_id();
    // This stamp was read before the collection began, so a write made meanwhile leaves it
    // outdated and the next call collects again.
    watch.stamp = data;
    watch.computed_at = moment;
    watch.next_notify_at = found.next_notify_at;
    // The new number differs from nothing_new_in, so show_due_notice compares the keys again.
    ++watch.generation;
    return *watch.items;
}

void MainWindow::show_due_notice() {
    const QDateTime moment = clock::now();
    if (notice_until && moment < *notice_until) return;
    // One notice at a time, and none on top of a modal dialog. Nothing is marked as seen here, so
    // a later call can still announce the items.
    if (notice || QApplication::activeModalWidget()) return;

    const DueNotifications& due = due_notifications();
    DueWatch& watch = reminders_->due;
    // Seen keys only accumulate, so a collection that had nothing new still has nothing new.
    if (watch.nothing_new_in == watch.generation) return;
    // Holds reminders only: collections can cause a notice but are not claimed.
    std::vector<notify::Occurrence> fresh_reminders;
    bool anything_new = false;
    for (const Record& reminder : due.reminders) {
        const QString key = reminder_key(reminder);
        if (seen_notifications.contains(key)) continue;
        anything_new = true;
        fresh_reminders.push_back({key, reminder.integer(QStringLiteral("id")),
                                   reminder.text(QStringLiteral("notify_at"))});
    }
    for (const Record& item : due.collections)
        anything_new = anything_new || !seen_notifications.contains(collection_key(item));
    if (!anything_new) {
        watch.nothing_new_in = watch.generation;
        return;
    }

    // A notice shown is the announcement, silent or not: claimed either way, so that the tray
    // agent does not announce the same occurrence again once this program is closed.
    Connection& connection = s.db().connection();
    // Taken just before the claims, to tell their own write from others. If the watch still
    // matched at this point, it adopts the stamp after the claims and the collection stays usable;
    // if not, the old stamp stays and forces a fresh one.
    const DataStamp before = s.data_stamp();
    const QSet<QString> won = notify::claim_all(connection, fresh_reminders, notify::REMINDER_KIND,
                                                notify::CLAIMED_BY_APP);
    // The claims themselves change nothing that is due.
    if (watch.stamp == before) watch.stamp = s.data_stamp();
    const bool sound_on = notify::read_setting(connection, QStringLiteral("reminder_sound_enabled"),
                                               QStringLiteral("1")) == u"1";
    // Only claimed reminders count here, so a notice caused by collections alone is silent.
    if (sound_on && !won.isEmpty() && reminder_sound) reminder_sound();

    const std::optional<qint64> total = due.open_total;
    // A copy, because the dialog stays open while a later collection may replace the watch's
    // contents. The button must mark the keys this notice was built from.
    const QSet<QString> keys = due.keys;

    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(QStringLiteral("Tahsilat ve hatırlatma bildirimi"));
    dialog->resize(480, 310);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(25, 25, 25, 25);
    layout->addWidget(label(QString::number(due.reminders.size() + due.collections.size()) +
                                QStringLiteral(" tahsilat / hatırlatmanız var"),
                            QStringLiteral("section")));
    if (total)
        layout->addWidget(label(QStringLiteral("Toplam beklenen tahsilat: ") + fmt(*total),
                                QStringLiteral("subheading")));
    layout->addWidget(label(notice_lines(due, *this)));
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    // Only this button marks items as seen, including those beyond the lines shown. After any
    // other ending the same items are announced again once the pause is over.
    row->addWidget(button(
        QStringLiteral("Göster"),
        [this, dialog, keys] {
            seen_notifications.unite(keys);
            navigate(0);
            dialog->close();
        },
        true));
    // The pause is set before closing, so the finished handler finds a future time and leaves it
    // alone.
    row->addWidget(button(QStringLiteral("Daha sonra (15 dk)"), [this, dialog] {
        notice_until = clock::now().addSecs(PAUSE_SECONDS);
        dialog->close();
    }));
    layout->addLayout(row);
    // However it ends, the notice does not come back within 15 minutes.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        const QDateTime current = clock::now();
        if (!notice_until || *notice_until <= current)
            notice_until = current.addSecs(PAUSE_SECONDS);
        dialog->deleteLater();
        notice = nullptr;
    });
    // Shown without blocking, so ticks go on while it is open; this pointer is what stops them
    // from opening a second one.
    notice = dialog;
    dialog->show();
    QApplication::alert(this);
}

}  // namespace zembra
