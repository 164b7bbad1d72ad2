#pragma once

// Sources built in memory, as the readers would give them, and a data file with a signed-in
// administrator, for the tests of the import plan and its commit.

#include "import/commit.h"
#include "import/plan.h"
#include "import/source.h"
#include "support/ledger_fixture.h"

#include <QDir>

#include <initializer_list>

namespace zembra::testing {

using importer::Role;
using importer::Source;
using importer::Table;
using importer::Value;

// A table of text cells, mapped automatically; rows are numbered from 2 unless `numbers`
// gives the rows' own numbers.
inline Table text_table(const QString& name, const QStringList& columns,
                        const QList<QStringList>& rows, Role role = Role::customers,
                        const QList<qint64>& numbers = {}) {
    Table table;
    table.name = name;
    table.columns = columns;
    table.role = role;
    table.mapping = importer::auto_map(columns);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        std::vector<Value> cells;
        for (const QString& cell : rows[i])
            cells.push_back(cell.isNull() ? Value() : Value::text(cell));
        table.rows.emplace_back(numbers.isEmpty() ? i + 2 : numbers[i], cells);
    }
    return table;
}

inline Source source_of(std::vector<Table> tables, const QString& filename = "kaynak.csv",
                        bool terkon = false) {
    Source source;
    source.filename = filename;
    source.digest = QString(64, u'a');
    source.tables = std::move(tables);
    source.terkon = terkon;
    return source;
}

// A PIN hash of the stored form (1234, computed outside this program): backups check that every
// user's hash has that form.
inline const QString PIN_HASH = QStringLiteral(
    "pbkdf2_sha256$100000$000102030405060708090a0b0c0d0e0f$"
    "869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa");

inline qint64 add_admin(Database& db) {
    const qint64 id = add_user(db, "yonetici");
    db.connection().exec("UPDATE users SET password=? WHERE id=?", {PIN_HASH, id});
    return id;
}

// The ledger fixture with an administrator whose account a backup accepts.
struct ImportFixture : LedgerFixture {
    ImportFixture() { db->connection().exec("UPDATE users SET password=?", {PIN_HASH}); }
};

// Every row of every table of the data file as text, except the bookkeeping that the safety
// copy itself writes (its settings and its audit row), so that a test can tell whether a
// refused commit left the file as it was before the copy.
inline QString whole_file(Database& db) {
    QString state;
    for (const Record& table :
         db.rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
        const QString name = table.text("name");
        state += "## " + name + '\n';
        QString where;
        if (name == "settings")
            where = " WHERE key NOT IN ('last_backup', 'last_backup_file', 'backup_warning')";
        else if (name == "audit")
            where = " WHERE entity <> 'backup'";
        for (const Record& row :
             db.rows(QStringLiteral("SELECT * FROM \"%1\"%2 ORDER BY rowid").arg(name, where))) {
            for (const QVariant& value : row.values())
                state += (value.isNull() ? QStringLiteral("<null>") : value.toString()) + u'|';
            state += u'\n';
        }
    }
    return state;
}

inline QStringList pre_import_copies(const QString& data_folder) {
    return QDir(data_folder + "/Yedekler")
        .entryList({importer::PRE_IMPORT_PREFIX + "_*"}, QDir::Files, QDir::Name);
}

inline QStringList reasons(const importer::Plan& plan) {
    QStringList list;
    for (const importer::Issue& issue : plan.issues) list << issue.neden;
    return list;
}

}  // namespace zembra::testing
