// The folder rules of the three kinds of program folder: a build tree, a user's own
// installation and the Debian package, told apart by the file the install step leaves beside
// the programs.
#include "backup/backup.h"
#include "backup/folders.h"
#include "backup/install_kind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zembra;
using folders::InstallKind;

Q_DECLARE_METATYPE(InstallKind)

namespace {

void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(content), content.size());
}

}  // namespace

class TestSystemPackageFolders : public QObject {
    Q_OBJECT

  private slots:
    void kind_and_folders_of_a_program_folder_data() {
        QTest::addColumn<bool>("has_file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<InstallKind>("kind");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("backups_beside");

        QTest::newRow("build tree")
            << false << QByteArray() << InstallKind::build_tree << false << false;
        QTest::newRow("user's installation")
            << true << QByteArray("[Installation]\nKind=packaged\n") << InstallKind::packaged
            << true << true;
        QTest::newRow("Debian package") << true << QByteArray("[Installation]\nKind=system\n")
                                        << InstallKind::system_package << true << false;
        QTest::newRow("written on Windows")
            << true << QByteArray("[Installation]\r\nKind = packaged\r\n") << InstallKind::packaged
            << true << true;
        // Whatever the file says, the folder is an installation; a kind this program does not
        // know keeps backups out of it.
        QTest::newRow("unknown kind") << true << QByteArray("[Installation]\nKind=portable\n")
                                      << InstallKind::system_package << true << false;
        QTest::newRow("empty file")
            << true << QByteArray() << InstallKind::system_package << true << false;
    }

    void kind_and_folders_of_a_program_folder() {
        QFETCH(bool, has_file);
        QFETCH(QByteArray, content);
        QFETCH(InstallKind, kind);
        QFETCH(bool, installed);
        QFETCH(bool, backups_beside);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString program = root.filePath(QStringLiteral("program"));
        const QString data = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(data));
        if (has_file)
            write_file(QDir(program).filePath(QString::fromUtf16(folders::INSTALL_KIND_FILE)),
                       content);

        QCOMPARE(folders::install_kind_in(program), kind);
        const folders::ProgramFolders decided = folders::program_folders(program, kind);
        QCOMPARE(decided.packaged, installed ? std::optional(program) : std::nullopt);
        QCOMPARE(decided.backup, backups_beside ? std::optional(program) : std::nullopt);
        // Where the backups go by default follows from it.
        const QString home = backups_beside ? program : data;
        QCOMPARE(default_backup_folder(data, decided.backup),
                 QDir(home).filePath(QStringLiteral("Yedekler")));
    }

    // This test program lies in the build tree, where no install step has been.
    void running_program_of_the_build_tree() {
        QVERIFY(!QFile::exists(QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QString::fromUtf16(folders::INSTALL_KIND_FILE))));
        QVERIFY(!folders::packaged_program_folder());
        QVERIFY(!folders::backup_program_folder());
    }

    // Whatever folder this program runs from, it decides by the file there.
    void running_program_follows_its_folder() {
        const QString folder = QCoreApplication::applicationDirPath();
        const folders::ProgramFolders expected =
            folders::program_folders(folder, folders::install_kind_in(folder));
        QCOMPARE(folders::packaged_program_folder(), expected.packaged);
        QCOMPARE(folders::backup_program_folder(), expected.backup);
    }

    // A copy of this program installed as each kind: the file beside it decides at run time.
    void installed_copies_decide_by_the_file_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("user's installation") << QByteArray("packaged");
        QTest::newRow("Debian package") << QByteArray("system");
    }

    void installed_copies_decide_by_the_file() {
        QFETCH(QByteArray, kind);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        const QString copy =
            program.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        write_file(program.filePath(QString::fromUtf16(folders::INSTALL_KIND_FILE)),
                   "[Installation]\nKind=" + kind + "\n");
        QVERIFY(folders::install_kind_in(program.path()) != InstallKind::build_tree);

        QProcess run;
        run.start(copy, {QStringLiteral("running_program_follows_its_folder")});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 run.readAll().constData());
    }
};

QTEST_GUILESS_MAIN(TestSystemPackageFolders)
#include "test_system_package_folders.moc"
