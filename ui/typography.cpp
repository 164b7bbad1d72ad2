/*
 * Registers the bundled font files with Qt one by one, then sets the application font.
 */
#include "ui/typography.h"

#include "core/error.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace zembra {

void install_fonts(QGuiApplication& app, const QString& folder) {
    const QDir fonts(folder);
    for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"}) {
        const QString file = fonts.filePath(QStringLiteral("LiberationSans-%1.ttf").arg(face));
        if (QFontDatabase::addApplicationFont(file) < 0)
            throw UserError(QStringLiteral("Paket yazı tipi yüklenemedi: ") +
                            QString::fromLatin1(face));
    }
    // Reached only once all four faces have loaded; a throw above leaves the application font as
    // it was.
    app.setFont(QFont(QString::fromLatin1(FONT_FAMILY), 10));
}

}  // namespace zembra
