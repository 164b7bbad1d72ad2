#include "backup/xlsx_reader.h"

#include "backup/zip_reader.h"
#include "core/error.h"

#include <QXmlStreamReader>

namespace zembra::xlsx_reader {
namespace {

constexpr qint64 MAX_WORKBOOK_PART_BYTES = 16 * 1024 * 1024;

}  // namespace

QStringList sheet_names(const QString& path) {
    const ZipReader package(path);
    QXmlStreamReader xml(package.read(QStringLiteral("xl/workbook.xml"), MAX_WORKBOOK_PART_BYTES));
    QStringList names;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet")
            names << xml.attributes().value(QStringLiteral("name")).toString();
    }
    if (xml.hasError())
        throw UserError(
            QStringLiteral("Çalışma kitabı okunamadı (%1): %2").arg(xml.errorString(), path));
    return names;
}

}  // namespace zembra::xlsx_reader
