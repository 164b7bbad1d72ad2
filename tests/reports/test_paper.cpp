// Statements and general reports printed to PDF and read back with poppler: the pages, their
// texts, fonts and size, the page breaks, and the refusals of the output.

#include "core/error.h"
#include "core/money.h"
#include "reports/paper_fixture.h"
#include "reports/pdf_reader.h"
#include "reports/reports.h"
#include "support/refusal.h"
#include "ui/typography.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zembra;
using namespace zembra::reports;
using namespace zembra::testing;

namespace {

// Five bytes are the length of "%PDF-". A file that cannot be opened gives an empty array, which
// fails the comparison.
QByteArray head_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

// The pages on which `text` appears, from 1.
QList<int> pages_with(const QStringList& pages, const QString& text) {
    // A page is listed once however often the text stands on it, and the list is in ascending
    // order. The search takes any part of a page's text, so numbered markers are padded to a fixed
    // width; otherwise "k1" would also be found in "k10".
    QList<int> found;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i].contains(text)) found.append(int(i) + 1);
    return found;
}

// The footer's page number out of the page count, however the reader spaces it.
QRegularExpression footer(int page, int count) {
    // The word boundary keeps page 1 from matching inside "11 / 20", and the end anchor ties the
    // match to the end of the page's text.
    return QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\s*$").arg(page).arg(count));
}

// A device whose pages run out after the first.
class OnePageWriter : public QPdfWriter {
  public:
    using QPdfWriter::QPdfWriter;
    // The device opens and takes its first page normally, so the failure comes in the middle of
    // drawing.
    bool newPage() override { return false; }
};

}  // namespace

