/*
 * Assembles the main window and drives its pages: a sidebar beside a stack of pages, with the
 * banner strip below the stack. Navigation selects a page and refreshes it, and refresh always
 * works on the page in sight, so the others are read again only when opened. Two timers feed the
 * same guarded tick. The widgets must be built before the first navigation, which already uses
 * them.
 */
#include "ui/main_window/main_window.h"

#include "ui/main_window/backup_page.h"
#include "ui/main_window/collections_page.h"
#include "ui/main_window/customers_page.h"
#include "ui/main_window/overview_page.h"
#include "ui/main_window/reminders_page.h"
#include "ui/main_window/settings_page.h"

#include "core/money.h"
#include "core/service.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

// The service is kept by reference and must outlive the window. The currency is copied here, and
// fmt uses this copy.
MainWindow::MainWindow(Service& service, FailureHandler on_unexpected_failure)
    : s(service),
      backups(service),
      currency(service.settings().value(QStringLiteral("currency"))),
      on_unexpected_failure_(std::move(on_unexpected_failure)) {
    // Chosen once here, so later code can call the handler without testing whether it is empty.
    if (!on_unexpected_failure_)
        on_unexpected_failure_ = [this](std::exception_ptr failure) {
            detail::report_failure(this, failure);
        };
    // The product's name, whatever the business is called.
    setWindowTitle(QStringLiteral("ZEMBRA"));
    resize(1320, 740);
    setMinimumSize(1050, 650);

    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Must exist before build_workspace, which puts it into its layout.
    pages_ = new QStackedWidget;
    row->addWidget(build_sidebar());
    row->addWidget(build_workspace(), 1);
    setCentralWidget(central);
    build_shortcuts();

    show_standing_status();
    update_banner();
    // Refreshes the overview at once, which dereferences overview_; its page must be built by now.
    navigate(0);
    start_timers();
}

// Defined here, where the page headers are included: the unique_ptr members need the complete
// types that the class header only declares.
MainWindow::~MainWindow() = default;

// The standing text comes back whenever a timed message ends or a message is cleared. Queued,
// since the status bar clears a timed message from inside its own timer.
void MainWindow::show_standing_status() {
    const QString standing = QStringLiteral("Hazır • Yerel çalışma modu");
    statusBar()->showMessage(standing);
    connect(
        statusBar(), &QStatusBar::messageChanged, this,
        [this, standing] {
            // Restoring the text emits the signal again, but the message is then no longer empty,
            // so the cycle ends. A newer message is left alone for the same reason.
            if (statusBar()->currentMessage().isEmpty()) statusBar()->showMessage(standing);
        },
        Qt::QueuedConnection);
}

std::pair<QWidget*, QVBoxLayout*> MainWindow::page(const QString& title, const QString& subtitle) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(12);
    layout->addWidget(label(title, QStringLiteral("heading")));
    layout->addWidget(label(subtitle, QStringLiteral("subheading")));
    return {widget, layout};
}

QWidget* MainWindow::build_workspace() {
    auto* workspace = new QWidget;
    auto* layout = new QVBoxLayout(workspace);
    layout->setContentsMargins(26, 22, 26, 12);
    layout->addWidget(pages_, 1);
    layout->addWidget(build_banner());
    return workspace;
}

void MainWindow::start_timers() {
    const auto guarded_tick = [this] { guarded(this, [this] { tick(); }); };
    tick_timer_ = new QTimer(this);
    tick_timer_->setInterval(30000);
    connect(tick_timer_, &QTimer::timeout, this, guarded_tick);
    tick_timer_->start();
    // A single early tick after 800 ms, so that the periodic work does not wait for the first
    // 30-second interval.
    first_tick_ = new QTimer(this);
    first_tick_->setSingleShot(true);
    first_tick_->setInterval(800);
    connect(first_tick_, &QTimer::timeout, this, guarded_tick);
    first_tick_->start();
}

int MainWindow::current_page() const {
    return pages_->currentIndex();
}

void MainWindow::navigate(int index) {
    pages_->setCurrentIndex(index);
    // The buttons in nav_ must stand in the order of the pages, since one index serves both.
    for (int i = 0; i < static_cast<int>(nav_.size()); ++i) nav_[i]->setChecked(i == index);
    refresh();
}

// The case numbers are positions in the page stack; moving a page means changing them here and in
// other places that navigate by number, such as the overview's link to page 5.
void MainWindow::refresh() {
    switch (current_page()) {
        case 0:
            refresh_dashboard();
            break;
        case 1:
            refresh_customers();
            break;
        case 2:
            refresh_collections();
            break;
        case 3:
            refresh_reminders();
            break;
        case 4:
            refresh_reports();
            break;
        case 5:
            refresh_backup();
            break;
        case 6:
            refresh_users();
            refresh_companies();
            refresh_diagnostics();
            break;
        default:
            break;
    }
}

QString MainWindow::fmt(qint64 value) const {
    return money(value, currency);
}

}  // namespace zembra
