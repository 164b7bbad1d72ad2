/*
 * Drives the reminder list, the reminder form and the due notice of the main window with simulated
 * keys and clicks, then checks both the widgets and the database rows. A test fills a fixture,
 * opens a Window or a ReminderDialog on its service, and acts. The window's timers are stopped, so
 * time passes only when a test moves shop.clock and then calls tick(). Modal dialogs block the
 * click that opens them, so their responder or answer has to be set before that click, and
 * modal::take_shown() hands over the messages that appeared. The notice tests also read
 * reminder_notifications, the table shared by the window ("app") and the tray agent, in which each
 * announced occurrence is claimed once.
 */
#include "core/clock.h"
#include "core/money.h"
#include "notify/reminder_notify.h"
#include "support/ledger_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/movement_dialog.h"
#include "ui/dialogs/reminder_dialog.h"
#include "ui/main_window/due_notice.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace gui_test;
using zembra::testing::LedgerFixture;

namespace {

// Must equal the time at which the fixture's clock starts, because the tests treat a reminder at
// NOW as due at this very second.
const QString NOW = QStringLiteral("2024-03-15T12:00:00");

// Counts from the fixed NOW, not from the clock a test may have advanced, and returns the text
// form in which times are stored, so results can be compared with columns directly. A negative
// value lies in the past: at(-60) is 2024-03-15T11:59:00 and at(86400) is 2024-03-16T12:00:00.
QString at(qint64 seconds_from_now) {
    return QDateTime::fromString(NOW, Qt::ISODate)
        .addSecs(seconds_from_now)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// 15 March 2024 at noon, an administrator signed in, backups that are not due.
struct Shop : LedgerFixture {
    Shop() {
        service->save_settings(
            {{"backup_mode", "Kapalı"}, {"last_excel_backup", "2024-03-15T00:00:00"}});
        ahmet = customer("Ahmet Yılmaz");
    }
    // Saves through the service and returns the new id. The one time given serves as both meeting
    // time and notify time, and customer 0 stands for Ahmet. An amount of 0 is a stated amount,
    // while std::nullopt leaves it unset.
    qint64 reminder(const QString& title, const QString& notify_at,
                    std::optional<qint64> amount = 0, qint64 customer_id = 0) {
        return service->save_reminder(customer_id ? customer_id : ahmet, title, "Ara", notify_at,
                                      notify_at, "Normal", std::nullopt, amount);
    }
    // The id must exist, since the result is dereferenced unchecked. Deleted reminders are found
    // too, because the query does not filter on deleted_at; the delete tests depend on that.
    Record stored(qint64 reminder_id) {
        return *db->one("SELECT * FROM reminders WHERE id=?", {reminder_id});
    }
    qint64 ahmet = 0;
};

// The window with its timers stopped: the tests run the ticks themselves.
struct Window {
    explicit Window(Shop& shop) : window(*shop.service) {
        // findChildren searches the whole tree, so timers owned by child widgets stop as well. A
        // running timer could call for a tick in the middle of a test and upset the counts of
        // sounds and claims.
        for (QTimer* timer : window.findChildren<QTimer*>()) timer->stop();
        // Counts the sounds instead of playing them. The lambda holds this Window's address, so
        // the object has to stay where it was built.
        window.reminder_sound = [this] {
            ++plays;
            return true;
        };
        window.show();
        // The tests begin on page 3, where the reminder list is; answering the notice with
        // "Göster" later leads to page 0.
        window.navigate(3);
    }
    QTableView* list() { return window.findChild<QTableView*>("reminderList"); }
    int rows() { return list()->model()->rowCount(); }
    QVariant data(int row, int column, int role = Qt::DisplayRole) {
        return list()->model()->index(row, column).data(role);
    }
    QString text(int row, int column) { return data(row, column).toString(); }
    // Looks the line up by id, so a test need not know where the sorting put it. The id must be
    // listed under the current filter.
    QColor colour(qint64 id, int column) {
        return data(row_of(id), column, Qt::ForegroundRole).value<QColor>();
    }
    // Gives the middle of the title cell in viewport coordinates, which is why the mouse events
    // are sent to viewport() and not to the table itself. The line has to be scrolled into view
    // for a click to reach it.
    QPoint centre(qint64 id) {
        return list()->visualRect(list()->model()->index(row_of(id), 1)).center();
    }
    QComboBox* filter() { return window.findChild<QComboBox*>("reminderFilter"); }

    // Picks a filter with the keyboard, as a person does.
    void choose(const QString& text) {
        QComboBox* box = filter();
        // The text must match an entry exactly. Otherwise findText gives -1, an index that no key
        // press reaches. Every press moves one entry, so the filters in between are selected on
        // the way.
        const int target = box->findText(text);
        box->setFocus();
        while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
    }
    // The reminder ids in the order the list shows them, taken from the user data of the first
    // column. Tests compare this order directly with the expected one.
    QList<qint64> keys() {
        QList<qint64> found;
        for (int row = 0; row < rows(); ++row) found << data(row, 0, Qt::UserRole).toLongLong();
        return found;
    }
    // Gives -1 for a reminder that the current filter leaves out, so callers choose a fitting
    // filter first.
    int row_of(qint64 id) { return keys().indexOf(id); }
    QString cell(qint64 id, int column) { return text(row_of(id), column); }
    // Selects the line as a user would. Tests pick again before each action and do not count on
    // the selection surviving the one before.
    void pick(qint64 id) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centre(id)); }
    bool press(const QString& caption) { return click(window, caption); }
    // The notice answered with "Göster".
    void show_notice() {
        QVERIFY(window.notice);
        QVERIFY(click(*window.notice, "Göster"));
        QVERIFY(!window.notice);
    }

