// The seven page slots. Until a page is built by its own feature, its slot holds only the
// page frame with its title and subtitle, and its refresh has nothing to reload.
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

QWidget* MainWindow::build_customers() {
    return frame_only(QStringLiteral("Cari hesaplar"),
                      QStringLiteral("Müşterilerinizi ve hesap bakiyelerinizi tek yerden "
                                     "yönetin."));
}

QWidget* MainWindow::build_collections() {
    return frame_only(QStringLiteral("Tahsilat takip merkezi"),
                      QStringLiteral("Kısmi tahsilatlar en eski borçtan başlayarak mahsup "
                                     "edilir. Listede kalan tutarlar görünür."));
}

QWidget* MainWindow::build_reminders() {
    return frame_only(QStringLiteral("Hatırlatmalar"),
                      QStringLiteral("Doğru zamanda arayın, görüşmeleri ve ödeme sözlerini "
                                     "unutmayın."));
}

QWidget* MainWindow::build_reports() {
    return frame_only(QStringLiteral("Raporlar ve ekstreler"),
                      QStringLiteral("Tarih aralığına göre devir bakiyesi dahil cari hesap "
                                     "ekstresi hazırlayın."));
}

QWidget* MainWindow::build_backup() {
    return frame_only(QStringLiteral("Yedekleme"),
                      QStringLiteral("Verilerinizi başka bir disk veya USB klasörüne düzenli "
                                     "olarak yedekleyin."));
}

QWidget* MainWindow::build_settings() {
    return frame_only(QStringLiteral("Ayarlar"),
                      QStringLiteral("Firma kimliği, yedekleme, kullanıcılar ve uygulama "
                                     "görünümü."));
}

void MainWindow::refresh_dashboard() {}
void MainWindow::refresh_customers() {}
void MainWindow::refresh_collections() {}
void MainWindow::refresh_reminders() {}
void MainWindow::refresh_backup() {}
void MainWindow::refresh_users() {}
void MainWindow::refresh_companies() {}
void MainWindow::refresh_diagnostics() {}

}  // namespace zembra
