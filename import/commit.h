#pragma once

// Writing a reviewed import plan: a safety copy first, then one write transaction that holds
// exactly the plan the user saw, or nothing.

#include "backup/safety_backup.h"
#include "core/json.h"
#include "import/plan.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zembra::importer {

using zembra::PRE_IMPORT_PREFIX;
// Skipped rows kept in the audit row; the full list stays in the on-screen output and the
// saved report, and the audit keeps the count of every reason.
inline constexpr qsizetype AUDIT_ISSUES = 300;

inline const QString NOTHING_TO_IMPORT = QStringLiteral("Aktarılabilecek kayıt yok");
inline const QString PLAN_CHANGED =
    QStringLiteral("Veriler veya eşleştirme değişti; önizlemeyi yenileyin");
inline const QString TOTALS_MISMATCH =
    QStringLiteral("Hedef toplamları doğrulanamadı; aktarım geri alındı");

// Debit and credit totals of the live movements of the whole data file.
using Totals = std::pair<qint64, qint64>;

struct ImportReport {
    Summary summary;
    QString kaynak;
    QString sha256;
    QString yedek;
    Totals hedef_once;
    Totals hedef_sonra;
    std::vector<Issue> atlananlar;
    QStringList atlanan_tablolar;

    // The report in its fixed key order, with at most AUDIT_ISSUES skipped rows followed by
    // the number of skipped rows and their count per reason: the audit row's detail and what
    // the dialog shows after a commit.
    Json json() const;
};

ImportReport commit_import(Service& service, const Source& source, const Plan& reviewed,
                           bool merge = false, const Progress& progress = {});

}  // namespace zembra::importer
