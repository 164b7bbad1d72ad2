/*
 * Turns a file chosen by path into a Source: its tables, its name and a SHA-256 digest. The suffix
 * picks the reader, the bytes are read once under the size limit, and one ReadBudget is shared by
 * everything read during the load. An EXA container takes an extra step, in which its general file
 * is checked before its company files are read as databases. Failures travel as exceptions, so
 * load_source never returns a partly filled Source.
 */
#include "import/load.h"
#include "core/error.h"
#include "import/csv_source.h"
#include "import/limits.h"
#include "import/refusal.h"
#include "import/source.h"
#include "import/sqlite_source.h"
#include "import/xlsx_source.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace zembra::importer {
namespace {

enum class Kind { exa, sqlite, csv, xlsx };

// Only the last suffix counts, in any case: "a.b.CSV" is read as CSV.
Kind kind_of(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"exa") return Kind::exa;
    if (suffix == u"db" || suffix == u"sqlite" || suffix == u"sqlite3") return Kind::sqlite;
    if (suffix == u"csv") return Kind::csv;
    if (suffix == u"xlsx") return Kind::xlsx;
    throw UserError(UNSUPPORTED.toString());
}

UserError too_large() {
    return UserError(QStringLiteral("Dosya 64 MB sınırını aşıyor"));
}

QByteArray read_bounded(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw library_refusal(
            QStringLiteral("Dosya açılamadı; dosyanın var olduğunu ve okuma izninizin "
                           "bulunduğunu denetleyin."),
            QStringLiteral("%1: %2").arg(path, file.errorString()));
    // Refuses a file already known to be too large before any of it is loaded into memory.
    if (file.size() > LIMIT) throw too_large();
    // The file may grow while it is read; never take more than the limit and one byte.
    QByteArray bytes = file.read(LIMIT + 1);
    if (bytes.size() > LIMIT) throw too_large();
    // A failed read returns fewer bytes rather than throwing, so without this check a truncated
    // file would pass for a complete one.
    if (file.error() != QFileDevice::NoError)
        throw library_refusal(
            QStringLiteral("Dosya okunamadı; dosya bozuk bir diskte ya da erişilemeyen bir "
                           "konumda olabilir."),
            QStringLiteral("%1: %2").arg(path, file.errorString()));
    return bytes;
}

QString digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Entry names may use either slash: "x\frm1.edb" gives "frm1.edb". With neither, both searches
// return -1 and the whole name is kept.
QString base_name(const QString& entry) {
    const qsizetype cut =
        std::max(entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')));
    return entry.mid(cut + 1);
}

}  // namespace

// Tables are added to `source` as each company file is read, so after an exception it may hold
// some of them and must be discarded.
void read_exa(const QByteArray& bytes, Source& source, ReadBudget& budget,
              const Progress& progress) {
    const std::vector<ExaEntry> entries = exa_entries(bytes);
    // The currency comes first: no company table is read from a file that cannot show its
    // accounts are kept in lira.
    bool general = false;
    // Goes through all entries without stopping at the first match, so every data.edb in the
    // container has its currency checked, whatever its folder.
    for (const ExaEntry& entry : entries) {
        if (base_name(entry.name).compare(u"data.edb", Qt::CaseInsensitive) != 0) continue;
        check_terkon_currency(entry.content);
        general = true;
    }
    if (!general)
        throw UserError(
            QStringLiteral("Terkon kaynağında TL dışı / belirsiz para birimi var; "
                           "otomatik aktarım durduruldu"));
    // Anchored at both ends: "FRM001.EDB" is a company file, while "frm.edb" and "frm1.edb.bak"
    // are not.
    static const QRegularExpression company(QStringLiteral("^frm[0-9]+\\.edb$"),
                                            QRegularExpression::CaseInsensitiveOption);
    qint64 done = 0;
    QSet<QString> companies;
    for (const ExaEntry& entry : entries) {
        const QString base = base_name(entry.name);
        if (company.match(base).hasMatch()) {
            // Table names and the links between cards and movements go by the base name: two
            // company files of one name in different folders would mix their customers.
            if (companies.contains(base.toLower()))
                throw UserError(QStringLiteral("Tekrarlanan EXA dosya adı"));
            companies.insert(base.toLower());
            // The base name with a slash is handed over as a prefix, which is why it has to be
            // unique. The budget is the caller's, so all company files together count against one
            // limit.
            SqlTables read = sql_tables(entry.content, base + QLatin1Char('/'), true, budget);
            for (Table& table : read.tables) source.tables.push_back(std::move(table));
            source.ignored << read.ignored;
        } else {
            // Everything that is not a company file is listed here, including the data.edb already
            // used for the currency check.
            source.ignored << base;
        }
        if (progress) progress(++done, static_cast<qint64>(entries.size()));
    }
    if (source.tables.empty())
        throw UserError(QStringLiteral("EXA içinde desteklenen cari tabloları bulunamadı"));
    source.terkon = true;
}

Source load_source(const QString& path, const Progress& progress) {
    // Decided before reading, so an unsupported suffix is refused without opening the file.
    const Kind kind = kind_of(path);
    const QByteArray bytes = read_bounded(path);
    Source source;
    source.filename = QFileInfo(path).fileName();
    source.digest = digest(bytes);
    ReadBudget budget;
    switch (kind) {
        case Kind::exa:
            read_exa(bytes, source, budget, progress);
            break;
        case Kind::sqlite: {
            // The signature is 16 bytes with its closing zero, hence the explicit length.
            if (!bytes.startsWith(QByteArrayView("SQLite format 3\0", 16)))
                throw UserError(UNSUPPORTED.toString());
            const QByteArray image = sqlite_file_image(path);
            // The tables come from this image and not from `bytes`, so the digest is taken again
            // to describe the data actually read.
            source.digest = digest(image);
            SqlTables read = sql_tables(image, QString(), false, budget);
            source.tables = std::move(read.tables);
            source.ignored = read.ignored;
            break;
        }
        case Kind::csv:
            source.tables.push_back(csv_table(bytes, source.filename, budget, progress));
            break;
        case Kind::xlsx:
            source.tables = xlsx_tables(bytes, budget, progress);
            break;
    }
    return source;
}

}  // namespace zembra::importer
