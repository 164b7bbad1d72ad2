#include "backup/xlsx_reader.h"

#include "backup/zip_reader.h"
#include "core/error.h"
#include "core/log.h"

#include <QXmlStreamReader>

namespace zembra::xlsx_reader {
namespace {

constexpr qint64 MAX_WORKBOOK_PART_BYTES = 16 * 1024 * 1024;
// Far deeper than a workbook part nests; the reader holds every open level in memory.
constexpr int MAX_DEPTH = 256;

UserError unreadable(const QString& path, const QString& detail) {
    // The XML reader's own words are English; they go to the log.
    log::warning(QStringLiteral("Çalışma kitabı okunamadı: %1: %2").arg(path, detail));
    return UserError(
        QStringLiteral("Çalışma kitabı okunamadı: %1 dosyasının içeriği bozuk.").arg(path));
}

}  // namespace

QStringList sheet_names(const QString& path) {
    const ZipReader package(path);
    QXmlStreamReader xml(package.read(QStringLiteral("xl/workbook.xml"), MAX_WORKBOOK_PART_BYTES));
    QStringList names;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        if (++depth > MAX_DEPTH)
            throw unreadable(path, QStringLiteral("more than %1 levels of nesting").arg(MAX_DEPTH));
        if (xml.name() == u"sheet")
            names << xml.attributes().value(QStringLiteral("name")).toString();
    }
    if (xml.hasError()) throw unreadable(path, xml.errorString());
    return names;
}

}  // namespace zembra::xlsx_reader
