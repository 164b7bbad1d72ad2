#include "import/xlsx_source.h"

#include "import/mapping.h"
#include "import/package.h"
#include "import/refusal.h"
#include "import/values.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zembra::importer {
namespace {

// The widest sheet Excel itself allows: columns A to XFD.
constexpr qsizetype EXCEL_COLUMNS = 16384;

// Deeper than any workbook part nests (worksheet, sheetData, row, c, is, r, t): a part nested
// millions of levels costs the reader memory for every level it has open.
constexpr int MAX_DEPTH = 256;

UserError unreadable(const QString& detail) {
    return UserError(QStringLiteral("Excel dosyası okunamadı: %1").arg(detail));
}

UserError bad_titles() {
    return UserError(QStringLiteral("Excel benzersiz ve dolu sütun başlıkları gerekli"));
}

// A streaming read of one XML part, fed piece by piece from the package. A document type
// declaration is refused: workbooks never carry one, and its entities are the way to make a
// small part expand without bound. So is nesting past `MAX_DEPTH`, as soon as it is met.
class Xml {
  public:
    Xml(Package& package, const QString& part) : part_(package.open(part)), name_(part) {}

    // The next start element at any depth, false at the end of the document.
    bool next_start() {
        for (;;) {
            const auto token = advance();
            if (token == QXmlStreamReader::StartElement) return true;
            if (finished(token)) return false;
        }
    }
    // The next start element inside the current element, false at its end.
    bool next_child() {
        for (;;) {
            const auto token = advance();
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement || finished(token)) return false;
        }
    }
    // The text of the current element and its descendants' text, up to its end.
    QString text() {
        QString out;
        for (int depth = 1; depth > 0;) {
            const auto token = advance();
            if (token == QXmlStreamReader::Characters)
                out += xml_.text();
            else if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (finished(token))
                break;
        }
        return out;
    }
    void skip() {
        for (int depth = 1; depth > 0;) {
            const auto token = advance();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (finished(token))
                break;
        }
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

  private:
    // The next token, more of the part fed in whenever the reader runs out of it.
    QXmlStreamReader::TokenType advance() {
        for (;;) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::Invalid &&
                xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && !drained_) {
                const QByteArray more = part_->next();
                if (more.isEmpty())
                    drained_ = true;
                else
                    xml_.addData(more);
                continue;
            }
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                throw library_refusal(
                    QStringLiteral("Excel dosyası okunamadı: belge tipi tanımı (DTD) içeren "
                                   "bölümler desteklenmiyor."),
                    name_);
            if (token == QXmlStreamReader::StartElement && ++depth_ > MAX_DEPTH)
                throw library_refusal(
                    QStringLiteral("Excel dosyası okunamadı: XML öğeleri %1 düzeyden daha derin "
                                   "iç içe geçmiş.")
                        .arg(MAX_DEPTH),
                    name_);
            if (token == QXmlStreamReader::EndElement) --depth_;
            return token;
        }
    }

    // True at the end of the document; refuses a part that is broken or cut short. The rest
    // of the part is still unpacked, for its checksum is only checked at its end.
    bool finished(QXmlStreamReader::TokenType token) {
        if (token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument)
            return false;
        if (token == QXmlStreamReader::EndDocument)
            while (!part_->next().isEmpty()) {
            }
        if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw library_refusal(
                QStringLiteral("Excel dosyası okunamadı: bir bölümü yarım kalmış."), name_);
        if (xml_.hasError())
            throw library_refusal(
                QStringLiteral("Excel dosyası okunamadı: bir bölümü geçerli bir XML belgesi "
                               "değil."),
                QStringLiteral("%1: %2").arg(name_, xml_.errorString()));
        return true;
    }

    std::unique_ptr<Package::Part> part_;
    QString name_;
    QXmlStreamReader xml_;
    int depth_ = 0;
    bool drained_ = false;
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
    Xml xml(package, rels);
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

// The workbook's shared texts, kept as UTF-8 in one buffer: a sheet of unique texts would
// otherwise cost a string object per text.
class SharedStrings {
  public:
    void add(const QString& text) {
        bytes_.append(text.toUtf8());
        ends_.push_back(static_cast<quint32>(bytes_.size()));
    }
    qsizetype size() const { return static_cast<qsizetype>(ends_.size()); }
    QByteArrayView at(qsizetype index) const {
        const qsizetype begin = index == 0 ? 0 : ends_[static_cast<size_t>(index) - 1];
        return QByteArrayView(bytes_).sliced(begin, ends_[static_cast<size_t>(index)] - begin);
    }
    qint64 kept_bytes() const {
        return bytes_.capacity() + static_cast<qint64>(ends_.capacity() * sizeof(quint32));
    }

  private:
    QByteArray bytes_;
    std::vector<quint32> ends_;
};

SharedStrings shared_strings(Package& package, const QString& part, ReadBudget& budget) {
    SharedStrings strings;
    if (!package.contains(part)) return strings;
    Xml xml(package, part);
    while (xml.next_start()) {
        if (xml.name() != u"si") continue;
        strings.add(rich_text(xml));
    }
    budget.keep_bytes(strings.kept_bytes());
    return strings;
}

enum class Shown { number, date, time };

