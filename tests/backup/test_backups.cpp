/*
 * Checks how backups are made and looked after: where a copy goes, its name, who may ask for it,
 * what is recorded, and which old files are removed. The tests run against a live database with a
 * clock that starts at START, so file names and dates are known in advance. Many write settings
 * straight into the database, call create, daily, folder or set_folder on a Backups object, and
 * then look at the folder, the settings and the last audit row. The clock must be moved on before
 * a second copy goes to the same folder, as its time is part of the name.
 */
#include "backup/backup_files.h"
#include "core/clock.h"
#include "fixtures.h"
#include "platform/platform.h"
#include "support/file_modes.h"

using namespace backup_test;

namespace {

const QString ADMIN_ONLY = QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor.");
const QString SIGN_IN_FIRST = QStringLiteral("Önce giriş yapın.");
const QString CHOOSE_FOLDER = QStringLiteral("Mevcut bir yedek klasörü seçin.");
// File names carry this moment as 2024-03-05_143000_000000, so changing it means changing the
// names expected below.
const QDateTime START(QDate(2024, 3, 5), QTime(14, 30));

// Sets environment variables for one test and puts the old values back afterwards.
class Environment {
  public:
    // Runs even when a failed comparison leaves the test early. A variable that did not exist
    // before is removed again instead of being left empty.
    ~Environment() {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    }
    // The old value is saved only on the first call for a name. Otherwise a second call would save
    // the test's own value and the destructor would put that back.
    void set(const char* name, const QString& value) {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
        qputenv(name, value.toLocal8Bit());
    }

  private:
    // An empty optional means that the variable was not set, which differs from being set to an
    // empty text.
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// Writes past Backups and its checks, so a test can set a folder that set_folder would refuse,
// such as one that does not exist.
void set_setting(Database& db, const QString& key, const QString& value) {
    db.transaction([&](Connection& c) {
        c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)", {key, value});
    });
}

// The highest id is the newest entry. The result is dereferenced unchecked, so at least one audit
// row must exist.
Record last_audit(Database& db) {
    return *db.one("SELECT * FROM audit ORDER BY id DESC LIMIT 1");
}

// Folders are listed too, so that one left behind is noticed. A missing folder gives an empty
// list, so an empty result does not prove that the folder exists.
QStringList names_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Qt changes the time only through an open file. ReadWrite keeps the content, where WriteOnly
// would empty the file.
void set_modified(const QString& path, const QDateTime& at) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(at, QFileDevice::FileModificationTime));
}

}  // namespace

class TestBackups : public LiveTest {
    Q_OBJECT

  private slots:
    void init() { open(START); }
    void cleanup() { close(); }

