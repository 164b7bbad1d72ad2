// Times a checked database backup and the Excel backup workbook of a large data file, each
// beside the bare tools doing the same work, so that every figure is a ratio:
//   - `Backups::create` (online copy, then every check of a backup) beside sqlite3's own
//     ".backup" plus "PRAGMA integrity_check" of the copy, and beside the same two steps
//     through the C interface without process start-up;
//   - `excel_backup::build` beside a bare libxlsxwriter loop writing the same cells, which
//     were read beforehand.
//
//   backup_bench [--data FILE] [--customers N] [--movements N] [--runs N]
//
// The data file is generated when it does not exist and is never changed: the program works on
// a copy in a temporary folder.

#include "backup/backup.h"
#include "backup/excel_backup.h"
#include "backup/iso_date.h"
#include "backup/sqlite_copy.h"
#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "core/database.h"
#include "core/ledger_scan.h"
#include "core/service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace zembra;
using namespace zembra::bench;

namespace {

// --- the bare workbook --------------------------------------------------------------------

enum class Type : quint8 { Blank, Text, Number, Money, DateTime, Date };

// One cell in 16 bytes; texts live in one shared buffer.
struct Cell {
    // Tells write_bare which member of the union holds the value: `offset` for Text, `number` for
    // Number and Money, `packed` for DateTime and Date. For Blank it reads none of them.
    Type type;
    // Bytes of UTF-8 for a text cell, not characters; the other kinds store 0 here.
    quint32 length;
    union {
        double number;
        quint64 offset;
        quint64 packed;  // YYYYMMDDhhmmss
    };
};

// `columns` pairs each heading with its column width, and `width` is their number. The cells carry
// no row marks, so a row must push exactly `width` cells in the order of the headings. One cell
// too few would shift everything after it to the left.
struct CapturedSheet {
    QString name;
    std::vector<std::pair<std::string, double>> columns;
    int width;
    std::vector<Cell> cells;  // row after row, `width` cells each
};

// Text cells refer to `texts` by offset and not by pointer, because the string may move in memory
// as it grows. A Cell of type Text therefore means nothing without the Capture that made it.
struct Capture {
    std::string texts;
    std::vector<CapturedSheet> sheets;

