#pragma once

#include <QString>

namespace zembra {

// Search form of a text: "İ" becomes "i", "I" becomes "ı", then full Unicode case folding.
// ISPARTA and ısparta fold alike, and so do İZMİR and izmir.
QString fold(const QString& text);

}  // namespace zembra
