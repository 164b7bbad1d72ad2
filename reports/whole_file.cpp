#include "reports/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace zembra::reports {
namespace {

// The end of a PDF file: where its cross-reference section starts, and the end mark.
constexpr qint64 PDF_TAIL = 1024;
// The end-of-directory record of a ZIP file, without its comment.
constexpr qint64 ZIP_END = 22;
constexpr qint64 ZIP_MAX_COMMENT = 0xFFFF;

quint32 little_endian(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

QByteArray read_at(QFile& file, qint64 offset, qint64 size) {
    return file.seek(offset) ? file.read(size) : QByteArray();
}

}  // namespace

bool whole_pdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (read_at(file, 0, 5) != "%PDF-") return false;
    const qint64 tail_size = std::min(size, PDF_TAIL);
    const QString tail = QString::fromLatin1(read_at(file, size - tail_size, tail_size));
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*\\z"));
    const QRegularExpressionMatch found = end.match(tail);
    if (!found.hasMatch()) return false;
    const qint64 offset = found.captured(1).toLongLong();
    if (offset <= 0 || offset >= size - tail_size + found.capturedStart()) return false;
    // A classic cross-reference table, or the object of a cross-reference stream.
    const QByteArray section = read_at(file, offset, 4);
    return section == "xref" || (!section.isEmpty() && std::isdigit(quint8(section[0])));
}

bool whole_zip(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size < ZIP_END || read_at(file, 0, 4) != QByteArray("PK\x03\x04", 4)) return false;
    const qint64 tail_size = std::min(size, ZIP_END + ZIP_MAX_COMMENT);
    const qint64 tail_start = size - tail_size;
    const QByteArray tail = read_at(file, tail_start, tail_size);
    // The record is the last one whose comment reaches exactly to the end of the file.
    for (qsizetype at = tail.size() - ZIP_END; at >= 0; --at) {
        if (tail.mid(at, 4) != QByteArray("PK\x05\x06", 4)) continue;
        const qint64 comment = quint8(tail[at + 20]) | (quint8(tail[at + 21]) << 8);
        if (at + ZIP_END + comment != tail.size()) continue;
        const qint64 directory_size = little_endian(tail, at + 12);
        const qint64 directory_at = little_endian(tail, at + 16);
        return directory_at + directory_size == tail_start + at &&
               read_at(file, directory_at, 4) == QByteArray("PK\x01\x02", 4);
    }
    return false;
}

bool has_size(const QString& path, qint64 size) {
    const QFileInfo file(path);
    return file.exists() && file.size() == size;
}

}  // namespace zembra::reports
