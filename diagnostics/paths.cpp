/*
 * Gives paths one form for comparing and one for display. The comparison works on the text alone
 * and never asks the disk, so two links to one file match only after both went through the
 * canonical form.
 */
#include "diagnostics/paths.h"

#include <QDir>
#include <QFileInfo>

namespace zembra::diagnostics::paths {
namespace {

QString comparable(QString path) {
    path = QDir::fromNativeSeparators(path);
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path.toLower();
}

}  // namespace

QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

bool same(const QString& a, const QString& b) {
    return comparable(a) == comparable(b);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace zembra::diagnostics::paths
