#include "import/xlsx_source.h"

#include "import/mapping.h"
#include "import/package.h"
#include "import/values.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <functional>

namespace zembra::importer {
namespace {

// The widest sheet Excel itself allows: columns A to XFD.
constexpr qsizetype EXCEL_COLUMNS = 16384;

UserError unreadable(const QString& detail) {
    return UserError(QStringLiteral("Excel dosyası okunamadı: %1").arg(detail));
}

UserError bad_titles() {
    return UserError(QStringLiteral("Excel benzersiz ve dolu sütun başlıkları gerekli"));
}

// A streaming read of one XML part. A document type declaration is refused: workbooks never
// carry one, and its entities are the way to make a small part expand without bound.
class Xml {
  public:
    Xml(const QByteArray& bytes, const QString& part) : xml_(bytes), part_(part) {}

    // The next start element at any depth, false at the end of the document.
    bool next_start() {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                throw unreadable(QStringLiteral("%1 belge tipi tanımı içeriyor").arg(part_));
            if (token == QXmlStreamReader::StartElement) return true;
        }
        check();
        return false;
    }
    // The next start element inside the current element, false at its end.
    bool next_child() {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                throw unreadable(QStringLiteral("%1 belge tipi tanımı içeriyor").arg(part_));
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement) return false;
        }
        check();
        return false;
    }
    // The text of the current element and its descendants' text, up to its end.
    QString text() {
        QString out;
        int depth = 1;
        while (depth > 0 && !xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::Characters)
                out += xml_.text();
            else if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                throw unreadable(QStringLiteral("%1 belge tipi tanımı içeriyor").arg(part_));
        }
        check();
        return out;
    }
    void skip() {
        int depth = 1;
        while (depth > 0 && !xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                throw unreadable(QStringLiteral("%1 belge tipi tanımı içeriyor").arg(part_));
        }
        check();
    }
    QStringView name() const { return xml_.name(); }
    QString attribute(QStringView name) const {
        for (const auto& attribute : xml_.attributes())
            if (attribute.qualifiedName() == name) return attribute.value().toString();
        return QString();
    }
    // An attribute in any namespace, by its local name (r:id).
    QString attribute_local(QStringView local) const {
        for (const auto& attribute : xml_.attributes())
            if (attribute.name() == local) return attribute.value().toString();
        return QString();
    }
    void check() const {
        if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            throw unreadable(QStringLiteral("%1: %2").arg(part_, xml_.errorString()));
        if (xml_.hasError()) throw unreadable(QStringLiteral("%1 yarım kalmış").arg(part_));
    }

  private:
    QXmlStreamReader xml_;
    QString part_;
};

struct Relation {
    QString target;
    QString type;
};

