// The collections page ("Tahsilat Takip"): not built yet, its slot holds only the page frame.
#include "ui/main_window/collections_page.h"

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

QWidget* MainWindow::build_collections() {
    return frame_only(QStringLiteral("Tahsilat takip merkezi"),
                      QStringLiteral("Kısmi tahsilatlar en eski borçtan başlayarak mahsup "
                                     "edilir. Listede kalan tutarlar görünür."));
}

void MainWindow::refresh_collections() {}

}  // namespace zembra
