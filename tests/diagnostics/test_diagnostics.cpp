/*
 * Checks the diagnostics functions against folders and values made up by the tests, from path
 * comparison and the searches for mirrors, store entries and other copies to the write probe, the
 * warning throttle and the texts people read. Tests that need files build a Places first, which
 * points the environment at a temporary folder, and then lay out what the searched function is to
 * find or to ignore. Findings meet in a Report: collect fills one from the machine, while the text
 * tests fill theirs by hand, so that wording and order can be compared exactly. Places has to
 * stand before a database or a search that depends on it, and as the first local it is also the
 * last to be destroyed.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/texts.h"
#include "platform/storage.h"
#include "tests/diagnostics/places.h"

#include <QTest>

#include <unistd.h>

using namespace zembra;
using namespace zembra::diagnostics;
using namespace diagnostics_test;

namespace {

// Handed to uninstall_record_path to plant an installer record. It has to be the id that
// detect_multiple_install_locations looks up, otherwise the "other folder" row below would find no
// record and so no conflict.
const QString APP_ID_RECORD = QStringLiteral("{07F956E5-699E-4B1A-A31B-A9AFB193ABD0}");

// Resolves links, which matters because the temporary folder may itself be reached through one. Qt
// gives an empty string for a path that does not exist, so the file or folder has to be made
// before this is called.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Hidden files are listed as well, so a probe file with a leading dot would show up as a leftover.
// A missing folder also gives an empty list, so an empty result does not prove that the folder
// exists.
QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The lines the log received while it lives.
class LogCapture {
  public:
    // The log lies in a temporary folder of its own, apart from Places, so it cannot turn up in
    // the folder listings a test compares.
    LogCapture() { log::attach(dir_.filePath("test.log"), 1000000, 1); }
    // The destructor body runs before dir_ is destroyed, so the log lets go of its file before the
    // folder is removed.
    ~LogCapture() { log::detach(); }
    // Reads the file afresh at each call. If it cannot be opened the text is empty, so a check
    // that a word is absent also passes when nothing was logged.
    QString text() const {
        QFile file(dir_.filePath("test.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    QTemporaryDir dir_;
};

// The path need not exist: the text functions tested with these entries just format the values.
// The time is in seconds since the epoch, so the date people see depends on the local time zone.
FoundFile copy_at(const QString& path, qint64 size) {
    return {path, size, 1710410400.0};  // 14.03.2024 10:00 UTC
}

// The baseline for the text tests: both write tests passed, no redirection, no copies and no
// conflict. service_lines_with_every_finding starts from it and changes the fields one by one.
ServiceFacts ordinary_facts() {
    ServiceFacts facts;
    facts.version = QStringLiteral("2.1.0");
    facts.platform = QStringLiteral("Linux-6.1-x86_64 (Debian 12)");
    facts.executable = QStringLiteral("/opt/zembra/ZEMBRA");
    facts.data_file = QStringLiteral("/home/ali/KORVA-Cari/cari.sqlite3");
    // 3 * 1048576 + 524288 is 3670016 bytes, exactly three and a half times 1048576, which the
    // report shows as "3.50 MB".
    facts.data_size = 3 * 1048576 + 524288;
    facts.data_modified = QDateTime(QDate(2024, 3, 14), QTime(9, 5));
    facts.backup_folder = QStringLiteral("/media/usb/Yedek");
    facts.backup_write_ok = true;
    // The order is checked, suspected, real path, expected path. The two paths are equal here, so
    // a mix-up would not show; the other service_lines test uses different ones.
    facts.report.redirection = {true, false, facts.data_file, facts.data_file};
    facts.report.data_write_ok = true;
    return facts;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table whose rows
// the slot of the same name reads with QFETCH. Some slots share their name with the library
// function they test; inside the class that name means the slot, which is why those calls are
// written with diagnostics:: in front.
class DiagnosticsTest : public QObject {
    Q_OBJECT

  private slots:
    // --- where the data file really is -------------------------------------------------

    void compare_paths_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("real");
        QTest::addColumn<bool>("suspected");
        QTest::newRow("same") << "/home/ali/KORVA-Cari/cari.sqlite3"
                              << "/home/ali/KORVA-Cari/cari.sqlite3" << false;
        // Letter case is ignored even though a Linux file system tells these two names apart.
        // Without that, a path spelled differently from the name on disk would be reported as a
        // sandbox.
        QTest::newRow("letter case") << "/home/ali/KORVA-Cari/cari.sqlite3"
                                     << "/home/ali/korva-cari/CARI.sqlite3" << false;
        QTest::newRow("trailing separator") << "/home/ali/KORVA-Cari/"
                                            << "/home/ali/KORVA-Cari" << false;
        // The real path ends in the complete expected path but has a mirror root and a volume
        // folder in front. A comparison of the endings alone would miss this.
        QTest::newRow("mirror") << "/home/ali/KORVA-Cari/cari.sqlite3"
                                << "/VTRoot/HarddiskVolume3/home/ali/KORVA-Cari/cari.sqlite3"
                                << true;
    }
    void compare_paths() {
        QFETCH(QString, expected);
        QFETCH(QString, real);
        QFETCH(bool, suspected);
        const Redirection result = diagnostics::compare_paths(expected, real);
        // Having a real path is enough to count as checked, whatever the comparison then says.
        QVERIFY(result.checked);
        QCOMPARE(result.suspected, suspected);
        // Both paths come back as they were given, not in the form used for comparing. In the
        // "letter case" row real_path keeps its capital CARI.
        QCOMPARE(result.expected_path, expected);
        QCOMPARE(result.real_path, real);
    }

    // Without a real path there is nothing to compare, and that must stay distinct from a clean
    // answer: checked is false, and suspected is false too, so that not knowing raises no alarm.
    void no_final_path_is_not_checked() {
        const Redirection result =
            diagnostics::compare_paths(QStringLiteral("/x/cari.sqlite3"), std::nullopt);
        QVERIFY(!result.checked);
        QVERIFY(!result.suspected);
        QVERIFY(!result.real_path);
        QCOMPARE(result.expected_path, QStringLiteral("/x/cari.sqlite3"));
    }

    // A data folder reached through a link is where the link leads, not a sandbox.
    void a_linked_data_folder_is_not_redirected() {
        Places places;
        write_file(places.path("real/cari.sqlite3"));
        // The link points at the folder, not the file, so the difference lies in the middle of the
        // path.
        QVERIFY(QFile::link(places.path("real"), places.path("linked")));
        const Redirection result = detect_redirection(places.path("linked/cari.sqlite3"));
        QVERIFY(result.checked);
        QVERIFY(!result.suspected);
        // The expected path is resolved as well. If it kept "linked" while the real path said
        // "real", each data folder behind a link would look redirected.
        QCOMPARE(result.expected_path, canonical(places.path("real/cari.sqlite3")));
        QCOMPARE(result.real_path, canonical(places.path("real/cari.sqlite3")));
    }

    void a_missing_data_file_is_not_checked() {
        Places places;
        const Redirection result = detect_redirection(places.path("nothing/cari.sqlite3"));
        QVERIFY(!result.checked);
        // The path comes back unresolved, since a file that does not exist has no canonical path.
        // It is compared with the plain path for the same reason.
        QCOMPARE(result.expected_path, places.path("nothing/cari.sqlite3"));
    }

    // --- sandbox mirrors ---------------------------------------------------------------

    void no_mirror_root_means_nothing_present() {
        // Places names VTRoot in the environment but does not create it, so the root is really
        // absent here.
        Places places;
        const Mirrors mirrors =
            vtroot_mirrors(places.path("home/cari.sqlite3"), places.path("VTRoot"));
        QVERIFY(!mirrors.present);
        QVERIFY(mirrors.matches.empty());
    }

    void mirrors_are_looked_for_in_each_volume_folder_only() {
        Places places;
        // The drive is dropped before the path is looked up: C:/Users/ali/... is searched as
        // Users/ali/... below a volume folder. The path is plain text here and need not exist on
        // the machine running the test.
        const QString windows_path =
            QStringLiteral("C:/Users/ali/AppData/Local/KORVA-Cari/cari.sqlite3");
        const QString root = places.path("VTRoot");
        write_file(root + "/HarddiskVolume3/Users/ali/AppData/Local/KORVA-Cari/cari.sqlite3",
                   "12345");
        // A volume folder without a copy must neither end the search nor add a match.
        QDir().mkpath(root + "/HarddiskVolume4");
        // Deeper than the volume folders nothing is looked at.
        write_file(root +
                   "/HarddiskVolume4/deeper/Users/ali/AppData/Local/KORVA-Cari/cari.sqlite3");
        // A copy directly below the root has no volume folder above it. Users would be taken for
        // the volume there, and the path looked for would begin Users/Users.
        write_file(root + "/Users/ali/AppData/Local/KORVA-Cari/cari.sqlite3");
        const Mirrors mirrors = vtroot_mirrors(windows_path, root);
        QVERIFY(mirrors.present);
        QCOMPARE(mirrors.matches.size(), size_t{1});
        QCOMPARE(mirrors.matches[0].path,
                 root + "/HarddiskVolume3/Users/ali/AppData/Local/KORVA-Cari/cari.sqlite3");
        // The five bytes of "12345" written above, so the size is that of the mirrored copy and
        // not of the path asked about.
        QCOMPARE(mirrors.matches[0].size, qint64{5});
        QVERIFY(mirrors.matches[0].modified > 0);
    }

    // With no drive letter to drop, /home/ali/... is looked for below the volume folder with all
    // its parts. The folder is called vol1 here, so the search does not depend on names such as
    // HarddiskVolume3.
    void a_path_without_drive_is_taken_whole() {
        Places places;
        const QString root = places.path("VTRoot");
        write_file(root + "/vol1/home/ali/KORVA-Cari/cari.sqlite3");
        const Mirrors mirrors = vtroot_mirrors("/home/ali/KORVA-Cari/cari.sqlite3", root);
        QCOMPARE(mirrors.matches.size(), size_t{1});
    }

    // --- the redirection store ---------------------------------------------------------

    void is_own_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("data folder") << "KORVA-Cari" << true;
        // The Unicode lower case of the Turkish İ is an i followed by a combining dot, so a plain
        // lower-case comparison with "cari" would miss names written in Turkish capitals.
        QTest::newRow("data folder, dotted capital") << "KORVA-CARİ" << true;
        QTest::newRow("data file, dotted capital") << "CARİ.SQLITE3" << true;
        QTest::newRow("data file") << "cari.sqlite3" << true;
        QTest::newRow("write-ahead log") << "cari.sqlite3-wal" << true;
        QTest::newRow("program folder") << "ZEMBRA" << true;
        QTest::newRow("agent") << "KORVA_Cari_Reminder.exe" << true;
        // Backup names carry a time stamp, so they have to be recognised by their form and cannot
        // be compared with a fixed list.
        QTest::newRow("backup copy") << "KORVA_CARI_20240314_101500.backup" << true;
        QTest::newRow("maker") << "korva" << true;
        // "Cari" is an ordinary word in the names of ledger programs. This row and the ones after
        // it keep the match from loosening into "contains cari" or "begins with korva".
        QTest::newRow("another ledger program") << "Cari Takip Pro" << false;
        QTest::newRow("word inside") << "Kartcari" << false;
        QTest::newRow("another program's data file") << "cari.db" << false;
        QTest::newRow("another maker") << "Korvacı Yazılım" << false;
        QTest::newRow("caribou") << "caribou" << false;
    }
    void is_own_name() {
        QFETCH(QString, name);
        QFETCH(bool, own);
        QCOMPARE(diagnostics::is_own_name(name), own);
    }

    void a_store_of_other_programs_is_no_signal() {
        Places places;
        const QString store = places.path("local/VirtualStore");
        write_file(store + "/Program Files (x86)/Cari Takip Pro/cari.db");
        write_file(store + "/Program Files (x86)/Kartcari/ayarlar.ini");
        // An empty folder is enough for this case, because the search judges names and not
        // contents.
        QDir().mkpath(store + "/Windows/caribou");
        const StoreSignal signal = virtualstore_signal(store);
        QVERIFY(!signal.found);
        QVERIFY(signal.matches.isEmpty());
        // A store that does not exist and a machine that has no store path at all both count as
        // nothing found, not as an error.
        QVERIFY(!virtualstore_signal(places.path("local/absent")).found);
        QVERIFY(!virtualstore_signal(std::nullopt).found);
    }

    void own_entries_are_found_down_to_four_levels() {
        Places places;
        const QString store = places.path("local/VirtualStore");
        // Entries of the folder three levels down are the deepest looked at.
        write_file(store + "/a/b/c/CARİ.SQLITE3");
        // Counted from the store, a is level 1, b 2, c 3 and d 4, so this KORVA-Cari is on level 5
        // and stays unseen. The ZEMBRA folder below is on level 6. The file in c is on level 4 and
        // is the one match.
        QDir().mkpath(store + "/a/b/c/d/KORVA-Cari");
        QDir().mkpath(store + "/x/y/z/w/v/ZEMBRA");
        const StoreSignal signal = virtualstore_signal(store);
        QVERIFY(signal.found);
        QCOMPARE(signal.matches, QStringList{store + "/a/b/c/CARİ.SQLITE3"});
    }

    // The names of a folder are all counted before one of its sub-folders is entered, so the data
    // file inside z comes after the ten files beside z. The test depends on that order and has to
    // change if the walk does.
    void the_walk_stops_after_its_limit_of_names() {
        Places places;
        const QString store = places.path("local/VirtualStore");
        for (int i = 0; i < 10; ++i) write_file(store + QStringLiteral("/dosya%1.txt").arg(i));
        // Sub-folder names come first: "z" is name 1, the ten files 2 to 11, the data file 12.
        write_file(store + "/z/cari.sqlite3");
        QVERIFY(!virtualstore_signal(store, 11).found);
        QVERIFY(virtualstore_signal(store, 12).found);
    }

    void at_most_twenty_matches_of_at_most_two_thousand_names() {
        Places places;
        const QString store = places.path("local/VirtualStore");
        QDir().mkpath(store);
        // All of these names have the form of a backup copy, so each could be a match and just the
        // cap keeps the list short. Padding gives 00000 to 02099, names of equal length.
        for (int i = 0; i < 2100; ++i)
            write_file(store +
                       QStringLiteral("/KORVA_CARI_%1.backup").arg(i, 5, 10, QLatin1Char('0')));
        const StoreSignal signal = virtualstore_signal(store);
        QVERIFY(signal.found);
        QCOMPARE(signal.matches.size(), VIRTUALSTORE_MATCHES);
    }

    // --- other copies of the data file -------------------------------------------------

    void a_copy_in_the_home_fallback_folder_is_a_candidate() {
        // Places sets HOME to its "home" folder, so KORVA-Cari below it is the fallback place. The
        // active file lies in "data", which leaves exactly one other copy to find.
        Places places;
        write_file(places.path("data/cari.sqlite3"));
        write_file(places.path("home/KORVA-Cari/cari.sqlite3"), "123");
        const std::vector<FoundFile> found =
            find_candidate_databases(places.path("data/cari.sqlite3"));
        QCOMPARE(found.size(), size_t{1});
        QCOMPARE(found[0].path, places.path("home/KORVA-Cari/cari.sqlite3"));
        QCOMPARE(found[0].size, qint64{3});
    }

    // The search does look in the fallback folder, as the test before shows, so the active file
    // has to be taken out of the result. If it were not, an ordinary installation there would be
    // warned about itself.
    void the_data_file_itself_is_no_candidate() {
        Places places;
        write_file(places.path("home/KORVA-Cari/cari.sqlite3"));
        QVERIFY(find_candidate_databases(places.path("home/KORVA-Cari/cari.sqlite3")).empty());
        // Nor when reached through a link.
        QVERIFY(QFile::link(places.path("home/KORVA-Cari"), places.path("linked")));
        // The path asked about differs from the one the search meets, so leaving the file out must
        // rest on the resolved path and not on the spelling.
        QVERIFY(find_candidate_databases(places.path("linked/cari.sqlite3")).empty());
    }

    void mirrors_are_candidates_too() {
        Places places;
        write_file(places.path("data/cari.sqlite3"));
        // Dropping the first character turns /tmp/x/data/cari.sqlite3 into
        // tmp/x/data/cari.sqlite3, which can be put below a volume folder. The resolved path is
        // used because the mirror is looked up by it. The root itself comes from the environment
        // Places has set.
        const QString relative = canonical(places.path("data/cari.sqlite3")).mid(1);
        write_file(places.path("VTRoot/HarddiskVolume3/") + relative);
        const std::vector<FoundFile> found =
            find_candidate_databases(places.path("data/cari.sqlite3"));
        QCOMPARE(found.size(), size_t{1});
        QCOMPARE(found[0].path, places.path("VTRoot/HarddiskVolume3/") + relative);
    }

    // --- a second installation ---------------------------------------------------------

    void installation_check_data() {
        // The records carry %old and %run because the temporary folder does not exist yet when the
        // table is filled; the test puts the real paths in.
        QTest::addColumn<bool>("packaged");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("conflict");
        // The record names another folder, yet there is no conflict: without a packaged
        // installation there is no running folder to compare it with.
        QTest::newRow("build folder") << false << "InstallLocation=%old\n" << false;
        QTest::newRow("no record") << true << QString() << false;
        QTest::newRow("empty location") << true << "InstallLocation=\n" << false;
        // The slash at the end makes the text differ from the running folder, so the two have to
        // be compared as folders and not as strings.
        QTest::newRow("same folder") << true << "InstallLocation=%run/\n" << false;
        QTest::newRow("other folder") << true << "InstallLocation=%old\n" << true;
    }
    void installation_check() {
        QFETCH(bool, packaged);
        QFETCH(QString, record);
        QFETCH(bool, conflict);
        Places places;
        // Both folders are made even where a row uses just one, since canonical gives an empty
        // string for a folder that is missing.
        QDir().mkpath(places.path("run"));
        QDir().mkpath(places.path("old"));
        // A null string means that no record file is written at all, which differs from a record
        // whose location is empty.
        if (!record.isNull())
            write_file(platform::uninstall_record_path(APP_ID_RECORD),
                       record.replace("%old", places.path("old"))
                           .replace("%run", places.path("run"))
                           .toUtf8());
        const std::optional<InstallConflict> found = detect_multiple_install_locations(
            packaged ? std::optional<QString>(places.path("run")) : std::nullopt);
        QCOMPARE(found.has_value(), conflict);
        if (found) {
            QCOMPARE(found->running_from, canonical(places.path("run")));
            QCOMPARE(found->registered_as, canonical(places.path("old")));
        }
    }

    // Called without an argument, the function works out for itself where the program is
    // installed. A test program has no such place, so even a record naming another folder gives no
    // conflict.
    void a_development_build_has_no_installation_to_compare() {
        Places places;
        write_file(platform::uninstall_record_path(APP_ID_RECORD), "InstallLocation=/opt/else\n");
        QVERIFY(!detect_multiple_install_locations());
    }

    // --- write-read probe --------------------------------------------------------------

    void probe_writes_reads_and_leaves_nothing() {
        Places places;
        write_file(places.path("data/cari.sqlite3"));
        QVERIFY(write_read_test(places.path("data")));
        // The comparison is with the full list, so it fails both when a probe file stays behind
        // and when the data file is gone.
        QCOMPARE(files_in(places.path("data")), QStringList{"cari.sqlite3"});
    }

    // The probe makes the data folder with its missing parents. check_backup_folder must not do
    // this, as a later test shows.
    void probe_creates_a_missing_data_folder() {
        Places places;
        QVERIFY(write_read_test(places.path("new/folder")));
        QVERIFY(files_in(places.path("new/folder")).isEmpty());
    }

    void probe_fails_where_nothing_can_be_written() {
        Places places;
        // A plain file stands where a folder is expected, so the probe can neither write into it
        // nor make a folder below it.
        write_file(places.path("a_file"));
        QVERIFY(!write_read_test(places.path("a_file")));
        QVERIFY(!write_read_test(places.path("a_file/below")));
        // Even the administrator cannot create files in the process table.
        QVERIFY(!write_read_test(QStringLiteral("/proc")));
        // The administrator is not held back by permission bits, so a locked folder would still
        // accept the probe and the check would fail for no good reason.
        if (::geteuid() != 0) {
            QDir().mkpath(places.path("locked"));
            // Without the write bit the folder can be entered and listed, but no file can be
            // created in it.
            QFile::setPermissions(places.path("locked"), QFile::ReadOwner | QFile::ExeOwner);
            QVERIFY(!write_read_test(places.path("locked")));
            // Write permission is given back first, because a leftover file could not be deleted
            // from the folder without it.
            QFile::setPermissions(places.path("locked"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(files_in(places.path("locked")).isEmpty());
        }
    }

    // A removed backup drive must not become a folder on whatever takes its place.
    void a_missing_backup_folder_fails_and_is_not_created() {
        Places places;
        LogCapture log;
        QVERIFY(!check_backup_folder(places.path("usb/Yedek")));
        // Looks at the parent and not at Yedek itself, so that making even part of the path is
        // noticed.
        QVERIFY(!QFileInfo::exists(places.path("usb")));
        QVERIFY(log.text().contains("WARNING BACKUP_PATH_WRITE_TEST_FAILED: " +
                                    places.path("usb/Yedek")));
        // An empty path must fail as well and not be taken for the current folder, which is what a
        // relative path would lead to.
        QVERIFY(!check_backup_folder(QString()));
    }

    void an_existing_backup_folder_passes() {
        Places places;
        QDir().mkpath(places.path("Yedekler"));
        LogCapture log;
        QVERIFY(check_backup_folder(places.path("Yedekler")));
        QVERIFY(files_in(places.path("Yedekler")).isEmpty());
        QVERIFY(!log.text().contains("BACKUP_PATH_WRITE_TEST_FAILED"));
    }

    // --- the warning throttle ----------------------------------------------------------

    void should_warn_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("due");
        // A null string stands for a setting that was not stored, while the next row stores an
        // empty one. Both have to lead to a warning.
        QTest::newRow("never") << QString() << true;
        QTest::newRow("empty") << "" << true;
        // A value that is not a time counts as due, so a damaged setting cannot silence the
        // warning for good.
        QTest::newRow("garbage") << "dün akşam" << true;
        // The limit itself is already due: from 8 March 12:00 to 15 March 12:00 is exactly seven
        // days. The next row is one hour short of that.
        QTest::newRow("exactly seven days") << "2024-03-08T12:00:00" << true;
        QTest::newRow("six days 23 hours") << "2024-03-08T13:00:00" << false;
        QTest::newRow("an hour ago") << "2024-03-15T11:00:00" << false;
    }
    void should_warn() {
        QFETCH(QString, stored);
        QFETCH(bool, due);
        // should_warn takes no time of its own, so the clock has to be fixed before the call and
        // stay alive until the comparison.
        const clock::Fake now(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
        Places places;
        Database db(places.path("cari.sqlite3"));
        if (!stored.isNull()) set_setting(db, ENVIRONMENT_WARNING_KEY, stored);
        QCOMPARE(diagnostics::should_warn(db), due);
    }

    void mark_warned_stores_the_time_and_silences_a_week() {
        clock::Fake now(QDateTime(QDate(2024, 3, 15), QTime(12, 0, 5)));
        Places places;
        Database db(places.path("cari.sqlite3"));
        QCOMPARE(get_setting(db, ENVIRONMENT_WARNING_KEY, "yok"), QStringLiteral("yok"));
        mark_warned(db);
        QCOMPARE(get_setting(db, ENVIRONMENT_WARNING_KEY), QStringLiteral("2024-03-15T12:00:05"));
        QVERIFY(!diagnostics::should_warn(db));
        // Seven days are 604800 seconds. At 604799 the warning stays silent, and the one second
        // added below makes it due.
        now.advance_seconds(7 * 24 * 3600 - 1);
        QVERIFY(!diagnostics::should_warn(db));
        now.advance_seconds(1);
        QVERIFY(diagnostics::should_warn(db));
        // The time is stored without an entry in the audit table, so a routine warning leaves no
        // trace among the recorded actions.
        QCOMPARE(db.one("SELECT COUNT(*) AS n FROM audit")->integer("n"), qint64{0});
    }

    // --- the whole report --------------------------------------------------------------

    void an_ordinary_machine_reports_nothing() {
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        // The store exists but holds another program. virtualstore_present below is still false,
        // since it tells of entries of our own and not of the folder.
        QDir().mkpath(places.path("local/VirtualStore/Program Files/Cari Takip Pro"));
        LogCapture log;
        const Report report = collect(db.path(), places.path("data"));
        QVERIFY(report.redirection.checked);
        QVERIFY(!report.redirection.suspected);
        QVERIFY(!report.sandboxed);
        QVERIFY(!report.vtroot_present);
        QVERIFY(report.vtroot_matches.empty());
        QVERIFY(!report.virtualstore_present);
        QVERIFY(report.virtualstore_matches.isEmpty());
        QVERIFY(report.candidates.empty());
        QVERIFY(report.data_write_ok);
        QVERIFY2(!log.text().contains("WARNING"), qPrintable(log.text()));
    }

    // vtroot_present just says that the root exists, which can be so on a machine where this
    // program runs normally. Without a mirrored copy it must not count as a sandbox.
    void a_mirror_root_alone_is_no_sandbox() {
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        QDir().mkpath(places.path("VTRoot/HarddiskVolume3"));
        const Report report = collect(db.path(), places.path("data"));
        QVERIFY(report.vtroot_present);
        QVERIFY(!report.sandboxed);
    }

    void own_entries_in_the_store_make_it_sandboxed() {
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        QDir().mkpath(places.path("local/VirtualStore/Program Files/ZEMBRA"));
        // This one copy is counted twice in the report, as a mirror match and as a candidate.
        write_file(places.path("VTRoot/HarddiskVolume3/") + canonical(db.path()).mid(1));
        LogCapture log;
        const Report report = collect(db.path(), places.path("data"));
        QVERIFY(report.sandboxed);
        QVERIFY(report.virtualstore_present);
        QCOMPARE(report.vtroot_matches.size(), size_t{1});
        QCOMPARE(report.candidates.size(), size_t{1});
        // Expected and real path are the same in this line, so the warning rests on what was found
        // in the folders and not on a redirected path. The store counts one match because Program
        // Files is not a name of our own.
        QVERIFY2(log.text().contains("WARNING SANDBOX_OR_VIRTUALIZATION_DETECTED: expected=" +
                                     canonical(db.path()) + " real=" + canonical(db.path()) +
                                     " vtroot_matches=1 virtualstore_matches=1"),
                 qPrintable(log.text()));
    }

    // --- what people read --------------------------------------------------------------

    void sandbox_message_has_four_paragraphs() {
        // Paragraphs are parted by an empty line, and the startup warning sets its own separator
        // after the last one, so the message must not end in a line break.
        const QStringList paragraphs = SANDBOX_MESSAGE.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 4);
        QVERIFY(!SANDBOX_MESSAGE.endsWith(u'\n'));
        QCOMPARE(paragraphs.last(),
                 QStringLiteral("Verilerinize herhangi bir otomatik müdahale yapılmadı."));
    }

    void warning_lists_five_copies_at_most() {
        Report report;
        // Sizes run from 100 to 700 bytes so that each line can be told apart. Copies six and
        // seven are left out without a word about them.
        for (int i = 1; i <= 7; ++i)
            report.candidates.push_back(
                copy_at(QStringLiteral("/kopya%1/cari.sqlite3").arg(i), i * 100));
        const QString text = startup_warning_text(report);
        QCOMPARE(text,
                 QStringLiteral(
                     "Birden fazla ZEMBRA veri alanı tespit edildi:\n\n"
                     "- /kopya1/cari.sqlite3  (100 bayt)\n- /kopya2/cari.sqlite3  (200 bayt)\n"
                     "- /kopya3/cari.sqlite3  (300 bayt)\n- /kopya4/cari.sqlite3  (400 bayt)\n"
                     "- /kopya5/cari.sqlite3  (500 bayt)\n\n"
                     "Hiçbir dosya değiştirilmedi veya silinmedi. Ayrıntılar için giriş "
                     "yaptıktan sonra Ayarlar / Teknik Servis Bilgileri bölümüne "
                     "bakabilirsiniz."));
    }

    // An empty text means there is nothing to warn about. The separator belongs between two parts,
    // so it must not appear when there is just one.
    void warning_of_both_kinds_is_parted_by_a_dash() {
        Report report;
        QCOMPARE(startup_warning_text(report), QString());
        report.sandboxed = true;
        QCOMPARE(startup_warning_text(report), SANDBOX_MESSAGE);
        report.candidates.push_back(copy_at("/a/cari.sqlite3", 4096));
        const QString text = startup_warning_text(report);
        QVERIFY(text.startsWith(SANDBOX_MESSAGE + QStringLiteral("\n\n—\n\nBirden fazla ZEMBRA")));
        QCOMPARE(text.count(QStringLiteral("\n\n—\n\n")), 1);
    }

    void service_lines_of_an_ordinary_machine() {
        const QString modified =
            QDateTime(QDate(2024, 3, 14), QTime(9, 5)).toString("dd.MM.yyyy HH:mm");
        // The position of each line counts, empty ones included: the window tests read the data
        // file at index 4, the backup folder at 7 and the write tests at 9 and 10.
        QCOMPARE(
            service_lines(ordinary_facts()),
            (QStringList{
                "ZEMBRA sürümü: 2.1.0", "Linux sürümü: Linux-6.1-x86_64 (Debian 12)",
                "Uygulama dosyası: /opt/zembra/ZEMBRA", "",
                "Aktif Veri Dosyası: /home/ali/KORVA-Cari/cari.sqlite3",
                "Veritabanı Boyutu: 3.50 MB", "Son Değişiklik: " + modified,
                "Aktif Yedek Klasörü: /media/usb/Yedek", "", "Veri klasörü yazma testi: Başarılı",
                "Yedek klasörü yazma testi: Başarılı", "", "Sandbox/Containment şüphesi: Yok",
                "C:\\VTRoot tespit edildi mi: Hayır", "VirtualStore tespit edildi mi: Hayır",
                "Birden fazla ZEMBRA veri dosyası tespit edildi mi: Hayır", "",
                "Birden fazla ZEMBRA kurulum klasörü tespit edildi mi: Hayır"}));
    }

    void service_lines_with_every_finding() {
        ServiceFacts facts = ordinary_facts();
        // Values that could not be determined are shown as a dash, and a missing backup folder as
        // "belirlenemedi", so the lines keep their places.
        facts.data_size.reset();
        facts.data_modified.reset();
        facts.backup_folder.reset();
        facts.backup_write_ok = false;
        facts.report.data_write_ok = false;
        facts.report.sandboxed = true;
        facts.report.redirection = {true, true, QStringLiteral("/VTRoot/v3/home/ali/cari.sqlite3"),
                                    QStringLiteral("/home/ali/cari.sqlite3")};
        facts.report.vtroot_present = true;
        facts.report.vtroot_matches = {copy_at("/VTRoot/v3/home/ali/cari.sqlite3", 2048)};
        facts.report.virtualstore_present = true;
        facts.report.virtualstore_matches = {"/s/ZEMBRA", "/s/ZEMBRA/cari.sqlite3"};
        facts.report.candidates = {copy_at("/VTRoot/v3/home/ali/cari.sqlite3", 2048)};
        // The first path is the copy now running, the second the registered installation.
        // Exchanged, they would send people to the wrong folder.
        facts.conflict = InstallConflict{"/opt/eski", "/opt/zembra"};
        // The report shows local time, so the expected text is worked out from the same seconds; a
        // fixed hour would hold in one time zone only.
        const QString time = QDateTime::fromSecsSinceEpoch(1710410400).toString("dd.MM.yyyy HH:mm");
        const QStringList lines = service_lines(facts);
        const QStringList expected_tail = {
            "Aktif Veri Dosyası: /home/ali/KORVA-Cari/cari.sqlite3",
            "Veritabanı Boyutu: —",
            "Son Değişiklik: —",
            "Aktif Yedek Klasörü: belirlenemedi",
            "",
            "Veri klasörü yazma testi: Başarısız",
            "Yedek klasörü yazma testi: Başarısız",
            "",
            "Sandbox/Containment şüphesi: Var",
            "C:\\VTRoot tespit edildi mi: Evet (eşleşen sanallaştırılmış kopya: 1)",
            "VirtualStore tespit edildi mi: Evet (KORVA/Cari ile ilişkili 2 kayıt)",
            "Birden fazla ZEMBRA veri dosyası tespit edildi mi: Evet",
            "",
            "Diğer bulunan veri dosyaları:",
            "  - /VTRoot/v3/home/ali/cari.sqlite3  (2048 bayt, " + time + ")",
            "",
            "Beklenen yol: /home/ali/cari.sqlite3",
            "Windows'un gerçekte kullandığı yol: /VTRoot/v3/home/ali/cari.sqlite3",
            "",
            "Birden fazla ZEMBRA kurulum klasörü tespit edildi mi: Evet",
            "  - Şu an çalışan kopya: /opt/eski",
            "  - Güncel kayıtlı kurulum: /opt/zembra",
            "  - Bu bilgisayarda eski bir ZEMBRA kopyası hâlâ çalışıyor olabilir. Görev "
            "Yöneticisi'nden ZEMBRA.exe / KORVA_Cari_Reminder.exe işlemlerini kapatıp "
            "bilgisayarı yeniden başlatmanız veya teknik servis ile iletişime geçmeniz önerilir."};
        // Leaves out version, platform, program path and the empty line after them, which the test
        // before has compared.
        QCOMPARE(lines.mid(4), expected_tail);
    }

    void an_undetermined_backup_folder_still_gives_a_report() {
        Places places;
        Database db(places.path("data/cari.sqlite3"));
        // The backup folder comes from a function because finding it can fail. The exception must
        // end there: the folder stays unset and its write test counts as failed, while the rest of
        // the report is still gathered.
        const ServiceFacts facts = gather_service_facts(
            db.path(), []() -> QString { throw std::runtime_error("no setting"); });
        QVERIFY(!facts.backup_folder);
        QVERIFY(!facts.backup_write_ok);
        QVERIFY(facts.report.data_write_ok);
        QVERIFY(facts.data_size);
    }
};

// Runs without a display, which suffices because no widget or other GUI class is used here.
QTEST_GUILESS_MAIN(DiagnosticsTest)
#include "test_diagnostics.moc"
