/*
 * Checks the import layer end to end: it builds a set of fixture files once, loads them by name,
 * and compares either the refusal sentence or the tables, roles, mappings and typed values that
 * come back. Table-driven tests take their rows from the function of the same name ending in
 * _data, which QTest runs first. Refusals are compared as whole Turkish sentences, except where a
 * sentence quotes the file. Several tests also bound time or memory growth, so a right answer
 * reached too slowly or too expensively still fails. The tests share nothing but the fixture
 * files, apart from the static line list behind the log capture.
 */
#include "bench/memory.h"
#include "import/fixtures.h"
#include "import/source.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using namespace zembra::importer;
using zembra::testing::ImportFixtures;
using zembra::testing::refusal;

namespace {

// The pointer leads into source.tables, so it is valid only while that Source lives unchanged.
// With no match it is null; with equal names the first table wins.
const Table* table_named(const Source& source, const QString& name) {
    for (const Table& table : source.tables)
        if (table.name == name) return &table;
    return nullptr;
}

// Keeps the order of source.tables, so comparing this list checks the order of the tables as well
// as their names.
QStringList names_of(const Source& source) {
    QStringList names;
    for (const Table& table : source.tables) names << table.name;
    return names;
}

// Gives lower-case hex, so the comparisons with Source::digest also fix the letter case of the
// digest.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// `row` is a position counted from 0, not the row's own `number`: position 0 is usually number 2,
// since the titles take the first line.
QString text_at(const Table& table, size_t row, const QString& column) {
    return table.value(table.rows.at(row), column).plain();
}

// Words of the libraries' own English messages, none of which may reach the user.
const QRegularExpression ENGLISH(
    QStringLiteral("\\b(the|of|is|not|no|such|file|directory|database|disk|image|malformed|"
                   "interrupted|error|invalid|incorrect|header|check|data|unexpected|premature|"
                   "document|expected|encountered|tag|entity|access|prohibited|view)\\b"),
    QRegularExpression::CaseInsensitiveOption);

// The warnings logged while it lives.
class LogCapture {
  public:
    // The former handler is kept so that the destructor can put it back. The lines are cleared
    // because they are static and would otherwise still hold what an earlier capture collected.
    LogCapture() {
        previous_ = qInstallMessageHandler(&LogCapture::handle);
        lines_().clear();
    }
    // Runs on early returns too, such as a failed QCOMPARE in the middle of a test, so QTest's own
    // message handler is back in place before the next test.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // A copy would put the former handler back when it died, while the original was still meant to
    // be capturing.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QStringList lines() const { return lines_(); }

  private:
    // Qt's message handler is a plain function pointer with no room for an object, so the lines
    // have to be reachable without one. Two captures alive at once would therefore share and clear
    // the same list.
    static QStringList& lines_() {
        static QStringList lines;
        return lines;
    }
    // Keeps info, warning and critical messages alike and drops debug output. Nothing is passed on
    // to the former handler, so captured messages do not show up in the test's output.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg) lines_() << message;
    }
    // A null value is valid here: installing it gives Qt's default handler back.
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

// Private slots are the tests, run by QTest in the order they are declared; load() and fixtures_
// stand outside that section and so are not run as tests.
class ImportSourcesTest : public QObject {
    Q_OBJECT

    ImportFixtures fixtures_;

    // Takes a bare fixture name, extension included, because the extension takes part in choosing
    // the reader: "plain.txt" is refused as unsupported.
    Source load(const QString& name) { return load_source(fixtures_.path(name)); }

  private slots:
    // QTest calls this once before the tests and runs none of them if it fails, so the tests may
    // take the fixture files for granted.
    void initTestCase() {
        QString error;
        QVERIFY2(fixtures_.make(error), qPrintable(error));
    }

    // Files that claim or unpack to far more than they hold cost memory by what is kept, not by
    // what they claim; the limit of 64 MiB bounds the rest.
    void hostile_files_keep_memory_bounded() {
        // The exact sentence for each of these files is checked in other tests; here it matters
        // only that loading is refused and what it costs.
        for (const char* name : {"zip_bomb.exa", "bomb_hidden.xlsx", "bomb_declared.xlsx",
                                 "claims_huge.db", "repeated_default.db", "million_columns.csv",
                                 "deep_bomb.xlsx", "shared_repeat.xlsx"}) {
            QString message;
            // The load and its refusal both happen inside the measured call; the message is
            // assigned to a variable outside it so that it can be checked afterwards.
            const double growth = zembra::bench::anonymous_growth_mb(
                [&] { message = refusal([&] { load(QString::fromLatin1(name)); }); });
            QVERIFY2(message != u"(no refusal)", name);
            // The bound leaves room above the 256 MB that the rows of a source may take according
            // to the refusal of shared_repeat.xlsx. The measured figure goes into the failure
            // message.
            QVERIFY2(growth < 400, qPrintable(QStringLiteral("%1: %2 MB").arg(name).arg(growth)));
        }
    }

