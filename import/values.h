#pragma once

#include <QString>

namespace zembra::importer {

// A floating cell as decimal text with 15 significant digits and a dot, so that the binary
// value of 12.34 reads as 12.34 and large amounts keep their digits.
QString decimal_text(double number);

// Thrown by `stamp` for a clock value in neither accepted form.
inline constexpr QStringView BAD_CLOCK = u"Geçersiz saat";

}  // namespace zembra::importer