// The folder of a part, with its trailing slash ("xl/" for "xl/workbook.xml").
QString folder_of(const QString& part) {
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

// A relationship target as a part name of the package.
QString resolve(const QString& folder, const QString& target) {
    QStringList parts;
    const QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
        } else {
            parts << part;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// The relationships of a part ("" for the package itself), by id.
QHash<QString, Relation> relations(Package& package, const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    const QString folder = folder_of(part);
    const QString rels =
        folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, Relation> out;
    if (!package.contains(rels)) return out;
    Xml xml(package.read(rels), rels);
    while (xml.next_start()) {
        if (xml.name() != u"Relationship") continue;
        // External targets (links to other files or sites) are never followed.
        if (xml.attribute(u"TargetMode").compare(u"External", Qt::CaseInsensitive) == 0) continue;
        out.insert(xml.attribute(u"Id"),
                   {resolve(folder, xml.attribute(u"Target")), xml.attribute(u"Type")});
    }
    return out;
}

QString target_of_type(const QHash<QString, Relation>& relations, QStringView type_end,
                       const QString& fallback) {
    for (const Relation& relation : relations)
        if (relation.type.endsWith(type_end)) return relation.target;
    return fallback;
}

// The text of a string item: plain, or the runs of rich text; phonetic runs left out.
QString rich_text(Xml& xml) {
    QString text;
    while (xml.next_child()) {
        if (xml.name() == u"t") {
            text += xml.text();
        } else if (xml.name() == u"r") {
            while (xml.next_child()) {
                if (xml.name() == u"t")
                    text += xml.text();
                else
                    xml.skip();
            }
        } else {
            xml.skip();
        }
    }
    return text;
}

std::vector<QString> shared_strings(Package& package, const QString& part) {
    std::vector<QString> strings;
    if (!package.contains(part)) return strings;
    Xml xml(package.read(part), part);
    while (xml.next_start()) {
        if (xml.name() != u"si") continue;
        if (static_cast<qint64>(strings.size()) >= MAX_CELLS)
            throw unreadable(QStringLiteral("çok fazla paylaşılan metin"));
        QString text = rich_text(xml);
        strings.push_back(std::move(text));
    }
    return strings;
}

enum class Shown { number, date, time };

// How a number format shows its number: built-in date and time formats by id, custom formats
// by their day, month, year, hour and second codes outside quoted text and brackets.
Shown shown_by(int id, const QHash<int, QString>& custom) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return Shown::date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return Shown::time;
    const auto found = custom.constFind(id);
    if (found == custom.constEnd()) return Shown::number;
    static const QRegularExpression noise(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.|_.|\\*."));
    const QString code = QString(*found).remove(noise).toLower();
    if (code.contains(QLatin1Char('y')) || code.contains(QLatin1Char('d'))) return Shown::date;
    if (code.contains(QLatin1Char('h')) || code.contains(QLatin1Char('s'))) return Shown::time;
    // A lone month code ("mmm") is still a date.
    if (code.contains(QLatin1Char('m')) && !code.contains(QLatin1Char('0')) &&
        !code.contains(QLatin1Char('#')))
        return Shown::date;
    return Shown::number;
}

std::vector<Shown> cell_styles(Package& package, const QString& part) {
    std::vector<Shown> styles;
    if (!package.contains(part)) return styles;
    QHash<int, QString> custom;
    std::vector<int> format_ids;
    Xml xml(package.read(part), part);
    while (xml.next_start()) {
        if (xml.name() == u"numFmt") {
            custom.insert(xml.attribute(u"numFmtId").toInt(), xml.attribute(u"formatCode"));
        } else if (xml.name() == u"cellXfs") {
            while (xml.next_child()) {
                if (xml.name() == u"xf") {
                    if (static_cast<qint64>(format_ids.size()) >= MAX_CELLS)
                        throw unreadable(QStringLiteral("çok fazla hücre biçimi"));
                    format_ids.push_back(xml.attribute(u"numFmtId").toInt());
                }
                xml.skip();
            }
        }
    }
    styles.reserve(format_ids.size());
    for (const int id : format_ids) styles.push_back(shown_by(id, custom));
    return styles;
}

struct Workbook {
    QString part;
    bool date1904 = false;
    std::vector<std::pair<QString, QString>> sheets;  // name, relationship id
};

Workbook workbook(Package& package) {
    Workbook book;
    const auto root = relations(package, QString());
    book.part = target_of_type(root, u"/officeDocument", QStringLiteral("xl/workbook.xml"));
    if (!package.contains(book.part)) throw unreadable(QStringLiteral("çalışma kitabı bulunamadı"));
    Xml xml(package.read(book.part), book.part);
    while (xml.next_start()) {
        if (xml.name() == u"workbookPr") {
            const QString flag = xml.attribute(u"date1904");
            book.date1904 = flag == u"1" || flag.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (xml.name() == u"sheet") {
            book.sheets.emplace_back(xml.attribute(u"name"), xml.attribute_local(u"id"));
        }
    }
    return book;
}

// A number shown as a date or time, as Excel counts days since its epoch.
Value dated(double serial, Shown shown, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return Value::decimal(serial);
    const qint64 milliseconds = std::llround(serial * 86400000.0);
    const qint64 days = milliseconds / 86400000;
    const QTime time = QTime(0, 0).addMSecs(static_cast<int>(milliseconds % 86400000));
    if (shown == Shown::time && days == 0) return Value::time(time);
    // Excel's 1900 calendar counts a 29 February 1900 that never was.
    QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!date1904 && days < 60) epoch = QDate(1899, 12, 31);
    return Value::date_time(QDateTime(epoch.addDays(days), time));
}

Value number(const QString& text, Shown shown, bool date1904) {
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]{1,18}$"));
    bool ok = false;
    if (shown == Shown::number && integer.match(text).hasMatch())
        return Value::whole(text.toLongLong());
    const double value = text.toDouble(&ok);
    if (!ok) throw unreadable(QStringLiteral("sayı hücresi okunamadı: %1").arg(text.left(50)));
    if (shown != Shown::number) return dated(value, shown, date1904);
    return Value::decimal(value);
}

// The zero-based column of a cell reference such as "AB12", or -1 when it names none.
qsizetype column_of(QStringView reference) {
    qsizetype column = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            column = column * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            column = column * 26 + (u - u'a' + 1);
        else
            break;
        if (++letters > 3) return -1;
    }
    if (letters == 0 || column > EXCEL_COLUMNS) return -1;
    return column - 1;
}

