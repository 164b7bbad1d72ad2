// The program folder of a system package, built with the same settings as the Debian package:
// its own copy of the folder rules (backup/folders.cpp) stands in for the domain's one.
#include "backup/folders.h"

#include <QCoreApplication>
#include <QTest>

using namespace zembra;

class TestSystemPackageFolders : public QObject {
    Q_OBJECT

  private slots:
    // The installation check still knows where the program runs from, but the package
    // manager's folder is never the default home of the backups.
    void backups_never_default_into_the_package_folder() {
        QCOMPARE(folders::packaged_program_folder(), QCoreApplication::applicationDirPath());
        QVERIFY(!folders::backup_program_folder());
    }
};

QTEST_GUILESS_MAIN(TestSystemPackageFolders)
#include "test_system_package_folders.moc"
