/*
 * Words the message about an empty written file, its path in native separators.
 */
#include "reports/export_file.h"

#include <QDir>

namespace zembra::reports {

QString empty_file_message(const QString& path) {
    return QStringLiteral("Dosya yazılamadı: %1\nDosya boş kaldı.")
        .arg(QDir::toNativeSeparators(path));
}

}  // namespace zembra::reports