struct Cell {
    qsizetype column = 0;
    Value value;
    bool formula = false;
};

bool empty(const Value& value) {
    return value.absent() || (value.kind() == Value::Kind::text && value.as_text().isEmpty());
}

struct SheetContext {
    const std::vector<QString>& strings;
    const std::vector<Shown>& styles;
    bool date1904;
};

Cell read_cell(Xml& xml, qsizetype column, const SheetContext& context) {
    Cell cell;
    cell.column = column;
    const QString type = xml.attribute(u"t");
    const qsizetype style = xml.attribute(u"s").toLongLong();
    const Shown shown = style >= 0 && style < static_cast<qsizetype>(context.styles.size())
                            ? context.styles[static_cast<size_t>(style)]
                            : Shown::number;
    QString raw;
    bool has_raw = false;
    QString formula;
    while (xml.next_child()) {
        if (xml.name() == u"f") {
            cell.formula = true;
            formula = xml.text();
        } else if (xml.name() == u"v" && type != u"inlineStr") {
            raw = xml.text();
            has_raw = true;
        } else if (xml.name() == u"is" && type == u"inlineStr") {
            raw = rich_text(xml);
            has_raw = true;
        } else {
            xml.skip();
        }
    }
    // A formula cell is kept as its formula, never its cached result.
    if (cell.formula) {
        cell.value = Value::text(QStringLiteral("=") + formula);
        return cell;
    }
    if (!has_raw) return cell;
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = raw.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= static_cast<qsizetype>(context.strings.size()))
            throw unreadable(QStringLiteral("paylaşılan metin bulunamadı"));
        cell.value = Value::text(context.strings[static_cast<size_t>(index)]);
    } else if (type == u"inlineStr" || type == u"str" || type == u"e") {
        cell.value = Value::text(raw);
    } else if (type == u"b") {
        cell.value = Value::boolean(raw.trimmed() == u"1" || raw.trimmed() == u"true");
    } else if (type == u"d") {
        // A moment with a zone stays text, so that reading it refuses the zone.
        const QDateTime moment = QDateTime::fromString(raw.trimmed(), Qt::ISODate);
        cell.value = moment.isValid() && moment.timeSpec() == Qt::LocalTime
                         ? Value::date_time(moment)
                         : Value::text(raw);
    } else if (!raw.trimmed().isEmpty()) {
        cell.value = number(raw.trimmed(), shown, context.date1904);
    }
    return cell;
}

