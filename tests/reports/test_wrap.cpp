// Texts broken into lines of a width in points, as the printed document's cells and header use
// them.

#include "reports/wrap.h"
#include "ui/typography.h"

#include <QtTest>

using namespace zembra;
using namespace zembra::reports;

class TestWrap : public QObject {
    Q_OBJECT

    static qreal width_of(const QString& text) {
        return point_metrics(paper_font()).horizontalAdvance(text);
    }

  private slots:
    void initTestCase() { install_fonts(*qApp); }

    void lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fits");  // the widest text a line may hold
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << ""
                               << "abc" << QStringList{""};
        QTest::newRow("only spaces") << "   "
                                     << "abc" << QStringList{""};
        QTest::newRow("spaces collapse") << "  bir   iki  "
                                         << "bir iki" << QStringList{"bir iki"};
        QTest::newRow("fills greedily") << "şu şu şu şu şu"
                                        << "şu şu" << QStringList{"şu şu", "şu şu", "şu"};
        QTest::newRow("line breaks") << "bir\niki\r\n\rüç"
                                     << "bir iki üç" << QStringList{"bir", "iki", "", "üç"};
        QTest::newRow("empty paragraph kept") << "bir\n\niki"
                                              << "bir iki" << QStringList{"bir", "", "iki"};
        QTest::newRow("long word cut after the line in progress")
            << "ab ŞŞŞŞŞŞŞŞŞŞ cd"
            << "ŞŞŞŞ" << QStringList{"ab", "ŞŞŞŞ", "ŞŞŞŞ", "ŞŞ cd"};
    }

    void lines() {
        QFETCH(QString, text);
        QFETCH(QString, fits);
        QFETCH(QStringList, lines);
        // A width a little over the widest allowed line, short of one more letter.
        QCOMPARE(wrap(text, width_of(fits) + 0.5), lines);
    }

    void at_least_one_character_a_line() { QCOMPARE(wrap("ŞĞÜ", 1), (QStringList{"Ş", "Ğ", "Ü"})); }

    void no_line_wider_than_the_width() {
        QString text;
        for (int i = 0; i < 400; ++i) text += QStringLiteral("kelime%1 ").arg(i * 37 % 1000);
        text += QString(3000, QChar(u'W'));
        const qreal width = 120;
        const QStringList lines = wrap(text, width);
        QVERIFY(lines.size() > 100);
        for (const QString& line : lines) QVERIFY2(width_of(line) <= width, qPrintable(line));
        // Nothing lost but the collapsed spaces.
        QCOMPARE(lines.join("").remove(' '), QString(text).remove(' '));
    }

    void other_metrics_measure_wider_text() {
        const QString name = "ŞĞİÖÇÜ Tekstil Gıda İnşaat Sanayi ve Ticaret Limited Şirketi";
        const qreal width = 250;
        QVERIFY(wrap(name, width, point_metrics(paper_font(19, true))).size() >
                wrap(name, width).size());
    }

    void measured_in_points_whatever_the_screen() {
        // 9 points at 72 dots per inch: an "M" is a few points wide, not a few dozen.
        const qreal m = width_of("M");
        QVERIFY2(m > 5 && m < 10, qPrintable(QString::number(m)));
    }
};

QTEST_MAIN(TestWrap)
#include "test_wrap.moc"
