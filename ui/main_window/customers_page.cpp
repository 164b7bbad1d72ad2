// The customers page ("Cariler"): not built yet, its slot holds only the page frame.
#include "ui/main_window/customers_page.h"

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

QWidget* MainWindow::build_customers() {
    return frame_only(QStringLiteral("Cari hesaplar"),
                      QStringLiteral("Müşterilerinizi ve hesap bakiyelerinizi tek yerden "
                                     "yönetin."));
}

void MainWindow::refresh_customers() {}

void MainWindow::new_customer() {}

void MainWindow::edit_customer() {}

void MainWindow::delete_selected_customer() {}

void MainWindow::open_customer(qint64) {}

void MainWindow::open_blacklist() {}

}  // namespace zembra
