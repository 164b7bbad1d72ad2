#pragma once

#include "ui/branding.h"

#include <QGuiApplication>
#include <QString>

namespace zembra {

inline constexpr char FONT_FAMILY[] = "Liberation Sans";
inline constexpr AssetPath FONT_DIR{"fonts"};

// Registers the program's own Liberation Sans faces (Regular, Bold, Italic, BoldItalic) from
// `folder` and makes the family the application font at 10 pt. A face that cannot be loaded
// stops here with "Paket yazı tipi yüklenemedi: " and its name; the caller ends start-up.
void install_fonts(QGuiApplication& app, const QString& folder = FONT_DIR);

}  // namespace zembra
