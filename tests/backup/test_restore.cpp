#include "fixtures.h"

using namespace backup_test;

class TestRestore : public QObject {
    Q_OBJECT
  private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(TestRestore)
#include "test_restore.moc"
