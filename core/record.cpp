/*
 * Finds a column's value by its position in the shared name list, so names and values must stay in
 * step.
 */
#include "core/record.h"

#include <stdexcept>

namespace zembra {

const QVariant& Record::operator[](const QString& column) const {
    const qsizetype index = columns_->indexOf(column);
    if (index < 0) throw std::out_of_range("unknown column: " + column.toStdString());
    return values_[static_cast<size_t>(index)];
}

std::optional<qint64> Record::optional_integer(const QString& column) const {
    const QVariant& value = (*this)[column];
    if (value.isNull()) return std::nullopt;
    return value.toLongLong();
}

void Record::set(const QString& column, QVariant value) {
    const qsizetype index = columns_->indexOf(column);
    if (index >= 0) {
        values_[static_cast<size_t>(index)] = std::move(value);
        return;
    }
    // Rows of one result share the name list, so it is copied before it grows; appended in place,
    // the other rows would gain a name without a value.
    auto columns = std::make_shared<QStringList>(*columns_);
    columns->append(column);
    columns_ = std::move(columns);
    values_.push_back(std::move(value));
}

}  // namespace zembra