    void manual_backup_is_checked_named_and_recorded() {
        // Taken before the call, because create then writes its settings and its audit row to the
        // live data. The copy shows the state before its own record.
        const QString held = live_->contents();
        Backups backups(service());
        const QString path = backups.create();

        QCOMPARE(path, live_->path("Yedekler/KORVA_CARI_2024-03-05_143000_000000.backup"));
        // The only entry: neither a temporary name nor an SQLite journal is left beside the copy.
        QCOMPARE(names_in(live_->path("Yedekler")),
                 QStringList{"KORVA_CARI_2024-03-05_143000_000000.backup"});
        QCOMPARE(backups.validate(path), path);
        QCOMPARE(backups.last_warning(), QString());
        {
            SqliteHandle copy = open_sqlite(path, SQLITE_OPEN_READONLY);
            QCOMPARE(contents(copy.get()), held);
            Connection c(copy.get());
            // The copy uses a rollback journal and not write-ahead logging, so it is complete as a
            // single file and can be moved by itself.
            QCOMPARE(c.scalar("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
            c.clear_cache();
        }
        QCOMPARE(live_->setting("last_backup"), QStringLiteral("2024-03-05T14:30:00"));
        QCOMPARE(live_->setting("last_backup_file"), path);
        QCOMPARE(live_->setting("backup_warning"), QString());
        const Record audit = last_audit(db());
        QCOMPARE(audit.text("action"), QStringLiteral("Yedek oluşturuldu"));
        QCOMPARE(audit.text("entity"), QStringLiteral("backup"));
        QVERIFY(audit.is_null("entity_id"));
        QCOMPARE(audit.integer("user_id"), live_->admin());
        QCOMPARE(audit.text("detail"),
                 QStringLiteral("{\"file\": \"%1\", \"fallback\": false}").arg(path));
    }

    // A copy holds the PIN hashes: nobody but the owner may read it, wherever it goes. A folder
    // the user chose keeps the permissions the user gave it.
    void copies_are_for_the_owner_only_data() {
        // "where" picks the set-up and "folder" is the place expected, relative to the test's
        // temporary folder. 0700 is expected of folders that the program makes itself, 0755 of the
        // one that existed before.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("folder_mode");
        QTest::newRow("default folder") << "default"
                                        << "data/Yedekler" << 0700;
        QTest::newRow("chosen folder") << "chosen"
                                       << "paylasim" << 0755;
        QTest::newRow("safety copy") << "explicit"
                                     << "data/safety-backups" << 0700;
        QTest::newRow("fallback") << "fallback"
                                  << "data/fallback-backups" << 0700;
    }
    void copies_are_for_the_owner_only() {
        QFETCH(QString, where);
        QFETCH(QString, folder);
        QFETCH(int, folder_mode);
        const testing::UsualUmask umask;
        if (where == u"chosen") {
            QVERIFY(QDir().mkpath(temp(folder)));
            QVERIFY(testing::set_mode(temp(folder), 0755));
            set_setting(db(), "backup_dir", temp(folder));
        }
        // The folder is only named in the settings and never made, which sends the copy to the
        // fallback folder.
        if (where == u"fallback") set_setting(db(), "backup_dir", temp("usb/Yedekler"));
        Backups backups(service());
        const QString path = where == u"explicit" ? backups.create(temp(folder), "RESTORE_ONCESI")
                                                  : backups.create();

        QCOMPARE(QFileInfo(path).absolutePath(), temp(folder));
        QCOMPARE(testing::mode_of(path), 0600);
        QCOMPARE(testing::mode_of(temp(folder)), folder_mode);
        QCOMPARE(names_in(temp(folder)), QStringList{QFileInfo(path).fileName()});
    }

    void prefixes_name_the_copy() {
        Backups backups(service());
        // A folder passed to create is made when it is missing, unlike one from the settings,
        // whose absence leads to the fallback.
        const QString path = backups.create(temp("hedef"), "PRE_IMPORT");
        QCOMPARE(path, temp("hedef/PRE_IMPORT_2024-03-05_143000_000000.backup"));
        QVERIFY(QFile::exists(path));
    }

    // An administrator may make a manual copy, while a plain user may only trigger an automatic
    // one. With nobody signed in even that is refused, and only the system flag lets the call
    // through.
    void rights_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("administrator, manual") << "admin" << false << false << QString();
        QTest::newRow("user, manual") << "user" << false << false << ADMIN_ONLY;
        QTest::newRow("user, automatic") << "user" << true << false << QString();
        QTest::newRow("nobody, manual") << "" << false << false << SIGN_IN_FIRST;
        QTest::newRow("nobody, automatic") << "" << true << false << SIGN_IN_FIRST;
        QTest::newRow("nobody, system") << "" << false << true << QString();
    }
    void rights() {
        QFETCH(QString, role);
        QFETCH(bool, automatic);
        QFETCH(bool, system);
        QFETCH(QString, expected);
        service().sign_out();
        // An empty role leaves nobody signed in after the sign-out above.
        if (!role.isEmpty()) service()._sign_in(add_user(db(), "kisi", role));
        Backups backups(service());
        QString path;
        const QString refusal = refusal_of(
            [&] { path = backups.create(std::nullopt, "PIN_RECOVERY", automatic, system); });
        if (!expected.isEmpty()) {
            QCOMPARE(refusal, expected);
            // The rights are checked before anything is touched: not even the backup folder has
            // been made.
            QVERIFY(!QDir(live_->path("Yedekler")).exists());
            return;
        }
        QVERIFY(QFile::exists(path));
        const Record audit = last_audit(db());
        // The wording follows the automatic flag alone, so a system copy is recorded like a manual
        // one, but without a user.
        QCOMPARE(audit.text("action"), automatic ? QStringLiteral("Otomatik yedek")
                                                 : QStringLiteral("Yedek oluşturuldu"));
        QCOMPARE(audit.is_null("user_id"), role.isEmpty());
    }

    void unwritable_folder_falls_back_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("disk removed, manual") << "removed" << false;
        QTest::newRow("disk removed, automatic") << "removed" << true;
        QTest::newRow("folder under a file") << "under a file" << false;
        QTest::newRow("file cannot be created") << "cannot create" << true;
    }
    void unwritable_folder_falls_back() {
        QFETCH(QString, how);
        QFETCH(bool, automatic);
        // The prefix has to match the automatic flag, as it becomes part of the name that is
        // blocked or expected further down.
        const QString prefix = automatic ? AUTO_DB_PREFIX : DEFAULT_DB_PREFIX;
        QString chosen;
        if (how == u"removed") {
            chosen = temp("usb/Yedekler");
        } else if (how == u"under a file") {
            // A file now stands where the parent folder would have to be, so no folder can be made
            // below it.
            block_folder(temp("engel"));
            chosen = temp("engel/Yedekler");
        } else {
            // The copy's temporary name is taken by a folder, so SQLite cannot create it.
            chosen = temp("paylasim");
            // This works only because the clock stands still at START: the name has to match, to
            // the last digit, the one that create is about to use.
            QVERIFY(QDir().mkpath(chosen + "/" + prefix + "_2024-03-05_143000_000000.partial"));
        }
        set_setting(db(), "backup_dir", chosen);
        // Read after the setting has been changed, since that setting is part of what the copy
        // must contain.
        const QString held = live_->contents();

        Backups backups(service());
        const QString path = backups.create(std::nullopt, prefix, automatic);

        // _YEREL in the name tells a local copy from one in the chosen folder. The time stamp is
        // the same in both.
        const QString expected_name = prefix + "_YEREL_2024-03-05_143000_000000.backup";
        QCOMPARE(path, live_->path("fallback-backups/" + expected_name));
        QCOMPARE(backups.validate(path), path);
        const QString warning =
            QStringLiteral(
                "Seçilen yedek konumuna yazılamadı: %1\n"
                "Yerel güvenlik yedeği alındı: %2\n"
                "Disk bağlantısını kontrol edin. Seçtiğiniz konum değiştirilmedi.")
                .arg(chosen, path);
        QCOMPARE(backups.last_warning(), warning);
        QCOMPARE(live_->setting("backup_warning"), warning);
        // The chosen folder stays in the settings, as the warning promises, so the next backup can
        // try it again.
        QCOMPARE(live_->setting("backup_dir"), chosen);
        QCOMPARE(live_->setting("last_backup_file"), path);
        QCOMPARE(last_audit(db()).text("detail"),
                 QStringLiteral("{\"file\": \"%1\", \"fallback\": true}").arg(path));
        {
            SqliteHandle copy = open_sqlite(path, SQLITE_OPEN_READONLY);
            QCOMPARE(contents(copy.get()), held);
        }
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
        // Creating the path of a missing disk would put the copies on the local disk under that
        // disk's name, so its parent folder must not appear.
        if (how == u"removed") QVERIFY(!QFileInfo::exists(temp("usb")));
        if (how == u"cannot create")
            QCOMPARE(names_in(chosen), QStringList{prefix + "_2024-03-05_143000_000000.partial"});

        // The next backup tries the chosen folder again, and succeeds once it is back.
        QDir(temp("engel")).removeRecursively();
        // The removals cover all the ways of blocking at once. Those that do not apply fail
        // without effect, as their results are not looked at.
        QFile::remove(temp("engel"));
        QDir(chosen).removeRecursively();
        QVERIFY(QDir().mkpath(chosen));
        clock_->advance_seconds(60);
        const QString next = backups.create(std::nullopt, prefix, automatic);
        QCOMPARE(QFileInfo(next).absolutePath(), chosen);
        // A success clears the warning in the object and in the settings, so an old one does not
        // stay on display.
        QCOMPARE(backups.last_warning(), QString());
        QCOMPARE(live_->setting("backup_warning"), QString());
    }

