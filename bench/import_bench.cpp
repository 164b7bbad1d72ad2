// Import of a generated file into a copy of the generated data file: loading, the preview and
// the commit, the commit beside a bare insert of the same rows in one transaction, and the
// peak heap of the whole import.
//
//   import_bench [--data FILE] [--runs N] [--kind csv|exa] [--rows N] [--cards N]
//
// "csv": a movements file of --rows rows (default 100000) for the data file's own customer
// codes. "exa": a Terkon backup with --cards new cards (default 20000) and --rows movements
// (default 200000).
#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "backup/sqlite_copy.h"
#include "bench/common.h"
#include "bench/memory.h"
#include "bench/timing.h"
#include "core/clock.h"
#include "core/service.h"
#include "import/commit.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zlib.h>

#include <random>

using namespace zembra;
using namespace zembra::bench;

namespace {

// Four bytes, lowest first, whatever the byte order of the machine: 258 becomes 02 01 00 00.
QByteArray u32(quint32 value) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// A movements CSV for the customer codes CR-000001 .. CR-<customers>.
void write_csv(const QString& path, int rows, int customers) {
    // The fixed seed gives the same file on every run, so timings of different builds compare like
    // with like.
    std::mt19937 random(7);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("csv not written");
    file.write("CariBaglantisi;Tarih;Saat;IslemTuru;Tutar;Aciklama\n");
    for (int i = 0; i < rows; ++i) {
        // The codes match existing customers only while `customers` is no larger than the number
        // in the data file; the padding to six digits is the one insert_customers uses.
        const int customer = 1 + static_cast<int>(random() % static_cast<unsigned>(customers));
        const bool sale = random() % 3 != 0;
        // Days stop at 28 so that every month is valid. Row 30 is dated 03.07.2026 06:30. Amounts
        // run from 10,00 to 50009,99 with a decimal comma, which is free because fields are split
        // by semicolons.
        file.write(QStringLiteral("CR-%1;%2.%3.2026;%4:%5;%6;%7,%8;Aktarım %9\n")
                       .arg(customer, 6, 10, QChar(u'0'))
                       .arg(1 + i % 28, 2, 10, QChar(u'0'))
                       .arg(1 + i % 12, 2, 10, QChar(u'0'))
                       .arg(i % 24, 2, 10, QChar(u'0'))
                       .arg(i % 60, 2, 10, QChar(u'0'))
                       .arg(sale ? "Borçlandır" : "Tahsilat")
                       .arg(10 + random() % 50000)
                       .arg(random() % 100, 2, 10, QChar(u'0'))
                       .arg(i)
                       .toUtf8());
    }
}

// Builds a database at `path` and returns the bytes of its file. `build` creates the tables
// itself, so the path must not hold them already; the file stays in the folder afterwards.
QByteArray sqlite_image(const QString& path, const std::function<void(Connection&)>& build) {
    {
        // The inner block ends the connection before the file is read, so the bytes are those of a
        // finished database.
        const SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        Connection c(handle.get());
        // One transaction around all inserts spares SQLite a commit, with its disk sync, for each
        // row.
        c.exec(QStringLiteral("BEGIN"));
        build(c);
        c.exec(QStringLiteral("COMMIT"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("image not read");
    return file.readAll();
}

// A Terkon backup (its texts are Windows-1254 bytes, so the generated ones stay ASCII): the
// general file with the lira and two company files sharing the cards and
// movements, since one table holds at most MAX_ROWS rows.
void write_exa(const QString& folder, const QString& path, int all_cards, int all_movements) {
    const QByteArray general = sqlite_image(folder + "/data.edb", [](Connection& c) {
        c.exec(QStringLiteral("CREATE TABLE Firma (ID INTEGER PRIMARY KEY, Ad TEXT, PBirim TEXT)"));
        c.exec(QStringLiteral("INSERT INTO Firma VALUES (1, 'Firma', 'TL')"));
    });
    // Each company file gets half, and an odd one is dropped. Movements pick their card with i %
    // cards, so at least two cards must be asked for.
    const int cards = all_cards / 2;
    const int movements = all_movements / 2;
    // The first four letters of the file name go into codes and titles, as in frm1-T1 and frm2-T1,
    // so the cards of the two companies stay distinct although their ids and phones repeat.
    auto company_file = [&](const QString& name) {
        return sqlite_image(folder + u'/' + name, [&](Connection& c) {
            c.exec(
                QStringLiteral("CREATE TABLE CariKart (ID INTEGER PRIMARY KEY, Kod TEXT, Hesap "
                               "INTEGER, Unvan TEXT, Gsm TEXT, Borc REAL, Alacak REAL)"));
            c.exec(QStringLiteral(
                "CREATE TABLE Data (ID INTEGER PRIMARY KEY, CariKartID INTEGER, "
                "Unvan TEXT, Tur TEXT, Borc REAL, Alacak REAL, Tarih TEXT, Saat TEXT, "
                "Aciklama TEXT)"));
            for (int i = 1; i <= cards; ++i)
                c.exec(QStringLiteral("INSERT INTO CariKart VALUES (?, ?, 1, ?, ?, 0, 0)"),
                       {i, name.left(4) + QStringLiteral("-T%1").arg(i),
                        QStringLiteral("Terkon Cari %1 %2").arg(name.left(4)).arg(i),
                        QStringLiteral("0532%1").arg(i, 7, 10, QChar(u'0'))});
            for (int i = 1; i <= movements; ++i) {
                // Two of three movements are debits in Borc and every third a payment in Alacak,
                // with the other column zero. Movement 2 is a debit of 10 + 74 + 0.02 = 84.02,
                // dated 3.3.2025 at 02:02.
                const bool sale = i % 3 != 0;
                const double amount = 10.0 + (i * 37) % 50000 + (i % 100) / 100.0;
                c.exec(QStringLiteral("INSERT INTO Data VALUES (?, ?, 'x', ?, ?, ?, ?, ?, ?)"),
                       {i, 1 + i % cards,
                        sale ? QStringLiteral("Borc Dekontu") : QStringLiteral("Tahsilat"),
                        sale ? amount : 0.0, sale ? 0.0 : amount,
                        QStringLiteral("%1.%2.2025").arg(1 + i % 28).arg(1 + i % 12),
                        QStringLiteral("%1:%2")
                            .arg(i % 24, 2, 10, QChar(u'0'))
                            .arg(i % 60, 2, 10, QChar(u'0')),
                        QStringLiteral("Fiş %1").arg(i)});
            }
        });
    };
    const std::vector<std::pair<QByteArray, QByteArray>> files = {
        {"data.edb", general},
        {"frm1.edb", company_file("frm1.edb")},
        {"frm2.edb", company_file("frm2.edb")}};
    // One line per database with its uncompressed size. The listing is stored as the first entry
    // but does not list itself.
    QByteArray listing;
    for (const auto& [name, content] : files)
        listing +=
            name + "\t2026.12.01 10:00:00 Boyut=" + QByteArray::number(content.size()) + "\r\n";
    std::vector<std::pair<QByteArray, QByteArray>> entries = {{"FILE:LIST", listing}};
    entries.insert(entries.end(), files.begin(), files.end());

    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // joined, the E of EXA would become part of the first byte.
    const QByteArray header =
        "\x01"
        "EXABili Yazilim Terkon Veresiye 5.0";
    // The total is the uncompressed size of all entries, the listing included, while the count
    // written after it covers the three databases only. Sizes are 32-bit, so the contents together
    // must stay below 4 GiB.
    qint64 total = 0;
    for (const auto& entry : entries) total += entry.second.size();
    QByteArray out = u32(static_cast<quint32>(header.size())) + header +
                     u32(static_cast<quint32>(total)) + u32(static_cast<quint32>(files.size()));
    for (const auto& [name, content] : entries) {
        // The explicit length 4 keeps the closing zero byte of the mark, which a plain string
        // conversion would drop.
        out += u32(static_cast<quint32>(name.size())) + name + QByteArray(4, '\0') +
               QByteArray("EC2\0", 4);
        // Blocks of one megabyte, each its own zlib stream.
        for (qsizetype at = 0; at < content.size(); at += 1 << 20) {
            const QByteArray piece = content.mid(at, 1 << 20);
            // compressBound gives the largest size the result can have; compress then puts the
            // real size in `length`, and the block is cut to it before its size is written.
            uLongf length = compressBound(static_cast<uLong>(piece.size()));
            QByteArray block(static_cast<qsizetype>(length), '\0');
            compress(reinterpret_cast<Bytef*>(block.data()), &length,
                     reinterpret_cast<const Bytef*>(piece.constData()),
                     static_cast<uLong>(piece.size()));
            block.truncate(static_cast<qsizetype>(length));
            out += u32(static_cast<quint32>(block.size())) + block;
        }
        // A block length of zero ends the entry, so a reader needs no block count.
        out += u32(0);
    }
    // A zero where the next name length would stand ends the list of entries.
    out += u32(0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        qFatal("exa not written");
}

// A fresh copy of the generated file whose user a backup accepts.
void fresh_copy(const QString& from, const QString& to) {
    // A write-ahead log left from the last run belongs to the old file and must not be taken for
    // the new copy's.
    QFile::remove(to);
    QFile::remove(to + "-wal");
    const SqliteHandle source = sqlite_copy::open_read_only(from);
    sqlite_copy::copy_to_file(source.get(), to);
    const SqliteHandle live = open_sqlite(to, SQLITE_OPEN_READWRITE);
    // The generator stores a plain 'x' as the password; this puts text in the layout of a stored
    // hash in its place, for every user.
    sqlite3_exec(live.get(),
                 "UPDATE users SET password='pbkdf2_sha256$600000$"
                 "00000000000000000000000000000000$"
                 "0000000000000000000000000000000000000000000000000000000000000000'",
                 nullptr, nullptr, nullptr);
}

// The planned rows written with the same statements in one transaction, nothing else.
void bare_insert(Database& db, const importer::Plan& plan, qint64 company_id) {
    // Customers go first, since their new ids are needed by the movements. In a plan a negative
    // customer_id stands for a planned customer by position: -1 is ids[0], -3 is ids[2]. Other ids
    // are used as they are and must exist in this database.
    db.transaction([&](Connection& c) {
        std::vector<qint64> ids;
        for (const importer::PlannedCustomer& customer : plan.customers) {
            const importer::CustomerValues& v = customer.values;
            ids.push_back(c.insert(
                QStringLiteral("INSERT INTO customers(code, title, contact, phone, phone2, email, "
                               "address, city, district, tax_office, tax_number, note, active, "
                               "company_id, created_at) "
                               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {v.code.isEmpty() ? QStringLiteral("B-%1").arg(ids.size()) : v.code, v.title,
                 v.contact, v.phone, v.phone2, v.email, v.address, v.city, v.district, v.tax_office,
                 v.tax_number, v.note, v.active, company_id, now()}));
        }
        for (const importer::PlannedMovement& m : plan.movements)
            c.exec(
                QStringLiteral("INSERT INTO movements(customer_id, occurred_at, kind, amount, "
                               "description, due_date, user_id, created_at) "
                               "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                {m.customer_id < 0 ? ids[static_cast<size_t>(-m.customer_id - 1)] : m.customer_id,
                 m.values.occurred_at, m.values.kind, m.values.amount, m.values.description,
                 m.values.due_date ? QVariant(*m.values.due_date) : QVariant(), 1, now()});
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList args = application.arguments();
    QString kind = QStringLiteral("csv");
    int rows = 0;
    int cards = 20000;
    // Takes this program's own options out of the list before bench_options reads the rest. After
    // a removal `i` stays, because the next option has moved into its place; an option without a
    // value at the end is left alone.
    for (qsizetype i = 1; i + 1 < args.size();) {
        if (args[i] == u"--kind")
            kind = args[i + 1];
        else if (args[i] == u"--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == u"--cards")
            cards = args[i + 1].toInt();
        else {
            ++i;
            continue;
        }
        args.remove(i, 2);
    }
    // Zero means not given; text that is not a number also ends up here, since toInt returns 0 for
    // it.
    if (rows == 0) rows = kind == u"exa" ? 200000 : 100000;
    const BenchOptions bench = bench_options(args);

    QTemporaryDir work;
    const QString input = work.filePath(kind == u"exa" ? "yedek.exa" : "hareketler.csv");
    if (kind == u"exa")
        write_exa(work.path(), input, cards, rows);
    else
        write_csv(input, rows, bench.data.customers);
    std::printf("%s: %lld bytes, %d rows%s\n", qPrintable(QFileInfo(input).fileName()),
                static_cast<long long>(QFileInfo(input).size()), rows,
                kind == u"exa" ? qPrintable(QStringLiteral(", %1 cards").arg(cards)) : "");

    // The import and the bare insert each work on their own database, so neither meets rows the
    // other wrote.
    const QString live = work.filePath("data/cari.sqlite3");
    const QString bare = work.filePath("bare/cari.sqlite3");
    QDir().mkpath(work.filePath("data"));
    QDir().mkpath(work.filePath("bare"));
    // Each time starts at a huge value so that the first run always replaces it; after that the
    // fastest run is kept.
    double load = 1e300, preview = 1e300, commit = 1e300, backup = 1e300, insert = 1e300;
    double growth = 0;
    size_t planned = 0;
    for (int run = 0; run < bench.runs; ++run) {
        // The commit changes the file, so each run starts from new copies. The databases of the
        // run before are closed by then, as they live inside the loop body.
        fresh_copy(bench.data.path, live);
        fresh_copy(bench.data.path, bare);
        Database db(live);
        Service service(db);
        service._sign_in(1);
        // Optionals, because both are filled inside the timed lambdas and used after them: the
        // plan also feeds the bare insert.
        std::optional<importer::Source> source;
        std::optional<importer::Plan> plan;
        // Times keep the minimum over the runs, but heap growth keeps the maximum. The measured
        // part also includes the separately timed safety backup.
        growth = std::max(
            growth, anonymous_growth_mb([&] {
                load = std::min(load, best_ms(1, [&] { source = importer::load_source(input); }));
                preview = std::min(preview,
                                   best_ms(1, [&] { plan = importer::preview(service, *source); }));
                Backups backups(service);
                backup =
                    std::min(backup, best_ms(1, [&] {
                                 // The copy is made here only to learn its cost, and is deleted at
                                 // once so that copies do not pile up over the runs; the deletion
                                 // is part of the time.
                                 QFile::remove(safety_backup(backups, QStringLiteral("BENCH")));
                             }));
                commit = std::min(
                    commit, best_ms(1, [&] { importer::commit_import(service, *source, *plan); }));
            }));
        planned = plan->customers.size() + plan->movements.size();
        Database bare_db(bare);
        // Inserts the very plan that was just committed, into a copy that has not seen the import,
        // so both figures cover the same rows.
        insert = std::min(insert, best_ms(1, [&] { bare_insert(bare_db, *plan, 1); }));
    }
    // The commit writes the safety copy and builds the plan again before its transaction.
    const double transaction = commit - backup - preview;
    std::printf("%-40s %10.1f ms\n", "load_source", load);
    std::printf("%-40s %10.1f ms   (%zu rows planned)\n", "preview", preview, planned);
    std::printf("%-40s %10.1f ms   bare insert %10.1f ms (%.2fx)\n", "commit_import (all)", commit,
                insert, commit / insert);
    // An estimate, since the best commit, backup and preview may come from different runs. A
    // commit of 900 ms with a backup of 200 and a preview of 300 leaves 400; beside a bare insert
    // of 200 that prints 2.00x.
    std::printf("%-40s %10.1f ms   bare insert %10.1f ms (%.2fx)\n",
                "  of which the write transaction", transaction, insert, transaction / insert);
    std::printf("%-40s %10.1f ms\n", "  of which the PRE_IMPORT copy", backup);
    std::printf("%-40s %10.1f MB\n", "peak heap growth (load, preview, commit)", growth);
    return 0;
}
