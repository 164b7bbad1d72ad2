// Exported statements (PDF, CSV, XLSX) as files on the disk: a full disk, the rights a written
// file gets, whatever the writer of each format does with the file it is given.

#include "core/error.h"
#include "reports/export.h"
#include "reports/paper_fixture.h"
#include "reports/reports.h"
#include "support/refusal.h"
#include "support/small_disk.h"
#include "ui/typography.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace zembra;
using namespace zembra::reports;
using namespace zembra::testing;

namespace {

// Names other than `pdf` and `csv` lead to a workbook, and `signature` below falls back in the
// same way. A new format needs a branch in both.
void export_as(const QString& format, const Statement& statement, const QString& path) {
    if (format == u"pdf")
        export_pdf(statement, paper_settings(), path);
    else if (format == u"csv")
        export_csv(statement, paper_settings(), path);
    else
        export_excel(statement, paper_settings(), path);
}

// The flush belongs to the result: QFile buffers, so a lack of room may show only when the bytes
// are handed to the system.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<yok>");
}

// The first bytes every file of the format starts with.
QByteArray signature(const QString& format) {
    if (format == u"pdf") return "%PDF-";
    if (format == u"csv") return "\xEF\xBB\xBF";
    return QByteArray("PK\x03\x04", 4);
}

// Gives the permission bits with the set-id and sticky bits, or -1 when the file cannot be
// examined, which equals no real mode.
int mode_of(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

// Sets the process's mask of new files' rights while it lives.
class Umask {
  public:
    // `umask` returns the mask it replaces, which is the sole way to learn it; the destructor puts
    // it back. The mask belongs to the whole process, so files made by other threads meanwhile are
    // affected too.
    explicit Umask(int mask) : previous_(::umask(mode_t(mask))) {}
    ~Umask() { ::umask(previous_); }
    // A copy would restore the mask a second time, perhaps after another object has set it.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t previous_;
};

}  // namespace

class TestExportFiles : public QObject {
    Q_OBJECT

  private slots:
    // The fonts are installed once, before the first PDF is drawn.
    void initTestCase() { install_fonts(*qApp); }

    void full_disk_keeps_the_old_file_and_says_so_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("rows");
        // The row counts make each export outgrow the 8192 bytes left on the disk. A CSV row here
        // takes over 50 bytes, so 4000 of them need more than 200000.
        QTest::newRow("pdf of one page") << "pdf" << 3;
        QTest::newRow("pdf of many pages") << "pdf" << 400;
        QTest::newRow("csv") << "csv" << 4000;
        QTest::newRow("xlsx") << "xlsx" << 4000;
    }
    void full_disk_keeps_the_old_file_and_says_so() {
        QFETCH(QString, format);
        QFETCH(int, rows);
        SmallDisk disk(2 * 1024 * 1024);
        if (!disk.available()) QSKIP("A tmpfs cannot be mounted here (root only).");
        const QString path = disk.file("Ekstre." + format);
        const QByteArray old = "eski ekstre, sağlam " + QByteArray(5000, 'x');
        QVERIFY(write(path, old));
        // The order matters: the old file is written while there is room, and the ballast then
        // takes the rest.
        QVERIFY(disk.fill_leaving(8192));

        QCOMPARE(refusal_of([&] { export_as(format, statement_of(rows), path); }),
                 disk_full_sentence());
        QCOMPARE(read(path), old);
        // Hidden and system files are listed as well, so a temporary file left behind by the
        // failed export would appear here.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({SmallDisk::BALLAST, "Ekstre." + format}));

        // With room again the same export goes through, whole.
        QVERIFY(disk.empty_ballast());
        export_as(format, statement_of(rows), path);
        QVERIFY(read(path).startsWith(signature(format)));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"Ekstre." + format});
    }

    void written_files_are_open_to_the_same_people_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("old_mode");  // -1: no file under the name yet
        QTest::addColumn<int>("mode");
        for (const QString format : {"pdf", "csv", "xlsx"}) {
            const QByteArray f = format.toLatin1();
            // A new file gets 0666 less the mask: 022 gives 0644, 002 gives 0664 and 077 gives
            // 0600. A replaced file keeps its old mode whatever the mask, as the 0644 under mask
            // 077 shows.
            QTest::newRow(f + ", new, usual mask") << format << 022 << -1 << 0644;
            QTest::newRow(f + ", replaces 0644") << format << 077 << 0644 << 0644;
        }
        QTest::newRow("csv, new, private mask") << "csv" << 077 << -1 << 0600;
        QTest::newRow("csv, new, group mask") << "csv" << 002 << -1 << 0664;
        QTest::newRow("csv, replaces 0600") << "csv" << 022 << 0600 << 0600;
        QTest::newRow("csv, replaces 0640") << "csv" << 022 << 0640 << 0640;
        // A read-only file is replaced as well and stays read-only.
        QTest::newRow("xlsx, replaces 0444") << "xlsx" << 022 << 0444 << 0444;
    }
    void written_files_are_open_to_the_same_people() {
        QFETCH(QString, format);
        QFETCH(int, mask);
        QFETCH(int, old_mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("Ekstre." + format);
        if (old_mode >= 0) {
            QVERIFY(write(path, "eski"));
            // The mode is set after writing, since the mask in force would otherwise have a say in
            // it.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(old_mode)) == 0);
        }
        {
            // The object needs a name: an unnamed one would be destroyed at the end of the
            // statement, before the export runs. The block ends the mask's effect before the
            // checks.
            const Umask umask(mask);
            export_as(format, statement_of(3), path);
        }
        QVERIFY(read(path).startsWith(signature(format)));
        QTEST(mode_of(path), "mode");
    }
};

QTEST_MAIN(TestExportFiles)
#include "test_export_files.moc"