// Excel itself keeps at most 64000 cell formats.
constexpr qsizetype MAX_FORMATS = 65536;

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
    Xml xml(package, part);
    while (xml.next_start()) {
        if (xml.name() == u"numFmt") {
            custom.insert(xml.attribute(u"numFmtId").toInt(), xml.attribute(u"formatCode"));
        } else if (xml.name() == u"cellXfs") {
            while (xml.next_child()) {
                if (xml.name() == u"xf") {
                    if (static_cast<qint64>(format_ids.size()) >= MAX_FORMATS)
                        throw unreadable(QStringLiteral("çok fazla hücre biçimi var."));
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
    if (!package.contains(book.part))
        throw unreadable(QStringLiteral("çalışma kitabı bölümü bulunamadı."));
    Xml xml(package, book.part);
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
    if (!ok) throw unreadable(QStringLiteral("sayı hücresi okunamadı: %1.").arg(text.left(50)));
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
    // The index of a shared text, which stays in the shared buffer until the row is built.
    qsizetype shared = -1;
    bool formula = false;
};

struct SheetContext {
    const SharedStrings& strings;
    const std::vector<Shown>& styles;
    bool date1904;
};

bool empty(const Cell& cell, const SheetContext& context) {
    if (cell.formula) return false;
    if (cell.shared >= 0) return context.strings.at(cell.shared).isEmpty();
    return cell.value.absent() ||
           (cell.value.kind() == Value::Kind::text && cell.value.as_text().isEmpty());
}

Value value_of(const Cell& cell, const SheetContext& context) {
    if (cell.shared >= 0) return Value::text(QString::fromUtf8(context.strings.at(cell.shared)));
    return cell.value;
}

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
        if (!ok || index < 0 || index >= context.strings.size())
            throw unreadable(QStringLiteral("paylaşılan metin bulunamadı."));
        cell.shared = index;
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
            throw unreadable(QStringLiteral("hücre adresi okunamadı: %1.").arg(reference.left(20)));
        Cell cell = read_cell(xml, column, context);
        next = column + 1;
        if (empty(cell, context)) continue;
        if (column >= width) too_wide();
        cells.push_back(std::move(cell));
    }
    return cells;
}

QStringList titles_of(const std::vector<Cell>& cells, const SheetContext& context) {
    qsizetype width = 0;
    for (const Cell& cell : cells) width = std::max(width, cell.column + 1);
    check_columns(width);
    QStringList titles(width);
    for (const Cell& cell : cells) titles[cell.column] = value_of(cell, context).plain().trimmed();
    if (QSet<QString>(titles.begin(), titles.end()).size() != titles.size() ||
        titles.contains(QString()))
        throw bad_titles();
    return titles;
}

// The row's cells in column order, a gap as an absent cell; of two cells in one column the
// later wins. Cells after the last one are left out: a short row reads as absent there.
Row built_row(std::vector<Cell>& cells, qint64 number, const SheetContext& context,
              RowBuilder& row) {
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.column < b.column; });
    qsizetype next = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        if (i + 1 < cells.size() && cells[i + 1].column == cell.column) continue;
        for (; next < cell.column; ++next) row.add_absent();
        if (cell.shared >= 0)
            row.add_text(context.strings.at(cell.shared));
        else
            row.add(cell.value);
        ++next;
    }
    return row.take(number);
}

Table read_sheet(Xml& xml, const QString& name, const SheetContext& context, ReadBudget& budget,
                 const Progress& progress) {
    Table table;
    table.name = name;
    bool titled = false;
    qint64 row_number = 0;
    RowBuilder builder(RowBuilder::Cells::typed);
    while (xml.next_start()) {
        if (xml.name() != u"row") continue;
        const QString r = xml.attribute(u"r");
        bool ok = false;
        const qint64 numbered = r.toLongLong(&ok);
        row_number = ok && numbered > 0 ? numbered : row_number + 1;
        // A value under no title would be lost without a word.
        std::vector<Cell> cells =
            titled ? read_row(xml, context, table.columns.size(), [] { throw bad_titles(); })
                   : read_row(xml, context, MAX_COLUMNS, [] { check_columns(MAX_COLUMNS + 1); });
        if (cells.empty()) continue;
        if (!titled) {
            table.columns = titles_of(cells, context);
            titled = true;
            continue;
        }
        for (const Cell& cell : cells)
            if (cell.formula)
                throw UserError(
                    QStringLiteral("Formüllü Excel desteklenmiyor; değer olarak dışa aktarın"));
        if (static_cast<qsizetype>(table.rows.size()) >= MAX_ROWS) throw too_many_rows();
        table.rows.push_back(built_row(cells, row_number, context, builder));
        budget.keep(table.rows.back());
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

std::vector<Table> xlsx_tables(const QByteArray& bytes, ReadBudget& budget,
                               const Progress& progress) {
    Package package(bytes);
    const Workbook book = workbook(package);
    const auto links = relations(package, book.part);
    const SharedStrings strings = shared_strings(
        package, target_of_type(links, u"/sharedStrings", QStringLiteral("xl/sharedStrings.xml")),
        budget);
    const std::vector<Shown> styles =
        cell_styles(package, target_of_type(links, u"/styles", QStringLiteral("xl/styles.xml")));
    const SheetContext context{strings, styles, book.date1904};
    std::vector<Table> tables;
    for (const auto& [name, id] : book.sheets) {
        const auto link = links.constFind(id);
        if (link == links.constEnd() || !package.contains(link->target)) continue;
        Xml xml(package, link->target);
        Table table = read_sheet(xml, name, context, budget, progress);
        // A sheet without any row is no table.
        if (!table.columns.isEmpty()) tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace zembra::importer
