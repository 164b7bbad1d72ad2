#pragma once

#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zembra {

// A database row handed out as a copy, keyed by column name. Rows of one result share the
// list of column names. A null column is an invalid QVariant.
class Record {
public:
    Record() : columns_(std::make_shared<QStringList>()) {}
    Record(std::shared_ptr<const QStringList> columns, std::vector<QVariant> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    const QStringList& columns() const { return *columns_; }
    const std::vector<QVariant>& values() const { return values_; }
    bool contains(const QString& column) const { return columns_->contains(column); }

    // The value of a column; an unknown column is a programming error and throws.
    const QVariant& operator[](const QString& column) const;
    bool is_null(const QString& column) const { return (*this)[column].isNull(); }
    QString text(const QString& column) const { return (*this)[column].toString(); }
    qint64 integer(const QString& column) const { return (*this)[column].toLongLong(); }
    std::optional<qint64> optional_integer(const QString& column) const;

    // Replaces or appends one column; used where the service adds derived fields.
    void set(const QString& column, QVariant value);

private:
    std::shared_ptr<const QStringList> columns_;
    std::vector<QVariant> values_;
};

using Records = std::vector<Record>;
using Params = std::vector<QVariant>;

}  // namespace zembra
