/*
 * Turns a tree of `Json` values into text, compact through `write` or laid out over lines through
 * `write_indented`. Both walk the tree recursively and append to one string the caller owns. They
 * share `write_string` for texts and keys, and the indented form hands scalars and empty
 * containers back to the compact one, so the two differ only in white space. `from_variant` and
 * `from_record` build such trees from database values.
 */
#include "core/json.h"

namespace zembra {
namespace {

// Works on UTF-16 units: both halves of a surrogate pair take the default branch unchanged, so
// characters outside the basic plane stay intact.
void write_string(QString& out, const QString& text) {
    out += u'"';
    for (QChar ch : text) {
        switch (ch.unicode()) {
            case u'"': out += u"\\\""; break;
            case u'\\': out += u"\\\\"; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            case u'\b': out += u"\\b"; break;
            case u'\f': out += u"\\f"; break;
            default:
                if (ch.unicode() < 0x20)
                    out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QChar(u'0'));
                else
                    out += ch;
        }
    }
    out += u'"';
}

}  // namespace

Json Json::from_variant(const QVariant& value) {
    // Settled before the type is looked at: a typed null would otherwise come out as 0 or false.
    if (value.isNull()) return Json();
    switch (value.typeId()) {
        case QMetaType::Bool: return Json(value.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return Json(value.toLongLong());
        default: return Json(value.toString());
    }
}

// Columns and values are paired by position, and a column name that occurs twice gives two keys.
Json Json::from_record(const Record& record) {
    Object object;
    for (qsizetype i = 0; i < record.columns().size(); ++i)
        object.emplace_back(record.columns()[i], from_variant(record.values()[size_t(i)]));
    return Json(std::move(object));
}

QString Json::dump() const {
    QString out;
    write(out);
    return out;
}

void Json::write(QString& out) const {
    if (std::holds_alternative<std::monostate>(value_)) {
        out += u"null";
    } else if (auto* flag = std::get_if<bool>(&value_)) {
        out += *flag ? u"true" : u"false";
    } else if (auto* number = std::get_if<qint64>(&value_)) {
        out += QString::number(*number);
    } else if (auto* text = std::get_if<QString>(&value_)) {
        write_string(out, *text);
    } else if (auto* array = std::get_if<Array>(&value_)) {
        out += u'[';
        for (size_t i = 0; i < array->size(); ++i) {
            if (i > 0) out += u", ";
            (*array)[i].write(out);
        }
        out += u']';
    } else {
        // The last alternative left. A type added to the variant needs its own branch above, or
        // `std::get` throws here.
        const auto& object = std::get<Object>(value_);
        out += u'{';
        for (size_t i = 0; i < object.size(); ++i) {
            if (i > 0) out += u", ";
            write_string(out, object[i].first);
            out += u": ";
            object[i].second.write(out);
        }
        out += u'}';
    }
}

QString Json::dump_indented(int indent) const {
    QString out;
    write_indented(out, indent, 0);
    return out;
}

// The opening bracket continues the line the caller began, so only items and the closing bracket
// are indented: with `indent` 2 at depth 1, items get 4 blanks and the bracket 2.
void Json::write_indented(QString& out, int indent, int depth) const {
    const QString inner(indent * (depth + 1), u' ');
    const QString outer(indent * depth, u' ');
    if (auto* array = std::get_if<Array>(&value_); array && !array->empty()) {
        out += u"[\n";
        for (size_t i = 0; i < array->size(); ++i) {
            out += inner;
            (*array)[i].write_indented(out, indent, depth + 1);
            out += i + 1 < array->size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += outer + u']';
    } else if (auto* object = std::get_if<Object>(&value_); object && !object->empty()) {
        out += u"{\n";
        for (size_t i = 0; i < object->size(); ++i) {
            out += inner;
            write_string(out, (*object)[i].first);
            out += u": ";
            (*object)[i].second.write_indented(out, indent, depth + 1);
            out += i + 1 < object->size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += outer + u'}';
    } else {
        write(out);
    }
}

}  // namespace zembra
