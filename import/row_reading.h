#pragma once

// Reading a table's rows through its mapping, checked once per table instead of once per row.

#include "import/plan.h"

#include <vector>

namespace zembra::importer {

// A mapped column: the field it feeds and its position among the table's columns.
struct FieldColumn {
    QString field;
    qsizetype index = 0;
};

// The table's mapping as positions; refuses as `mapped` does for a bad mapping.
std::vector<FieldColumn> checked_mapping(const Table& table);
Mapped mapped_through(const std::vector<FieldColumn>& columns, const Row& row);

}  // namespace zembra::importer
