/*
 * Checks that the program's folders and files end up readable by their owner alone, using real
 * permission bits in temporary folders. Creating something new and tightening something that
 * exists are tested separately, and each test reads the mode back from the disk as well as looking
 * at the returned result. Several cases also verify what must stay untouched: folders that were
 * there before, existing content, sticky folders and the targets of links.
 */
#include "platform/private_files.h"
#include "support/file_modes.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zembra;
using zembra::testing::mode_of;
using zembra::testing::set_mode;

namespace {

bool write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An unreadable file gives an empty array, just as an empty file does, so compare the result only
// with content that is not empty.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class PrivateFilesTest : public QObject {
    Q_OBJECT

    testing::UsualUmask umask_;

  private slots:
    void missing_folders_are_made_for_the_owner_only() {
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        QVERIFY(QDir().mkdir(shared));
        // Set explicitly, since the mode that mkdir gives depends on the umask.
        QVERIFY(set_mode(shared, 0755));

        QVERIFY(platform::create_private_folder(shared + "/a/b"));
        // Both levels were missing, so the one in between has to be private too, not only the
        // last.
        QCOMPARE(mode_of(shared + "/a"), 0700);
        QCOMPARE(mode_of(shared + "/a/b"), 0700);
        // A folder that was there already is the user's and keeps its permissions.
        QCOMPARE(mode_of(shared), 0755);
        QVERIFY(platform::create_private_folder(shared + "/a/b"));
        // A folder that exists counts as success even when it is open to others, and a trailing
        // slash changes nothing.
        QVERIFY(platform::create_private_folder(shared + "/"));

        QVERIFY(write_file(dir.filePath("file"), "x"));
        // A file in the way is a failure, both as the folder itself and as a parent of it.
        QVERIFY(!platform::create_private_folder(dir.filePath("file")));
        QVERIFY(!platform::create_private_folder(dir.filePath("file/below")));
    }

    void a_new_file_is_for_the_owner_only_whatever_the_umask() {
        QTemporaryDir dir;
        // A umask of 0 takes no bits away, so 0600 can only come from the call itself. The umask
        // belongs to the whole process and is restored before the checks, which may return early.
        const mode_t previous = ::umask(0);
        const bool made = platform::create_private_file(dir.filePath("new"));
        ::umask(previous);
        QVERIFY(made);
        QCOMPARE(mode_of(dir.filePath("new")), 0600);
        QCOMPARE(QFileInfo(dir.filePath("new")).size(), 0);

        // An existing file is neither replaced nor emptied.
        QVERIFY(write_file(dir.filePath("old"), "content"));
        QVERIFY(!platform::create_private_file(dir.filePath("old")));
        QCOMPARE(read_file(dir.filePath("old")), QByteArray("content"));
        // Parent folders are not created along with a file.
        QVERIFY(!platform::create_private_file(dir.filePath("missing/new")));
    }

    void make_private_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("mode_after");
        // The outcomes travel as int so that the enum needs no registration as a test data type.
        const int tightened = int(platform::Tightening::tightened);
        const int unchanged = int(platform::Tightening::unchanged);
        const int left_alone = int(platform::Tightening::left_alone);
        QTest::newRow("file readable by all") << "file" << 0644 << tightened << 0600;
        QTest::newRow("file writable by the group") << "file" << 0664 << tightened << 0600;
        // Tightening only removes bits: 0444 becomes 0400, and the owner does not gain the right
        // to write.
        QTest::newRow("read-only file") << "file" << 0444 << tightened << 0400;
        QTest::newRow("private file") << "file" << 0600 << unchanged << 0600;
        QTest::newRow("folder open to all") << "folder" << 0755 << tightened << 0700;
        QTest::newRow("private folder") << "folder" << 0700 << unchanged << 0700;
        QTest::newRow("shared folder with the sticky bit")
            << "folder" << 01777 << left_alone << 01777;
        // The mode of 0 is never applied here; -1 is what mode_of reports for a path that does not
        // exist.
        QTest::newRow("missing") << "missing" << 0 << left_alone << -1;
    }
    void make_private() {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(int, outcome);
        QFETCH(int, mode_after);
        QTemporaryDir dir;
        const QString path = dir.filePath("entry");
        if (kind == "file") QVERIFY(write_file(path, "x"));
        if (kind == "folder") QVERIFY(QDir().mkdir(path));
        // Comes after the content is written, because a file with mode 0444 could not normally be
        // opened for writing.
        if (kind != "missing") QVERIFY(set_mode(path, mode));

        QCOMPARE(int(platform::make_private(path).outcome), outcome);
        QCOMPARE(mode_of(path), mode_after);
    }

    // A link planted among the program's files must not hand another file's permissions over.
    void a_symbolic_link_is_never_followed() {
        QTemporaryDir dir;
        const QString target = dir.filePath("elsewhere");
        QVERIFY(write_file(target, "x"));
        QVERIFY(set_mode(target, 0644));
        QVERIFY(QFile::link(target, dir.filePath("link")));

        QCOMPARE(platform::make_private(dir.filePath("link")).outcome,
                 platform::Tightening::left_alone);
        // The outcome alone would not show a change made through the link, so the target's own
        // mode is read as well.
        QCOMPARE(mode_of(target), 0644);
    }
};

QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "test_private_files.moc"