    void both_folders_unwritable_change_nothing() {
        set_setting(db(), "backup_dir", temp("usb/Yedekler"));
        block_folder(live_->path("fallback-backups"));
        // The comparison below covers the settings as well: a backup that failed in both places
        // leaves no trace in the live data.
        const QString held = live_->contents();
        Backups backups(service());
        QCOMPARE(refusal_of([&] { backups.create(); }),
                 QStringLiteral("Yedek alınamadı. Seçilen klasör ve yerel güvenlik klasörü "
                                "erişilebilir değil. Verileriniz değiştirilmedi."));
        QCOMPARE(live_->contents(), held);
        QCOMPARE(live_->integrity(), QStringLiteral("ok"));
    }

    // The fallback folder is free here, yet a copy meant for a given folder must fail with its own
    // message and not land elsewhere.
    void explicit_folder_never_falls_back() {
        block_folder(temp("engel"));
        const QString held = live_->contents();
        Backups backups(service());
        QCOMPARE(
            refusal_of([&] { backups.create(temp("engel/guvenlik"), "PRE_DELETE_CARI"); }),
            QStringLiteral("Güvenlik yedeği alınamadı. Disk ve klasör izinlerini kontrol edin."));
        QVERIFY(!QFileInfo::exists(live_->path("fallback-backups")));
        QCOMPARE(live_->contents(), held);
    }

