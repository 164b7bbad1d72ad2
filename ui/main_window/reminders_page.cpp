// The reminders page ("Hatırlatmalar"): not built yet, its slot holds only the page frame.
#include "ui/main_window/reminders_page.h"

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

QWidget* MainWindow::build_reminders() {
    return frame_only(QStringLiteral("Hatırlatmalar"),
                      QStringLiteral("Doğru zamanda arayın, görüşmeleri ve ödeme sözlerini "
                                     "unutmayın."));
}

void MainWindow::refresh_reminders() {}

void MainWindow::new_reminder() {}

}  // namespace zembra
