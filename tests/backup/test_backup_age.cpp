// The age of the last verified backup as the overview tells it, by backup mode.
#include "backup/backup_age.h"

#include <QtTest>

using namespace zembra;

// Qt Test calls age() once for each row of age_data(). The rows hold the whole text expected, so a
// change of wording in backup_age shows up here.
class TestBackupAge : public QObject {
    Q_OBJECT

  private slots:
    void age_data() {
        QTest::addColumn<QString>("last_backup");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("overdue");

        const QString daily = QStringLiteral("Her gün");
        const QString both = QStringLiteral("Her ikisi");
        const QString closing = QStringLiteral("Program kapanırken");
        const QString off = QStringLiteral("Kapalı");
        const QString never = QStringLiteral("Henüz doğrulanmış bir yedek yok.");
        const QString prefix = QStringLiteral("Son doğrulanmış yedek: ");
        // Today is 13.03.2024.
        QTest::newRow("this morning")
            << "2024-03-13T08:15:00" << daily << prefix + "bugün" << false;
        // This row and the next lie two seconds apart across midnight, yet one reads "bugün" and
        // the other "dün": calendar days count, not spans of 24 hours.
        QTest::newRow("just after midnight")
            << "2024-03-13T00:00:01" << both << prefix + "bugün" << false;
        QTest::newRow("yesterday late")
            << "2024-03-12T23:59:59" << daily << prefix + "dün" << false;
        QTest::newRow("two days, daily")
            << "2024-03-11T18:00:00" << daily << prefix + "2 gün önce" << true;
        QTest::newRow("two days, both")
            << "2024-03-11T18:00:00" << both << prefix + "2 gün önce" << true;
        QTest::newRow("two days, on closing")
            << "2024-03-11T18:00:00" << closing << prefix + "2 gün önce" << true;
        QTest::newRow("yesterday, on closing")
            << "2024-03-12T18:00:00" << closing << prefix + "dün" << false;
        QTest::newRow("thirteen days, off")
            << "2024-02-29T10:00:00" << off << prefix + "13 gün önce" << false;
        // With backups off the limit is fourteen days. 2024 is a leap year, so 29 February lies 13
        // days before 13 March and 28 February 14.
        QTest::newRow("fourteen days, off")
            << "2024-02-28T10:00:00" << off << prefix + "14 gün önce" << true;
        QTest::newRow("across a year")
            << "2023-03-13T10:00:00" << daily << prefix + "366 gün önce" << true;
        // A date seven days ahead counts as today instead of giving a negative number of days.
        QTest::newRow("clock set back")
            << "2024-03-20T10:00:00" << daily << prefix + "bugün" << false;
        QTest::newRow("never") << "" << daily << never << true;
        QTest::newRow("never, off") << "" << off << never << true;
        // Text that is no date is treated like an empty value: no backup yet, and so overdue.
        QTest::newRow("unreadable") << "dün" << daily << never << true;
    }

    void age() {
        QFETCH(QString, last_backup);
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(bool, overdue);
        // Today is passed in, so the result does not depend on the day of the run. The day counts
        // in the rows hold only for this date.
        const BackupAge age = backup_age(last_backup, mode, QDate(2024, 3, 13));
        QCOMPARE(age.text, text);
        QCOMPARE(age.overdue, overdue);
    }
};

QTEST_GUILESS_MAIN(TestBackupAge)
#include "test_backup_age.moc"
