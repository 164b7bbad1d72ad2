/*
 * Checks how the platform layer finds the true place of a data file and the folders that matter
 * around it. The final_path cases create real files in a Places folder, while the mount cases run
 * on tables written as text and so need no mounts of their own. The remaining cases change
 * environment variables and look at which folder or uninstall record is chosen. Each case that
 * touches files or variables makes its own Places, and sets the variables before it calls the
 * platform function, because the expected answer follows from them.
 */
#include "platform/mounts.h"
#include "platform/storage.h"
#include "tests/diagnostics/places.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <map>

using namespace zembra;
using namespace diagnostics_test;

namespace {

// Qt gives an empty string for a path that does not exist, so the file must be written before this
// is called. Comparing against the canonical form keeps the tests right even when the temporary
// folder itself lies behind a link.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The mount table of a machine where the disk 8:1 is the root, /srv/share is bind-mounted to
// /home/ali/paylaşım ve arşiv (escaped as mountinfo writes it) and the same disk is mounted a
// second time at /mnt/disk.
const QByteArray TABLE =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "22 21 0:5 / /proc rw - proc proc rw\n"
    "30 21 8:1 /srv/share /home/ali/payla\xc5\x9f\xc4\xb1m\\040ve\\040ar\xc5\x9fiv rw - ext4 "
    "/dev/sda1 rw\n"
    "31 21 8:1 / /mnt/disk rw - ext4 /dev/sda1 rw\n"
    "32 21 8:2 /@home /home/veli rw - btrfs /dev/sda2 rw\n"
    "not a mount line\n";

}  // namespace

// Qt Test runs the private slots in the order of declaration; a slot whose name ends in _data only
// supplies the rows for the slot it is named after.
class StoragePlatformTest : public QObject {
    Q_OBJECT

  private slots:
    void final_path_of_a_plain_file_is_the_file() {
        Places places;
        write_file(places.path("data/cari.sqlite3"));
        QCOMPARE(platform::final_path(places.path("data/cari.sqlite3")),
                 canonical(places.path("data/cari.sqlite3")));
    }

    // The handle knows where the file really is: a link on the way is resolved.
    void a_symbolic_link_on_the_way_is_resolved() {
        Places places;
        write_file(places.path("real/cari.sqlite3"));
        QVERIFY(QFile::link(places.path("real"), places.path("linked")));
        const std::optional<QString> real =
            platform::final_path(places.path("linked/cari.sqlite3"));
        // Checked before the value is read below, since reading an empty optional is undefined.
        QVERIFY(real);
        QCOMPARE(*real, canonical(places.path("real/cari.sqlite3")));
        QVERIFY(*real != places.path("linked/cari.sqlite3"));
    }

    // A missing file, a folder and an empty path each give no value, so a caller has to test the
    // result before using it.
    void no_final_path_for_what_is_no_regular_file() {
        Places places;
        QDir().mkpath(places.path("folder"));
        QVERIFY(!platform::final_path(places.path("missing.sqlite3")));
        QVERIFY(!platform::final_path(places.path("folder")));
        QVERIFY(!platform::final_path(QString()));
    }

