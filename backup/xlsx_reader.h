#pragma once

#include <QString>
#include <QStringList>

namespace zembra::xlsx_reader {

// The names of a workbook's sheets, in the workbook's order, read from the package without
// loading any sheet. Failures are UserError naming the cause.
QStringList sheet_names(const QString& path);

}  // namespace zembra::xlsx_reader
