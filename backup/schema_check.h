#pragma once

#include <QString>

#include <vector>

namespace zembra {

class Connection;

namespace schema_check {

// The largest value a table's AUTOINCREMENT counter may hold: far more numbers than an office
// file uses in any lifetime, and far enough below SQLite's largest key that new rows can
// always be numbered. Only an edited file holds a larger one.
inline constexpr qint64 MAX_COUNTER = (qint64(1) << 53) - 1;

// One entry of a file's catalogue (sqlite_master); `sql` has its runs of white space
// collapsed and is empty for the indexes that SQLite makes for UNIQUE and PRIMARY KEY.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool operator==(const SchemaObject&) const = default;
};
using Catalogue = std::vector<SchemaObject>;

// Every entry of the file's catalogue, by type and name.
Catalogue catalogue_of(Connection& file);

// The catalogue that this program's own migrations give at `version`.
Catalogue designed_catalogue(int version);

// Refuses (UserError naming the object) a file whose catalogue differs in any entry from the
// designed one: every table (SQLite's own included), index, trigger and view, by type, name,
// table and definition.
void check_objects(Connection& file, const Catalogue& designed);

// Refuses (UserError naming the table) AUTOINCREMENT counters that this program cannot have
// written: a row for a table without AUTOINCREMENT, two rows for one table, a value that is no
// whole number from 0 to MAX_COUNTER, or a value below the table's largest key (also a
// missing row for a table with rows). A counter above the largest key is ordinary: numbers of
// removed rows are never given again. Runs on a file whose catalogue passed check_objects.
void check_counters(Connection& file, const Catalogue& designed);

}  // namespace schema_check
}  // namespace zembra
