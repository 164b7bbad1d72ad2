#pragma once

#include <QString>

namespace zembra {

// An audit row's detail as a person reads it: one "label: value" line per stored field, with
// Turkish labels, amounts in lira, dates as day.month.year and flags as Evet/Hayır; nested
// records follow their heading indented. A field the labels do not know keeps its own name,
// so nothing stored is left out. A detail that is plain text comes back as it is.
QString readable_audit_detail(const QString& action, const QString& detail);

// The same on one line, for a table cell.
QString audit_detail_line(const QString& action, const QString& detail);

}  // namespace zembra
