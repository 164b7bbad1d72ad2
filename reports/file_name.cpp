/*
 * Replaces unfit characters one for one, then cuts trailing dots and spaces: "M/001. " gives
 * "M_001", and a text left empty gives "_".
 */
#include "reports/file_name.h"

namespace zembra::reports {

QString file_name_part(const QString& text) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) part += (c.unicode() < 0x20 || forbidden.contains(c)) ? u'_' : c;
    while (part.endsWith(u'.') || part.endsWith(u' ')) part.chop(1);
    return part.isEmpty() ? QStringLiteral("_") : part;
}

}  // namespace zembra::reports