// A typical test builds a statement or report from the fixture, exports it and reads the PDF back;
// tests of page counts ask Paper directly, without a file. The folder is shared by the whole
// class, so each test must use file names of its own. Text checks depend on the fonts that
// initTestCase installs.
class TestPaper : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf(const QString& name) { return dir.filePath(name); }

  private slots:
    // Qt Test runs this slot once before the first test, when QTEST_MAIN has already created the
    // application behind qApp.
    void initTestCase() { install_fonts(*qApp); }

    void empty_statement_is_one_page_with_everything_but_rows() {
        const QString path = pdf("bos.pdf");
        export_pdf(statement_of(0), paper_settings(), path);
        QCOMPARE(head_of(path), QByteArray("%PDF-"));
        QCOMPARE(pdf_info(path, "Pages"), QString("1"));
        // A4 is 595.276 by 841.89 points; the reader shows it rounded.
        QCOMPARE(pdf_info(path, "Page size"), QString("595 x 842 pts (A4)"));
        const QStringList pages = pdf_pages(path);
        QCOMPARE(pages.size(), 1);
        const QString page = pages.first();
        for (const char* text :
             {"ŞĞİÖÇÜ ışğ Ticaret", "CARİ HESAP EKSTRESİ", "ÇİĞDEM ŞAHİN Gıda · C-001",
              "Kızılay Mah. 3. Sokak · Çankaya · Ankara · 0532 000 00 00 · Kavaklıdere · "
              "9876543210",
              "Atatürk Cad. No: 5 Çankaya · 0312 555 11 22 · info@ornek.com.tr",
              "Dönem: 2024-01-01 - 2024-12-31 | Devir: 1.234,56 TL", "Tarih", "İşlem", "Açıklama",
              "Borç", "Alacak", "Bakiye", "Dönem toplam borç", "Dönem toplam alacak",
              "Kalan bakiye (devir dahil)",
              "Pozitif bakiye: cariden alacağınız. Negatif bakiye: cariye borcunuz.",
              "ZEMBRA · Yerel hesap ekstresi"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
        QVERIFY(page.contains(footer(1, 1)));
        // The summary: no movements, and the closing balance is the opening one.
        QVERIFY(page.contains(QRegularExpression("Dönem toplam borç\\s+0,00 TL")));
        QVERIFY(page.contains(QRegularExpression("Kalan bakiye \\(devir dahil\\)\\s+1.234,56 TL")));
    }

    // A period without movements says so in its table, between the header and the summary.
    void empty_period_says_so_under_the_table_header() {
        const QString path = pdf("bos-donem.pdf");
        export_pdf(statement_of(0), paper_settings(), path);
        // value(0) gives an empty text if the PDF has no pages, so the check fails instead of
        // reading past the end of the list.
        const QString page = pdf_pages(path).value(0);
        const QRegularExpression order(QStringLiteral(
            "Bakiye\\s*\\n\\s*Bu dönemde hareket yok\\.\\s*\\n[\\s\\S]*Dönem toplam borç"));
        QVERIFY2(page.contains(order), qPrintable(page));
        const QString rows = pdf("dolu-donem.pdf");
        // The counter-case: a single movement must make the sentence disappear.
        export_pdf(statement_of(1), paper_settings(), rows);
        QVERIFY(!pdf_pages(rows).value(0).contains(QStringLiteral("hareket yok")));
    }

    // Missing fields of the company and the customer leave no separator behind, on the first
    // page or in the header of the later ones.
    void missing_fields_leave_no_lone_separator() {
        Settings settings = paper_settings();
        settings["company"] = QString();
        // A hundred rows fill at least three pages, so the short header of later pages is tested
        // as well as the first.
        Statement statement = statement_of(100);
        statement.customer.set("code", QString());
        const QString path = pdf("eksik.pdf");
        export_pdf(statement, settings, path);
        const QStringList pages = pdf_pages(path);
        QVERIFY(pages.size() >= 3);
        // With MultilineOption the anchors hold for a line and not for the whole page, so the
        // customer's name must stand alone on its line, without the separator that would lead to
        // the code.
        QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("^\\s*ÇİĞDEM ŞAHİN Gıda\\s*$"),
                                                     QRegularExpression::MultilineOption)));
        for (qsizetype n = 1; n < pages.size(); ++n)
            QVERIFY2(pages[n].contains(
                         QRegularExpression(QStringLiteral("^\\s*Cari hesap ekstresi\\s*$"),
                                            QRegularExpression::MultilineOption)),
                     qPrintable(pages[n].left(300)));
        // The three alternatives are a separator at the start of a line, one at its end, and two
        // with nothing but white space between them.
        static const QRegularExpression lone(QStringLiteral("^\\s*[·/]|[·/]\\s*$|[·/]\\s*[·/]"),
                                             QRegularExpression::MultilineOption);
        for (const QString& page : pages) {
            // Taking the text before the first "Tarih" limits the check to the part above the
            // table.
            const QString top = page.section(QStringLiteral("Tarih"), 0, 0);
            QVERIFY2(!top.contains(lone), qPrintable(top));
        }
    }

    // The expected heights are sums from the top of the page: the 40 point margin, the parts
    // stacked above, then the way down to the middle of the word. The customer's name, for
    // example, stands at 40 + 22 + 8 + 12 + 20 + 29 + 7 = 138 points. A changed height in the
    // layout moves the sums below it too.
    void parts_stand_at_their_fixed_positions() {
        const QString path = pdf("konum.pdf");
        export_pdf(statement_of(60), paper_settings(), path);
        // The vertical middle of the first box of a word on a page, in points from the top.
        const auto middle = [words = pdf_words(path)](int page, const QString& word) {
            // The words were read once when the lambda was made, so a lookup does not start the
            // PDF reader again. The whole word must be equal, which keeps "Cari" apart from
            // "CARİ".
            for (const WordBox& box : words)
                if (box.page == page && box.word == word) return (box.top + box.bottom) / 2;
            // No expected position is near -1, so a missing word fails the comparison.
            return -1.0;
        };
        // First page: one line each of company, details, customer and customer details.
        const QList<std::tuple<int, QString, double>> expected = {
            {1, "ŞĞİÖÇÜ", 40 + 25 / 2.0},
            {1, "CARİ", 40 + 22 + 8 + 12 + 20 + 11},
            {1, "ÇİĞDEM", 40 + 22 + 8 + 12 + 20 + 29 + 7},
            {1, "Kızılay", 40 + 22 + 8 + 12 + 20 + 29 + 14 + 6},
            {1, "Dönem:", 40 + 22 + 8 + 12 + 20 + 29 + 14 + 12 + 8 + 7},
            {1, "Tarih", 40 + 162 + 12.5},
            {1, "0000", 40 + 162 + 25 + 6 + 6},
            {1, "ZEMBRA", 841.89 - 58 + 9 + 9},
            // Later pages: the short header.
            {2, "Cari", 40 + 10},
            {2, "ÇİĞDEM", 40 + 24 + 6},
            {2, "Dönem:", 40 + 24 + 12 + 4 + 7},
            {2, "Tarih", 40 + 54 + 12 + 12.5},
        };
        // The 1.5 points allow for the difference between the box the reader reports and the line
        // the layout reserves.
        for (const auto& [page, word, y] : expected)
            QVERIFY2(std::abs(middle(page, word) - y) < 1.5,
                     qPrintable(QString("%1 on page %2 at %3, not %4")
                                    .arg(word)
                                    .arg(page)
                                    .arg(middle(page, word))
                                    .arg(y)));
    }

    void empty_details_still_take_their_line() {
        Settings settings = paper_settings();
        for (const char* key : {"address", "phone", "email", "tax"}) settings[key] = "";
        const QString path = pdf("bos-detay.pdf");
        export_pdf(statement_of(1), settings, path);
        // 214.5 is 40 + 162 + 12.5, the height of the table header in the test of fixed positions,
        // where the details are filled in.
        for (const WordBox& box : pdf_words(path))
            if (box.word == "Tarih") QVERIFY(std::abs((box.top + box.bottom) / 2 - 214.5) < 1.5);
    }

    void fonts_are_embedded() {
        const QString path = pdf("fontlar.pdf");
        export_pdf(statement_of(3), paper_settings(), path);
        const auto fonts = pdf_fonts(path);
        // With no fonts listed the loop below would check nothing and pass.
        QVERIFY(!fonts.empty());
        for (const PdfFont& font : fonts) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            // An embedded subset carries a tag before its font name, such as "ABCDEF+", so the
            // name is searched for and not compared whole.
            QVERIFY2(font.name.contains("LiberationSans"), qPrintable(font.name));
        }
    }

    void rows_amounts_and_totals_are_on_their_pages() {
        const QString path = pdf("kisa.pdf");
        const Statement statement = statement_of(3);
        export_pdf(statement, paper_settings(), path);
        const QString page = pdf_pages(path).value(0);
        // Debit 100,00; collection 100,01; running balance from the opening 1.234,56.
        QVERIFY(page.contains(QRegularExpression(
            "2024-01-01\\s+Borçlandır\\s+Satır 0000\\s+100,00 TL\\s+0,00 TL\\s+1.334,56 TL")));
        QVERIFY(page.contains(QRegularExpression(
            "2024-01-01\\s+Tahsilat\\s+Satır 0001\\s+0,00 TL\\s+100,01 TL\\s+1.234,55 TL")));
        // Rows 0 and 2 are debits of 100,00 and 100,02, and row 1 is the collection.
        QVERIFY(page.contains(QRegularExpression("Dönem toplam borç\\s+200,02 TL")));
        QVERIFY(page.contains(QRegularExpression("Dönem toplam alacak\\s+100,01 TL")));
        // 1.234,56 + 200,02 - 100,01 = 1.334,57.
        QVERIFY(page.contains(QRegularExpression("Kalan bakiye \\(devir dahil\\)\\s+1.334,57 TL")));
    }

    void long_statement_runs_over_pages_in_order() {
        const QString path = pdf("uzun.pdf");
        // Descriptions of one to four lines.
        const Statement statement = statement_with(5000, [](int i) {
            // i % 4 * 3 is worked out from the left, so the phrase is repeated 0, 3, 6 or 9 times.
            // The changing row heights bring the page breaks to different places within the rows.
            return QStringLiteral("Satır %1 ").arg(i, 4, 10, QLatin1Char('0')) +
                   QStringLiteral("uzun açıklama metni ").repeated(i % 4 * 3);
        });
        int calls = 0;
        // ++calls > 0 is true on each call: the callback counts and lets the layout go on, since
        // returning false would cancel it.
        const Paper paper(statement, paper_settings(), [&](int, int) { return ++calls > 0; });
        // 5000 rows at one call per 200 make 25 calls.
        QVERIFY2(calls >= 25, "the layout tells its progress at least every 200 rows");
        QVERIFY(paper.page_count() > 100);
        export_pdf(statement, paper_settings(), path);
        const QStringList pages = pdf_pages(path);
        // The footers print the page count found by the layout, so drawing must break the pages in
        // the same places.
        QCOMPARE(pages.size(), paper.page_count());
        QCOMPARE(pdf_info(path, "Pages").toInt(), paper.page_count());
        const int count = int(pages.size());
        // This number only grows. A row that stood before its predecessor would not be found
        // again, and the search would run past the last page and fail.
        int page = 1;
        for (int i = 0; i < 5000; ++i) {
            const QString marker = QStringLiteral("Satır %1").arg(i, 4, 10, QLatin1Char('0'));
            // Rows come in order: each on the page of the one before or a later one.
            while (page <= count && !pages[page - 1].contains(marker)) ++page;
            QVERIFY2(page <= count, qPrintable(marker));
        }
        for (int n = 1; n <= count; ++n) {
            const QString& text = pages[n - 1];
            QVERIFY2(text.contains(footer(n, count)), qPrintable(QString::number(n)));
            QVERIFY(text.contains("Tarih") && text.contains("Bakiye"));
            // Comparing two truth values checks both directions at once: the full title must be on
            // page 1 and must be missing from the others. The next line does the reverse for the
            // short header.
            QCOMPARE(text.contains("CARİ HESAP EKSTRESİ"), n == 1);
            QCOMPARE(text.contains("ŞĞİÖÇÜ ışğ Ticaret / Cari hesap ekstresi"), n > 1);
            QVERIFY(!text.contains("(devam)"));  // every row fits a page
        }
        // The list must hold the last page and nothing else, so a summary repeated on an earlier
        // page fails too.
        QCOMPARE(pages_with(pages, "Kalan bakiye (devir dahil)"), QList<int>{count});
        // The amount contains dots, which would stand for any character if they were not escaped.
        QVERIFY(pages.last().contains(
            QRegularExpression("Kalan bakiye \\(devir dahil\\)\\s+" +
                               QRegularExpression::escape(money(statement.balance)))));
    }

    void rendered_page_shows_bars_and_shades() {
        const QString path = pdf("resim.pdf");
        export_pdf(statement_with(300,
                                  [](int i) {
                                      // The descriptions differ in length, but row 0 has none of
                                      // the added words and keeps the one-line height that the
                                      // sample points below count on.
                                      return QStringLiteral("Satır %1 ").arg(i) +
                                             QStringLiteral("mal teslimi ").repeated(i % 5 * 2);
                                  }),
                   paper_settings(), path);
        // Kept beside the test, to be looked at.
        const QString base = QCoreApplication::applicationDirPath() + "/statement-page";
        // The 60 is the resolution in dots per inch, and the conversion to pixels below must use
        // the same number.
        QVERIFY(render_page(path, 1, 60, base));
        const QImage page(base + ".png");
        QVERIFY(!page.isNull());
        const auto colour = [&](double x, double y) {
            // Points are 1/72 inch, so (300, 214) becomes pixel (250, 178) after the fraction is
            // dropped.
            return page.pixelColor(int(x * 60 / 72), int(y * 60 / 72)).name();
        };
        QCOMPARE(colour(300, 214), QString("#edf3fc"));  // the table header bar
        // The table header covers 202 to 227 points and a one-line row takes 24, so the rows begin
        // at 227 and 251. The samples at 229 and 253 lie just inside each row, above its text.
        QCOMPARE(colour(300, 229), QString("#f4f7fa"));  // the first row, shaded
        QCOMPARE(colour(300, 253), QString("#ffffff"));  // the second, on white
        QCOMPARE(colour(20, 229), QString("#ffffff"));   // nothing in the margin
    }

    void row_taller_than_a_page_continues_with_a_mark() {
        const QString path = pdf("devam.pdf");
        QStringList words;
        for (int i = 0; i < 1100; ++i)
            words << QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString description = words.join(' ');
        // 1100 words of five characters and 1099 spaces make 6599 characters.
        QVERIFY(description.size() >= 5000);
        // Row 1 is the tall one. The short rows around it show where it begins and what follows
        // its end.
        const Statement statement = statement_with(
            3, [&](int i) { return i == 1 ? description : QStringLiteral("kısa %1").arg(i); });
        export_pdf(statement, paper_settings(), path);
        const QStringList pages = pdf_pages(path);
        QVERIFY(pages.size() >= 3);
        // The long row does not fit below the first one, so it starts on a page of its own and
        // every page after that one continues it.
        QCOMPARE(pages_with(pages, "kısa 0"), QList<int>{1});
        QCOMPARE(pages_with(pages, "k0000"), QList<int>{2});
        const QList<int> continued = pages_with(pages, "(devam)");
        QVERIFY(!continued.isEmpty());
        QCOMPARE(continued.first(), 3);
        QCOMPARE(continued.last(), pages_with(pages, "k1099").first());
        // The marked pages run from 3 to the last one without a gap: pages 3, 4 and 5, for
        // instance, are three entries, and 5 - 2 = 3.
        QCOMPARE(continued.size(), continued.last() - 2);
        for (const int page : continued)  // the mark stands in the date column
            QVERIFY(pages[page - 1].contains(QRegularExpression("\\n\\s*\\(devam\\)\\s+k\\d{4}")));
        // Every word once, in order.
        int page = 1;
        // The page number carries over from word to word, so a word printed on an earlier page
        // than the one before it is not found.
        for (const QString& word : words) {
            while (page <= pages.size() && !pages[page - 1].contains(word)) ++page;
            QVERIFY2(page <= pages.size(), qPrintable(word));
            // A line repeated or dropped at a page break would change this count from 1. The words
            // are of equal length and begin with "k", so none is found inside another.
            QCOMPARE(pages.join("").count(word), 1);
        }
        // The next row goes on below the end of the tall one instead of starting a new page.
        QCOMPARE(pages_with(pages, "kısa 2"), pages_with(pages, "k1099"));
    }

    void description_of_ten_thousand_characters_without_spaces() {
        const QString path = pdf("tek-kelime.pdf");
        // Without a space there is no place to wrap, so the text has to be broken inside the word,
        // across lines and across pages.
        const Statement statement =
            statement_with(1, [](int) { return QString(10000, QChar(u'Ş')); });
        export_pdf(statement, paper_settings(), path);
        const QStringList pages = pdf_pages(path);
        QVERIFY(pages.size() >= 2);
        qsizetype letters = 0;
        // The count distinguishes capitals, so the small "ş" of the table header's "İşlem" does
        // not disturb it.
        for (const QString& page : pages) letters += page.count(QChar(u'Ş'));
        // Every letter once, plus those of the company and the customer in every page's header.
        QCOMPARE(letters, 10000 + 2 * pages.size());
        for (qsizetype i = 1; i < pages.size(); ++i) QVERIFY(pages[i].contains("(devam)"));
    }

    void summary_that_does_not_fit_gets_a_page_of_its_own() {
        // Rows are added until the layout needs a second page, so the test finds the border itself
        // and does not depend on fixed row heights. The loop ends at the smallest number of rows
        // with more than one page.
        int rows = 1;
        while (Paper(statement_of(rows), paper_settings()).page_count() == 1) ++rows;
        const QString path = pdf("ozet.pdf");
        export_pdf(statement_of(rows), paper_settings(), path);
        const QStringList pages = pdf_pages(path);
        QCOMPARE(pages.size(), 2);
        // Every row on the first page, the summary alone on the second.
        QVERIFY(
            pages[0].contains(QStringLiteral("Satır %1").arg(rows - 1, 4, 10, QLatin1Char('0'))));
        // The fixture writes "Satır" into the description of its rows, so a page without the word
        // holds no row.
        QVERIFY(!pages[1].contains("Satır"));
        QCOMPARE(pages_with(pages, "Dönem toplam borç"), QList<int>{2});
        QCOMPARE(pages_with(pages, "Pozitif bakiye"), QList<int>{2});
        // The page with the summary alone still has the table header and takes part in the page
        // count.
        QVERIFY(pages[1].contains(footer(2, 2)) && pages[1].contains("Bakiye"));
        // One row fewer keeps it on the first page.
        QCOMPARE(Paper(statement_of(rows - 1), paper_settings()).page_count(), 1);
    }

    void general_report_header_rows_and_summary() {
        const QString path = pdf("genel.pdf");
        // Handed to the row source, which counts in it how often the rows are read through. The
        // test looks at it after the export.
        auto reads = std::make_shared<int>();
        const CompanyReport report = report_of();
        export_pdf(report, report_rows_of(120, reads), paper_settings(), path);
        const QStringList pages = pdf_pages(path);
        QVERIFY(pages.size() >= 3);
        const QString first = pages.first();
        for (const char* text : {"GENEL CİRO VE TAHSİLAT RAPORU", "Tüm cariler · Detay: Tümü",
                                 "Dönem: 2024-01-01 - 2024-12-31 | Özet tüm işlemler", "Cari",
                                 "Tutar", "Müşteri 0", "Kayıt 00000", "50,00 TL"})
            QVERIFY2(first.contains(QString::fromUtf8(text)), text);
        // The closing line break makes the amount the last thing on the line, so the whole row
        // must have stayed on one line.
        QVERIFY(first.contains(QRegularExpression(
            "01\\.01\\.2024 09:30\\s+Müşteri 0\\s+Tahsilat\\s+Kayıt 00000\\s+50,00 TL\\n")));
        QVERIFY(pages[1].contains("ŞĞİÖÇÜ ışğ Ticaret / Genel rapor"));
        QVERIFY(pages[1].contains("Tüm cariler · Detay: Tümü"));
        const QString last = pages.last();
        for (const char* text :
             {"Toplam borçlandırılan", "Toplam tahsilat", "Toplam alacaklandırma", "Toplam ödeme",
              "Net dönem farkı", "−2.500,00 TL",
              "Net fark = Borçlandır + Ödeme − Alacaklandır − Tahsilat.",
              "ZEMBRA · Genel ciro ve tahsilat raporu"})
            QVERIFY2(last.contains(QString::fromUtf8(text)), text);
        // The last row is on the last page, or on the one before if the summary had to move to a
        // page of its own.
        QVERIFY(pages_with(pages, "Kayıt 00119").contains(int(pages.size())) ||
                pages_with(pages, "Kayıt 00119").contains(int(pages.size()) - 1));
        QCOMPARE(*reads, 2);  // once to lay out, once to draw
    }

    // Each row's date and time stand on one line, so that a row takes one line of paper and
    // not two.
    void general_report_dates_take_one_line() {
        const QString path = pdf("genel_uzun.pdf");
        // 4200 rows on at most 160 pages means more than 26 rows a page on average, which rows of
        // two lines do not reach.
        constexpr int ROWS = 4200;
        export_pdf(report_of(), report_rows_of(ROWS), paper_settings(), path);
        const QStringList pages = pdf_pages(path);
        // Date, time, customer, kind and record number must follow each other on one line. The
        // groups catch the date with its time and the record number.
        const QRegularExpression row_line(
            "^\\s*(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d)\\s+Müşteri \\d\\s+\\S+\\s+Kayıt "
            "(\\d{5})",
            QRegularExpression::MultilineOption);
        // A time alone on its line is what a wrapped date column would leave in the text.
        const QRegularExpression lone_time("^\\s*\\d\\d:\\d\\d(:\\d\\d)?\\s*$",
                                           QRegularExpression::MultilineOption);
        const QDateTime first(QDate(2024, 1, 1), QTime(9, 30));
        int seen = 0;
        for (const QString& page : pages) {
            QVERIFY2(!page.contains(lone_time), qPrintable(page.left(2000)));
            for (auto it = row_line.globalMatch(page); it.hasNext();) {
                const auto match = it.next();
                const int index = match.captured(2).toInt();
                // Equal numbers at each step show that no row is missing, doubled or out of order.
                QCOMPARE(index, seen);
                // The fixture places the rows a minute apart from 09:30 on 1 January, so row 870
                // falls on 02.01.2024 00:00 and the rows cross midnight several times.
                QCOMPARE(match.captured(1),
                         first.addSecs(qint64(index) * 60).toString("dd.MM.yyyy HH:mm"));
                ++seen;
            }
        }
        QCOMPARE(seen, ROWS);
        // One-line rows: the page holds (table height) / 24 rows, where two-line rows of 36
        // points took about 240 pages.
        QVERIFY2(pages.size() <= 160, qPrintable(QString::number(pages.size())));
        QCOMPARE(pdf_info(path, "Pages").toInt(), int(pages.size()));
    }

    // A long company name is shortened in the header of later pages, which keeps what the
    // document is whole and within the margin.
    void later_page_header_of_a_long_company_name() {
        const QString company = QStringLiteral(
            "Güneydoğu Anadolu Tarım Ürünleri Pazarlama Sanayi ve Ticaret Ltd. Şti.");
        // Guards the test's own premise: a shorter name might fit the header whole and would then
        // get no ellipsis.
        QCOMPARE(company.size(), 70);
        Settings settings = paper_settings();
        settings["company"] = company;
        const QString path = pdf("uzun_firma.pdf");
        export_pdf(statement_of(100), settings, path);
        const QStringList pages = pdf_pages(path);
        QVERIFY(pages.size() >= 3);
        // The line must hold the shortened name with its ellipsis and then the full title, so the
        // cut may fall on the name alone.
        const QRegularExpression header(QStringLiteral("^\\s*(Güneydoğu Anadolu [^\\n]*…) / Cari "
                                                       "hesap ekstresi\\s*$"),
                                        QRegularExpression::MultilineOption);
        for (qsizetype n = 1; n < pages.size(); ++n) {
            const auto match = header.match(pages[n]);
            QVERIFY2(match.hasMatch(), qPrintable(pages[n].left(400)));
            // chopped(1) takes off the ellipsis; what is left must be the true beginning of the
            // name.
            QVERIFY(company.startsWith(match.captured(1).chopped(1)));
        }
        // Within the right margin.
        const qreal right_margin = QPageSize(QPageSize::A4).size(QPageSize::Point).width() - 40;
        // Shows that the loop met the word at least once, as it would otherwise pass without
        // having compared anything.
        bool seen = false;
        for (const WordBox& word : pdf_words(path)) {
            if (word.page != 2 || word.word != QStringLiteral("ekstresi")) continue;
            QVERIFY2(word.right <= right_margin + 0.5, qPrintable(QString::number(word.right)));
            seen = true;
        }
        QVERIFY(seen);

        // The general report has its own title in the later header, and a long company name must
        // leave that whole as well.
        const QString report_path = pdf("uzun_firma_rapor.pdf");
        export_pdf(report_of(), report_rows_of(120), settings, report_path);
        QVERIFY(pdf_pages(report_path)
                    .value(1)
                    .contains(QRegularExpression(
                        QStringLiteral("Güneydoğu Anadolu [^\\n]* / Genel rapor\\s*\\n"))));
    }

    void general_report_names_its_filter() {
        const QString path = pdf("tahsilat.pdf");
        // Without an argument, report_of() gives "Detay: Tümü" in the header; here the chosen kind
        // must take its place.
        export_pdf(report_of("Tahsilat"), report_rows_of(2), paper_settings(), path);
        QVERIFY(pdf_pages(path).value(0).contains("Tüm cariler · Detay: Tahsilat"));
    }

    void huge_amount_is_drawn_smaller_within_its_column() {
        const QString path = pdf("buyuk.pdf");
        Statement statement = statement_of(2);
        statement.rows[0].set("debit", qint64(999999999999));
        export_pdf(statement, paper_settings(), path);
        // The zeros stand for a word not found and are ruled out after the loop.
        double normal = 0;
        double huge = 0;
        double huge_right = 0;
        for (const WordBox& box : pdf_words(path)) {
            if (box.word == "9.999.999.999,99") {
                // The height of a word's box grows with its font size, so it serves as the measure
                // of how much the amount was shrunk.
                huge = box.bottom - box.top;
                huge_right = box.right;
            }
            if (box.word == "100,01") normal = box.bottom - box.top;
        }
        QVERIFY(normal > 0 && huge > 0);
        QVERIFY2(huge < normal * 0.95, qPrintable(QString("%1 vs %2").arg(huge).arg(normal)));
        // Ordinary amounts are set in 9 points and the smallest allowed size is 6, so the box may
        // shrink to two thirds. The 0.1 absorbs rounding in the reader.
        QVERIFY(huge >= normal * 6.0 / 9.0 - 0.1);  // never below 6 points
        // The "Borç" column ends at 40 + 0.70 of the content width, less its inset.
        const double content = 595.276 - 80;
        // In numbers: 40 + 515.276 * 0.70 - 5 is about 395.7 points, with half a point of
        // tolerance.
        QVERIFY2(huge_right <= 40 + content * 0.70 - 5 + 0.5,
                 qPrintable(QString::number(huge_right)));
    }

    void missing_logo_is_left_out_and_a_present_one_drawn() {
        Settings settings = paper_settings();
        settings["logo"] = dir.filePath("yok/logo.png");
        const QString without = pdf("logosuz.pdf");
        export_pdf(statement_of(1), settings, without);
        QCOMPARE(pdf_info(without, "Pages"), QString("1"));
        // The listing starts with two heading lines, so two line breaks or fewer mean no image; an
        // image adds a third line.
        QVERIFY(run_tool("pdfimages", {"-list", without}).count('\n') <= 2);

        QImage logo(300, 100, QImage::Format_RGB32);
        logo.fill(Qt::red);
        settings["logo"] = dir.filePath("logo.png");
        QVERIFY(logo.save(settings["logo"]));
        const QString with = pdf("logolu.pdf");
        export_pdf(statement_of(1), settings, with);
        QVERIFY(run_tool("pdfimages", {"-list", with}).count('\n') >= 3);
    }

    // The logo comes back out of the PDF pixel for pixel: stored without JPEG's loss.
    void logo_is_stored_losslessly() {
        QImage logo(120, 40, QImage::Format_RGB32);
        // Whole-number division by 2 makes a chequerboard of squares two pixels wide. Such hard
        // edges are what lossy compression would blur, so the comparison of pixels below would
        // show it.
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x)
                logo.setPixel(x, y, (x / 2 + y / 2) % 2 ? qRgb(20, 60, 160) : qRgb(250, 250, 250));
        Settings settings = paper_settings();
        settings["logo"] = dir.filePath("desen.png");
        QVERIFY(logo.save(settings["logo"]));
        const QString path = pdf("desenli.pdf");
        export_pdf(statement_of(1), settings, path);
        // Entries 0 and 1 are the headings, so entry 2 is the first image.
        const QStringList listed = run_tool("pdfimages", {"-list", path}).split(u'\n');
        QVERIFY(listed.size() >= 3);
        QVERIFY2(!listed[2].contains(QStringLiteral("jpeg")), qPrintable(listed[2]));
        // The tool adds a running number to the given prefix, which makes the first image
        // "cikan-000.png".
        run_tool("pdfimages", {"-png", path, dir.filePath("cikan")});
        const QImage out(dir.filePath("cikan-000.png"));
        QCOMPARE(out.size(), logo.size());
        // The extracted image may have another pixel format, so it is converted before the two are
        // compared pixel by pixel.
        QVERIFY(out.convertToFormat(QImage::Format_RGB32) == logo);
    }

    void page_range_draws_only_its_pages() {
        const Statement statement = statement_of(120);
        const Paper paper(statement, paper_settings());
        // The ranges below are chosen for a document of exactly five pages, so a change of layout
        // is reported here first.
        QCOMPARE(paper.page_count(), 5);
        const QString path = pdf("aralik.pdf");
        {
            // The block ends the device's life before the PDF is read back.
            const auto device = printer(paper_settings(), path);
            paper.print(*device, {2, 3});
        }
        const QStringList pages = pdf_pages(path);
        QCOMPARE(pages.size(), 2);
        // The footers keep the numbers of the whole document, 2 and 3 of 5, although the file has
        // two pages.
        QVERIFY(pages[0].contains(footer(2, 5)) && pages[1].contains(footer(3, 5)));
        QVERIFY(!pages.join("").contains("CARİ HESAP EKSTRESİ"));
        QVERIFY(!pages.join("").contains("Kalan bakiye"));
        // The rows of those pages are exactly those of the whole document's pages 2 and 3.
        const QString whole = pdf("tum.pdf");
        export_pdf(statement, paper_settings(), whole);
        const QStringList all = pdf_pages(whole);
        QCOMPARE(pages[0], all[1]);
        QCOMPARE(pages[1], all[2]);

        const QString tail = pdf("son.pdf");
        {
            const auto device = printer(paper_settings(), tail);
            // A 0 as the end of the range means up to the last page, so this prints page 5 alone.
            paper.print(*device, {5, 0});
        }
        QCOMPARE(pdf_pages(tail), QStringList{all[4]});
        QCOMPARE(refusal_of([&] {
                     const auto device = printer(paper_settings(), pdf("bos-aralik.pdf"));
                     // A range that lies wholly past the end is refused with a sentence of its own
                     // instead of giving an empty document.
                     paper.print(*device, {6, 7});
                 }),
                 QString("Seçilen sayfa aralığında yazdırılacak sayfa yok."));
    }

    void pdf_into_a_missing_folder_is_refused() {
        const QString path = dir.filePath("olmayan/klasor/ekstre.pdf");
        QVERIFY(refusal_of([&] {
                    export_pdf(statement_of(1), paper_settings(), path);
                }).startsWith("Dosya yazılamadı"));
        QVERIFY(!QFile::exists(path));
    }

    void pdf_replaces_an_existing_file_and_not_a_folder() {
        const QString path = pdf("var.pdf");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("eski");
        }
        // The export has to take the place of the old bytes, not write after them, so the file
        // begins with the PDF mark.
        export_pdf(statement_of(1), paper_settings(), path);
        QCOMPARE(head_of(path), QByteArray("%PDF-"));

        const QString folder = pdf("klasor.pdf");
        // The subfolder makes the folder non-empty, so it could not be quietly removed to make
        // room for the file.
        QVERIFY(QDir().mkpath(folder + "/icinde"));
        QVERIFY(refusal_of([&] {
                    export_pdf(statement_of(1), paper_settings(), folder);
                }).startsWith("Dosya yazılamadı"));
        QVERIFY(QFileInfo(folder).isDir());
        // Hidden files are included because the temporary names begin with a dot. The folder is
        // shared, so a leftover of an earlier export would show up here too.
        QCOMPARE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void cancelled_pdf_leaves_the_old_file() {
        const QString path = pdf("iptal.pdf");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("eski");
        }
        int calls = 0;
        bool cancelled = false;
        try {
            // The callback answers true eleven times and false at the twelfth call, which stops
            // the export after work has begun.
            export_pdf(statement_of(2000), paper_settings(), path,
                       [&](int, int) { return ++calls < 12; });
        } catch (const Cancelled&) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("eski"));
        QCOMPARE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void drawing_tells_its_progress_page_by_page() {
        const Paper paper(statement_of(120), paper_settings());
        QCOMPARE(paper.page_count(), 5);
        QList<int> done;
        const QString path = pdf("ilerleme.pdf");
        const auto device = printer(paper_settings(), path);
        // The empty range stands for the whole document. The answer is false for any other total,
        // so a wrong page count would cancel the printing and fail the test.
        paper.print(*device, {}, [&](int count, int total) {
            done.append(count);
            return total == 5;
        });
        // Five pages give six calls: one with 0 before the first page, then one after each page.
        QCOMPARE(done, (QList<int>{0, 1, 2, 3, 4, 5}));
    }

    void device_that_cannot_open_is_refused() {
        // The writer is made without complaint for a folder that does not exist; the failure
        // appears when painting is to begin, and there it must become a readable refusal.
        QPdfWriter writer(dir.filePath("yok/klasor/x.pdf"));
        QCOMPARE(refusal_of([&] { print_statement(statement_of(1), paper_settings(), writer); }),
                 QString("Yazıcı / PDF çıktı aygıtı açılamadı."));
    }

    void missing_printer_is_refused() {
        Settings settings = paper_settings();
        settings["printer"] = "Olmayan Yazıcı";
        const auto device = printer(settings);
        // The skip must come before the print call: with a fallback to the default printer, the
        // statement would really be printed.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this machine has printers; a missing one falls back to the default");
        QCOMPARE(refusal_of([&] { print_statement(statement_of(1), settings, *device); }),
                 QString("Yazıcı / PDF çıktı aygıtı açılamadı."));
    }

    void device_without_a_new_page_is_refused_and_the_painter_ended() {
        OnePageWriter writer(dir.filePath("tek.pdf"));
        // 200 rows need more than one page, so the drawing is sure to ask for the page that the
        // device denies.
        QCOMPARE(refusal_of([&] { print_statement(statement_of(200), paper_settings(), writer); }),
                 QString("Yeni çıktı sayfası oluşturulamadı."));
        // The writer outlives the refusal, so a painter left active on it would be noticed here.
        QVERIFY(!writer.paintingActive());
    }

    void printer_is_a4_without_margins() {
        Settings settings = paper_settings();
        settings["printer"] = "Muhasebe Yazıcısı";
        const auto paper = printer(settings);
        // PDF output and an empty printer name must go together, which holds whether or not the
        // machine has a printer to offer.
        QCOMPARE(paper->outputFormat() == QPrinter::PdfFormat, paper->printerName().isEmpty());
        QCOMPARE(paper->pageLayout().pageSize().id(), QPageSize::A4);
        // The layout keeps its own 40 point margin, so a margin of the device would shift the
        // drawing or cut it off.
        QCOMPARE(paper->pageLayout().margins(QPageLayout::Millimeter), QMarginsF(0, 0, 0, 0));
        const auto file = printer(settings, pdf("a.pdf"));
        // A file path makes the device write a PDF even though the settings name a printer.
        QCOMPARE(file->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(file->outputFileName(), pdf("a.pdf"));
        QCOMPARE(file->resolution() >= 300, true);
    }
};

// Fonts and painting need an application with GUI support, so the guiless main would not do here.
QTEST_MAIN(TestPaper)
#include "test_paper.moc"
