// Files of reports appear under their name only complete, and proposed names hold no path.

#include "core/database.h"
#include "core/error.h"
#include "reports/file_name.h"
#include "reports/output_file.h"
#include "support/refusal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zembra;
using namespace zembra::reports;

namespace {

// The result is void because QVERIFY leaves the function it stands in with a plain return. A
// failed open is recorded as a failure here, while the calling test runs on. The destructor closes
// the file, so the bytes are on disk when the caller looks.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as a marker text, so a comparison tells a missing file from
// an empty one.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Names that begin with a dot are hidden on Unix, so without QDir::Hidden a leftover such as
// ".rapor.x9Y8z7.tmp" would go unnoticed.
QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Everything in the folder, links and folders too, in the order of their names' characters.
QStringList entries_in(const QString& folder) {
    // QDir leaves out links whose target is missing unless QDir::System is given, and the link
    // tests need to see exactly those.
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The sort compares character codes, so "Ekstre.pdf" comes before "baska": capital letters
    // have lower codes. Expected lists must be written or sorted the same way.
    names.sort();
    return names;
}

// Makes the file look last changed `seconds` ago.
bool age(const QString& path, qint64 seconds) {
    // setFileTime needs an open file, and ReadWrite opens it without emptying it, so the content
    // survives the change of time.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

}  // namespace

// The order under test is to construct an OutputFile for the final path, write to
// temporary_path(), then commit() with the sentence to use if nothing was written. Inner blocks
// end the object's life before the folder is looked at, so its destructor's work is part of what
// is checked. Tests that touch the disk have a temporary folder of their own.
class TestOutputFile : public QObject {
    Q_OBJECT

  private slots:
    void replaces_only_when_complete() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Ekstre.csv");
        write(path, "old");
        {
            OutputFile out(path);
            write(out.temporary_path(), "new");
            QCOMPARE(read(path), QByteArray("old"));  // nothing visible before the commit
            out.commit("boş");
        }
        QCOMPARE(read(path), QByteArray("new"));
        // Listing the whole folder also shows that no temporary name stays behind.
        QCOMPARE(files_in(dir.path()), QStringList{"Ekstre.csv"});
    }

