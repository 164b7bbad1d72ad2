/*
 * Connects a table's column titles with the importer's field keys, and from that mapping tells
 * whether the table holds movements or customers.
 */
#include "import/mapping.h"

#include <QHash>

namespace zembra::importer {

QString role_key(Role role) {
    switch (role) {
        case Role::customers:
            return QStringLiteral("customers");
        case Role::movements:
            return QStringLiteral("movements");
        case Role::skip:
            return QStringLiteral("skip");
    }
    return QString();
}

// Titles are compared exactly, and an unknown column gives an empty Value instead of failing.
Value Table::value(const Row& row, const QString& column) const {
    const qsizetype index = columns.indexOf(column);
    return index < 0 ? Value() : row.cell(index);
}

// Aliases are inserted after the field keys, so an alias wins where both normalise alike. Each key
// is given once: the first matching column takes it and later ones stay unmapped.
Mapping auto_map(const QStringList& columns) {
    QHash<QString, QString> lookup;
    for (const Field& field : FIELDS)
        lookup.insert(norm(field.key.toString()), field.key.toString());
    for (const Alias& alias : ALIASES)
        lookup.insert(norm(alias.name.toString()), alias.key.toString());
    Mapping mapping;
    QStringList taken;
    for (const QString& column : columns) {
        const auto found = lookup.constFind(norm(column));
        if (found == lookup.constEnd() || taken.contains(*found)) continue;
        taken << *found;
        mapping.insert(column, *found);
    }
    return mapping;
}

Role role_by_mapping(const Mapping& mapping) {
    return std::find(mapping.cbegin(), mapping.cend(), u"customer_ref") != mapping.cend()
               ? Role::movements
               : Role::customers;
}

}  // namespace zembra::importer
