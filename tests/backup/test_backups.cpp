#include "fixtures.h"

using namespace backup_test;

class TestBackups : public QObject {
    Q_OBJECT
  private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
