// Paints the product artwork and synthesises the reminder sound into the build's assets
// folder, so that every picture and sound the program carries is made from this source.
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

}  // namespace

int main(int argc, char** argv) {
    // Painting text needs a GUI application, but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return fail("usage: zembra_artwork OUTPUT_DIR BOLD_FONT_FILE");

    const QDir out(args[1]);
    if (!out.mkpath(".")) return fail("cannot create " + args[1]);
    const int font = QFontDatabase::addApplicationFont(args[2]);
    if (font < 0) return fail("cannot load font " + args[2]);
    const QString family = QFontDatabase::applicationFontFamilies(font).value(0);

    using namespace zembra::artwork;
    QList<QImage> icon_sizes;
    for (int size : {16, 24, 32, 48, 64, 256}) icon_sizes.append(paint_mark(size));

    if (!paint_mark(512).save(out.filePath("zembra-icon.png")) ||
        !paint_wordmark(family, 240).save(out.filePath("zembra-wordmark.png")) ||
        !write(out.filePath("zembra.ico"), ico_file(icon_sizes)) ||
        !write(out.filePath("reminder-notification.wav"), chime_wav()))
        return fail("cannot write the artwork into " + args[1]);
    return 0;
}
