#pragma once

#include "core/record.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

namespace zembra {

// A JSON value whose objects keep their keys in the order given. Audit details and reports
// are written with it in one fixed text form (see `dump`).
class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<QString, Json>>;

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool value) : value_(value) {}
    Json(int value) : value_(static_cast<qint64>(value)) {}
    Json(qint64 value) : value_(value) {}
    Json(const char* value) : value_(QString::fromUtf8(value)) {}
    Json(const QString& value) : value_(value) {}
    Json(Array value) : value_(std::move(value)) {}
    Json(Object value) : value_(std::move(value)) {}

    static Json object(std::initializer_list<std::pair<QString, Json>> items) {
        return Json(Object(items));
    }
    static Json array(std::initializer_list<Json> items) { return Json(Array(items)); }
    // Null, whole numbers, flags and texts of a database row; anything else becomes text.
    static Json from_variant(const QVariant& value);
    // Every column of a row, in column order.
    static Json from_record(const Record& record);

    bool is_text() const { return std::holds_alternative<QString>(value_); }
    QString text() const { return is_text() ? std::get<QString>(value_) : QString(); }

    // ", " between items, ": " between key and value, non-ASCII characters as they are,
    // true/false/null for flags and absent values.
    QString dump() const;
    // The same text laid out over lines, each nesting level indented by `indent` more blanks
    // and items ended by "," at the line's end; an empty array or object stays "[]" or "{}".
    QString dump_indented(int indent = 2) const;

private:
    void write(QString& out) const;
    void write_indented(QString& out, int indent, int depth) const;
    std::variant<std::monostate, bool, qint64, QString, Array, Object> value_;
};

}  // namespace zembra