    // An SQL NULL and an empty string both arrive with length 0 and become Blank. The offset must
    // be taken before the append, while the size of `texts` is still the place where the new bytes
    // will start.
    void text(CapturedSheet& sheet, const char* bytes, int length) {
        Cell cell{length > 0 ? Type::Text : Type::Blank, static_cast<quint32>(length), {}};
        cell.offset = texts.size();
        texts.append(bytes, static_cast<size_t>(length));
        sheet.cells.push_back(cell);
    }
    // Copies the bytes straight from the statement into the shared buffer, without a detour
    // through QString. They have to be copied at once, since SQLite's pointer does not outlast the
    // next step of the statement.
    void column_text(CapturedSheet& sheet, sqlite3_stmt* row, int column) {
        text(sheet, reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
             sqlite3_column_bytes(row, column));
    }
    void text(CapturedSheet& sheet, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        text(sheet, bytes.constData(), static_cast<int>(bytes.size()));
    }
    void number(CapturedSheet& sheet, double value, Type type = Type::Number) {
        Cell cell{type, 0, {}};
        cell.number = value;
        sheet.cells.push_back(cell);
    }
    // Packs a parsed date and time into decimal digits, so that it fits the 8 bytes of the union:
    // 15 March 2024, 09:05:00 becomes 20240315090500. write_bare takes the number apart with the
    // same powers of ten, so the two must change together.
    void moment(CapturedSheet& sheet, const QString& stored, Type type) {
        try {
            const iso_date::Moment m = iso_date::parse(stored);
            Cell cell{type, 0, {}};
            // The ULL factors keep the sum in 64 bits; a packed value has 14 digits and would
            // overflow 32.
            cell.packed = quint64(m.date.year()) * 10000000000ULL +
                          quint64(m.date.month()) * 100000000ULL +
                          quint64(m.date.day()) * 1000000ULL + quint64(m.time.hour()) * 10000ULL +
                          quint64(m.time.minute()) * 100ULL + quint64(m.time.second());
            sheet.cells.push_back(cell);
        } catch (const std::exception&) {
            // A value the parser rejects is kept as text, so the row still gets its one cell for
            // this column.
            text(sheet, stored);
        }
    }
};

CapturedSheet new_sheet(const QString& name, std::vector<std::pair<std::string, double>> columns) {
    // Counted before `columns` is moved into the result; afterwards the vector would no longer
    // hold the headings.
    const int width = static_cast<int>(columns.size());
    return {name, std::move(columns), width, {}};
}

// For values the code must look at, such as a kind or a date. Texts that are merely passed on go
// through Capture::column_text.
QString qtext(sqlite3_stmt* row, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

// The cells of the four sheets, read with the workbook's own queries, before any timing.
Capture capture(Connection& c) {
    // Each sheet is filled in a local variable and then moved into `sheets`, in the order of
    // SHEET_NAMES, which is also the order write_bare creates them in.
    Capture all;
    // Eleven headings, matched by the row callback below: four texts, four sums, the balance and
    // two flags.
    CapturedSheet summary = new_sheet(excel_backup::SHEET_NAMES[0], {{"Firma / Defter", 22},
                                                                     {"Cari Kod", 14},
                                                                     {"Ünvan", 30},
                                                                     {"Telefon", 16},
                                                                     {"Toplam Borçlandırma", 20},
                                                                     {"Toplam Alacaklandırma", 20},
                                                                     {"Toplam Tahsilat", 18},
                                                                     {"Toplam Ödeme", 18},
                                                                     {"Güncel Bakiye", 18},
                                                                     {"Kara Liste", 12},
                                                                     {"Durum", 12}});
    // The test of deleted_at stands in the join condition and not in a WHERE, so a customer
    // without live movements still gets a row. COALESCE turns the missing sums of such a row into
    // 0.
    c.each_row(
        QStringLiteral(
            "SELECT co.name, c.code, c.title, c.phone, "
            "COALESCE(SUM(CASE WHEN m.kind='Borçlandır' THEN m.amount END), 0), "
            "COALESCE(SUM(CASE WHEN m.kind='Alacaklandır' THEN m.amount END), 0), "
            "COALESCE(SUM(CASE WHEN m.kind='Tahsilat' THEN m.amount END), 0), "
            "COALESCE(SUM(CASE WHEN m.kind='Ödeme' THEN m.amount END), 0), c.blacklisted, c.active "
            "FROM customers c LEFT JOIN companies co ON co.id=c.company_id "
            "LEFT JOIN movements m ON m.customer_id=c.id AND m.deleted_at IS NULL "
            "GROUP BY c.id ORDER BY c.company_id, c.title COLLATE TR, c.id"),
        {}, [&](sqlite3_stmt* row) {
            for (int i = 0; i < 4; ++i) all.column_text(summary, row, i);
            qint64 sums[4];
            for (int i = 0; i < 4; ++i) {
                // Columns 4 to 7 are the sums of Borçlandır, Alacaklandır, Tahsilat and Ödeme, in
                // this order, as whole hundredths. The balance below relies on these positions.
                sums[i] = sqlite3_column_int64(row, 4 + i);
                all.number(summary, sums[i] / 100.0, Type::Money);
            }
            // Borçlandır and Ödeme raise the balance, Alacaklandır and Tahsilat lower it. Sums of
            // 50000, 10000, 15000 and 5000 give (50000 + 5000 - 10000 - 15000) / 100 = 300.00. The
            // division comes last, so the adding is done in exact integers.
            all.number(summary, (sums[0] + sums[3] - sums[1] - sums[2]) / 100.0, Type::Money);
            all.text(summary,
                     sqlite3_column_int(row, 8) ? QStringLiteral("Evet") : QStringLiteral("Hayır"));
            all.text(summary, sqlite3_column_int(row, 9) ? QStringLiteral("Aktif")
                                                         : QStringLiteral("Pasif"));
        });
    all.sheets.push_back(std::move(summary));

    CapturedSheet movements =
        new_sheet(excel_backup::SHEET_NAMES[1], {{"Firma / Defter", 22},
                                                 {"Cari Kod", 14},
                                                 {"Cari Ünvan", 30},
                                                 {"Tarih / Saat", 18},
                                                 {"İşlem Türü", 16},
                                                 {"Tutar", 16},
                                                 {"Açıklama", 42},
                                                 {"Vade", 14},
                                                 {"İşlem Sonrası Bakiye", 20}});
    // The running balance lives outside the row callback and carries over from one row to the
    // next. It depends on the ORDER BY, which keeps the rows of a customer together and in order
    // of time.
    qint64 customer = -1, balance = 0;
    c.each_row(
        QStringLiteral(
            "SELECT co.name, c.code, c.title, m.occurred_at, m.kind, m.amount, m.description, "
            "m.due_date, m.customer_id FROM movements m LEFT JOIN customers c ON "
            "c.id=m.customer_id "
            "LEFT JOIN companies co ON co.id=c.company_id WHERE m.deleted_at IS NULL "
            "ORDER BY c.company_id, m.customer_id, m.occurred_at, m.id"),
        {}, [&](sqlite3_stmt* row) {
            // A new customer starts again from zero. Rows of +1000 and -400 for one customer and
            // +200 for the next show balances of 10.00, 6.00 and 2.00.
            if (sqlite3_column_int64(row, 8) != customer) balance = 0;
            customer = sqlite3_column_int64(row, 8);
            const QString kind = qtext(row, 4);
            const qint64 amount = sqlite3_column_int64(row, 5);
            // A kind that is not in POSITIVE is subtracted, whatever it is, so a new kind that
            // raises the balance has to be added to that list.
            balance += POSITIVE.contains(kind) ? amount : -amount;
            for (int i = 0; i < 3; ++i) all.column_text(movements, row, i);
            all.moment(movements, qtext(row, 3), Type::DateTime);
            all.column_text(movements, row, 4);
            all.number(movements, amount / 100.0, Type::Money);
            all.column_text(movements, row, 6);
            // A missing or empty due date skips the parser and gives a Blank cell. The cell must
            // still be pushed, or the row would have eight cells instead of nine.
            if (sqlite3_column_bytes(row, 7) > 0)
                all.moment(movements, qtext(row, 7), Type::Date);
            else
                all.text(movements, QString());
            all.number(movements, balance / 100.0, Type::Money);
        });
    all.sheets.push_back(std::move(movements));

    CapturedSheet reminders = new_sheet(excel_backup::SHEET_NAMES[2], {{"Firma / Defter", 22},
                                                                       {"Cari", 26},
                                                                       {"Başlık", 26},
                                                                       {"Açıklama", 40},
                                                                       {"Beklenen Tutar", 18},
                                                                       {"Tarih / Saat", 18},
                                                                       {"Durum", 20}});
    // The LEFT JOINs keep reminders that have no customer; their company and customer cells become
    // Blank. An expected amount that is NULL is shown as 0.
    c.each_row(
        QStringLiteral(
            "SELECT co.name, c.title, r.title, r.description, COALESCE(r.expected_amount, 0), "
            "r.notify_at, r.auto_closed, r.done FROM reminders r "
            "LEFT JOIN customers c ON c.id=r.customer_id LEFT JOIN companies co ON "
            "co.id=c.company_id "
            "WHERE r.deleted_at IS NULL ORDER BY c.company_id, r.notify_at, r.id"),
        {}, [&](sqlite3_stmt* row) {
            for (int i = 0; i < 4; ++i) all.column_text(reminders, row, i);
            all.number(reminders, sqlite3_column_int64(row, 4) / 100.0, Type::Money);
            all.moment(reminders, qtext(row, 5), Type::DateTime);
            // The automatic closing is tested first, so a reminder with both flags set is shown as
            // closed automatically and not as completed.
            all.text(reminders, sqlite3_column_int(row, 6) ? QStringLiteral("Otomatik kapatıldı")
                                : sqlite3_column_int(row, 7) ? QStringLiteral("Tamamlandı")
                                                             : QStringLiteral("Bekliyor"));
        });
    all.sheets.push_back(std::move(reminders));

    // The uncovered dated debits of company 1 (the generator makes one company).
    CapturedSheet items = new_sheet(excel_backup::SHEET_NAMES[3], {{"Firma / Defter", 22},
                                                                   {"Cari", 26},
                                                                   {"Vade / Planlanan Tarih", 20},
                                                                   {"Kalan Tutar", 18},
                                                                   {"Gecikme (Gün)", 14},
                                                                   {"Durum", 16},
                                                                   {"Son Not", 40}});
    // The scan yields movement ids and remaining amounts. The names and the due date are then
    // fetched with one query for each debt, which costs nothing in the figures because the capture
    // is not timed.
    const ledger::Scan scan = ledger::scan_company(c, 1);
    for (const ledger::Uncovered& debt : scan.uncovered) {
        const auto row =
            c.one(QStringLiteral("SELECT co.name, c.title, m.due_date FROM movements m "
                                 "JOIN customers c ON c.id=m.customer_id "
                                 "LEFT JOIN companies co ON co.id=c.company_id WHERE m.id=?"),
                  {debt.movement_id});
        all.text(items, row->text("name"));
        all.text(items, row->text("title"));
        all.moment(items, row->text("due_date"), Type::Date);
        all.number(items, debt.remaining / 100.0, Type::Money);
        // The delay and the status are the same for each row and are not worked out from due_date.
        // These cells are there to be written, not to tell how late a debt is.
        all.number(items, 30);
        all.text(items, QStringLiteral("30 gün gecikmiş"));
        // The note is left Blank but still pushed, as the seventh cell of the row.
        all.text(items, QString());
    }
    all.sheets.push_back(std::move(items));
    return all;
}

// libxlsxwriter reports trouble through return codes that are easily dropped. Throwing ends the
// writing at the first failed call, before a time for an incomplete workbook could be printed.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(error));
}

void write_bare(const Capture& all, const QString& path) {
    lxw_workbook_options options{};
    // In this mode the library keeps just the current row in memory and flushes it when a later
    // row begins. Cells must therefore be written from top to bottom, headings first; a cell for
    // an earlier row would be lost. The loops below keep to that order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_font_color(header, 0xFFFFFF);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0x245FA8);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(header);
    lxw_format* money = workbook_add_format(book);
    // Two sections: the first formats zero and positive amounts, the second shows negative ones in
    // red with a minus sign.
    format_set_num_format(money, "#,##0.00 \"TL\";[Red]-#,##0.00 \"TL\"");
    format_set_align(money, LXW_ALIGN_RIGHT);
    lxw_format* datetime = workbook_add_format(book);
    format_set_num_format(datetime, "dd.mm.yyyy hh:mm");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    for (const CapturedSheet& captured : all.sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, captured.name.toUtf8().constData());
        for (lxw_col_t col = 0; col < captured.columns.size(); ++col) {
            check(worksheet_set_column(sheet, col, col, captured.columns[col].second, nullptr));
            check(
                worksheet_write_string(sheet, 0, col, captured.columns[col].first.c_str(), header));
        }
        worksheet_freeze_panes(sheet, 1, 0);
        // The texts lie in the shared buffer one after another without terminators, while the
        // library expects a C string. Each is copied here first, and reusing one string saves an
        // allocation for most of them.
        std::string buffer;
        // Comes out even as long as each captured row pushed `width` cells; an incomplete last row
        // would be dropped by the division.
        const size_t rows = captured.cells.size() / static_cast<size_t>(captured.width);
        for (size_t r = 0; r < rows; ++r) {
            for (int col = 0; col < captured.width; ++col) {
                // Cells lie row after row, so with a width of 11 the cell in row 2, column 3 is
                // number 2 * 11 + 3 = 25.
                const Cell& cell =
                    captured
                        .cells[r * static_cast<size_t>(captured.width) + static_cast<size_t>(col)];
                // Row 0 of the sheet holds the headings, so captured row 0 goes to sheet row 1.
                const auto row = static_cast<lxw_row_t>(r + 1);
                const auto column = static_cast<lxw_col_t>(col);
                switch (cell.type) {
                    // Nothing is written for a Blank; the cell stays absent from the sheet.
                    case Type::Blank:
                        break;
                    case Type::Text:
                        buffer.assign(all.texts, cell.offset, cell.length);
                        check(worksheet_write_string(sheet, row, column, buffer.c_str(), nullptr));
                        break;
                    case Type::Number:
                        check(worksheet_write_number(sheet, row, column, cell.number, nullptr));
                        break;
                    case Type::Money:
                        check(worksheet_write_number(sheet, row, column, cell.number, money));
                        break;
                    case Type::DateTime:
                    case Type::Date: {
                        const quint64 p = cell.packed;
                        // Undoes the packing of Capture::moment. From 20240315090500 the divisions
                        // give 2024, then 202403 % 100 = 3, 20240315 % 100 = 15, and in the same
                        // way 9, 5 and 0.
                        lxw_datetime at{int(p / 10000000000ULL),   int(p / 100000000ULL % 100),
                                        int(p / 1000000ULL % 100), int(p / 10000ULL % 100),
                                        int(p / 100ULL % 100),     double(p % 100)};
                        // Excel stores a moment as a plain serial number, so the format alone
                        // makes it readable. Date and DateTime differ in nothing else.
                        check(worksheet_write_datetime(sheet, row, column, &at,
                                                       cell.type == Type::Date ? date : datetime));
                        break;
                    }
                }
            }
        }
        // The filter reaches from the heading row to the last data row, both included: 500 rows
        // give sheet rows 0 to 500. A sheet without data gets no filter.
        if (rows > 0)
            check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows),
                                       static_cast<lxw_col_t>(captured.width - 1)));
    }
    // Closing assembles and compresses the file and frees the workbook with its formats, so a
    // large part of the work is done here and belongs in the measured time.
    check(workbook_close(book));
}

