#pragma once

// One entry point per import reader, shared by the fuzz targets and by the test that replays
// the inputs which once made a reader fail. A refusal is a proper answer; anything else (a
// crash, a sanitizer report, another exception) is a fault.

#include "core/error.h"
#include "import/csv_source.h"
#include "import/load.h"
#include "import/source.h"
#include "import/sqlite_source.h"
#include "import/xlsx_source.h"

#include <QByteArray>
#include <QString>

namespace zembra::fuzzing {

enum class Reader { exa, csv, xlsx, sqlite };

// True when the reader refused the bytes.
inline bool read_with(Reader reader, const QByteArray& bytes) {
    using namespace zembra::importer;
    bool refused = false;
    try {
        ReadBudget budget;
        switch (reader) {
            case Reader::exa: {
                Source source;
                read_exa(bytes, source, budget);
                break;
            }
            case Reader::csv:
                csv_table(bytes, QStringLiteral("fuzz.csv"), budget);
                break;
            case Reader::xlsx:
                xlsx_tables(bytes, budget);
                break;
            case Reader::sqlite:
                sql_tables(bytes, QString(), false, budget);
                break;
        }
    } catch (const UserError&) {
        refused = true;
    }
    // The Terkon rules and the currency check read the same images another way.
    if (reader == Reader::sqlite) {
        try {
            zembra::importer::ReadBudget budget;
            zembra::importer::sql_tables(bytes, QStringLiteral("frm1.edb/"), true, budget);
        } catch (const UserError&) {
        }
        try {
            zembra::importer::check_terkon_currency(bytes);
        } catch (const UserError&) {
        }
    }
    return refused;
}

}  // namespace zembra::fuzzing