    void copy_failing_its_check_is_refused_without_fallback() {
        // A file without an active administrator could never be restored: no copy is kept.
        db().transaction([&](Connection& c) { c.exec("UPDATE users SET active=0"); });
        // No active administrator is left, so the call runs with nobody signed in and with the
        // system flag set.
        service().sign_out();
        const QString held = live_->contents();
        Backups backups(service());
        QCOMPARE(refusal_of([&] { backups.create(std::nullopt, "PIN_RECOVERY", false, true); }),
                 QStringLiteral("Yedekte etkin yönetici bulunmuyor."));
        QCOMPARE(names_in(live_->path("Yedekler")), QStringList());
        // The fallback answers a folder that cannot be written, not a copy that fails its check: a
        // second copy of the same data would fail again.
        QVERIFY(!QFileInfo::exists(live_->path("fallback-backups")));
        QCOMPARE(live_->contents(), held);
    }

    void rotation_keeps_thirty_automatic_copies_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("backup folder") << "Yedekler" << QString();
        QTest::newRow("fallback folder") << "fallback-backups"
                                         << "usb";
    }
    void rotation_keeps_thirty_automatic_copies() {
        QFETCH(QString, folder);
        QFETCH(QString, chosen);
        if (!chosen.isEmpty()) set_setting(db(), "backup_dir", temp(chosen));
        Backups backups(service());
        // A real backup to copy from, made in a folder of its own so that the target holds only
        // what the test puts there.
        const QString sample = backups.create(temp("ornek"));
        const QString target = live_->path(folder);
        QVERIFY(QDir().mkpath(target));
        // Thirty older automatic copies, a manual one, an older program's safety copy and a
        // copy that a crash left unfinished; in the fallback folder half are local copies.
        QStringList automatic;
        // The times run from 39 days before START for day 1 to 10 days before for day 30. Names
        // and times give the same order, so day 1 is the oldest either way.
        for (int day = 1; day <= 30; ++day) {
            // In the fallback folder odd days get _YEREL. Sorted by plain name, "2024..." comes
            // before "YEREL...", and day 2 would be the first to go. The test expects day 1, so
            // both kinds must be ranked together by age.
            const QString local = !chosen.isEmpty() && day % 2 ? "_YEREL" : "";
            // The day is padded to two digits: 1 becomes 01. The name for day 30 is no real
            // February date.
            const QString name = QStringLiteral("%1%2_2024-02-%3_120000_000000.backup")
                                     .arg(AUTO_DB_PREFIX, local)
                                     .arg(day, 2, 10, QChar(u'0'));
            QVERIFY(QFile::copy(sample, target + "/" + name));
            set_modified(target + "/" + name, START.addDays(day - 40));
            automatic << name;
        }
        const QStringList others = {"KORVA_CARI_2020-01-01_000000_000000.backup",
                                    "RESTORE_ONCESI_2020-01-01_000000_000000.backup",
                                    AUTO_DB_PREFIX + "_2020-01-01_000000_000000.partial"};
        for (const QString& name : others) {
            QVERIFY(QFile::copy(sample, target + "/" + name));
            // The unfinished copy is one that may still be being written (a minute old); an
            // old one would go as a leftover of a killed process.
            set_modified(target + "/" + name,
                         name.endsWith(".partial") ? START.addSecs(-60) : START.addYears(-4));
        }

        const QString newest = backups.create(std::nullopt, AUTO_DB_PREFIX, true);
        QCOMPARE(QFileInfo(newest).absolutePath(), target);
        // Thirty old automatic copies and the new one make 31, so one has to go: mid(1) leaves out
        // day 1. The other three files do not count and stay, although two of them are years
        // older.
        QStringList expected =
            automatic.mid(1) + others + QStringList{QFileInfo(newest).fileName()};
        expected.sort();
        QCOMPARE(names_in(target), expected);

        // Manual copies are never rotated.
        clock_->advance_seconds(60);
        // One more file and none removed: a manual copy neither counts towards the thirty nor sets
        // off a rotation.
        backups.create();
        QCOMPARE(names_in(target).size(), expected.size() + 1);
    }

    void unfinished_copies_are_not_listed() {
        Backups backups(service());
        const QString finished = backups.create();
        const QString folder = QFileInfo(finished).absolutePath();
        QVERIFY(QFile::copy(finished, folder + "/KORVA_CARI_2024-03-05_150000_000000.partial"));
        // The unfinished file holds a complete backup, so the listing has to go by the name.
        const QFileInfoList listed = backup_files::backup_files(folder);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].absoluteFilePath(), finished);
    }

    void stale_leftovers_of_killed_copies_go_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("removed");
        // One minute past the limit, measured from the test's clock.
        const qint64 stale = backup_files::STALE_AFTER_SECONDS + 60;
        const QString stem = QStringLiteral("KORVA_CARI_OTOMATIK_2024-03-01_120000_000000");
        QTest::newRow("old copy") << stem + ".partial" << stale << true;
        QTest::newRow("old copy's journal") << stem + ".partial-journal" << stale << true;
        QTest::newRow("old workbook") << stem + ".partial.xlsx" << stale << true;
        QTest::newRow("copy of an hour ago") << stem + ".partial" << qint64(3600) << false;
        QTest::newRow("copy from the future") << stem + ".partial" << qint64(-3600) << false;
        // Age alone is not enough: the name must also follow the program's own pattern, since a
        // chosen folder may hold other people's files.
        QTest::newRow("old file of someone else") << "notlar.partial" << stale << false;
        QTest::newRow("old finished backup") << stem + ".backup" << stale << false;
    }
    void stale_leftovers_of_killed_copies_go() {
        QFETCH(QString, name);
        QFETCH(qint64, age);
        QFETCH(bool, removed);
        const QString folder = temp("paylasilan");
        const QString path = folder + "/" + name;
        QVERIFY(QDir().mkpath(folder));
        write_bytes(path, QByteArray(4096, 'x'));
        // Set after the writing, which would otherwise renew the time. A negative age puts the
        // file in the future.
        set_last_change(path, clock_->time().addSecs(-age));
        set_setting(db(), "backup_dir", folder);

        Backups backups(service());
        // Nothing is cleaned up by a separate call; the leftovers go as part of making a backup.
        const QString made = backups.create();

        QCOMPARE(QFileInfo::exists(path), !removed);
        QVERIFY(QFileInfo::exists(made));
    }

    void syncing_reports_what_the_system_refuses() {
        const QString file = temp("kayit.txt");
        write_bytes(file, "veri");
        QVERIFY(platform::sync_to_disk(file));
        QVERIFY(platform::sync_to_disk(dir_->path()));
        QVERIFY(!platform::sync_to_disk(temp("yok.txt")));
        // replace_file returns the error as text, and an empty string means success. A missing
        // source must give some text, whatever its wording.
        QCOMPARE(backup_files::replace_file(temp("yok.txt"), temp("hedef.txt")).isEmpty(), false);
        QCOMPARE(backup_files::replace_file(file, temp("hedef.txt")), QString());
        QCOMPARE(file_bytes(temp("hedef.txt")), QByteArray("veri"));
    }

    void daily_follows_the_mode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("backs_up");
        QTest::newRow("off") << "Kapalı" << false;
        // daily() stays idle in the mode for closing, the same as when backups are off.
        QTest::newRow("on exit") << "Program kapanırken" << false;
        QTest::newRow("daily") << "Her gün" << true;
        QTest::newRow("both") << "Her ikisi" << true;
    }
    void daily_follows_the_mode() {
        QFETCH(QString, mode);
        QFETCH(bool, backs_up);
        set_setting(db(), "backup_mode", mode);
        service().sign_out();
        // A plain user is enough here, because the copy that daily() makes counts as automatic.
        service()._sign_in(add_user(db(), "kasiyer", "user"));
        Backups backups(service());
        const std::optional<QString> first = backups.daily();
        QCOMPARE(first.has_value(), backs_up);
        if (!backs_up) {
            QVERIFY(!QDir(live_->path("Yedekler")).exists());
            return;
        }
        QCOMPARE(QFileInfo(*first).fileName(), AUTO_DB_PREFIX + "_2024-03-05_143000_000000.backup");
        QCOMPARE(last_audit(db()).text("action"), QStringLiteral("Otomatik yedek"));

        clock_->set(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
        // Still the same date as the first copy, so nothing is made and the optional is empty. Two
        // seconds later the date has changed and a copy is due, though less than ten hours have
        // passed since the first.
        QVERIFY(!backups.daily());
        clock_->set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
        const std::optional<QString> second = backups.daily();
        QVERIFY(second);
        QCOMPARE(live_->setting("last_backup"), QStringLiteral("2024-03-06T00:00:01"));
    }

    // A manual backup counts too: an hour later daily() makes none, but it does the next morning.
    void earlier_backup_of_the_day_counts() {
        Backups backups(service());
        backups.create();
        clock_->advance_seconds(3600);
        QVERIFY(!backups.daily());
        clock_->set(QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
        QVERIFY(backups.daily());
    }

    void default_folder_data() {
        QTest::addColumn<QString>("program");      // folder of the executable, relative
        QTest::addColumn<QString>("protect");      // ProgramFiles, relative; empty: not set
        QTest::addColumn<bool>("beside_program");  // expected: Yedekler beside the program
        QTest::newRow("development run") << ""
                                         << "" << false;
        QTest::newRow("packaged, own folder") << "uygulama"
                                              << "" << true;
        QTest::newRow("packaged, in ProgramFiles") << "Programs/ZEMBRA"
                                                   << "Programs" << false;
        QTest::newRow("ProgramFiles in other letter case") << "Programs/ZEMBRA"
                                                           << "PROGRAMS" << false;
        // "Programs2" starts with the letters of "Programs" but is another folder. A plain
        // comparison of the beginnings would take it for protected.
        QTest::newRow("only a name prefix in common") << "Programs2/ZEMBRA"
                                                      << "Programs" << true;
        // A file named "engel" blocks this path, so the default moves to the data folder.
        QTest::newRow("program folder not writable") << "engel/ZEMBRA"
                                                     << "" << false;
    }
    void default_folder() {
        QFETCH(QString, program);
        QFETCH(QString, protect);
        QFETCH(bool, beside_program);
        Environment environment;
        environment.set("ProgramFiles", protect.isEmpty() ? QString() : temp(protect));
        // Emptied so that the value on the machine running the test cannot influence the outcome.
        environment.set("WINDIR", "");
        QVERIFY(QDir().mkpath(temp("Programs")));
        block_folder(temp("engel"));
        // Without a value there is no program folder to consider, as in a run from the development
        // tree.
        const std::optional<QString> program_folder =
            program.isEmpty() ? std::nullopt : std::optional<QString>(temp(program));

        Backups backups(service(), program_folder);
        const QString chosen = backups.folder();
        const QString beside = temp(program + "/Yedekler");
        QCOMPARE(chosen, beside_program ? beside : live_->path("Yedekler"));
        // Asking for the default folder also creates it, unlike asking for a chosen one.
        QVERIFY(QFileInfo(chosen).isDir());
        QCOMPARE(names_in(chosen), QStringList());  // the probe file is gone again
        // A program folder that is ruled out must not be left with an empty Yedekler in it.
        if (!beside_program && !program.isEmpty()) QVERIFY(!QFileInfo::exists(beside));
    }

    void default_folder_is_retried_after_a_failure() {
        block_folder(live_->path("Yedekler"));
        Backups backups(service());
        const QString refusal = refusal_of([&] { backups.folder(); });
        QVERIFY2(refusal.contains(live_->path("Yedekler")), qPrintable(refusal));
        // create gives the same refusal and does not turn to the fallback folder as it does for a
        // chosen folder that fails.
        QCOMPARE(refusal_of([&] { backups.create(); }), refusal);
        QFile::remove(live_->path("Yedekler"));
        // The same object succeeds once the obstacle is gone, so a failed attempt must not be
        // remembered.
        QCOMPARE(backups.folder(), live_->path("Yedekler"));
    }

    // The path comes back as stored and nothing is created. Whether it can be written shows only
    // when a copy is made.
    void chosen_folder_is_taken_without_test() {
        set_setting(db(), "backup_dir", temp("yok/olan"));
        Backups backups(service());
        QCOMPARE(backups.folder(), temp("yok/olan"));
        QVERIFY(!QFileInfo::exists(temp("yok")));
    }

    // The rows are filled in before init() has opened the test's folder, so "@" marks the place
    // where set_folder puts its path.
    void set_folder_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << "Yedekler"
                                  << "admin" << CHOOSE_FOLDER;
        QTest::newRow("missing") << "@/yok"
                                 << "admin" << CHOOSE_FOLDER;
        QTest::newRow("a file") << "@/dosya"
                                << "admin" << CHOOSE_FOLDER;
        QTest::newRow("empty") << ""
                               << "admin" << CHOOSE_FOLDER;
        // The folder exists, so only the missing right can cause this refusal.
        QTest::newRow("user role") << "@/secilen"
                                   << "user" << ADMIN_ONLY;
        QTest::newRow("existing") << "@/secilen/../secilen/."
                                  << "admin" << QString();
    }
    void set_folder() {
        QFETCH(QString, given);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        QVERIFY(QDir().mkpath(temp("secilen")));
        block_folder(temp("dosya"));
        // An old warning is put in place first, so that the test can tell a cleared setting from
        // one that was never filled.
        set_setting(db(), "backup_warning", "eski uyarı");
        if (role != u"admin") {
            service().sign_out();
            service()._sign_in(add_user(db(), "kasiyer", role));
        }
        given.replace("@", dir_->path());
        Backups backups(service());
        const QString refusal = refusal_of([&] { backups.set_folder(given); });
        if (!expected.isEmpty()) {
            QCOMPARE(refusal, expected);
            // A refused choice changes nothing: the warning about the folder still in use remains.
            QCOMPARE(live_->setting("backup_warning"), QStringLiteral("eski uyarı"));
            return;
        }
        // The path was given with "..", "." and a repeated name, but is stored in canonical form.
        QCOMPARE(live_->setting("backup_dir"), QFileInfo(temp("secilen")).canonicalFilePath());
        QCOMPARE(live_->setting("backup_warning"), QString());
        QCOMPARE(last_audit(db()).text("action"), QStringLiteral("Ayarlar değişti"));
        QCOMPARE(backups.folder(), QFileInfo(temp("secilen")).canonicalFilePath());
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