    MainWindow window;
    // Runs on for the life of the window and is never reset, so tests compare the running total or
    // the difference around a tick.
    int plays = 0;
};

// Collects the text of labels at any depth below root. Tests ask only whether a text is contained,
// so the layout of the notice may change freely.
QStringList labels_of(const QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// Counts claimed occurrences, by everyone when by is empty, otherwise by that claimant alone. Two
// due reminders announced by the window give claims(shop, "app") == 2.
int claims(LedgerFixture& shop, const QString& by = {}) {
    return by.isEmpty() ? shop.count("SELECT COUNT(*) FROM reminder_notifications")
                        : shop.count(
                              "SELECT COUNT(*) FROM reminder_notifications "
                              "WHERE claimed_by=?",
                              {by});
}

// Replaces a field's text key by key, also letters beyond ASCII.
void enter(QLineEdit* field, const QString& text) {
    type_into(field, QString());
    type_text(field, text);
}

// The agent prints one won key per line. The line break at the end leaves an empty piece after the
// split, which is skipped so that it does not count as a key.
QSet<QString> lines_of(const QByteArray& output) {
    QSet<QString> keys;
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty()) keys.insert(QString::fromUtf8(line));
    return keys;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data only
// supplies the rows for the slot it is named after, and init() runs again before every row. Each
// test builds its own fixture, so none depends on what another one stored.
class RemindersPageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    void init() { modal::reset(); }

    void filters_bound_by_the_current_time_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        // What has come, the latest first; then what is ahead, the nearest first; then what is
        // completed, the latest first.
        QTest::newRow("Bekleyenler")
            << "Bekleyenler" << QStringList{"now", "past", "next second", "seven days", "beyond"};
        QTest::newRow("Zamanı gelenler") << "Zamanı gelenler" << QStringList{"now", "past"};
        QTest::newRow("Yaklaşan 7 gün")
            << "Yaklaşan 7 gün" << QStringList{"next second", "seven days"};
        QTest::newRow("Tamamlananlar") << "Tamamlananlar" << QStringList{"settled", "done"};
        QTest::newRow("Tümü") << "Tümü"
                              << QStringList{"now",    "past",    "next second", "seven days",
                                             "beyond", "settled", "done"};
    }
    // The reminders sit on both sides of each bound. One at NOW has come, one a second later is
    // still ahead; 2024-03-22T12:00:00 is within the seven days, and a second more is not. They
    // are saved in another order than the list shows, so the sorting is tested too.
    void filters_bound_by_the_current_time() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        Shop shop;
        shop.reminder("past", at(-3600));
        shop.reminder("now", NOW);
        shop.reminder("next second", at(1));
        shop.reminder("seven days", at(7 * 86400));
        shop.reminder("beyond", at(7 * 86400 + 1));
        const qint64 done = shop.reminder("done", at(-60));
        shop.service->reminder_action(done, std::nullopt, true);
        // A dated debit paid in full: its automatic reminder is closed by the system.
        shop.move(shop.ahmet, "Borçlandır", 10000, "2024-03-01T10:00:00", "2024-03-20");
        shop.move(shop.ahmet, "Tahsilat", 10000, "2024-03-02T10:00:00");
        // Gives the automatic reminder a title the expected lists can name. Only the reminder
        // linked to a movement is touched, and this happens before the window first reads the
        // list.
        shop.db->connection().exec(
            "UPDATE reminders SET title='settled' WHERE movement_id "
            "IS NOT NULL");

        Window w(shop);
        w.choose(filter);
        QStringList titles;
        for (int row = 0; row < w.rows(); ++row) titles << w.text(row, 1);
        QCOMPARE(titles, shown);
        const qint64 settled = shop.db->connection()
                                   .scalar("SELECT id FROM reminders WHERE movement_id IS NOT NULL")
                                   .toLongLong();
        // Only two of the filters list this reminder. Under the others row_of would give -1 and
        // there would be no cell to look at.
        if (shown.contains("settled")) {
            QCOMPARE(w.cell(settled, 5), QStringLiteral("Tamamlandı"));
            QCOMPARE(w.colour(settled, 0), QColor("#2868bc"));
            QVERIFY(w.data(w.row_of(settled), 1, Qt::ToolTipRole)
                        .toString()
                        .endsWith("\nDüzenle / Detay: ilgili cari hareketi açar."));
        }
    }

    void lines_show_status_colour_and_amount() {
        Shop shop;
        // Amounts are whole hundredths: 1250050 stands for 12.500,50. Being due at exactly NOW is
        // enough for the due status and its red colour.
        const qint64 due = shop.reminder("Ara", NOW, 1250050);
        // One minute ahead and without an amount, for a customer who owes nothing, so the amount
        // column has only a dash to show.
        const qint64 coming = shop.reminder("Sonra", at(60), std::nullopt);
        Window w(shop);
        QCOMPARE(w.cell(due, 0), QStringLiteral("Ahmet Yılmaz"));
        QCOMPARE(w.cell(due, 3), QStringLiteral("15.03.2024 12:00"));
        QCOMPARE(w.cell(due, 5), QStringLiteral("Zamanı geldi"));
        QCOMPARE(w.cell(due, 6), money(1250050, w.window.currency));
        QCOMPARE(w.colour(due, 2), QColor("#be504a"));
        QCOMPARE(w.cell(coming, 5), QStringLiteral("Yaklaşıyor"));
        QCOMPARE(w.cell(coming, 6), QStringLiteral("—"));
        QCOMPARE(w.colour(coming, 0), QColor("#8a6e25"));
        QCOMPARE(w.data(w.row_of(due), 1, Qt::ToolTipRole).toString(), QStringLiteral("Ara"));
    }

    // Over a thousand lines under a filter, as years of use leave them: every line is listed,
    // and the one that matters now (completed today, due now) leads its filter.
    void long_lists_hold_every_line_the_newest_first_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("lines");
        // The counts come from 1001 old lines, the one of today and the one ahead. Completed or
        // due are 1001 + 1 = 1002; the filters that also take the one ahead hold 1003.
        QTest::newRow("Tamamlananlar") << "Tamamlananlar" << true << 1002;
        QTest::newRow("Bekleyenler") << "Bekleyenler" << false << 1003;
        QTest::newRow("Zamanı gelenler") << "Zamanı gelenler" << false << 1002;
        QTest::newRow("Tümü") << "Tümü" << false << 1003;
    }
    void long_lists_hold_every_line_the_newest_first() {
        QFETCH(QString, filter);
        QFETCH(bool, done);
        QFETCH(int, lines);
        Shop shop;
        // 1001 old lines a year back, completed or overdue; one ahead.
        shop.db->transaction([&](Connection& c) {
            // The title is the line's number and each line is a minute later than the one before,
            // from 2023-03-16T12:00:00 for "0" to 2023-03-17T04:40:00 for "1000". The title alone
            // therefore shows whether the order is right. Writing them in a single transaction
            // keeps so many inserts quick.
            for (int i = 0; i < 1001; ++i)
                c.exec(
                    "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, "
                    "created_at, done) VALUES(?, ?, ?, ?, ?, 'x', ?)",
                    {shop.ahmet, QString::number(i), at(-365 * 86400 + i * 60),
                     at(-365 * 86400 + i * 60), shop.user_id, done ? 1 : 0});
        });
        shop.reminder("Sonra", at(3600));
        // Saved last and ten minutes overdue, it is later than all the old lines, so it has to
        // lead each filter tested here, even "Tümü", where the one still ahead comes after what is
        // due.
        const qint64 today = shop.reminder("Bugün", at(-600));
        if (done) shop.service->reminder_action(today, std::nullopt, true);
        Window w(shop);
        w.choose(filter);
        QCOMPARE(w.rows(), lines);
        QCOMPARE(w.keys().first(), today);
        QCOMPARE(w.cell(today, 5),
                 done ? QStringLiteral("Tamamlandı") : QStringLiteral("Zamanı geldi"));
        // The old ones follow, the latest first.
        QCOMPARE(w.text(1, 1), QStringLiteral("1000"));
        QCOMPARE(w.text(1001, 1), QStringLiteral("0"));
        QVERIFY(!w.window.findChild<QLabel*>("reminderMore"));
    }

    void actions_need_a_chosen_line() {
        Shop shop;
        shop.reminder("Ara", NOW);
        Window w(shop);
        // Empties the record of shown messages, so that the single message counted below can only
        // come from this press.
        modal::take_shown();
        QVERIFY(w.press("Tamamlandı / Yeniden aç"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("İşlem tamamlanamadı"));
        QCOMPARE(shown.first().text, QStringLiteral("Önce listeden bir kayıt seçin."));
    }

    // The same button completes and reopens, and each snooze is counted from the clock and not
    // from the reminder's own time. The reminder was set for 10:00, yet one hour of snooze gives
    // 13:00 and not 11:00; "Yarın hatırlat" then gives noon on the 16th, not 13:00.
    void complete_and_snooze_from_now() {
        Shop shop;
        const qint64 id = shop.reminder("Ara", at(-7200));
        Window w(shop);
        w.pick(id);
        QVERIFY(w.press("Tamamlandı / Yeniden aç"));
        QCOMPARE(shop.stored(id).integer("done"), 1);
        // "Tümü" lists completed reminders as well, so the line can be picked again to be
        // reopened.
        w.choose("Tümü");
        w.pick(id);
        QVERIFY(w.press("Tamamlandı / Yeniden aç"));
        QCOMPARE(shop.stored(id).integer("done"), 0);

        w.pick(id);
        QVERIFY(w.press("1 saat ertele"));
        QCOMPARE(shop.stored(id).text("notify_at"), at(3600));
        w.pick(id);
        QVERIFY(w.press("Yarın hatırlat"));
        QCOMPARE(shop.stored(id).text("notify_at"), at(86400));
        w.pick(id);
        QVERIFY(w.press("1 hafta ertele"));
        QCOMPARE(shop.stored(id).text("notify_at"), at(7 * 86400));

        w.pick(id);
        // Set before the press, because the press does not return until the dialog has been
        // closed. The responder works inside the open dialog and closes it by saving.
        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Hatırlatmayı ertele"));
            auto* when = dialog.findChild<QDateTimeEdit*>();
            when->setDateTime(QDateTime(QDate(2024, 4, 2), QTime(16, 45)));
            QVERIFY(click(dialog, "Kaydet"));
        });
        QVERIFY(w.press("Özel tarihe ertele"));
        QCOMPARE(shop.stored(id).text("notify_at"), QStringLiteral("2024-04-02T16:45:00"));
        w.pick(id);
        // Cancelling must leave the time of the previous snooze, 16:45 on 2 April, as it was.
        modal::set_next_responder([](QDialog& dialog) { QVERIFY(click(dialog, "Vazgeç")); });
        QVERIFY(w.press("Özel tarihe ertele"));
        QCOMPARE(shop.stored(id).text("notify_at"), QStringLiteral("2024-04-02T16:45:00"));
    }

    // The payment brings the debt to 10000 - 10000 = 0, which closes the automatic reminder. The
    // button can still be pressed; the refusal arrives as a message and gives the reason.
    void snoozing_an_auto_closed_reminder_is_refused() {
        Shop shop;
        shop.move(shop.ahmet, "Borçlandır", 10000, "2024-03-01T10:00:00", "2024-03-20");
        shop.move(shop.ahmet, "Tahsilat", 10000, "2024-03-02T10:00:00");
        // Works without a condition because only one reminder exists: the dated debit created it,
        // and the payment without a due date added none.
        const qint64 id = shop.db->connection().scalar("SELECT id FROM reminders").toLongLong();
        Window w(shop);
        w.choose("Tümü");
        w.pick(id);
        modal::take_shown();
        QVERIFY(w.press("1 saat ertele"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Bu hareketin aktif tahsilat vadesi / kalan borcu yok."));
    }

    void edit_detail_opens_the_movement_of_an_automatic_reminder() {
        Shop shop;
        const qint64 movement =
            shop.move(shop.ahmet, "Borçlandır", 10000, "2024-03-01T10:00:00", "2024-03-10");
        const qint64 automatic =
            shop.db->connection().scalar("SELECT id FROM reminders").toLongLong();
        const qint64 manual = shop.reminder("Ara", at(-60));
        Window w(shop);

        QString opened;
        // Notes which kind of dialog came up and rejects it, so nothing is saved. For the reminder
        // form it keeps the window title, which tells editing from creating. It is set anew before
        // each opening, since a responder serves only the next dialog.
        const auto note_type = [&opened](QDialog& dialog) {
            opened = qobject_cast<MovementDialog*>(&dialog)   ? "movement"
                     : qobject_cast<ReminderDialog*>(&dialog) ? dialog.windowTitle()
                                                              : "other";
            dialog.reject();
        };
        w.pick(automatic);
        modal::set_next_responder(note_type);
        QVERIFY(w.press("Düzenle / Detay"));
        QCOMPARE(opened, QStringLiteral("movement"));

        // A double click does the same, for a manual one the reminder form.
        modal::set_next_responder(note_type);
        // The view accepts a double click only on the item that was pressed before it, so a plain
        // click at the same point goes first. The point is worked out once and used for both.
        const QPoint centre = w.centre(manual);
        QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(w.list()->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(opened, QStringLiteral("Hatırlatmayı düzenle"));

        // The automatic reminder outlives its deleted movement and stays listed under "Tümü". As
        // there is no movement left to open, the button shows a message with the details kept from
        // it.
        shop.service->delete_movement(movement, "Yanlış kayıt");
        w.choose("Tümü");
        w.pick(automatic);
        modal::take_shown();
        QVERIFY(w.press("Düzenle / Detay"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith("İlgili hareket silinmiş. Geçmiş bilgi: Cari: "));
    }

    void deleting_an_automatic_reminder_leaves_the_debt_and_stays_quiet() {
        Shop shop;
        const qint64 movement =
            shop.move(shop.ahmet, "Borçlandır", 10000, "2024-03-01T10:00:00", "2024-03-10");
        const qint64 automatic =
            shop.db->connection().scalar("SELECT id FROM reminders").toLongLong();
        Window w(shop);
        w.pick(automatic);
        // The answer has to be waiting before the press, since the question is asked while the
        // press is still running.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(w.press("Hatırlatmayı sil"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.first().text,
                 QStringLiteral("Bu hatırlatmayı silmek istediğinize emin misiniz?"));
        // Deleting only stamps deleted_at; the row stays. The debt, its due date and the
        // customer's balance must be untouched.
        QVERIFY(!shop.stored(automatic).is_null("deleted_at"));
        QCOMPARE(shop.service->balance(shop.ahmet), 10000);
        QCOMPARE(shop.count("SELECT COUNT(*) FROM movements WHERE id=? AND deleted_at IS NULL "
                            "AND due_date='2024-03-10'",
                            {movement}),
                 1);
        QVERIFY(!w.keys().contains(automatic));

        // The debt has been overdue since 10 March, and an overdue debit with no reminder at all
        // would be announced as a collection. The deleted reminder still has to keep this one
        // quiet.
        w.window.tick();
        QVERIFY(!w.window.notice);
        QVERIFY(w.window.due_notifications().keys.isEmpty());
    }

    void delete_asks_first() {
        Shop shop;
        const qint64 id = shop.reminder("Ara", NOW);
        Window w(shop);
        w.pick(id);
        // After "No" the row must carry no deletion stamp.
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(w.press("Hatırlatmayı sil"));
        QVERIFY(shop.stored(id).is_null("deleted_at"));
    }

    void dialog_presets_follow_the_meeting_time() {
        Shop shop;
        ReminderDialog dialog(nullptr, *shop.service);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Yeni hatırlatma"));
        QCOMPARE(dialog.preset->currentText(), QStringLiteral("Aynı gün"));
        QCOMPARE(dialog.priority->currentText(), QStringLiteral("Normal"));
        // A new form proposes the time of the shop's clock, not that of the computer.
        QCOMPARE(iso(dialog.event_at), NOW);
        QVERIFY(dialog.notify_at->isReadOnly());

        // With the meeting on 15 March at 14:00, one day before is 14 March at 14:00 and one week
        // before is 8 March at 14:00. The notify time stays read-only while a preset works it out.
        dialog.event_at->setDateTime(QDateTime(QDate(2024, 3, 15), QTime(14, 0)));
        dialog.show();
        dialog.preset->setFocus();
        QTest::keyClick(dialog.preset, Qt::Key_Down);
        QCOMPARE(dialog.preset->currentText(), QStringLiteral("1 gün önce"));
        QCOMPARE(iso(dialog.notify_at), QStringLiteral("2024-03-14T14:00:00"));
        QVERIFY(dialog.notify_at->isReadOnly());
        QTest::keyClick(dialog.preset, Qt::Key_Down);
        // The second press passes over the preset in between; only the one-week preset is checked.
        QTest::keyClick(dialog.preset, Qt::Key_Down);
        QCOMPARE(iso(dialog.notify_at), QStringLiteral("2024-03-08T14:00:00"));
        // Changing to the custom preset unlocks the field and keeps the last worked-out time as
        // the starting value.
        QTest::keyClick(dialog.preset, Qt::Key_Down);
        QCOMPARE(dialog.preset->currentText(), QStringLiteral("Özel tarih/saat"));
        QVERIFY(!dialog.notify_at->isReadOnly());
        QCOMPARE(iso(dialog.notify_at), QStringLiteral("2024-03-08T14:00:00"));
        // A custom time no longer follows the meeting.
        dialog.event_at->setDateTime(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        QCOMPARE(iso(dialog.notify_at), QStringLiteral("2024-03-08T14:00:00"));
    }

    // The notify time lies 49.5 hours before the meeting, a value the user chose. The form must
    // open with the custom preset, because a preset would work the time out again and replace it
    // on saving.
    void editing_keeps_the_stored_notify_time() {
        Shop shop;
        const qint64 id =
            shop.service->save_reminder(shop.ahmet, "Ara", "Fiyat sor", "2024-03-21T10:00:00",
                                        "2024-03-19T08:30:00", "Yüksek", std::nullopt, 5000, true);
        // Completed on purpose: saving an edit must not reopen the reminder, which the last check
        // confirms.
        shop.service->reminder_action(id, std::nullopt, true);
        // Passing true makes the service return completed reminders too. This fixture holds a
        // single reminder, so the front one is the right one.
        ReminderDialog dialog(nullptr, *shop.service, std::nullopt,
                              shop.service->reminders(true).front());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Hatırlatmayı düzenle"));
        QCOMPARE(dialog.preset->currentText(), QStringLiteral("Özel tarih/saat"));
        QVERIFY(!dialog.notify_at->isReadOnly());
        QCOMPARE(iso(dialog.notify_at), QStringLiteral("2024-03-19T08:30:00"));
        QCOMPARE(dialog.amount->text(), QStringLiteral("50,00"));
        QVERIFY(dialog.is_collection->isChecked());
        QCOMPARE(dialog.priority->currentText(), QStringLiteral("Yüksek"));
        type_into(dialog.title, "Tekrar ara");
        QVERIFY(click(dialog, "Kaydet"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record row = shop.stored(id);
        QCOMPARE(row.text("title"), QStringLiteral("Tekrar ara"));
        QCOMPARE(row.text("notify_at"), QStringLiteral("2024-03-19T08:30:00"));
        QCOMPARE(row.text("event_at"), QStringLiteral("2024-03-21T10:00:00"));
        QCOMPARE(row.text("description"), QStringLiteral("Fiyat sor"));
        QCOMPARE(row.integer("expected_amount"), 5000);
        QCOMPARE(row.integer("done"), 1);
    }

    void an_empty_amount_takes_the_open_balance() {
        Shop shop;
        // Created after Ahmet, so the check on the customer box shows that the form took the
        // customer it was given and not simply the first one.
        const qint64 other = shop.customer("Zeynep Kaya");
        shop.move(other, "Borçlandır", 1250050);
        ReminderDialog dialog(nullptr, *shop.service, other);
        dialog.show();
        QVERIFY(dialog.customer->currentText().startsWith("Zeynep Kaya · "));
        QCOMPARE(dialog.amount->placeholderText(),
                 QStringLiteral("Boş bırakılırsa açık cari bakiyesi kullanılır"));
        // The title has letters beyond ASCII, hence enter() and not type_into().
        enter(dialog.title, "Ödeme sözü");
        QVERIFY(click(dialog, "Kaydet"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record row = *shop.db->one("SELECT * FROM reminders WHERE title='Ödeme sözü'");
        QCOMPARE(row.integer("customer_id"), other);
        // The amount field was left empty, so the open balance of 1250050 is written into the
        // reminder when it is saved.
        QCOMPARE(row.integer("expected_amount"), 1250050);
    }

    // With no title the save is refused with a message, the form stays open so that the user can
    // go on, and no row is written.
    void a_refused_save_keeps_the_dialog_open() {
        Shop shop;
        ReminderDialog dialog(nullptr, *shop.service);
        dialog.show();
        modal::take_shown();
        QVERIFY(click(dialog, "Kaydet"));
        QCOMPARE(modal::take_shown().first().text, QStringLiteral("Hatırlatma başlığı gerekli."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(shop.count("SELECT COUNT(*) FROM reminders"), 0);
    }

    void saving_without_any_customer_is_refused() {
        // The plain fixture is used here because Shop always adds a customer. A title is typed so
        // that the missing customer is the only reason left for a refusal.
        LedgerFixture empty;
        ReminderDialog nobody(nullptr, *empty.service);
        nobody.show();
        type_into(nobody.title, "Ara");
        QVERIFY(click(nobody, "Kaydet"));
        QCOMPARE(modal::take_shown().first().text, QStringLiteral("Önce bir cari oluşturun."));
        QCOMPARE(empty.count("SELECT COUNT(*) FROM reminders"), 0);
    }

    void new_reminder_button_opens_the_form() {
        Shop shop;
        Window w(shop);
        modal::set_next_responder([](QDialog& dialog) {
            // A cast to a reference throws if any other dialog comes up, so a wrong form cannot
            // pass unnoticed.
            auto& form = dynamic_cast<ReminderDialog&>(dialog);
            enter(form.title, "Yeni görüşme");
            QVERIFY(click(dialog, "Kaydet"));
        });
        QVERIFY(w.press("+ Yeni hatırlatma"));
        // The new line appears as soon as the form has been saved, without a tick.
        QCOMPARE(w.rows(), 1);
        QCOMPARE(w.text(0, 1), QStringLiteral("Yeni görüşme"));
    }

    // --- the due notice ---

    // An idle tick leaves the list alone; a reminder falling due, one coming within the week
    // and a write each bring a fresh read.
    void the_tick_reads_the_list_again_only_when_it_can_have_changed() {
        // The times follow from the offsets. At 12:05 nothing has changed. At 12:10 the first
        // reminder falls due and leaves the filter. At 12:20 the second is exactly seven days
        // ahead and enters it.
        Shop shop;
        const qint64 soon = shop.reminder("Ara", at(600));
        const qint64 later = shop.reminder("Uğra", at(7 * 86400 + 1200));
        Window w(shop);
        w.choose("Yaklaşan 7 gün");
        QCOMPARE(w.keys(), QList<qint64>{soon});
        QCOMPARE(w.cell(soon, 5), QStringLiteral("Yaklaşıyor"));
        // Connected after the filter has been chosen, so the refills caused by choosing are not
        // counted.
        QSignalSpy refills(w.list()->model(), &QAbstractItemModel::modelReset);
        shop.clock.advance_seconds(300);
        w.window.tick();
        QCOMPARE(refills.count(), 0);
        shop.clock.advance_seconds(300);
        w.window.tick();
        QCOMPARE(w.keys(), QList<qint64>{});
        shop.clock.advance_seconds(600);
        w.window.tick();
        QCOMPARE(w.keys(), QList<qint64>{later});
        // Saved through the service behind the window's back, so the next tick has to notice the
        // write by itself. Two hours ahead, it is nearer than the other one and goes first.
        const qint64 added = shop.reminder("Yaz", at(2 * 3600));
        w.window.tick();
        QCOMPARE(w.keys(), (QList<qint64>{added, later}));
    }

    void a_reminder_due_in_a_minute_is_announced_once() {
        Shop shop;
        const qint64 id = shop.reminder("Ara", at(60));
        Window w(shop);
        w.window.tick();
        QVERIFY(!w.window.notice);
        shop.clock.advance_seconds(60);
        w.window.tick();
        QVERIFY(w.window.notice);
        QCOMPARE(w.window.notice->windowTitle(),
                 QStringLiteral("Tahsilat ve hatırlatma bildirimi"));
        const QStringList texts = labels_of(*w.window.notice);
        QVERIFY(texts.contains("1 tahsilat / hatırlatmanız var"));
        QVERIFY(texts.contains("Ahmet Yılmaz • Ara"));
        QCOMPARE(w.plays, 1);
        QCOMPARE(claims(shop, "app"), 1);
        // The key is built from the id and the notify time, so it names one occurrence of the
        // reminder and not the reminder as a whole.
        QVERIFY(notify::already_claimed(shop.db->connection(), notify::dedupe_key(id, at(60))));
        w.show_notice();
        QCOMPARE(w.window.current_page(), 0);
        // Forty minutes outlast the 15-minute pause more than twice. After "Göster" the same
        // reminder must stay quiet for good, unlike after "Daha sonra".
        for (int minute = 0; minute < 40; ++minute) {
            shop.clock.advance_seconds(60);
            w.window.tick();
            QVERIFY(!w.window.notice);
        }
        QCOMPARE(w.plays, 1);
    }

    void two_due_reminders_one_notice_one_sound() {
        Shop shop;
        shop.reminder("Ara", at(-60));
        shop.reminder("Uğra", NOW);
        Window w(shop);
        w.window.tick();
        QVERIFY(w.window.notice);
        QVERIFY(labels_of(*w.window.notice).contains("2 tahsilat / hatırlatmanız var"));
        QCOMPARE(claims(shop, "app"), 2);
        QCOMPARE(w.plays, 1);
        w.show_notice();

        // A new one waits for the 15-minute pause, then only it is new.
        shop.clock.advance_seconds(60);
        // NOW.left(11) is "2024-03-15T", so this reminder falls at 12:01, the time the clock has
        // just reached.
        shop.reminder("Yeni", NOW.left(11) + "12:01:00");
        w.window.tick();
        QVERIFY(!w.window.notice);
        // Now 12:15, exactly 15 minutes after the first notice. The notice counts all 3 due
        // reminders, but only one claim is new, and that one brings the second sound.
        shop.clock.advance_seconds(14 * 60);
        w.window.tick();
        QVERIFY(w.window.notice);
        QVERIFY(labels_of(*w.window.notice).contains("3 tahsilat / hatırlatmanız var"));
        QCOMPARE(claims(shop, "app"), 3);
        QCOMPARE(w.plays, 2);
    }

    void later_or_closed_brings_the_same_items_back() {
        Shop shop;
        shop.reminder("Ara", NOW);
        Window w(shop);
        w.window.tick();
        QVERIFY(click(*w.window.notice, "Daha sonra (15 dk)"));
        QVERIFY(!w.window.notice);
        // One second short of the 15 minutes nothing may appear; the next second ends the pause.
        shop.clock.advance_seconds(14 * 60 + 59);
        w.window.tick();
        QVERIFY(!w.window.notice);
        shop.clock.advance_seconds(1);
        w.window.tick();
        QVERIFY(w.window.notice);
        // Claimed already: shown again without a second sound.
        QCOMPARE(w.plays, 1);
        // Closing the notice window counts as "later": the pause starts again and the items come
        // back after it.
        w.window.notice->close();
        QVERIFY(!w.window.notice);
        shop.clock.advance_seconds(15 * 60);
        w.window.tick();
        QVERIFY(w.window.notice);
    }

    // The notice is the announcement with or without its sound: what it showed is claimed, so
    // the tray agent stays silent about it after this program closes.
    void sound_off_shows_the_notice_silently_and_claims_it() {
        Shop shop;
        shop.service->save_settings({{"reminder_sound_enabled", "0"}});
        // Both reminders fall at the same second, so their keys differ only by the id.
        const qint64 first = shop.reminder("Ara", NOW);
        const qint64 second = shop.reminder("Uğra", NOW);
        Window w(shop);
        w.window.tick();
        QVERIFY(w.window.notice);
        QCOMPARE(w.plays, 0);
        QCOMPARE(claims(shop, "app"), 2);
        for (const qint64 id : {first, second})
            QVERIFY(notify::already_claimed(shop.db->connection(), notify::dedupe_key(id, NOW)));
        // Nothing is left for anyone else to claim.
        QVERIFY(notify::claim_all(shop.db->connection(),
                                  {{notify::dedupe_key(first, NOW), first, NOW},
                                   {notify::dedupe_key(second, NOW), second, NOW}},
                                  notify::REMINDER_KIND, notify::CLAIMED_BY_AGENT)
                    .isEmpty());
    }

    void a_reminder_the_agent_claimed_is_shown_without_a_sound() {
        Shop shop;
        const qint64 id = shop.reminder("Ara", NOW);
        // The agent's claim exists before the window opens. The window can then win nothing: it
        // still shows the reminder, but plays no sound and adds no claim of its own.
        QVERIFY(notify::claim(shop.db->connection(), notify::dedupe_key(id, NOW), "reminder", id,
                              NOW, notify::CLAIMED_BY_AGENT, false));
        Window w(shop);
        w.window.tick();
        QVERIFY(w.window.notice);
        QCOMPARE(w.plays, 0);
        QCOMPARE(claims(shop, "app"), 0);
    }

    void a_due_debit_without_a_reminder_is_a_collection() {
        Shop shop;
        // Recorded without the service, as an older program left it: no linked reminder.
        const qint64 movement = shop.db->transaction([&](Connection& c) {
            return c.insert(
                "INSERT INTO movements(customer_id, occurred_at, kind, amount, "
                "due_date, user_id, created_at) VALUES(?, '2024-03-01T10:00:00', "
                "'Borçlandır', 1250050, '2024-03-10', ?, 'x')",
                {shop.ahmet, shop.user_id});
        });
        Window w(shop);
        const DueNotifications& due = w.window.due_notifications();
        QCOMPARE(due.collections.size(), size_t(1));
        // The key of a collection holds the movement id, the due date and the amount, so a change
        // in one of them makes it a new item.
        QCOMPARE(due.keys,
                 QSet<QString>({QStringLiteral("c:%1:2024-03-10:1250050").arg(movement)}));
        w.window.tick();
        QVERIFY(w.window.notice);
        const QStringList texts = labels_of(*w.window.notice);
        QVERIFY(texts.contains("Toplam beklenen tahsilat: " + w.window.fmt(1250050)));
        QVERIFY(texts.contains("Ahmet Yılmaz • " + w.window.fmt(1250050)));
        // A collection is shown without a sound; here there is no reminder occurrence to claim.
        QCOMPARE(w.plays, 0);
        w.show_notice();

        // A partial payment changes what is due; once the pause is over it is announced again.
        shop.move(shop.ahmet, "Tahsilat", 50, "2024-03-15T11:00:00");
        // The payment leaves 1250050 - 50 = 1250000 open, an amount that the notice answered above
        // did not cover.
        shop.clock.advance_seconds(15 * 60);
        w.window.tick();
        QVERIFY(w.window.notice);
    }

    void the_notice_totals_the_debt_behind_its_reminders() {
        Shop shop;
        // Saved through the service, this debit has an automatic reminder, so it reaches the
        // notice as a reminder. Its debt must still be in the total, and only once: 150000.
        shop.move(shop.ahmet, "Borçlandır", 150000, "2024-03-01T10:00:00", "2024-03-10");
        Window w(shop);
        w.window.tick();
        QVERIFY(w.window.notice);
        const QStringList texts = labels_of(*w.window.notice);
        QVERIFY2(texts.contains("Toplam beklenen tahsilat: " + w.window.fmt(150000)),
                 qPrintable(texts.join(" | ")));
    }

    void no_notice_while_a_modal_dialog_is_open() {
        Shop shop;
        shop.reminder("Ara", NOW);
        Window w(shop);
        // Starts as true so that the test fails if the responder never ran.
        bool shown_meanwhile = true;
        modal::set_next_responder([&](QDialog& dialog) {
            w.window.tick();
            shown_meanwhile = bool(w.window.notice);
            dialog.reject();
        });
        QVERIFY(w.press("+ Yeni hatırlatma"));
        QVERIFY(!shown_meanwhile);
        // Nothing may be claimed while the notice is held back, or the reminder would count as
        // announced although nobody saw it. The next tick after the dialog has closed shows it.
        QCOMPARE(claims(shop), 0);
        w.window.tick();
        QVERIFY(w.window.notice);
    }

    // The tray agent claims the same occurrences from its own process while the window's ticks
    // run; each occurrence is claimed once, and the window sounds only for ticks that won.
    void the_agent_racing_for_the_same_keys_never_doubles_an_announcement() {
        Shop shop;
        // Twenty rounds of six reminders give 120 occurrences. Each round falls one minute of shop
        // time after the one before, so every round brings something new to win.
        constexpr int rounds = 20;
        constexpr int per_round = 6;
        const QDateTime first = QDateTime::fromString(NOW, Qt::ISODate);
        QSet<QString> expected;
        shop.db->transaction([&](Connection& c) {
            for (int round = 0; round < rounds; ++round)
                for (int i = 0; i < per_round; ++i) {
                    const QString when = at(60LL * round);
                    const qint64 id = c.insert(
                        "INSERT INTO reminders(customer_id, title, event_at, notify_at, user_id, "
                        "created_at) VALUES(?, 'Ara', ?, ?, ?, 'x')",
                        {shop.ahmet, when, when, shop.user_id});
                    // Built in the same way as the keys that both sides claim, so the sets can be
                    // compared at the end.
                    expected.insert(notify::dedupe_key(id, when));
                }
        });
        Window w(shop);
        const QString go = shop.dir.filePath("go");
        QProcess agent;
        // The agent gets the database path, the name to claim under, the file to wait for, the
        // number of rounds and the time of the first round.
        agent.start(CLAIM_RACER_BINARY, {shop.db->path(), notify::CLAIMED_BY_AGENT, go,
                                         QString::number(rounds), first.toString(Qt::ISODate)});
        QVERIFY(agent.waitForStarted());
        // A moment 100 ms ahead, so that both processes can be ready and begin the first round
        // together.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 100;
        {
            // QSaveFile writes to a temporary file and puts it in place on commit, so the agent
            // cannot read a half-written number.
            QSaveFile signal(go);
            QVERIFY(signal.open(QIODevice::WriteOnly));
            signal.write(QByteArray::number(start));
            QVERIFY(signal.commit());
        }
        // The window follows the agent's clock, round for round.
        for (;;) {
            const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - start;
            // A round lasts 40 ms of real time: 85 ms after the start it is round 2 and the shop's
            // clock is set to 12:02. Before the start the value is -1, which the line below raises
            // to round 0. The loop ends after 20 * 40 = 800 ms.
            const qint64 agent_round = elapsed < 0 ? -1 : elapsed / 40;
            if (agent_round >= rounds) break;
            shop.clock.set(first.addSecs(60 * std::max<qint64>(0, agent_round)));
            // Only the window's own claims are counted around the tick, so claims that the agent
            // makes meanwhile do not disturb the check. However many the tick wins, it plays one
            // sound.
            const int won_before = claims(shop, "app");
            const int plays_before = w.plays;
            w.window.tick();
            QCOMPARE(w.plays - plays_before, claims(shop, "app") > won_before ? 1 : 0);
            if (w.window.notice) w.show_notice();
            // Lifts the 15-minute pause. Rounds are only a minute of shop time apart, so otherwise
            // the window would sit out most of the race after its first notice.
            w.window.notice_until.reset();
        }
        // The agent has to be finished before the comparison, since until then its output and its
        // claims may be incomplete.
        QVERIFY(agent.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(agent.readAllStandardError()), QString());
        QCOMPARE(agent.exitCode(), 0);
        const QSet<QString> agent_won = lines_of(agent.readAllStandardOutput());
        QSet<QString> app_won;
        for (const Record& row :
             shop.db->rows("SELECT dedupe_key FROM reminder_notifications WHERE claimed_by='app'"))
            app_won.insert(row.text("dedupe_key"));
        // No key may be won twice and none may be left over: the two sets share nothing, together
        // they are the 120 expected keys, and the table holds exactly that many rows.
        QVERIFY(!app_won.intersects(agent_won));
        QCOMPARE(app_won + agent_won, expected);
        QCOMPARE(claims(shop), int(expected.size()));
        // How the wins are split depends on timing and differs from run to run, so it is only
        // logged.
        qInfo("window won %lld, agent won %lld", qlonglong(app_won.size()),
              qlonglong(agent_won.size()));
    }
};

QTEST_MAIN(RemindersPageTest)
#include "test_reminders_page.moc"
