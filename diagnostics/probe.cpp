#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zembra::diagnostics {
namespace {

// The process id and the time in milliseconds keep two programs probing one folder at the
// same moment apart.
QString probe_name() {
    return QStringLiteral(".korva_health_%1_%2.tmp")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch());
}

bool write_and_read(QFile& probe) {
    if (probe.write(PROBE_PAYLOAD) != PROBE_PAYLOAD.size() || !probe.flush()) return false;
    probe.close();
    if (probe.error() != QFileDevice::NoError) return false;
    if (!probe.open(QIODevice::ReadOnly)) return false;
    const QByteArray back = probe.read(PROBE_PAYLOAD.size() + 1);
    probe.close();
    return back == PROBE_PAYLOAD;
}

}  // namespace

bool write_read_test(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    QFile probe(QDir(folder).filePath(probe_name()));
    // Never a file that was there before: only the probe's own file is ever deleted.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool same = write_and_read(probe);
    const bool removed = probe.remove() || !QFileInfo::exists(probe.fileName());
    return same && removed;
}

bool check_backup_folder(const QString& folder) {
    const bool ok = !folder.isEmpty() && QFileInfo(folder).isDir() && write_read_test(folder);
    if (!ok)
        log::warning(QStringLiteral("BACKUP_PATH_WRITE_TEST_FAILED: %1").arg(paths::shown(folder)));
    return ok;
}

}  // namespace zembra::diagnostics
