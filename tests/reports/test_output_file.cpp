// Files of reports appear under their name only complete, and proposed names hold no path.

#include "core/error.h"
#include "reports/file_name.h"
#include "reports/output_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zembra;
using namespace zembra::reports;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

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
        QCOMPARE(files_in(dir.path()), QStringList{"Ekstre.csv"});
    }

    void abandoned_file_leaves_the_old_one() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Rapor.pdf");
        write(path, "old");
        {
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
            QFAIL("an empty file was accepted");
        } catch (const UserError& e) {
            QCOMPARE(e.message(), QStringLiteral("PDF oluşturulamadı."));
        }
        QVERIFY(files_in(dir.path()).isEmpty());
    }

    void unwritable_places_are_refused_before_any_work() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("klasor"));
        for (const QString& path : {dir.filePath("yok/Rapor.pdf"), dir.filePath("klasor")}) {
            bool refused = false;
            try {
                OutputFile out(path);
            } catch (const UserError& e) {
                refused = e.message().startsWith("Dosya yazılamadı: ");
            }
            QVERIFY2(refused, qPrintable(path));
        }
    }

    void file_name_parts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::newRow("plain") << "C00012" << "C00012";
        QTest::newRow("turkish") << "ŞAHİN-01" << "ŞAHİN-01";
        QTest::newRow("slash") << "M/001" << "M_001";
        QTest::newRow("backslash and drive") << "C:\\x" << "C__x";
        QTest::newRow("wildcards") << "a*b?c\"d<e>f|g" << "a_b_c_d_e_f_g";
        QTest::newRow("control") << QString("a\nb\tc") << "a_b_c";
        QTest::newRow("trailing dots") << "ABC. . " << "ABC";
        QTest::newRow("only dots") << ".." << "_";
    }
    void file_name_parts() {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QCOMPARE(file_name_part(text), part);
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "test_output_file.moc"