    // Each row pairs a fixture with its full sentence. Rewording a message in the importer, even
    // dropping a final full stop, means changing it here too.
    void refusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // One sentence serves an unknown extension as well as a known extension whose content
        // lacks the right signature.
        const QString unsupported = UNSUPPORTED.toString();
        // The sentence says that the currency is foreign or uncertain. Five cases below expect it,
        // so a blank or missing currency stops the import just as dollars do; it is not taken for
        // lira.
        const QString currency = QStringLiteral(
            "Terkon kaynağında TL dışı / belirsiz para birimi var; otomatik aktarım durduruldu");
        // Shared by a block that unpacks to too much, one that holds two streams and one whose
        // stream never ends: the user reads the same sentence for the three.
        const QString block = QStringLiteral("Bozuk veya aşırı büyük EXA bloğu");
        const QString length = QStringLiteral("EXA uzunluk doğrulaması başarısız");
        QTest::newRow("other extension") << "plain.txt" << unsupported;
        QTest::newRow("above 64 MB") << "too_big.csv"
                                     << "Dosya 64 MB sınırını aşıyor";
        // EXA container, in the order of its checks.
        QTest::newRow("exa short") << "short.exa"
                                   << "EXA dosyası eksik veya boyut sınırını aşıyor";
        QTest::newRow("exa signature") << "no_signature.exa" << unsupported;
        // A header length that points past the end of the file reads as a cut-off file, so the
        // sentence is the same as for truncated.exa.
        QTest::newRow("exa header past end") << "huge_header_length.exa"
                                             << "Kesilmiş EXA bloğu";
        QTest::newRow("exa count") << "count_too_large.exa"
                                   << "EXA boyut / dosya sayısı sınırı";
        QTest::newRow("exa declared") << "declared_too_large.exa"
                                      << "EXA boyut / dosya sayısı sınırı";
        QTest::newRow("exa method") << "method_ec1.exa"
                                    << "Desteklenmeyen EXA sıkıştırma sürümü";
        QTest::newRow("exa bomb") << "zip_bomb.exa" << block;
        QTest::newRow("exa two streams") << "two_streams_in_block.exa" << block;
        QTest::newRow("exa unfinished stream") << "unfinished_stream.exa" << block;
        QTest::newRow("exa repeated name") << "repeated_name.exa"
                                           << "Tekrarlanan EXA dosya adı";
        // Table names drop the folder, as "Veri\frm1.edb" becomes "frm1.edb/CariKart". Two entries
        // that differ only in folder would give tables of equal names, hence the refusal.
        QTest::newRow("exa repeated company file") << "repeated_base_name.exa"
                                                   << "Tekrarlanan EXA dosya adı";
        // This sentence covers three ways in which the lengths fail to add up: a byte after the
        // trailer, a trailer that is not zero and a wrong declared total.
        QTest::newRow("exa byte after trailer") << "byte_after_trailer.exa" << length;
        QTest::newRow("exa trailer") << "trailer_not_zero.exa" << length;
        QTest::newRow("exa declared total") << "declared_wrong.exa" << length;
        QTest::newRow("exa truncated") << "truncated.exa"
                                       << "Kesilmiş EXA bloğu";
        QTest::newRow("exa no listing") << "no_listing.exa"
                                        << "EXA dosya listesi eksik";
        QTest::newRow("exa listing size") << "listing_off_by_one.exa"
                                          << "EXA dosya listesi ve içerik uyuşmuyor";
        QTest::newRow("exa usd") << "usd.exa" << currency;
        QTest::newRow("exa usd after company") << "usd_after_company.exa" << currency;
        QTest::newRow("exa blank currency") << "blank_currency.exa" << currency;
        QTest::newRow("exa no company row") << "no_company_row.exa" << currency;
        QTest::newRow("exa no general file") << "no_general.exa" << currency;
        QTest::newRow("exa no company file") << "no_company_file.exa"
                                             << "EXA içinde desteklenen cari tabloları bulunamadı";
        QTest::newRow("exa terkon schema") << "terkon_schema.exa"
                                           << "Terkon tablo şeması tanınmıyor";
        // SQLite files.
        QTest::newRow("sqlite signature") << "not_sqlite.db" << unsupported;
        // The signature is right here but the content is damaged, so the answer is a failed
        // integrity check and not the unsupported-file sentence.
        QTest::newRow("sqlite damaged") << "damaged.db"
                                        << "SQLite bütünlük kontrolü başarısız";
        QTest::newRow("sqlite image above limit") << "wal_big.db"
                                                  << "SQLite boyut sınırı aşıldı";
        // SQLite has its own wording for too many rows; CSV and XLSX share "Satır sınırı aşıldı".
        // The column limit reads the same in the three formats.
        QTest::newRow("sqlite rows") << "rows_over.db"
                                     << "Tablo 100.000 satır sınırını aşıyor";
        QTest::newRow("sqlite columns") << "wide.db"
                                        << "Tablo 1.000 sütun sınırını aşıyor.";
        QTest::newRow("sqlite repeated default") << "repeated_default.db"
                                                 << "Kaynak dosyanın değerleri 64 MB sınırını "
                                                    "aşıyor.";
        // CSV files.
        QTest::newRow("csv repeated title") << "repeated_title.csv"
                                            << "Benzersiz sütun başlıkları gerekli";
        QTest::newRow("csv empty title") << "empty_title.csv"
                                         << "Benzersiz sütun başlıkları gerekli";
        QTest::newRow("csv no titles") << "empty.csv"
                                       << "Benzersiz sütun başlıkları gerekli";
        QTest::newRow("csv long row") << "ragged.csv"
                                      << "CSV sütun sayısı tutarsız";
        QTest::newRow("csv short row") << "short_row.csv"
                                       << "CSV sütun sayısı tutarsız";
        QTest::newRow("csv rows") << "rows_over.csv"
                                  << "Satır sınırı aşıldı";
        QTest::newRow("csv million columns") << "million_columns.csv"
                                             << "Tablo 1.000 sütun sınırını aşıyor.";
        // Without its byte-order mark, UTF-16 text looks like bytes with NULs between them: "A" is
        // 41 00 in little-endian. Such a file therefore meets the same check as a stray NUL, and
        // the sentence tells the user to save the file as UTF-8.
        const QString nul = QStringLiteral(
            "Dosyada metin olmayan boş (NUL) karakterler var; CSV dosyasını UTF-8 olarak yeniden "
            "kaydedip tekrar deneyin.");
        QTest::newRow("csv utf-16 without its mark") << "utf16_no_bom.csv" << nul;
        QTest::newRow("csv nul in utf-8") << "nul.csv" << nul;
        QTest::newRow("csv nul in utf-16") << "utf16_nul.csv" << nul;
        // UTF-16 units are two bytes long, so an odd number of bytes leaves half a unit at the
        // end.
        QTest::newRow("csv utf-16 odd length")
            << "utf16_odd.csv"
            << "UTF-16 CSV dosyası bozuk; dosyayı UTF-8 olarak yeniden kaydedip tekrar deneyin.";
        // The line named is the one where the quote opens, not the end of the file where the
        // reader notices it, so the user can find the place.
        QTest::newRow("csv unclosed quote")
            << "unclosed_quote.csv"
            << "CSV dosyasında 2. satırda açılan tırnak kapanmıyor.";
        // XLSX workbooks.
        const QString titles = QStringLiteral("Excel benzersiz ve dolu sütun başlıkları gerekli");
        // A formula is refused outright instead of taking the result stored beside it; the
        // sentence asks the user to export values.
        QTest::newRow("xlsx formula") << "formula.xlsx"
                                      << "Formüllü Excel desteklenmiyor; değer olarak dışa aktarın";
        QTest::newRow("xlsx empty title") << "empty_title.xlsx" << titles;
        QTest::newRow("xlsx repeated title") << "repeated_title.xlsx" << titles;
        // A value in a column without a title has no name to be read under, so it counts as a
        // missing title and is not dropped silently.
        QTest::newRow("xlsx value beyond titles") << "beyond_titles.xlsx" << titles;
        QTest::newRow("xlsx rows") << "rows_over.xlsx"
                                   << "Satır sınırı aşıldı";
        QTest::newRow("xlsx columns") << "wide.xlsx"
                                      << "Tablo 1.000 sütun sınırını aşıyor.";
        QTest::newRow("xlsx declared bomb") << "bomb_declared.xlsx"
                                            << "Excel açılmış boyut sınırı aşıldı";
        QTest::newRow("xlsx nested past 256 levels")
            << "deep.xlsx"
            << "Excel dosyası okunamadı: XML öğeleri 256 düzeyden daha derin iç içe geçmiş.";
        // A workbook can store a text once and let many cells refer to it, so a small file can
        // stand for very large rows. The 256 MB limit is on what the rows take in memory, not on
        // the size of the file.
        QTest::newRow("xlsx one text named by every row")
            << "shared_repeat.xlsx"
            << "Kaynak dosyanın satırları belleğe alınamayacak kadar yer tutuyor (256 MB sınırı); "
               "dosyayı birkaç parçaya bölerek aktarın.";
    }
    void refusals() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The timer starts before the load, so the bound covers reading, checking and refusing
        // together. It is wide enough for a slow machine and still catches work that grows with
        // what a file claims.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(refusal([&] { load(file); }), message);
        QVERIFY2(timer.elapsed() < 20000, "a refusal must not take long");
    }

    // Failures whose cause the library underneath reports in its own English words: the user
    // reads a Turkish sentence, the log keeps the library's text.
    void library_refusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // A wrong checksum and an invalid stream both come from zlib; the user gets one sentence
        // for the two and the log keeps the difference.
        const QString zlib =
            QStringLiteral("EXA bloğu açılamadı: yedek dosyasındaki sıkıştırılmış veri bozuk.");
        // The sentence speaks of a limit on the work done, so a query that would run on and on is
        // stopped whatever its result.
        const QString effort = QStringLiteral(
            "SQLite dosyasını okumak izin verilen işlem sınırını aştı; dosya aktarılamıyor.");
        // Holds only as long as the fixtures make no file of this name.
        QTest::newRow("missing file")
            << "yok.csv"
            << "Dosya açılamadı; dosyanın var olduğunu ve okuma izninizin bulunduğunu denetleyin.";
        QTest::newRow("exa bad checksum") << "bad_checksum.exa" << zlib;
        QTest::newRow("exa invalid stream") << "invalid_stream.exa" << zlib;
        // The company files inside an EXA are SQLite databases read through the same code as .db
        // files, so an SQLite sentence can come out of an EXA.
        QTest::newRow("exa recursive view") << "recursive_view.exa"
                                            << "SQLite dosyası okunamadı; dosya bozuk ya da "
                                               "desteklenmeyen bir yapıda.";
        QTest::newRow("sqlite effort") << "effort.sqlite3" << effort;
        QTest::newRow("sqlite claims huge") << "claims_huge.db"
                                            << "Dosya bozuk ya da bir SQLite veritabanı değil.";
        // Entities are declared in a document type definition. Refusing the definition itself
        // means that nested entities are never expanded.
        QTest::newRow("xlsx entities")
            << "laughs.xlsx"
            << "Excel dosyası okunamadı: belge tipi tanımı (DTD) içeren bölümler desteklenmiyor.";
        // bomb_declared.xlsx is refused for its unpacked size, while this file is stopped by the
        // checksum of a part, the same sentence as for bad_crc.xlsx.
        QTest::newRow("xlsx hidden bomb") << "bomb_hidden.xlsx"
                                          << "Excel dosyası okunamadı: ZIP paketinin bir "
                                             "bölümünün sağlama toplamı tutmuyor.";
        QTest::newRow("xlsx bad crc")
            << "bad_crc.xlsx"
            << "Excel dosyası okunamadı: ZIP paketinin bir bölümünün sağlama toplamı tutmuyor.";
        QTest::newRow("xlsx not zip")
            << "not_zip.xlsx"
            << "Excel dosyası okunamadı: dosya geçerli bir ZIP paketi değil.";
        // A ZIP package keeps its directory at the end, so a file cut short loses it and looks
        // like no ZIP at all.
        QTest::newRow("xlsx truncated") << "truncated.xlsx"
                                        << "Excel dosyası okunamadı: dosya geçerli bir ZIP "
                                           "paketi değil.";
        QTest::newRow("xlsx broken xml")
            << "broken_xml.xlsx"
            << "Excel dosyası okunamadı: bir bölümü geçerli bir XML belgesi değil.";
    }
    void library_refusals() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        // Has to exist before the load, since the library's text is logged while the refusal is
        // being made.
        const LogCapture log;
        const QString refused = refusal([&] { load(file); });
        QCOMPARE(refused, message);
        // Matches whole words in any letter case. A sentence that quoted "data.edb" would fail
        // too, because the dot ends the word "data"; sentences with parts of the file in them are
        // tested separately below.
        const auto english = ENGLISH.match(refused);
        QVERIFY2(!english.hasMatch(), qPrintable(english.captured()));
        // Hiding the library's words from the user must not lose them: an empty log would leave no
        // trace of the actual cause.
        QVERIFY2(!log.lines().isEmpty(), "the library's own text goes to the log");
    }

    // Refusals of the program's own checks whose sentence carries part of the file.
    void refusals_quoting_the_file_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("start");
        QTest::newRow("exa listing line") << "bad_listing_line.exa"
                                          << "EXA dosya listesinin bir satırı okunamadı";
        // Excel's last column is XFD, so a column of four letters cannot exist. The sentence
        // quotes the reference, which lets the user look for the cell.
        QTest::newRow("xlsx bad reference")
            << "bad_reference.xlsx"
            << "Excel dosyası okunamadı: hücre adresi okunamadı: AAAA1";
    }
    void refusals_quoting_the_file() {
        QFETCH(QString, file);
        QFETCH(QString, start);
        const QString message = refusal([&] { load(file); });
        // Only the beginning is compared, as the rest may carry text from the file; the whole
        // message is shown on failure.
        QVERIFY2(message.startsWith(start), qPrintable(message));
    }

    // Ordinary exports at the row limit load, whatever their number of cells; what they keep
    // stays a small multiple of the file.
    void ordinary_exports_at_the_row_limit_load_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qsizetype>("rows");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("last");
        // Each row has its own memory bound. For 90000 x 60, or 5.4 million cells, 100 MB comes to
        // fewer than 20 bytes a cell, so a full value object for each cell would not fit.
        QTest::addColumn<double>("megabytes");
        // The text of the last row is checked along with the count. Customers are numbered from 0,
        // so the 100000th is "Müşteri 99999".
        QTest::newRow("csv 100000 x 51") << "wide_export.csv" << qsizetype(100000) << "Unvan"
                                         << "Müşteri 99999 Ltd. Şti." << 250.0;
        QTest::newRow("xlsx 100000 x 51") << "wide_export.xlsx" << qsizetype(100000) << "Alan47"
                                          << "s100001" << 250.0;
        // Columns run from c0 to c59, so this reads the very last of the 60 cells and expects it
        // to be there as empty text.
        QTest::newRow("csv 90000 x 60 empty") << "cells_over.csv" << qsizetype(90000) << "c59"
                                              << "" << 100.0;
        QTest::newRow("sqlite 90000 x 60") << "cells_over.db" << qsizetype(90000) << "c0"
                                           << "89999" << 100.0;
    }
    void ordinary_exports_at_the_row_limit_load() {
        QFETCH(QString, file);
        QFETCH(qsizetype, rows);
        QFETCH(QString, column);
        QFETCH(QString, last);
        QFETCH(double, megabytes);
        Source source;
        // `source` is declared outside the measured call, so the tables are still held when growth
        // is taken and the figure includes what they keep.
        const double growth = zembra::bench::anonymous_growth_mb([&] { source = load(file); });
        QCOMPARE(source.tables.size(), size_t(1));
        const Table& table = source.tables[0];
        // Checked before the last row is fetched: a failed QCOMPARE leaves the function, so size()
        // - 1 below cannot wrap round on an empty table.
        QCOMPARE(static_cast<qsizetype>(table.rows.size()), rows);
        QCOMPARE(text_at(table, table.rows.size() - 1, column), last);
        QVERIFY2(growth < megabytes, qPrintable(QStringLiteral("%1 MB").arg(growth)));
    }

    // Nesting is refused at the level past the bound, before the rest of the part is even
    // unpacked; nesting within it reads.
    void deep_nesting_is_refused_at_once() {
        QString message;
        const double growth = zembra::bench::anonymous_growth_mb(
            [&] { message = refusal([&] { load(QStringLiteral("deep_bomb.xlsx")); }); });
        QCOMPARE(message, QStringLiteral("Excel dosyası okunamadı: XML öğeleri 256 düzeyden "
                                         "daha derin iç içe geçmiş."));
        // Far tighter than the 400 MB allowed for the same file above: a reader that unpacked the
        // whole part before counting levels would be expected to go past it.
        QVERIFY2(growth < 16, qPrintable(QStringLiteral("%1 MB").arg(growth)));
        // The counterpart of the refusal: a workbook nested within the bound must still give its
        // titles, which guards against a limit set too low.
        const Source deep = load(QStringLiteral("deep_enough.xlsx"));
        QCOMPARE(deep.tables.at(0).columns, QStringList{"Kod"});
    }

    void exa_gives_the_company_tables() {
        const Source source = load(QStringLiteral("terkon.exa"));
        QVERIFY(source.terkon);
        QCOMPARE(source.filename, QStringLiteral("terkon.exa"));
        // The digest is taken over the EXA file as it stands on disk, not over its unpacked
        // entries.
        QCOMPARE(source.digest, sha256(fixtures_.bytes(QStringLiteral("terkon.exa"))));
        // A table is named by its company file without the folder, whichever slash the entry uses,
        // and the letter case of the file name is kept: "Veri/FRM2.EDB" gives "FRM2.EDB/CariKart".
        QCOMPARE(names_of(source), (QStringList{"frm1.edb/CariKart", "frm1.edb/Data",
                                                "FRM2.EDB/CariKart", "FRM2.EDB/Data"}));
        // What is left out is still reported: whole entries by their base name, and a single table
        // of a company file by file and table.
        QCOMPARE(source.ignored, (QStringList{"data.edb", "frm1.edb/Ayarlar", "Rapor.txt"}));
        const Table& cards = source.tables[0];
        QCOMPARE(cards.role, Role::customers);
        QCOMPARE(text_at(cards, 0, "Unvan"), QStringLiteral("Şükrü Öztürk"));
        QCOMPARE(text_at(cards, 1, "Adres"), QStringLiteral("Çarşı Mah. İzmir"));
        QCOMPARE(cards.rows[0].number, 2);
        const Table& moves = source.tables[1];
        QCOMPARE(moves.role, Role::movements);
        QCOMPARE(text_at(moves, 0, "Aciklama"), QStringLiteral("Satış ığüşöç"));
        QCOMPARE(text_at(moves, 0, "Tur"), QStringLiteral("Borç"));
        // cents() gives whole hundredths, so 1234 stands for 12,34 lira.
        QCOMPARE(cents(moves.value(moves.rows[1], "Alacak")), qint64(1234));
        // The day and the time of day sit in two columns, and stamp() joins them into one ISO date
        // and time.
        QCOMPARE(stamp(moves.value(moves.rows[0], "Tarih"), moves.value(moves.rows[0], "Saat")),
                 QStringLiteral("2024-03-05T14:30:00"));
    }

    // The summary debit, credit and last-movement columns of a card are never imported, the
    // movements' own ID and title neither, and each field stays on one column.
    void exa_terkon_mappings() {
        const Source source = load(QStringLiteral("terkon_one_company.exa"));
        const Table& cards = source.tables[0];
        // The whole mapping is compared, so one extra column fails the test as surely as a missing
        // one; that is how the summary columns are shown to stay out.
        const Mapping expected_cards{{"ID", "source_id"}, {"Kod", "code"},  {"Hesap", "active"},
                                     {"Unvan", "title"},  {"Gsm", "phone"}, {"Tel", "phone2"},
                                     {"Adres", "address"}};
        QCOMPARE(cards.mapping, expected_cards);
        const Table& moves = source.tables[1];
        const Mapping expected_moves{
            {"CariKartID", "customer_ref"}, {"Tur", "kind"},          {"Borc", "debit"},
            {"Alacak", "credit"},           {"Tarih", "occurred_at"}, {"Saat", "time"},
            {"Aciklama", "description"}};
        QCOMPARE(moves.mapping, expected_moves);
    }

    void terkon_gsm_moves_telefon_to_the_second_phone() {
        // Calls the SQLite reader directly on the bytes of a company file. The prefix passed in
        // ends up in front of each table's name, as the last check shows.
        const SqlTables read = sql_tables(fixtures_.bytes("frm_no_tel.edb"), "frm1.edb/", true);
        QCOMPARE(read.tables.size(), size_t(2));
        const Mapping& mapping = read.tables[0].mapping;
        // Gsm takes the main phone and pushes Telefon to the second one. In the plain CSV of
        // csv_gsm_before_telefon the same pair leaves Telefon unmapped.
        QCOMPARE(mapping.value("Gsm"), QStringLiteral("phone"));
        QCOMPARE(mapping.value("Telefon"), QStringLiteral("phone2"));
        QVERIFY(!mapping.contains("Borc"));
        QVERIFY(!mapping.contains("Alacak"));
        QCOMPARE(read.tables[0].name, QStringLiteral("frm1.edb/CariKart"));
    }

    void exa_entries_removes_the_listing() {
        const std::vector<ExaEntry> entries = exa_entries(fixtures_.bytes("terkon.exa"));
        QStringList names;
        for (const ExaEntry& entry : entries) names << entry.name;
        // Entry names keep their folder and their own slashes at this stage; shortening them to a
        // base name happens later, when tables are named.
        QCOMPARE(names,
                 (QStringList{"Veri\\data.edb", "Veri\\frm1.edb", "Veri/FRM2.EDB", "Rapor.txt"}));
        // The content is the raw bytes of the entry: E7 and FD are not converted to Unicode here.
        QCOMPARE(entries[3].content, QByteArray("A\xe7\xfdklama"));
    }

    void sqlite_reads_tables_without_running_schema_code() {
        QElapsedTimer timer;
        timer.start();
        const Source source = load(QStringLiteral("plain.sqlite"));
        QVERIFY(timer.elapsed() < 20000);
        QVERIFY(!source.terkon);
        QCOMPARE(source.digest, sha256(fixtures_.bytes(QStringLiteral("plain.sqlite"))));
        // Something passed over has to be named in `ignored`, so that the user can learn it was
        // not imported.
        QVERIFY(source.ignored.contains(QStringLiteral("arama")));
        const QStringList names = names_of(source);
        // The third name contains a double quote, which must be doubled when the name is put into
        // SQL. Only the first three are compared, so the file may give further tables.
        QCOMPARE(names.mid(0, 3), (QStringList{"musteriler", "hareketler", "tırnak\"lı"}));
        // Together with the time bound above, this shows that "sonsuz" is neither offered as a
        // table nor run to find out what it holds.
        QVERIFY(!names.contains(QStringLiteral("sonsuz")));
        // table_named gives null for an unknown name; the comparison of names above has already
        // made sure that this table exists.
        const Table& customers = *table_named(source, "musteriler");
        QCOMPARE(customers.role, Role::customers);
        QCOMPARE(customers.rows.size(), size_t(2));
        QCOMPARE(customers.rows[0].number, 2);
        QCOMPARE(customers.value(customers.rows[0], "Bakiye").kind(), Value::Kind::decimal);
        QCOMPARE(cents(customers.value(customers.rows[0], "Bakiye")), qint64(1234));
        // 10^15 lira is past the largest amount, not rounded into it.
        QCOMPARE(refusal([&] { cents(customers.value(customers.rows[1], "Bakiye")); }),
                 QStringLiteral("Geçersiz tutar / ikiden fazla ondalık basamak"));
        // A missing value is absent, which is not the same as an empty text.
        QVERIFY(customers.value(customers.rows[1], "Telefon").absent());
        QCOMPARE(text_at(customers, 1, "Unvan"), QStringLiteral("İsmail Işık"));
        const Table& moves = *table_named(source, "hareketler");
        QCOMPARE(moves.role, Role::movements);
        QCOMPARE(moves.rows.size(), size_t(1));
        // Ten hundredths, that is 0,10 lira: small amounts must not be lost to rounding.
        QCOMPARE(cents(moves.value(moves.rows[0], "Tutar")), qint64(10));
        QCOMPARE(moves.value(moves.rows[0], "Adet"), Value::whole(3));
    }

    void sqlite_reads_write_ahead_log_files_and_full_tables() {
        const Source wal = load(QStringLiteral("wal_mode.db"));
        QCOMPARE(text_at(wal.tables.at(0), 0, "Unvan"), QStringLiteral("Günlük"));
        const Source full = load(QStringLiteral("rows_at_limit.db"));
        // Exactly MAX_ROWS rows are accepted, while rows_over.db is refused, so the limit itself
        // is still allowed.
        QCOMPARE(full.tables.at(0).rows.size(), size_t(MAX_ROWS));
    }

    // A column that the schema computes on every read is the source's code: it is left out,
    // however costly (here a gigabyte per row), and the stored columns are read.
    void sqlite_leaves_computed_columns_out() {
        QElapsedTimer timer;
        timer.start();
        const Source source = load(QStringLiteral("huge_value.db"));
        QVERIFY(timer.elapsed() < 20000);
        // The computed column is missing from the titles too, so cell 0 is the first stored
        // column.
        QCOMPARE(source.tables.at(0).columns, QStringList{"a"});
        QCOMPARE(source.tables.at(0).rows.at(0).cell(0), Value::whole(1));
    }

    void sql_tables_refuses_a_foreign_signature() {
        // The length is given because the text contains a NUL, at which a plain C string would
        // end: 15 characters, the NUL and 12 fillers make 28. A real database says "format 3", so
        // one character is enough for a refusal.
        QCOMPARE(refusal([] { sql_tables(QByteArray("SQLite format 2\0xxxxxxxxxxxx", 28)); }),
                 UNSUPPORTED.toString());
        // Empty input must get the same sentence, without a look at bytes that are not there.
        QCOMPARE(refusal([] { sql_tables(QByteArray()); }), UNSUPPORTED.toString());
    }

    void csv_encodings_data() {
        // The four files differ in encoding but must give the same titles, mapping and cell, so
        // the test takes nothing but the file name.
        QTest::addColumn<QString>("file");
        QTest::newRow("utf-8 with byte-order mark") << "bom.csv";
        QTest::newRow("windows-1254") << "turkish_1254.csv";
        QTest::newRow("utf-16 little-endian with its mark") << "utf16le.csv";
        QTest::newRow("utf-16 big-endian with its mark") << "utf16be.csv";
    }
    void csv_encodings() {
        QFETCH(QString, file);
        const Source source = load(file);
        QCOMPARE(source.tables.size(), size_t(1));
        const Table& table = source.tables[0];
        QCOMPARE(table.name, file);
        QCOMPARE(table.columns, (QStringList{"MusteriAdi", "CariKod"}));
        QCOMPARE(table.role, Role::customers);
        QCOMPARE(table.mapping, (Mapping{{"MusteriAdi", "title"}, {"CariKod", "code"}}));
        QCOMPARE(table.rows.size(), size_t(1));
        // The name is full of letters that a wrong code page would change, such as Ş, ğ and İ; a
        // bad guess at the encoding shows up here.
        QCOMPARE(table.rows[0].cell(0), Value::text(QStringLiteral("Şükrü Çağlar İĞÜ")));
        // The digest belongs to the bytes before decoding, so each of the four encodings has its
        // own.
        QCOMPARE(source.digest, sha256(fixtures_.bytes(file)));
    }

    void csv_gsm_before_telefon() {
        const Table table = load(QStringLiteral("gsm_telefon.csv")).tables.at(0);
        QCOMPARE(table.mapping.value("Gsm"), QStringLiteral("phone"));
        // Here Gsm takes the phone field and Telefon is left without one, so two columns never
        // compete for the same field.
        QVERIFY(!table.mapping.contains("Telefon"));
    }

    // Row numbers are the lines the user's editor shows, blank lines and line breaks inside
    // quotes counted.
    void csv_quoting_and_row_numbers_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("quoted") << "quoted.csv" << QStringList{"Kod", "Unvan", "Tutar"}
                                << QStringList{"K;1", "Ad \"Soyad\"", "1.234,56",
                                               "K2",  "iki\r\nsatır", "12,5",
                                               "K3",  "son",          "7"}
                                << QList<qint64>{2, 4, 7};
        // With tabs between the columns, the comma in "Bir, iki" belongs to the cell and must not
        // split it.
        QTest::newRow("tabs") << "tabs.csv" << QStringList{"Kod", "Unvan", "Tutar"}
                              << QStringList{"A1", "Bir, iki", "5", "A2", "Üç", "6"}
                              << QList<qint64>{2, 3};
        QTest::newRow("commas") << "commas.csv" << QStringList{"Kod", "Unvan", "Tutar"}
                                << QStringList{"A1", "Bir; iki", "5", "A2", "Üç", "1.234,5"}
                                << QList<qint64>{2, 3};
        QTest::newRow("one column") << "single_column.csv" << QStringList{"Unvan"}
                                    << QStringList{"Ahmet", "Mehmet"} << QList<qint64>{2, 3};
        QTest::newRow("line ends")
            << "mixed_line_ends.csv" << QStringList{"Kod", "Unvan"}
            << QStringList{"A", "B", "C", "D", "E", "F"} << QList<qint64>{2, 3, 5};
    }
    void csv_quoting_and_row_numbers() {
        QFETCH(QString, file);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, cells);
        QFETCH(QList<qint64>, numbers);
        const Table table = load(file).tables.at(0);
        QCOMPARE(table.columns, columns);
        QStringList read;
        QList<qint64> read_numbers;
        for (const Row& row : table.rows) {
            read_numbers << row.number;
            // The cells of all rows go into one flat list, so a cell too many or too few shifts
            // what follows and fails the comparison.
            for (qsizetype i = 0; i < row.size(); ++i) read << row.cell(i).as_text();
        }
        QCOMPARE(read, cells);
        QCOMPARE(read_numbers, numbers);
    }

    void csv_reads_a_full_table() {
        qint64 reports = 0;
        // Starts below 0 so that a first report of 0 bytes done still counts as a step forward.
        qint64 last_done = -1;
        bool ordered = true;
        const Source source = load_source(
            fixtures_.path(QStringLiteral("rows_at_limit.csv")), [&](qint64 done, qint64 total) {
                // Each report must be further on than the one before and must not pass the total;
                // one lapse keeps `ordered` false for the rest of the read.
                ordered = ordered && done > last_done && done <= total;
                last_done = done;
                ++reports;
            });
        QVERIFY2(reports >= 10, "a long read reports its progress");
        QVERIFY(ordered);
        QCOMPARE(source.tables.at(0).rows.size(), size_t(MAX_ROWS));
        QCOMPARE(source.tables.at(0).rows.back().number, qint64(MAX_ROWS) + 1);
    }

    void xlsx_reads_typed_cells() {
        const Source source = load(QStringLiteral("book.xlsx"));
        QCOMPARE(names_of(source), (QStringList{"Cariler", "Hareketler"}));
        const Table& customers = source.tables[0];
        QCOMPARE(customers.role, Role::customers);
        QCOMPARE(customers.rows.size(), size_t(2));
        QCOMPARE(customers.rows[0].number, 2);
        // The number is the sheet's own row: row 3 gives no record, and the next one is still
        // called 4, as the user sees it in Excel.
        QCOMPARE(customers.rows[1].number, 4);
        const Row& first = customers.rows[0];
        QCOMPARE(customers.value(first, "Unvan"), Value::text(QStringLiteral("Şükrü Öztürk")));
        QCOMPARE(customers.value(first, "Bakiye").kind(), Value::Kind::decimal);
        QCOMPARE(cents(customers.value(first, "Bakiye")), qint64(1234));
        // 123456789 hundredths are 1.234.567,89 lira, an amount long enough to show digits lost on
        // the way.
        QCOMPARE(cents(customers.value(customers.rows[1], "Bakiye")), qint64(123456789));
        QCOMPARE(customers.value(first, "Adet"), Value::whole(3));
        QCOMPARE(customers.value(first, "Tarih").kind(), Value::Kind::date_time);
        QCOMPARE(stamp(customers.value(first, "Tarih")), QStringLiteral("2024-03-05T14:30:00"));
        QCOMPARE(customers.value(first, "Saat"), Value::time(QTime(9, 15)));
        QCOMPARE(customers.value(first, "Aktif"), Value::boolean(true));
        QCOMPARE(customers.value(customers.rows[1], "Aktif"), Value::boolean(false));
        QVERIFY(customers.value(customers.rows[1], "Saat").absent());
        // A date without a time of day becomes midnight, not an absent value.
        QCOMPARE(stamp(customers.value(customers.rows[1], "Tarih")),
                 QStringLiteral("2024-12-31T00:00:00"));
    }

    // A row that leaves a cell out names the columns of the cells it has: the credit of a row
    // without a debit stays a credit.
    void xlsx_pairs_cells_by_their_own_column() {
        const Source source = load(QStringLiteral("book.xlsx"));
        const Table& moves = source.tables[1];
        QCOMPARE(moves.role, Role::movements);
        QCOMPARE(moves.rows.size(), size_t(2));
        const Row& second = moves.rows[1];
        // Had cells been paired by position, the credit would have moved into the debit column and
        // turned a payment into a debt.
        QVERIFY(moves.value(second, "Borc").absent());
        QCOMPARE(cents(moves.value(second, "Alacak")), qint64(5050));
        QCOMPARE(moves.value(second, "Aciklama"), Value::text(QStringLiteral("tahsilat")));

        const Table ordered = load(QStringLiteral("by_reference.xlsx")).tables.at(0);
        QCOMPARE(ordered.columns, (QStringList{"Kod", "Unvan"}));
        QCOMPARE(ordered.rows.size(), size_t(2));
        // The first record sits on sheet row 4, so rows, like columns, are placed by the sheet's
        // own references.
        QCOMPARE(ordered.rows[0].number, 4);
        QCOMPARE(text_at(ordered, 0, "Kod"), QStringLiteral("K1"));
        QCOMPARE(text_at(ordered, 0, "Unvan"), QStringLiteral("Gül"));
        QCOMPARE(ordered.rows[1].number, 5);
        QCOMPARE(text_at(ordered, 1, "Kod"), QStringLiteral("K2"));
        QCOMPARE(text_at(ordered, 1, "Unvan"), QStringLiteral("düz"));
    }

    void xlsx_dates_by_style_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("date");
        // Excel stores dates as day counts and the workbook says where counting starts. From 1900,
        // 45356 is 5 March 2024 and a fraction of about 0.604 is 14:30.
        QTest::newRow("1900") << "dates.xlsx"
                              << "2024-03-05T14:30:00";
        // In the 1904 system this date is serial 0, so zero has to be read as a real date and not
        // as a missing one.
        QTest::newRow("1904") << "dates_1904.xlsx"
                              << "1904-01-01T00:00:00";
    }
    void xlsx_dates_by_style() {
        QFETCH(QString, file);
        QFETCH(QString, date);
        const Table table = load(file).tables.at(0);
        QCOMPARE(stamp(table.value(table.rows[0], "Tarih")), date);
        // Noon is the fraction 0.5; the cell's style is what makes it a time and leaves the amount
        // below a number.
        QCOMPARE(table.value(table.rows[0], "Saat"), Value::time(QTime(12, 0)));
        QCOMPARE(cents(table.value(table.rows[0], "Tutar")), qint64(1234));
    }

    void xlsx_without_rows_gives_no_table() {
        const Source source = load(QStringLiteral("no_rows.xlsx"));
        // A workbook that yields no rows loads without a refusal and simply has no tables, so
        // callers must be ready for an empty list.
        QVERIFY(source.tables.empty());
    }
};

// Runs the tests with a core application, so no display is needed. The .moc file included after it
// holds the generated code for the Q_OBJECT class, which is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(ImportSourcesTest)
#include "test_import_sources.moc"