// The row's cells that hold something. A cell past `width` columns is refused as soon as it
// is read, so a row of thousands of cells costs no more than the table can hold.
std::vector<Cell> read_row(Xml& xml, const SheetContext& context, qsizetype width,
                           const std::function<void()>& too_wide) {
    std::vector<Cell> cells;
    qsizetype next = 0;
    while (xml.next_child()) {
        if (xml.name() != u"c") {
            xml.skip();
            continue;
        }
        const QString reference = xml.attribute(u"r");
        const qsizetype column = reference.isEmpty() ? next : column_of(reference);
        if (column < 0 || column >= EXCEL_COLUMNS)
            throw unreadable(QStringLiteral("hücre adresi okunamadı: %1").arg(reference.left(20)));
        Cell cell = read_cell(xml, column, context);
        next = column + 1;
        if (empty(cell.value) && !cell.formula) continue;
        if (column >= width) too_wide();
        cells.push_back(std::move(cell));
    }
    return cells;
}

Table read_sheet(Xml& xml, const QString& name, const SheetContext& context, CellBudget& budget,
                 const Progress& progress) {
    Table table;
    table.name = name;
    bool titled = false;
    qint64 row_number = 0;
    while (xml.next_start()) {
        if (xml.name() != u"row") continue;
        const QString r = xml.attribute(u"r");
        bool ok = false;
        const qint64 numbered = r.toLongLong(&ok);
        row_number = ok && numbered > 0 ? numbered : row_number + 1;
        // A value under no title would be lost without a word.
        const std::vector<Cell> cells =
            titled ? read_row(xml, context, table.columns.size(), [] { throw bad_titles(); })
                   : read_row(xml, context, MAX_COLUMNS, [] { check_columns(MAX_COLUMNS + 1); });
        if (cells.empty()) continue;
        if (!titled) {
            qsizetype width = 0;
            for (const Cell& cell : cells) width = std::max(width, cell.column + 1);
            check_columns(width);
            QStringList titles(width);
            for (const Cell& cell : cells) titles[cell.column] = cell.value.plain().trimmed();
            if (QSet<QString>(titles.begin(), titles.end()).size() != titles.size() ||
                titles.contains(QString()))
                throw bad_titles();
            table.columns = titles;
            titled = true;
            continue;
        }
        for (const Cell& cell : cells)
            if (cell.formula)
                throw UserError(
                    QStringLiteral("Formüllü Excel desteklenmiyor; değer olarak dışa aktarın"));
        if (static_cast<qsizetype>(table.rows.size()) >= MAX_ROWS) throw too_many_rows();
        budget.charge(table.columns.size());
        Row row;
        row.number = row_number;
        row.cells.resize(static_cast<size_t>(table.columns.size()));
        for (const Cell& cell : cells) row.cells[static_cast<size_t>(cell.column)] = cell.value;
        table.rows.push_back(std::move(row));
        if (progress && table.rows.size() % 4096 == 0)
            progress(static_cast<qint64>(table.rows.size()), MAX_ROWS);
    }
    if (titled) {
        table.mapping = auto_map(table.columns);
        table.role = role_by_mapping(table.mapping);
    }
    return table;
}

}  // namespace

std::vector<Table> xlsx_tables(const QByteArray& bytes, CellBudget& budget,
                               const Progress& progress) {
    Package package(bytes);
    const Workbook book = workbook(package);
    const auto links = relations(package, book.part);
    const std::vector<QString> strings = shared_strings(
        package, target_of_type(links, u"/sharedStrings", QStringLiteral("xl/sharedStrings.xml")));
    const std::vector<Shown> styles =
        cell_styles(package, target_of_type(links, u"/styles", QStringLiteral("xl/styles.xml")));
    const SheetContext context{strings, styles, book.date1904};
    std::vector<Table> tables;
    for (const auto& [name, id] : book.sheets) {
        const auto link = links.constFind(id);
        if (link == links.constEnd() || !package.contains(link->target)) continue;
        Xml xml(package.read(link->target), link->target);
        Table table = read_sheet(xml, name, context, budget, progress);
        // A sheet without any row is no table.
        if (!table.columns.isEmpty()) tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace zembra::importer
