// The overview page ("Genel Bakış"): not built yet, its slot holds only the page frame.
#include "ui/main_window/overview_page.h"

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

QWidget* MainWindow::build_dashboard() {
    return frame_only(QStringLiteral("İşletmenize genel bakış"),
                      QStringLiteral("Bugünkü tahsilatlarınız, açık hesaplarınız ve sıradaki "
                                     "görüşmeleriniz."));
}

void MainWindow::refresh_dashboard() {}


}  // namespace zembra
