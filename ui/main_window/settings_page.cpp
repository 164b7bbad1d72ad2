// The settings page ("Ayarlar"): not built yet, its slot holds only the page frame.
#include "ui/main_window/settings_page.h"

#include "ui/main_window/main_window.h"

#include <QVBoxLayout>

namespace zembra {
namespace {

QWidget* frame_only(const QString& title, const QString& subtitle) {
    auto [widget, layout] = MainWindow::page(title, subtitle);
    layout->addStretch(1);
    return widget;
}

}  // namespace

QWidget* MainWindow::build_settings() {
    return frame_only(QStringLiteral("Ayarlar"),
                      QStringLiteral("Firma kimliği, yedekleme, kullanıcılar ve uygulama "
                                     "görünümü."));
}

void MainWindow::refresh_users() {}

void MainWindow::refresh_companies() {}

void MainWindow::refresh_diagnostics() {}

}  // namespace zembra
