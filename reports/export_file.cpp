#include "reports/export_file.h"

#include "core/error.h"

#include <QDir>

namespace zembra::reports {

void refuse_file(const QString& path, const QString& reason) {
    throw UserError(
        QStringLiteral("Dosya yazılamadı: %1\n%2").arg(QDir::toNativeSeparators(path), reason));
}

QString empty_file_message(const QString& path) {
    return QStringLiteral("Dosya yazılamadı: %1\nDosya boş kaldı.")
        .arg(QDir::toNativeSeparators(path));
}

}  // namespace zembra::reports
