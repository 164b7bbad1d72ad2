// The statement as the dialog shows it on screen: its texts, escaped values, the cap on its
// rows and the logo.

#include "core/money.h"
#include "reports/paper_fixture.h"
#include "reports/reports.h"
#include "ui/typography.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextTable>
#include <QtTest>

using namespace zembra;
using namespace zembra::reports;
using namespace zembra::testing;

namespace {

// The tables of the document, in order.
QList<QTextTable*> tables_of(QTextDocument& document) {
    // Only the root frame's direct children are looked at, so a table nested inside another
    // table's cell is not listed. The cast gives null for a frame that is not a table, and such
    // frames are skipped.
    QList<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) tables.append(table);
    return tables;
}

// Selects from the cell's first to its last cursor position and reads the selection. Qt marks a
// new block there with U+2029 and a line break within a block with U+2028. Both become '\n', so a
// test can compare with a plain string whichever of the two the document uses.
QString cell_text(QTextTable* table, int row, int column) {
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText()
        .replace(QChar::ParagraphSeparator, '\n')
        .replace(QChar::LineSeparator, '\n');
}

}  // namespace

// Each test builds a document of its own from the paper fixture and reads it back as plain text,
// table cells, HTML or a picture. Only the installed fonts are shared between them.
class TestScreenDocument : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before the other slots. The fonts have to be there before a document is
    // laid out or its font family is checked.
    void initTestCase() { install_fonts(*qApp); }

    void shows_the_statement_in_order() {
        // Three movements, the second with a two-line text. Row 0 of the table holds the headings,
        // so movement i is found in table row i + 1 and the two-line text in row 2.
        const Statement statement = statement_with(
            3, [](int i) { return i == 1 ? QString("ilk satır\nikinci satır") : QString("tek"); });
        const auto document = reports::document(statement, paper_settings());
        const QString text = document->toPlainText();
        for (const char* part :
             {"ŞĞİÖÇÜ ışğ Ticaret", "Atatürk Cad. No: 5 Çankaya",
              "0312 555 11 22 · info@ornek.com.tr", "Çankaya VD 1234567890", "CARİ HESAP EKSTRESİ",
              "ÇİĞDEM ŞAHİN Gıda · C-001", "Kızılay Mah. 3. Sokak Çankaya / Ankara",
              "0532 000 00 00 · Vergi: Kavaklıdere / 9876543210", "Dönem: 2024-01-01 — 2024-12-31",
              "Devir bakiyesi: 1.234,56 TL",
              "Pozitif bakiye: cariden alacağınız. Negatif bakiye: cariye borcunuz.",
              "ZEMBRA · Yerel hesap ekstresi"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // indexOf gives -1 for a missing text, which would pass as "before". The loop above has
        // already shown that the left-hand texts are present.
        QVERIFY(text.indexOf("CARİ HESAP EKSTRESİ") < text.indexOf("ÇİĞDEM"));
        QVERIFY(text.indexOf("Devir bakiyesi") < text.indexOf("Tarih"));

        const QList<QTextTable*> tables = tables_of(*document);
        QCOMPARE(tables.size(), 2);
        QTextTable* rows = tables[0];
        QCOMPARE(rows->rows(), 4);
        QCOMPARE(rows->columns(), 6);
        const QStringList headings = {"Tarih", "İşlem", "Açıklama", "Borç", "Alacak", "Bakiye"};
        for (int c = 0; c < 6; ++c) QCOMPARE(cell_text(rows, 0, c), headings[c]);
        QCOMPARE(cell_text(rows, 2, 0), QString("2024-01-01"));
        QCOMPARE(cell_text(rows, 2, 1), QString("Tahsilat"));
        QCOMPARE(cell_text(rows, 2, 2), QString("ilk satır\nikinci satır"));
        QCOMPARE(cell_text(rows, 2, 4), QString("100,01 TL"));
        // The running balance starts from the opening one: 1.234,56 + 100,00 debit of the first
        // movement - 100,01 credit of the second = 1.234,55.
        QCOMPARE(cell_text(rows, 2, 5), QString("1.234,55 TL"));
        // The body's style reaches the cells: the paper's font, not the default one.
        const QTextCharFormat cell = rows->cellAt(1, 0).firstCursorPosition().charFormat();
        QCOMPARE(cell.font().family(), QString("Liberation Sans"));
        QCOMPARE(cell.font().pointSizeF(), 9.0);
        // Body rows alternate in background: the first is tinted, the second white.
        QCOMPARE(rows->cellAt(1, 0).format().background().color(), QColor("#f4f7fa"));
        QCOMPARE(rows->cellAt(2, 0).format().background().color(), QColor("#ffffff"));

        QTextTable* totals = tables[1];
        QCOMPARE(totals->rows(), 3);
        QCOMPARE(cell_text(totals, 0, 0), QString("Dönem toplam borç"));
        QCOMPARE(cell_text(totals, 0, 1), QString("200,02 TL"));
        QCOMPARE(cell_text(totals, 1, 0), QString("Dönem toplam alacak"));
        QCOMPARE(cell_text(totals, 2, 0), QString("Kalan bakiye (devir dahil)"));
        // The opening balance is part of the result: 1.234,56 + 200,02 debit - 100,01 credit =
        // 1.334,57.
        QCOMPARE(cell_text(totals, 2, 1), QString("1.334,57 TL"));
        // The note about a shortened table appears only when rows were left out.
        QVERIFY(!text.contains("gösteriliyor"));
    }

    // A value taken as markup would lose its tags in the plain text, so finding the tags there
    // letter for letter shows that the value was escaped. A movement's text, the customer's title,
    // the company and the currency are each tried, as each reaches the document by its own field.
    void every_value_is_text_not_markup() {
        Statement statement =
            statement_with(1, [](int) { return QString("<b>kalın</b> & <img src=x>"); });
        statement.customer.set("title", "<i>Ali</i> & Veli");
        Settings settings = paper_settings();
        settings["company"] = "<h1>Şirket</h1>";
        settings["currency"] = "<s>TL</s>";
        const auto document = reports::document(statement, settings);
        const QString text = document->toPlainText();
        QVERIFY(text.contains("<b>kalın</b> & <img src=x>"));
        QVERIFY(text.contains("<i>Ali</i> & Veli"));
        QVERIFY(text.contains("<h1>Şirket</h1>"));
        // The currency is joined to an amount, so the formatted amount as a whole has to be
        // escaped, not just the free texts.
        QVERIFY(text.contains("100,00 <s>TL</s>"));
    }

    void long_statement_shows_its_first_rows_and_says_so() {
        const auto document = reports::document(statement_of(12), paper_settings(), 5);
        QCOMPARE(tables_of(*document).first()->rows(), 1 + 5);
        const QString text = document->toPlainText();
        // The fixture numbers its rows from 0000, so the fifth and last row shown is 0004.
        QVERIFY(text.contains("Satır 0004"));
        QVERIFY(!text.contains("Satır 0005"));
        QVERIFY(text.contains("Ekranda ilk 5 hareket gösteriliyor (toplam 12)."));
        QVERIFY(text.contains("PDF, Excel, CSV ve yazdırma tüm hareketleri içerir."));
        // The totals are those of the whole statement.
        QVERIFY(text.contains(money(statement_of(12).balance)));
    }

    void default_cap_is_five_thousand_rows() {
        // One row more than the default cap, the smallest statement that is cut. The expected note
        // spells out 5.000, so a change of SCREEN_ROWS has to be made in that text too.
        const auto document = reports::document(statement_of(5001), paper_settings());
        QCOMPARE(tables_of(*document).first()->rows(), 1 + SCREEN_ROWS);
        QVERIFY(document->toPlainText().contains(
            "Ekranda ilk 5.000 hareket gösteriliyor (toplam 5.001)."));
    }

    void draws_on_a_page_width() {
        const auto document =
            reports::document(statement_with(6,
                                             [](int i) {
                                                 return i == 2 ? QString("ilk satır\nikinci satır")
                                                               : QString("Fatura %1").arg(i);
                                             }),
                              paper_settings());
        // The width comes first because the height depends on how the text wraps in it, and the
        // picture is sized from that height.
        document->setTextWidth(900);
        QImage picture(900, int(document->size().height()), QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
        picture.fill(Qt::white);
        {
            // The inner scope ends the painter before the picture is saved.
            QPainter painter(&picture);
            document->drawContents(&painter);
        }
        // Kept beside the test, to be looked at.
        QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/screen-statement.png"));
        QVERIFY(document->size().height() > 300);
    }

    void logo_when_it_loads() {
        QTemporaryDir dir;
        Settings settings = paper_settings();
        // This file is never created: a logo that cannot be loaded leaves the image out, and the
        // document is still made.
        settings["logo"] = dir.filePath("yok.png");
        QVERIFY(!reports::document(statement_of(0), settings)->toHtml().contains("<img"));
        // The logo is 32 pixels high while the markup is expected to say 48, so the height checked
        // below is one the document sets and not the picture's own.
        QImage logo(96, 32, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(dir.filePath("logo.png")));
        settings["logo"] = dir.filePath("logo.png");
        const auto document = reports::document(statement_of(0), settings);
        QVERIFY(document->toHtml().contains("<img"));
        QVERIFY(document->toHtml().contains("height=\"48\""));
        QVERIFY(!document->toHtml().contains(dir.path()));  // the path is not part of the markup
    }

    // A company or customer without some of its fields: what is there reads as before, and
    // no separator is left standing on its own or at the edge of a line.
    void missing_fields_leave_no_lone_separator_data() {
        // The first two columns name the settings and customer fields to empty. The third lists
        // lines that must then appear whole.
        QTest::addColumn<QStringList>("blank_company");
        QTest::addColumn<QStringList>("blank_customer");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nothing but names")
            << QStringList{"address", "phone", "email", "tax"}
            << QStringList{"code",  "address",    "district",  "city",
                           "phone", "tax_office", "tax_number"}
            << QStringList{"ÇİĞDEM ŞAHİN Gıda"};
        // With the district gone the city stands without its slash, and with the tax office gone
        // the number follows "Vergi:" directly.
        QTest::newRow("tax number alone")
            << QStringList{"phone"} << QStringList{"address", "district", "phone", "tax_office"}
            << QStringList{"info@ornek.com.tr", "Ankara", "Vergi: 9876543210"};
        QTest::newRow("no city, no phone")
            << QStringList{"email"} << QStringList{"city", "phone"}
            << QStringList{"0312 555 11 22", "Kızılay Mah. 3. Sokak Çankaya",
                           "Vergi: Kavaklıdere / 9876543210"};
        // Without a title the customer's line is the code alone, with no dot before it.
        QTest::newRow("no title, no company")
            << QStringList{"company"} << QStringList{"title", "tax_number"}
            << QStringList{"C-001", "0532 000 00 00 · Vergi: Kavaklıdere"};
    }
    void missing_fields_leave_no_lone_separator() {
        QFETCH(QStringList, blank_company);
        QFETCH(QStringList, blank_customer);
        QFETCH(QStringList, lines);
        Settings settings = paper_settings();
        for (const QString& key : blank_company) settings[key] = QString();
        Statement statement = statement_of(1);
        for (const QString& column : blank_customer) statement.customer.set(column, QString());
        const QString text = reports::document(statement, settings)->toPlainText();
        // Looking in a list of lines asks for a whole line: "Ankara" passes only when nothing else
        // stands beside it.
        const QStringList shown = text.split(u'\n');
        for (const QString& line : lines) QVERIFY2(shown.contains(line), qPrintable(text));
        // Four cases: a separator opening a line; a separator or colon ending one; two separators
        // with at most spaces between them; and "Vergi:" followed straight by a separator, as in
        // "Vergi: / 9876543210". The pattern is tried on each line of the document, so no other
        // text may end in a colon either.
        static const QRegularExpression lone(
            QStringLiteral("^\\s*[·/]|[·/:]\\s*$|[·/]\\s*[·/]|Vergi:\\s*[/·]"));
        for (const QString& line : shown) QVERIFY2(!line.contains(lone), qPrintable(line));
    }

    void empty_period_says_so() {
        const QString empty = reports::document(statement_of(0), paper_settings())->toPlainText();
        QVERIFY2(empty.contains(QStringLiteral("Bu dönemde hareket yok.")), qPrintable(empty));
        // The search minds case, so "bakiye" in the lines above the table does not match the
        // heading "Bakiye". The message belongs after the headings and before the totals.
        QVERIFY(empty.indexOf("Bakiye") < empty.indexOf("Bu dönemde hareket yok."));
        QVERIFY(empty.indexOf("Bu dönemde hareket yok.") < empty.indexOf("Dönem toplam borç"));
        const QString full = reports::document(statement_of(1), paper_settings())->toPlainText();
        QVERIFY(!full.contains(QStringLiteral("Bu dönemde hareket yok.")));
    }
};

// Creates the application object before the slots run, which initTestCase needs for qApp.
QTEST_MAIN(TestScreenDocument)
#include "test_screen_document.moc"
