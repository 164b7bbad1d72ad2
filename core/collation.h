#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

struct sqlite3;

// Turkish alphabetical order: a b c ç d e f g ğ h ı i j k l m n o ö p (q) r s ş t u ü v (w x) y
// z, capitals and small letters alike under the Turkish pairs I/ı and İ/i. Spaces and signs
// come before digits, digits before letters, letters of other alphabets after z; accents that
// the Turkish alphabet does not know are ignored (â sorts as a).
namespace zembra::collation {

// The name under which every connection of the programs knows the order ("ORDER BY title
// COLLATE TR").
inline constexpr char SQL_NAME[] = "TR";

// A text whose code units compare, as plain QStrings do, in Turkish alphabetical order. Made
// once per text, so that sorting many texts costs one key each and cheap comparisons.
QString sort_key(QStringView text);

// Negative, zero or positive as `a` sorts before, with or after `b`; allocates nothing.
int compare(QStringView a, QStringView b);
int compare_utf8(std::string_view a, std::string_view b);

// Makes the order known to the connection as SQL_NAME; gives SQLite's result code.
int register_on(sqlite3* handle);

}  // namespace zembra::collation
