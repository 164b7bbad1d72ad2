/*
 * Compares a database file with the schema that the program's migrations produce, and checks its
 * AUTOINCREMENT counters. The expected catalogue comes from running the migrations in memory, the
 * actual one from the file, and both are read by catalogue_of so that their texts are comparable.
 * check_objects has to pass before check_counters, which queries sqlite_sequence and the designed
 * tables by name. The first mismatch ends either check with a UserError.
 */
#include "backup/schema_check.h"

#include "core/database.h"
#include "core/error.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>

namespace zembra::schema_check {
namespace {

const QString SCHEMA =
    QStringLiteral("Yedek tablo kısıtları veya indeksleri uygulama şemasıyla uyuşmuyor.");
const QString COUNTERS =
    QStringLiteral("Yedekteki otomatik kayıt numarası sayaçları (sqlite_sequence) geçersiz.");

QString kind_word(const QString& type) {
    if (type == u"table") return QStringLiteral("tablo");
    if (type == u"index") return QStringLiteral("indeks");
    if (type == u"trigger") return QStringLiteral("tetikleyici");
    if (type == u"view") return QStringLiteral("görünüm");
    return QStringLiteral("nesne (%1)").arg(type);
}

UserError schema_refusal(const QString& what, const SchemaObject& object) {
    // Both values go in with one arg call, so a %1 or %2 inside an object's name is not taken for
    // a place marker.
    return UserError(SCHEMA + u' ' +
                     what.arg(kind_word(object.type), QStringLiteral("\"%1\"").arg(object.name)));
}

UserError counter_refusal(const QString& detail) {
    return UserError(COUNTERS + u' ' + detail);
}

// An identifier as SQL text, whatever characters its name holds.
QString quoted(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

std::optional<SchemaObject> find(const Catalogue& catalogue, const SchemaObject& like) {
    // Matches type and name only, so that a changed definition can be told from a missing object.
    const auto found = std::find_if(catalogue.begin(), catalogue.end(), [&](const auto& each) {
        return each.type == like.type && each.name == like.name;
    });
    if (found == catalogue.end()) return std::nullopt;
    return *found;
}

// Tables whose rows are numbered by a counter in sqlite_sequence.
QStringList counted_tables(const Catalogue& designed) {
    QStringList tables;
    for (const SchemaObject& object : designed)
        if (object.type == u"table" &&
            object.sql.contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive))
            tables << object.name;
    return tables;
}

}  // namespace

Catalogue catalogue_of(Connection& file) {
    Catalogue objects;
    // The fixed order also fixes which object a refusal names. Definitions that differ only in the
    // length of their white space compare equal; letter case still counts.
    for (const Record& row :
         file.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                  "ORDER BY type, name")))
        objects.push_back({row.text("type"), row.text("name"), row.text("tbl_name"),
                           row.text("sql").simplified()});
    return objects;
}

Catalogue designed_catalogue(int version) {
    const SqliteHandle memory = open_sqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
    Connection c(memory.get());
    // The steps are replayed in order because SQLite stores the definition text and ALTER TABLE
    // edits it: a table created directly in its final form could read differently. join separates
    // the statements, and the last one gets its own semicolon.
    for (int v = 1; v <= version; ++v)
        c.script(MIGRATIONS.at(v).join(QStringLiteral(";\n")) + u';');
    return catalogue_of(c);
}

void check_objects(Connection& file, const Catalogue& designed) {
    const Catalogue present = catalogue_of(file);
    // An object the program never makes says the most about the file, so it is named first.
    for (const SchemaObject& object : present)
        if (!find(designed, object))
            throw schema_refusal(QStringLiteral("Uygulamanın oluşturmadığı %1: %2."), object);
    // After the first loop each object has a namesake, so a difference here lies in the table or
    // the definition.
    for (const SchemaObject& object : present)
        if (find(designed, object) != object)
            throw schema_refusal(QStringLiteral("Tanımı farklı %1: %2."), object);
    for (const SchemaObject& object : designed)
        if (!find(present, object)) throw schema_refusal(QStringLiteral("Eksik %1: %2."), object);
}

void check_counters(Connection& file, const Catalogue& designed) {
    const QStringList counted = counted_tables(designed);
    std::map<QString, qint64> counters;
    // The seq column can hold a value of any type, so typeof tells what is really stored: a text
    // '7' is refused although it reads like a number.
    for (const Record& row : file.rows(QStringLiteral(
             "SELECT name, seq, typeof(seq) AS kind FROM sqlite_sequence ORDER BY rowid"))) {
        const QString table = row.text("name");
        if (!counted.contains(table))
            throw counter_refusal(QStringLiteral("\"%1\" için sayaç kaydı bulunamaz.").arg(table));
        // sqlite_sequence has no unique constraint on name, so a second row for one table is
        // possible.
        if (counters.count(table))
            throw counter_refusal(
                QStringLiteral("\"%1\" tablosunun birden çok sayaç kaydı var.").arg(table));
        const qint64 value = row.integer("seq");
        if (row.text("kind") != u"integer" || value < 0 || value > MAX_COUNTER)
            throw counter_refusal(
                QStringLiteral("\"%1\" tablosunun sayacı (%2) geçerli bir kayıt numarası değil.")
                    .arg(table, row.text("seq")));
        counters[table] = value;
    }
    for (const QString& table : counted) {
        // AUTOINCREMENT requires an INTEGER PRIMARY KEY, which is the rowid itself, so this finds
        // the largest key whatever its column is called.
        const QVariant largest =
            file.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(quoted(table)));
        // MAX over no rows is null. An empty table may lack a counter, since SQLite adds it with
        // the first insert.
        if (largest.isNull()) continue;
        const auto counter = counters.find(table);
        if (counter == counters.end())
            throw counter_refusal(
                QStringLiteral("\"%1\" tablosunda kayıt var, ama sayaç kaydı yok.").arg(table));
        // With a largest key of 42, counters of 42 and 50 pass and 41 is refused.
        if (counter->second < largest.toLongLong())
            throw counter_refusal(
                QStringLiteral("\"%1\" tablosunun sayacı (%2) en büyük kayıt numarasından (%3) "
                               "küçük.")
                    .arg(table)
                    .arg(counter->second)
                    .arg(largest.toLongLong()));
    }
}

}  // namespace zembra::schema_check