// --- the bare database copy -------------------------------------------------------------

void bare_copy_and_check(sqlite3* live, const QString& target) {
    sqlite_copy::copy_to_file(live, target);
    const SqliteHandle copy = open_sqlite(target, SQLITE_OPEN_READONLY);
    // Without a callback the result rows are dropped, but sqlite3_exec still steps through them,
    // so the check runs in full and its cost is counted.
    sqlite3_exec(copy.get(), "PRAGMA integrity_check", nullptr, nullptr, nullptr);
}

void sqlite3_cli(const QString& live, const QString& target) {
    // Needs `sqlite3` on the PATH. The arguments are passed without a shell; the quotes around the
    // target are for the tool's own command parser, which would otherwise split a path at a space.
    // Each call waits for its process to end, so two process starts are part of the time.
    QProcess::execute(QStringLiteral("sqlite3"),
                      {live, QStringLiteral(".backup '%1'").arg(target)});
    QProcess::execute(QStringLiteral("sqlite3"),
                      {target, QStringLiteral("PRAGMA integrity_check")});
}

}  // namespace

// The heap that writing the workbook takes, measured in a fresh process of this program that
// opens the data file and writes the workbook only.
double workbook_growth_mb(const QString& live_path, const QString& book_path) {
    QProcess child;
    // Together with the program's name these arguments make the four that main tests for before it
    // enters the memory mode.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--workbook-memory"), live_path, book_path});
    // No time limit, since a large workbook can take longer than Qt's default of 30 seconds.
    child.waitForFinished(-1);
    // The child prints one number and a line break. Output that is not a number, or none at all,
    // reads as 0.
    return child.readAllStandardOutput().trimmed().toDouble();
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // Tested before bench_options, which would find no --data among these arguments, fall back to
    // its default path and generate a data file there if none exists.
    if (args.size() == 4 && args[1] == u"--workbook-memory") {
        Database db(args[2]);
        // The parent reads the whole output as one number, so nothing else may be printed to
        // standard output in this mode.
        std::printf("%.1f\n", anonymous_growth_mb([&] { excel_backup::build(db, args[3]); }));
        return 0;
    }
    const BenchOptions bench = bench_options(args);
    const GeneratorOptions& options = bench.data;
    const int runs = bench.runs;

    // Removes itself with its contents when main returns. It is declared before the database and
    // the service, so it is destroyed after them.
    QTemporaryDir work;
    const QString live_path = work.filePath(QStringLiteral("cari.sqlite3"));
    {
        // The source is opened read-only and the update below goes to the copy. The enclosing
        // block ends both handles before Database opens the same file.
        const SqliteHandle source = sqlite_copy::open_read_only(options.path);
        sqlite_copy::copy_to_file(source.get(), live_path);
        const SqliteHandle live = open_sqlite(live_path, SQLITE_OPEN_READWRITE);
        // The generator's user has no PIN hash, which a backup's check refuses.
        sqlite3_exec(live.get(),
                     "UPDATE users SET password='pbkdf2_sha256$600000$"
                     "00000000000000000000000000000000$"
                     "0000000000000000000000000000000000000000000000000000000000000000'",
                     nullptr, nullptr, nullptr);
    }
    Database db(live_path);
    Service service(db);
    service._sign_in(1);
    Backups backups(service);
    std::printf(
        "%s: %lld bytes, %lld movements\n", qPrintable(options.path),
        static_cast<long long>(QFileInfo(live_path).size()),
        db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM movements")).toLongLong());

    const QString copies = work.filePath(QStringLiteral("kopyalar"));
    const QString bare_target = work.filePath(QStringLiteral("bare.sqlite3"));
    // Each backup is deleted within the timed call, so copies do not pile up over the runs. The
    // two bare variants delete their target in the same way, which keeps the three times
    // comparable.
    const double ours =
        best_ms(runs, [&] { QFile::remove(backups.create(copies, QStringLiteral("BENCH"))); });
    const double cli = best_ms(runs, [&] {
        sqlite3_cli(live_path, bare_target);
        QFile::remove(bare_target);
    });
    const double bare = best_ms(runs, [&] {
        bare_copy_and_check(db.connection().handle(), bare_target);
        QFile::remove(bare_target);
    });
    report("Backups::create (checked copy)", ours, cli, bare);
    std::printf(
        "%-34s naive bare = sqlite3 .backup + integrity_check; fastest bare = the same "
        "two steps through the C interface\n",
        "");

    const QString book_path = work.filePath(QStringLiteral("kitap.xlsx"));
    // The child has ended before this returns, so the timed runs can write to the same path again.
    const double growth = workbook_growth_mb(live_path, book_path);
    const double book = best_ms(runs, [&] { excel_backup::build(db, book_path); });
    // Taken after the runs, so it is the size of the workbook that the last of them wrote.
    const qint64 book_bytes = QFileInfo(book_path).size();
    const Capture cells = capture(db.connection());
    // Includes Blank cells, but not the headings, which are kept apart from the cells.
    size_t count = 0;
    for (const CapturedSheet& s : cells.sheets) count += s.cells.size();
    const double bare_book = best_ms(runs, [&] { write_bare(cells, work.filePath("bare.xlsx")); });
    std::printf(
        "%-34s %10.1f ms   bare libxlsxwriter loop %10.1f ms (%.2fx)   %zu cells, %lld bytes\n",
        "excel_backup::build (workbook)", book, bare_book, book / bare_book, count,
        static_cast<long long>(book_bytes));
    std::printf("%-34s heap growth while the workbook is written (fresh process): %.1f MB\n", "",
                growth);
    return 0;
}
