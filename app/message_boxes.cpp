/*
 * Builds both presenter callbacks from one factory, which captures the icon and the screen flag.
 */
#include "app/message_boxes.h"

#include "core/config.h"
#include "ui/modal.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace zembra {
namespace {

std::function<void(const QString&)> box_of(QMessageBox::Icon icon, bool screen) {
    return [icon, screen](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // Flushed before the box opens, since the box blocks until it is answered.
        std::fflush(stderr);
        if (!screen) return;
        QMessageBox box(icon, config::APP_NAME, text, QMessageBox::Ok);
        // Plain text keeps a character such as < in a message from being read as markup.
        box.setTextFormat(Qt::PlainText);
        modal::ask(box);
    };
}

}  // namespace

Presenter message_boxes(bool screen) {
    return {box_of(QMessageBox::Warning, screen), box_of(QMessageBox::Critical, screen)};
}

bool has_screen() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

}  // namespace zembra
