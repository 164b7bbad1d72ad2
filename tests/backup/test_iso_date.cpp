/*
 * Table-driven checks of iso_date::parse. One table pairs accepted texts with the date and time
 * they must give, the other lists texts that must raise UserError with a fixed message quoting the
 * input. Qt Test runs each checking slot once per row of the slot with the same name plus _data.
 */
#include "backup/iso_date.h"
#include "core/error.h"

#include <QtTest>

using namespace zembra;

class TestIsoDate : public QObject {
    Q_OBJECT
  private slots:
    void accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2024, 3, 5);
        QTest::newRow("date") << "2024-03-05" << QDateTime(day, QTime(0, 0));
        QTest::newRow("stored form") << "2024-03-05T14:30:00" << QDateTime(day, QTime(14, 30));
        QTest::newRow("minutes") << "2024-03-05T14:30" << QDateTime(day, QTime(14, 30));
        QTest::newRow("hour") << "2024-03-05T14" << QDateTime(day, QTime(14, 0));
        QTest::newRow("blank for T") << "2024-03-05 14:30:07" << QDateTime(day, QTime(14, 30, 7));
        // Six digits are accepted, but QTime holds milliseconds, so .123456 must come out as 123.
        QTest::newRow("fraction") << "2024-03-05T14:30:07.123456"
                                  << QDateTime(day, QTime(14, 30, 7, 123));
        QTest::newRow("short fraction")
            << "2024-03-05T14:30:07.5" << QDateTime(day, QTime(14, 30, 7, 500));
        QTest::newRow("zone Z") << "2024-03-05T14:30:00Z" << QDateTime(day, QTime(14, 30));
        // The offset is accepted without shifting the clock time: 14:30+03:00 stays 14:30 local,
        // so the result does not depend on the machine's time zone.
        QTest::newRow("zone offset")
            << "2024-03-05T14:30:00+03:00" << QDateTime(day, QTime(14, 30));
        QTest::newRow("leap day") << "2024-02-29" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    }
    void accepted() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(iso_date::parse(text).local(), expected);
    }

    void refused_data() {
        QTest::addColumn<QString>("text");
        // Near misses: 2023 has no 29 February, seven fraction digits are one too many, and the
        // full-width digits count as digits in Unicode but must not here.
        for (const char* text :
             {"", "05.03.2024", "2024-3-5", "2024-02-30", "2023-02-29", "2024-13-01", "2024-03-05T",
              "2024-03-05T25:00", "2024-03-05T14:60", "2024-03-05T14:30:00.",
              "2024-03-05T14:30:00.1234567", "2024-03-05X14:30", "2024-03-05T14:30:00+3",
              "2024-03-05 ", "２０２４-03-05", "2024-03-05T14:30:00 extra"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void refused() {
        QFETCH(QString, text);
        try {
            iso_date::parse(text);
            QFAIL("accepted");
        } catch (const UserError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Geçersiz ISO 8601 tarih değeri: \"%1\".").arg(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestIsoDate)
#include "test_iso_date.moc"
