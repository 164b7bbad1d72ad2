#pragma once

// What the diagnostics tell people: the start-up warning and the service information report.

#include "diagnostics/diagnostics.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zembra::diagnostics {

// The start-up warning lists at most this many other copies of the data file.
inline constexpr int WARNING_LISTED_COPIES = 5;

// The warning for a report that is sandboxed or lists other copies of the data file; empty
// for a report that is neither.
QString startup_warning_text(const Report& report);

// Everything the service information report shows; no business data.
struct ServiceFacts {
    QString version;
    QString platform;
    QString executable;
    QString data_file;
    std::optional<qint64> data_size;
    std::optional<QDateTime> data_modified;
    std::optional<QString> backup_folder;  // absent when it could not be determined
    bool backup_write_ok = false;
    Report report;
    std::optional<InstallConflict> conflict;
};

// Runs the checks for the report. `backup_folder` gives the folder in force; when it fails
// the folder is undetermined and its probe counts as failed. Other failures pass on.
ServiceFacts gather_service_facts(const QString& data_file,
                                  const std::function<QString()>& backup_folder);
QStringList service_lines(const ServiceFacts& facts);

// The operating system in one line: kernel, its version, the processor, and the product.
QString platform_description();

}  // namespace zembra::diagnostics