    // A bind mount needs a mount namespace of its own; where the system refuses one (no
    // unshare, user namespaces switched off) this case cannot run.
    void a_bind_mount_on_the_way_is_resolved() {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) QSKIP("unshare is not installed");
        Places places;
        write_file(places.path("source/cari.sqlite3"));
        QDir().mkpath(places.path("mounted"));
        QProcess run;
        // With -r the user becomes root inside a new user namespace, and -m gives a mount
        // namespace, so the mount exists only for this child and needs no unmounting. The "sh"
        // after the script fills $0; source, mounted and the probe become $1, $2 and $3. Because
        // the probe is started with exec, its exit code is the one read below.
        run.start(unshare,
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\" \"$2/cari.sqlite3\""),
                   QStringLiteral("sh"), places.path("source"), places.path("mounted"),
                   QStringLiteral(FINAL_PATH_PROBE)});
        QVERIFY(run.waitForFinished(20000));
        if (run.exitCode() != 0) QSKIP("no mount namespace here");
        // The probe prints the path on its first line and a flag on its second. value() gives an
        // empty string for a missing line, so short output fails the comparison instead of reading
        // past the list.
        const QStringList out = QString::fromLocal8Bit(run.readAllStandardOutput()).split(u'\n');
        QCOMPARE(out.value(0), canonical(places.path("source/cari.sqlite3")));
        // The data folder reached through the mount is the same place, not a redirection.
        QCOMPARE(out.value(1), QStringLiteral("0"));
    }

    void mount_table_is_read_with_escapes() {
        const std::vector<platform::mounts::Mount> table = platform::mounts::parse(TABLE);
        // TABLE has six lines and the last is no mount entry, so five remain: a malformed line is
        // dropped without losing the others. The first line carries the optional field shared:1
        // and the rest have none, so fields cannot be counted from the left past that point.
        QCOMPARE(table.size(), size_t{5});
        QCOMPARE(table[2].root, QStringLiteral("/srv/share"));
        // Each \040 in the table becomes a space, and the UTF-8 bytes become Turkish letters.
        QCOMPARE(table[2].mount_point, QStringLiteral("/home/ali/paylaşım ve arşiv"));
        QCOMPARE(table[2].device, QStringLiteral("8:1"));
    }

    void resolve_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("root disk") << "/home/ali/cari.sqlite3"
                                   << "/home/ali/cari.sqlite3";
        // The mount point is cut off and the mount's root put in its place: what remains is
        // /KORVA-Cari/cari.sqlite3, which follows /srv/share.
        QTest::newRow("bind mount") << "/home/ali/paylaşım ve arşiv/KORVA-Cari/cari.sqlite3"
                                    << "/srv/share/KORVA-Cari/cari.sqlite3";
        // Nothing remains after the mount point here, and the result must not gain a trailing
        // slash.
        QTest::newRow("bind mount itself") << "/home/ali/paylaşım ve arşiv"
                                           << "/srv/share";
        // The root of this mount is "/", so /srv/x must come out with one slash at the front, not
        // two.
        QTest::newRow("second mount of the disk") << "/mnt/disk/srv/x"
                                                  << "/srv/x";
        // /mnt/diskette begins with the letters of /mnt/disk but does not lie below it; a match
        // has to end at a path separator.
        QTest::newRow("not a prefix by name") << "/mnt/diskette/x"
                                              << "/mnt/diskette/x";
        // Disk 8:2 is mounted only here, with root /@home. No mount in the table shows that disk
        // from its top, so /@home/x would name no reachable place and the path stays as it is.
        QTest::newRow("subvolume alone") << "/home/veli/x"
                                         << "/home/veli/x";
        // The only mount of device 0:5 has root "/", yet the answer must not shrink to /self,
        // which would point into the root disk.
        QTest::newRow("proc") << "/proc/self"
                              << "/proc/self";
    }
    void resolve() {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        QCOMPARE(platform::mounts::resolve(path, platform::mounts::parse(TABLE)), resolved);
    }

    void a_later_mount_hides_an_earlier_one_at_the_same_place() {
        const QByteArray table =
            "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
            "2 1 8:3 / /data rw - ext4 /dev/sdb1 rw\n"
            "3 1 8:1 /backup /data rw - ext4 /dev/sda1 rw\n";
        QCOMPARE(platform::mounts::resolve("/data/cari.sqlite3", platform::mounts::parse(table)),
                 QStringLiteral("/backup/cari.sqlite3"));
    }

    void sandbox_mirror_root_can_be_pointed_elsewhere() {
        Places places;
        QCOMPARE(platform::sandbox_mirror_root(), places.path("VTRoot"));
        // An empty variable counts the same as an unset one: both lead back to /VTRoot.
        places.set("KORVA_SANDBOX_ROOT", QString());
        QCOMPARE(platform::sandbox_mirror_root(), QStringLiteral("/VTRoot"));
        places.unset("KORVA_SANDBOX_ROOT");
        QCOMPARE(platform::sandbox_mirror_root(), QStringLiteral("/VTRoot"));
    }

    void redirection_store_lies_in_localappdata() {
        Places places;
        QCOMPARE(platform::redirection_store(),
                 QDir(places.path("local")).filePath("VirtualStore"));
        places.set("LOCALAPPDATA", QString());
        QVERIFY(!platform::redirection_store());
        places.unset("LOCALAPPDATA");
        QVERIFY(!platform::redirection_store());
    }

    void uninstall_record_names_the_installation() {
        Places places;
        const QString id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        const QString record = platform::uninstall_record_path(id);
        QCOMPARE(record, places.path("share/KORVA/uninstall/" + id + "_is1"));
        // A build folder has no record.
        QVERIFY(!platform::installed_location(id));
        // The record has Windows line ends; the carriage return must not end up in the location,
        // while the trailing slash is kept.
        write_file(record, "DisplayName=ZEMBRA\r\nInstallLocation=/opt/zembra/\r\n");
        QCOMPARE(platform::installed_location(id), QStringLiteral("/opt/zembra/"));
        write_file(record, "DisplayName=ZEMBRA\n");
        QVERIFY(!platform::installed_location(id));
        places.unset("XDG_DATA_HOME");
        QCOMPARE(platform::uninstall_record_path(id),
                 places.path("home/.local/share/KORVA/uninstall/" + id + "_is1"));
    }

    // Which record counts: the user's own before the system's, the system's data folders in
    // their listed order, a relative entry of the list never.
    void record_of_a_system_package_data() {
        QTest::addColumn<QString>("data_dirs");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system package only")
            << "system" << QStringList{"system"} << "/usr/lib/zembra";
        QTest::newRow("the user's own record wins")
            << "system" << QStringList{"share", "system"} << "/home/ali/zembra";
        QTest::newRow("first listed folder wins")
            << "local-share:system" << QStringList{"system", "local-share"} << "/opt/zembra";
        // Splitting "::system:" gives two empty entries, then system, then another empty one. The
        // empties are passed on unchanged so that the platform code itself has to skip them.
        QTest::newRow("empty entries skipped")
            << "::system:" << QStringList{"system"} << "/usr/lib/zembra";
        QTest::newRow("relative entry ignored")
            << "relative" << QStringList{"relative"} << QString();
    }

    void record_of_a_system_package() {
        QFETCH(QString, data_dirs);
        QFETCH(QStringList, records);
        QFETCH(QString, expected);
        Places places;
        const QString id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        // Each folder's record names a different location, so the returned text tells which record
        // was read.
        const std::map<QString, QByteArray> locations = {
            {"share", "InstallLocation=/home/ali/zembra\n"},
            {"system", "InstallLocation=/usr/lib/zembra\n"},
            {"local-share", "InstallLocation=/opt/zembra\n"},
            {"relative", "InstallLocation=/srv/zembra\n"}};
        QStringList listed;
        for (const QString& entry : data_dirs.split(u':'))
            listed << (entry.isEmpty() || entry == "relative" ? entry : places.path(entry));
        places.set("XDG_DATA_DIRS", listed.join(u':'));
        // A relative entry would be looked up from the working folder.
        const QString working = QDir::currentPath();
        // Restores the working folder even when a failed check returns early. Being declared after
        // places, it runs before places is destroyed.
        const auto back = qScopeGuard([&] { QDir::setCurrent(working); });
        // From here the entry "relative" leads to a record that exists, so the last row would
        // yield /srv/zembra if relative entries were followed.
        QVERIFY(QDir::setCurrent(places.path()));
        for (const QString& folder : records)
            write_file(places.path(folder + "/KORVA/uninstall/" + id + "_is1"),
                       locations.at(folder));
        QCOMPARE(platform::installed_location(id).value_or(QString()), expected);
    }

    void system_data_folders_default_to_usr() {
        Places places;
        places.unset("XDG_DATA_DIRS");
        const QString id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        QCOMPARE(platform::uninstall_record_paths(id),
                 (QStringList{places.path("share/KORVA/uninstall/" + id + "_is1"),
                              "/usr/local/share/KORVA/uninstall/" + id + "_is1",
                              "/usr/share/KORVA/uninstall/" + id + "_is1"}));
    }

    // The user's record decides even when it names nothing: the system's is not consulted.
    void a_users_record_without_location_hides_the_systems() {
        Places places;
        const QString id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        write_file(places.path("system/KORVA/uninstall/" + id + "_is1"),
                   "InstallLocation=/usr/lib/zembra\n");
        // Shows first that the system's record is found, so the empty answer below can only come
        // from the user's record.
        QCOMPARE(platform::installed_location(id), QStringLiteral("/usr/lib/zembra"));
        write_file(platform::uninstall_record_path(id), "DisplayName=ZEMBRA\n");
        QVERIFY(!platform::installed_location(id));
    }
};

QTEST_GUILESS_MAIN(StoragePlatformTest)
#include "test_storage_platform.moc"
