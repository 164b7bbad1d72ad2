#pragma once

#include "import/limits.h"
#include "import/source.h"

namespace zembra::importer {

// One table per sheet that has rows, from the bytes of an XLSX workbook. Formulas are refused,
// never evaluated; cells are paired with titles by their own column reference.
std::vector<Table> xlsx_tables(const QByteArray& bytes, ReadBudget& budget,
                               const Progress& progress = {});

}  // namespace zembra::importer
