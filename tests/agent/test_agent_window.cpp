// The agent's icon, notices and pop-up in one process: what is shown, where, and what
// "Göster" and "Daha sonra (15 dk)" do.
#include "agent/main_program.h"
#include "agent/reminder_agent.h"
#include "core/clock.h"
#include "tests/agent/agent_fixture.h"
#include "tests/ui/kit_test.h"

#include <QtTest>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <algorithm>

using namespace zembra;
using namespace zembra::agent;
using agent_test::DataFolder;

namespace {

// The polling tests put this time into clock::Fake, so a due time has a fixed distance from now: a
// reminder of 09:00 is ten minutes late and is titled as missed, while those of 09:07 and 09:08
// are three and two minutes late.
const QDateTime NINE_TEN(QDate(2024, 3, 5), QTime(9, 10));

// A stand-in for the main program that notes where and with what it was started.
QString stand_in(const QString& folder) {
    const QString script = QDir(folder).filePath(QStringLiteral("ZEMBRA"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // Each start appends one line with the working directory and the number of arguments, so
    // counting lines counts starts. The path is relative: the text lands beside the script only if
    // the agent starts it with the script's own folder as working directory, which is where
    // Agent::started() looks.
    file.write("#!/bin/sh\necho \"$(pwd) $#\" >> started.txt\n");
    // Closing flushes the buffered text, so the script is complete before anything can run it.
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// A file that is missing or can't be opened reads as empty. "Not started yet" is therefore an
// ordinary value that the QTRY macros can poll and that compares equal to QString().
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The search goes through nested children too, so the tests do not depend on how the pop-up lays
// out its labels.
QStringList texts_of(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

// Polls once and waits until the poll's outcome is handled on the window thread.
bool poll_now(ReminderAgent& agent) {
    // The spy has to be connected before the poll starts. wait() counts only signals that arrive
    // while it runs the event loop, and returns false if none comes within 20 seconds.
    QSignalSpy done(&agent, &ReminderAgent::polled);
    agent.poll();
    return done.wait(20000);
}

// One agent with its settings and a script in place of the main program. The default interval of
// 3600 * 1000 ms, one hour, keeps repeated polls out of a short test. The flag behind `running`
// must outlive this object, since it is read through the pointer.
struct Agent {
    explicit Agent(DataFolder& folder, bool* running = nullptr, int poll_ms = 3600 * 1000) {
        // The folder must exist before stand_in() writes into it a few lines below.
        bin.emplace();
        settings.data_dir = folder.path();
        settings.poll_interval_ms = poll_ms;
        // The button offers 15 minutes; 200 ms lets a test see the pop-up go and come back.
        settings.popup_snooze_ms = 200;
        settings.main_program = stand_in(bin->path());
        // The pointer is captured, not its value, so each call reads the flag as it is then. A
        // null pointer means the main program is closed.
        settings.main_running = [running] { return running && *running; };
        agent = std::make_unique<ReminderAgent>(settings);
    }
    QString started() const { return read(bin->filePath(QStringLiteral("started.txt"))); }

    // Members are destroyed in reverse order: the agent goes first, while its settings and the
    // script's folder still exist.
    std::optional<QTemporaryDir> bin;
    AgentSettings settings;
    std::unique_ptr<ReminderAgent> agent;
};

}  // namespace

class AgentWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        prepare_kit();
        // The expected amount "12.500,50 TL" has Turkish separators. Setting the default locale
        // keeps the machine's own locale from deciding how code that relies on it writes numbers.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void the_tray_icon_has_its_tool_tip_and_menu() {
        DataFolder folder;
        Agent a(folder);
        QCOMPARE(a.agent->tray().toolTip(), QStringLiteral("ZEMBRA Hatırlatıcı"));
        QStringList captions;
        for (const QAction* action : a.agent->menu().actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(captions, (QStringList{"ZEMBRA'yu Aç", "-", "Çıkış"}));
        // folder.create() was not called, so this shows that starting the agent does not create a
        // data file by itself.
        QVERIFY(!QFileInfo::exists(folder.data_file()));
        QVERIFY(folder.log_count(QStringLiteral("REMINDER_AGENT_STARTED pid=")) == 1);
    }

    void one_reminder_shows_its_pop_up_in_the_corner_with_sound() {
        DataFolder folder;
        folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00", QStringLiteral("Çek tahsili"));
        const QString record = folder.dir.filePath(QStringLiteral("sound.txt"));
        // The variable belongs to the whole process. It is set before the agent exists and removed
        // once the poll is handled, so that later tests do not record into this folder.
        qputenv("ZEMBRA_TEST_SOUND_RECORD", record.toLocal8Bit());
        clock::Fake clock(NINE_TEN);
        Agent a(folder);
        QVERIFY(poll_now(*a.agent));
        qunsetenv("ZEMBRA_TEST_SOUND_RECORD");

        QCOMPARE(a.agent->last_announced(), std::optional<qint64>(id));
        QCOMPARE(a.agent->last_message()->title, QStringLiteral("Kaçırılmış Hatırlatma"));
        QCOMPARE(a.agent->last_message()->text,
                 QStringLiteral("Çek tahsili\nZaman: 05.03.2024 09:00"));
        QVERIFY(read(record).endsWith(QStringLiteral("assets/reminder-notification.wav\n")));
        QCOMPARE(folder.log_count(QStringLiteral("MISSED_REMINDER_NOTIFICATION_SHOWN")), 1);
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_SOUND_PLAYED")), 1);

        QCOMPARE(a.agent->popups().size(), size_t(1));
        ReminderPopup* popup = a.agent->popups().front();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->width(), POPUP_WIDTH);
        const QStringList texts = texts_of(*popup);
        for (const char* wanted : {"Kaçırılmış Hatırlatma", "Yılmaz Gıda", "Çek tahsili",
                                   "12.500,50 TL", "Zaman: 05.03.2024 09:00"})
            QVERIFY2(texts.contains(QString::fromUtf8(wanted)), qPrintable(texts.join(" | ")));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is left + width - 1, so 1 is added to get the real edge: an area 1920
        // wide from x = 0 has right() 1919 and its edge at 1920. The position is retried because a
        // window may reach its place only after it is shown.
        QTRY_COMPARE(popup->geometry().right() + 1, area.right() + 1 - POPUP_MARGIN);
        QCOMPARE(popup->geometry().bottom() + 1, area.bottom() + 1 - POPUP_BOTTOM_CLEARANCE);
        QVERIFY(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void several_reminders_share_one_pop_up_without_customer_or_amount() {
        DataFolder folder;
        folder.create();
        folder.reminder("2024-03-05T09:07:00");
        folder.reminder("2024-03-05T09:08:00");
        folder.db->connection().exec(
            "INSERT INTO settings(key, value) VALUES('reminder_sound_enabled', '0')");
        const QString record = folder.dir.filePath(QStringLiteral("sound.txt"));
        qputenv("ZEMBRA_TEST_SOUND_RECORD", record.toLocal8Bit());
        clock::Fake clock(NINE_TEN);
        Agent a(folder);
        QVERIFY(poll_now(*a.agent));
        qunsetenv("ZEMBRA_TEST_SOUND_RECORD");
        QCOMPARE(a.agent->last_message()->title, QStringLiteral("ZEMBRA Hatırlatmaları"));
        // The recording variable was set during the poll, so a missing record file means the
        // setting '0' kept the sound from playing.
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(a.agent->popups().size(), size_t(1));
        const QStringList texts = texts_of(*a.agent->popups().front());
        QVERIFY2(texts.contains(QStringLiteral("2 hatırlatmanız var")),
                 qPrintable(texts.join("|")));
        QVERIFY(!texts.contains(QStringLiteral("Yılmaz Gıda")));
        QVERIFY(!texts.join(u' ').contains(QStringLiteral("TL")));
    }

    // A poll that waits out the main program's long write transaction does so off the window
    // thread: the tray menu and the pop-ups keep answering, no second poll starts meanwhile,
    // and the claim follows once the lock is free.
    void the_window_thread_answers_while_a_poll_waits_for_the_lock() {
        DataFolder folder;
        folder.create();
        const qint64 id = folder.reminder("2024-03-05T09:00:00");
        Connection& holder = folder.db->connection();
        // IMMEDIATE takes the write lock at once, without a write, so the agent cannot claim the
        // reminder until the COMMIT.
        holder.exec("BEGIN IMMEDIATE");
        clock::Fake clock(NINE_TEN);
        Agent a(folder, nullptr, 100);
        // The lock is held for 3000 ms, less than this timeout, so the waiting poll can still
        // succeed. With a timeout under 3000 ms it would give up first.
        QCOMPARE(a.settings.busy_timeout_ms, 5000);

        QElapsedTimer running;
        running.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer beat;
        // Measures the longest time the window thread went without a turn. Beats at 10, 20 and
        // 2900 ms would give 2880 and fail the limit of 1000.
        connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, running.elapsed() - last);
            last = running.elapsed();
        });
        beat.start(10);
        bool released = false;
        // This timer also runs on the window thread. A poll that blocked that thread would hold
        // back the COMMIT it is waiting for.
        QTimer::singleShot(3000, [&] {
            holder.exec("COMMIT");
            released = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(a.agent->last_announced() == std::optional<qint64>(id), 15000);
        beat.stop();
        QVERIFY2(longest < 1000, qPrintable(QStringLiteral("%1 ms without a turn").arg(longest)));
        // Claimed only once the other transaction had ended.
        QVERIFY(released);
        // Time for about three more polls at 100 ms, none of which may announce or claim the
        // reminder again.
        QTest::qWait(300);
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_ANNOUNCED")), 1);
        QCOMPARE(folder.claims(QStringLiteral("claimed_by='agent'")), qint64(1));
        QCOMPARE(folder.log_count(QStringLiteral("Hatırlatma kontrolü başarısız")), 0);
    }

    void the_same_set_opens_one_pop_up_and_a_snooze_brings_it_back() {
        DataFolder folder;
        Agent a(folder);
        Announcement announcement;
        announcement.reminders = {{7, QStringLiteral("Ara"), "2024-03-05T09:08:00", false}};
        announcement.sound = false;
        a.agent->announce(announcement);
        a.agent->announce(announcement);
        QCOMPARE(a.agent->popups().size(), size_t(1));
        QVERIFY(gui_click(*a.agent->popups().front(), QStringLiteral("Daha sonra (15 dk)")));
        // The empty list has to be seen within the 200 ms snooze; the next line then waits for the
        // pop-up to return.
        QTRY_COMPARE(a.agent->popups().size(), size_t(0));
        QTRY_COMPARE_WITH_TIMEOUT(a.agent->popups().size(), size_t(1), 5000);
        QVERIFY(texts_of(*a.agent->popups().front()).contains(QStringLiteral("Ara")));
        // Nothing of a snooze reaches the data file or the main program.
        QVERIFY(!QFileInfo::exists(folder.dir.filePath(MARKER_FILE_NAME)));
        QCOMPARE(a.started(), QString());
    }

    void show_writes_the_marker_and_starts_the_main_program_when_closed() {
        DataFolder folder;
        Agent a(folder);
        Announcement announcement;
        announcement.reminders = {{17, QStringLiteral("Ara"), "2024-03-05T09:08:00", false}};
        announcement.sound = false;
        a.agent->announce(announcement);
        QVERIFY(gui_click(*a.agent->popups().front(), QStringLiteral("Göster")));
        // Compared without waiting: the marker must be complete when the click returns, while the
        // start of the program is waited for below.
        QCOMPARE(read(folder.dir.filePath(MARKER_FILE_NAME)),
                 QStringLiteral("{\"reminder_id\": 17}"));
        // The script reports its real directory, so symbolic links in the temporary path are
        // resolved before comparing. The 0 means it was started without arguments.
        QTRY_COMPARE_WITH_TIMEOUT(a.started(),
                                  QFileInfo(a.bin->path()).canonicalFilePath() + " 0\n", 10000);
        QTRY_COMPARE(a.agent->popups().size(), size_t(0));
        QCOMPARE(folder.log_count(QStringLiteral("REMINDER_OPEN_REQUESTED")), 1);
    }

    void a_click_on_the_tray_message_asks_for_the_last_announced_reminder() {
        DataFolder folder;
        Agent a(folder);
        Announcement announcement;
        announcement.reminders = {{21, QStringLiteral("Ara"), "2024-03-05T09:08:00", false},
                                  {22, QStringLiteral("Ara"), "2024-03-05T09:09:00", false}};
        announcement.sound = false;
        a.agent->announce(announcement);
        // Emitted directly, so the test needs no desktop that shows tray messages. Of the two
        // reminders announced, the first in the list, 21, is the one asked for.
        emit a.agent->tray().messageClicked();
        QCOMPARE(read(folder.dir.filePath(MARKER_FILE_NAME)),
                 QStringLiteral("{\"reminder_id\": 21}"));
        QTRY_COMPARE_WITH_TIMEOUT(a.started().count(u'\n'), 1, 10000);
    }

    void show_with_the_main_program_open_writes_the_marker_only() {
        DataFolder folder;
        bool running = true;
        Agent a(folder, &running);
        a.agent->show_request(std::nullopt);
        QCOMPARE(read(folder.dir.filePath(MARKER_FILE_NAME)),
                 QStringLiteral("{\"reminder_id\": null}"));
        a.agent->open_main();
        // A program started by mistake needs a moment to write its line; an immediate check would
        // pass too early.
        QTest::qWait(300);
        QCOMPARE(a.started(), QString());
    }

    void a_bad_marker_is_replaced_and_an_unwritable_one_still_starts() {
        DataFolder folder;
        Agent a(folder);
        const QString marker = folder.dir.filePath(MARKER_FILE_NAME);
        {
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The byte 0xff never occurs in valid UTF-8, so these 3,145,728 bytes cannot be read
            // as a marker. The comparison below requires the whole content to be replaced.
            file.write(QByteArray(3 * 1024 * 1024, '\xff'));
        }
        a.agent->show_request(5);
        QCOMPARE(read(marker), QStringLiteral("{\"reminder_id\": 5}"));

        QFile::remove(marker);
        // A folder under the marker's name makes writing the file fail. The file is removed first
        // because mkdir fails on a name already in use.
        QVERIFY(QDir(folder.path()).mkdir(MARKER_FILE_NAME));
        a.agent->show_request(6);
        QCOMPARE(folder.log_count(QStringLiteral("pending_reminder.json yazılamadı")), 1);
        // Two lines, one for each request: 5 with its marker written and 6 without.
        QTRY_VERIFY_WITH_TIMEOUT(a.started().count(u'\n') == 2, 10000);
    }

    void a_missing_main_program_is_logged() {
        DataFolder folder;
        Agent a(folder);
        a.settings.main_program = a.bin->filePath(QStringLiteral("yok/ZEMBRA"));
        // The agent was built with the earlier path, so a new one is made from the changed
        // settings.
        a.agent = std::make_unique<ReminderAgent>(a.settings);
        a.agent->open_main();
        QCOMPARE(folder.log_count(QStringLiteral("ZEMBRA.exe bulunamadı: ") +
                                  a.bin->filePath(QStringLiteral("yok/ZEMBRA"))),
                 1);
    }

    // A copy of the data file in the home fallback folder is named in the log at start; the
    // agent goes on with its own folder's file.
    void a_stray_copy_of_the_data_file_is_logged_at_start() {
        DataFolder folder;
        QTemporaryDir home;
        const QByteArray saved_home = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("KORVA-Cari")));
        QFile stray(home.filePath(QStringLiteral("KORVA-Cari/cari.sqlite3")));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("SQLite format 3");
        stray.close();
        AgentSettings settings = AgentSettings::for_data_dir(folder.path());
        settings.poll_interval_ms = 3600 * 1000;
        // Searched while HOME still points to the temporary folder, as is the agent's start below.
        // HOME is restored before the comparisons, so a failing one cannot leave it changed for
        // later tests.
        const QStringList copies = settings.find_stray_copies();
        { ReminderAgent agent(settings); }
        qputenv("HOME", saved_home);
        QCOMPARE(copies, QStringList{stray.fileName()});
        QCOMPARE(folder.log_count(QStringLiteral("Birden fazla KORVA CARİ veri konumu tespit "
                                                 "edildi, yalnızca beklenen konum "
                                                 "kullanılıyor: ")),
                 1);
    }

  private:
    // Clicks the first button with exactly this caption, at any depth. It returns false if there
    // is none, so callers wrap it in QVERIFY. As it is not a slot, Qt Test does not run it as a
    // test.
    static bool gui_click(const QWidget& root, const QString& text) {
        for (QPushButton* button : root.findChildren<QPushButton*>())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        return false;
    }
};

QTEST_MAIN(AgentWindowTest)
#include "test_agent_window.moc"
