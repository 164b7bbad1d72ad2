// The backup page ("Yedekleme"): not built yet, its slot holds only the page frame.
#include "ui/main_window/backup_page.h"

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

QWidget* MainWindow::build_backup() {
    return frame_only(QStringLiteral("Yedekleme"),
                      QStringLiteral("Verilerinizi başka bir disk veya USB klasörüne düzenli "
                                     "olarak yedekleyin."));
}

void MainWindow::refresh_backup() {}

}  // namespace zembra