    void abandoned_file_leaves_the_old_one() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Rapor.pdf");
        write(path, "old");
        {
            // The block ends without commit(), which is how an export that was given up looks: the
            // destructor has to drop the half-written file.
            OutputFile out(path);
            write(out.temporary_path(), "half");
        }
        QCOMPARE(read(path), QByteArray("old"));
        QCOMPARE(files_in(dir.path()), QStringList{"Rapor.pdf"});
    }

    void empty_output_is_refused_with_the_callers_sentence() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Rapor.pdf");
        try {
            OutputFile out(path);
            out.commit("PDF oluşturulamadı.");
            // Reached only if commit() did not throw; the refusal jumps straight to the handler.
            QFAIL("an empty file was accepted");
        } catch (const UserError& e) {
            QCOMPARE(e.message(), QStringLiteral("PDF oluşturulamadı."));
        }
        QVERIFY(files_in(dir.path()).isEmpty());
    }

    void unwritable_places_are_refused_before_any_work() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("klasor"));
        // The first path lies in a folder that does not exist; the second is itself a folder.
        for (const QString& path : {dir.filePath("yok/Rapor.pdf"), dir.filePath("klasor")}) {
            bool refused = false;
            try {
                // Construction alone must throw, so a caller learns of a bad place before it
                // spends time on producing the report.
                OutputFile out(path);
            } catch (const UserError& e) {
                refused = e.message().startsWith("Dosya yazılamadı: ");
            }
            QVERIFY2(refused, qPrintable(path));
        }
    }

    void leftovers_of_killed_exports_go_with_the_next_export() {
        QTemporaryDir dir;
        // A minute past the limit puts these files clearly on the stale side.
        const qint64 old = STALE_OUTPUT_SECONDS + 60;
        // The pattern is a dot, a base name that may be empty, a dot, six letters or digits, and
        // ".tmp". The third name has the empty base.
        const QStringList stale = {".Ekstre_C-001_2024-03-05.AbC123.tmp", ".rapor.x9Y8z7.tmp",
                                   "..q1w2e3.tmp"};
        // A temporary file that may still be being written, the user's own files, the old
        // file a crash of an earlier version left renamed away, names that only look alike.
        const QStringList kept = {".Ekstre.QwErTy.tmp", "notlar.tmp",       ".rapor.AbC123.tmp.old",
                                  ".rapor.abc.tmp",     "rapor.AbC123.tmp", ".rapor.AbC12!.tmp",
                                  ".rapor.AbC123.tmp~"};
        for (const QString& name : stale + kept) {
            write(dir.filePath(name), "kalıntı");
            // The first kept name fits the pattern and stays because it is just 30 seconds old.
            // The others are as old as the stale ones, so their names alone must save them.
            QVERIFY(age(dir.filePath(name), name == kept.first() ? 30 : old));
        }
        QVERIFY(QDir(dir.path()).mkdir(".klasor.AbC123.tmp"));
        // A link and a folder stay even with a fitting name. The link leads to an aged file, so a
        // check that looked through it would see an old time.
        QVERIFY(QFile::link(dir.filePath("notlar.tmp"), dir.filePath(".bag.AbC123.tmp")));

        {
            OutputFile out(dir.filePath("Ekstre.csv"));
            write(out.temporary_path(), "yeni");
            out.commit("boş");
        }
        QStringList expected =
            kept + QStringList{".klasor.AbC123.tmp", ".bag.AbC123.tmp", "Ekstre.csv"};
        expected.sort();
        QCOMPARE(entries_in(dir.path()), expected);
        QCOMPARE(read(dir.filePath("notlar.tmp")), QByteArray("kalıntı"));
    }

    void link_names_are_refused_data() {
        QTest::addColumn<bool>("target_exists");
        // A link to nothing counts as not existing in QFileInfo::exists(), so a test for existence
        // alone would miss it.
        QTest::newRow("link to a missing file") << false;
        QTest::newRow("link to a file") << true;
    }
    void link_names_are_refused() {
        QFETCH(bool, target_exists);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("baska"));
        const QString target = dir.filePath("baska/hedef.pdf");
        if (target_exists) write(target, "hedef");
        const QString path = dir.filePath("Ekstre.pdf");
        QVERIFY(QFile::link(target, path));

        const QString refusal = testing::refusal_of([&] {
            OutputFile out(path);
            write(out.temporary_path(), "yeni");
            out.commit("boş");
        });
        QVERIFY2(refusal.startsWith("Dosya yazılamadı: ") && refusal.contains("sembolik bağlantı"),
                 qPrintable(refusal));
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        // Writing through the dangling link would have created the target, so its existence must
        // be unchanged.
        QCOMPARE(QFileInfo::exists(target), target_exists);
        if (target_exists) QCOMPARE(read(target), QByteArray("hedef"));
        QCOMPARE(entries_in(dir.path()), QStringList({"Ekstre.pdf", "baska"}));
    }

    // The data file, its log and its shared memory are open in SQLite; an export under one of
    // their names would replace the name under the open connection.
    void names_of_files_in_use_are_refused_data() {
        QTest::addColumn<QString>("suffix");
        // The empty suffix leaves the database's own name; the other rows give "cari.sqlite3-wal"
        // and "cari.sqlite3-shm".
        QTest::newRow("data file") << QString();
        QTest::newRow("write-ahead log") << QStringLiteral("-wal");
        QTest::newRow("shared memory") << QStringLiteral("-shm");
    }
    void names_of_files_in_use_are_refused() {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString live = dir.filePath("cari.sqlite3");
        Database db(live);
        db.transaction([](Connection& c) {
            c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('company', 'Önce')");
        });
        const QStringList before = entries_in(dir.path());

        const QString refusal = testing::refusal_of([&] {
            OutputFile out(live + suffix);
            write(out.temporary_path(), "rapor");
            out.commit("boş");
        });
        QVERIFY2(refusal.startsWith("Dosya yazılamadı: ") && refusal.contains("veri dosyasına"),
                 qPrintable(refusal));
        QCOMPARE(entries_in(dir.path()), before);
        // The same connection writes and reads again after the refusal, which would fail or go
        // astray if a file had been swapped beneath it.
        db.transaction([](Connection& c) {
            c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('company', 'Sonra')");
        });
        QCOMPARE(db.connection()
                     .scalar(QStringLiteral("SELECT value FROM settings WHERE key='company'"))
                     .toString(),
                 QStringLiteral("Sonra"));
        // SQLite answers quick_check with the single value "ok" when it finds no damage.
        QCOMPARE(db.connection().scalar(QStringLiteral("PRAGMA quick_check")).toString(),
                 QStringLiteral("ok"));
    }

    void file_name_parts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::newRow("plain") << "C00012"
                               << "C00012";
        QTest::newRow("turkish") << "ŞAHİN-01"
                                 << "ŞAHİN-01";
        QTest::newRow("slash") << "M/001"
                               << "M_001";
        // Each forbidden character becomes one underscore, so the colon and the backslash give
        // two.
        QTest::newRow("backslash and drive") << "C:\\x"
                                             << "C__x";
        QTest::newRow("wildcards") << "a*b?c\"d<e>f|g"
                                   << "a_b_c_d_e_f_g";
        QTest::newRow("control") << QString("a\nb\tc") << "a_b_c";
        QTest::newRow("trailing dots") << "ABC. . "
                                       << "ABC";
        // Cutting the trailing dots leaves nothing here, and an underscore stands in so that the
        // part is not empty.
        QTest::newRow("only dots") << ".."
                                   << "_";
    }
    void file_name_parts() {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QCOMPARE(file_name_part(text), part);
    }
};

// Files and strings need no window system, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestOutputFile)
#include "test_output_file.moc"
