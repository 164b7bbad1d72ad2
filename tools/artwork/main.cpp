// Paints the product artwork and synthesises the reminder sound into the build's assets
// folder, so that every picture and sound the program carries is made from this source.
//   zembra_artwork assets OUTPUT_DIR BOLD_FONT_FILE   the assets folder's artwork and sound
//   zembra_artwork theme OUTPUT_DIR                   the arrows the style sheet refers to
#include "tools/artwork/arrows.h"
#include "tools/artwork/chime.h"
#include "tools/artwork/ico.h"
#include "tools/artwork/mark.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

int theme(const QDir& out) {
    using zembra::artwork::paint_chevron;
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
        if (!paint_chevron(true, scale).save(out.filePath("arrow-up" + suffix + ".png")) ||
            !paint_chevron(false, scale).save(out.filePath("arrow-down" + suffix + ".png")))
            return fail("cannot write the arrows into " + out.path());
    }
    return 0;
}

int assets(const QDir& out, const QString& font_file) {
    const int font = QFontDatabase::addApplicationFont(font_file);
    if (font < 0) return fail("cannot load font " + font_file);
    const QString family = QFontDatabase::applicationFontFamilies(font).value(0);

    using namespace zembra::artwork;
    QList<QImage> icon_sizes;
    for (int size : {16, 24, 32, 48, 64, 256}) icon_sizes.append(paint_mark(size));

    if (!paint_mark(512).save(out.filePath("zembra-icon.png")) ||
        !paint_wordmark(family, 240).save(out.filePath("zembra-wordmark.png")) ||
        !write(out.filePath("zembra.ico"), ico_file(icon_sizes)) ||
        !write(out.filePath("reminder-notification.wav"), chime_wav()))
        return fail("cannot write the artwork into " + out.path());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Painting text needs a GUI application, but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (!((mode == "assets" && args.size() == 4) || (mode == "theme" && args.size() == 3)))
        return fail("usage: zembra_artwork assets OUTPUT_DIR BOLD_FONT_FILE | theme OUTPUT_DIR");

    const QDir out(args[2]);
    if (!out.mkpath(".")) return fail("cannot create " + args[2]);
    return mode == "theme" ? theme(out) : assets(out, args[3]);
}
