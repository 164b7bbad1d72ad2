#pragma once

#include "reports/export.h"

namespace zembra::reports {

// The general report's rows in their three parts, for a writer that marks where the detail
// rows end: the header rows with the column headings, one row per detail row, the summary.
std::vector<ExportRow> report_head_rows(const CompanyReport& report, const Settings& settings);
// Fills `line` (five cells) with the cells of one detail row.
void report_detail_row(const ReportRow& row, ExportRow& line);
std::vector<ExportRow> report_summary_rows(const CompanyReport& report);

}  // namespace zembra::reports
