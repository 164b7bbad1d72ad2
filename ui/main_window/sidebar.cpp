// The left bar: wordmark, page buttons with their pages, company switcher, signed-in user.
#include "core/service.h"
#include "ui/branding.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include <array>

namespace zembra {
namespace {

// Pairs a button's caption with the method that builds its page, so the two cannot drift apart.
// The caption is UTF-8 and has to go through QString::fromUtf8.
struct PageSlot {
    const char* caption;
    QWidget* (MainWindow::*build)();
};

QLabel* wordmark() {
    auto* picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    const QPixmap source(WORDMARK.path());
    // 197 is the bar's width of 205 less the side margins of 4 each. The picture keeps its
    // proportions inside that box; if it cannot be loaded the label stays empty and the bar is
    // still built.
    if (!source.isNull())
        picture->setPixmap(source.scaled(197, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return picture;
}

}  // namespace

// Builds the bar and, along the way, all the pages. pages_ must exist and be empty beforehand: a
// row's place in the table is also its index in nav_ and pages_, and the number that navigate and
// the Ctrl shortcuts use.
QWidget* MainWindow::build_sidebar() {
    static const std::array<PageSlot, PAGE_COUNT> page_slots = {{
        {"Genel Bakış", &MainWindow::build_dashboard},
        {"Cariler", &MainWindow::build_customers},
        {"Tahsilat Takip", &MainWindow::build_collections},
        {"Hatırlatmalar", &MainWindow::build_reminders},
        {"Raporlar", &MainWindow::build_reports},
        {"Yedekleme", &MainWindow::build_backup},
        {"Ayarlar", &MainWindow::build_settings},
    }};
    auto* sidebar = new QFrame;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(205);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(4, 14, 4, 18);
    layout->addWidget(wordmark());
    layout->addSpacing(18);
    for (int index = 0; index < PAGE_COUNT; ++index) {
        QPushButton* nav = button(QString::fromUtf8(page_slots[index].caption),
                                  [this, index] { navigate(index); });
        nav->setCheckable(true);
        nav->setObjectName(QStringLiteral("nav"));
        layout->addWidget(nav);
        nav_.push_back(nav);
        // Adding each page in the same turn as its button keeps the two lists in step. Reordering
        // the table moves button, page and shortcut together.
        pages_->addWidget((this->*page_slots[index].build)());
        if (index == 0) layout->addWidget(build_company_switcher());
    }
    // Needs the combo, which build_company_switcher creates during the first turn of the loop.
    refresh_company_switcher();
    layout->addStretch();
    layout->addWidget(build_user_area());
    return sidebar;
}

// Creates the switcher empty; refresh_company_switcher fills it and decides whether it is visible.
QWidget* MainWindow::build_company_switcher() {
    company_box_ = new QWidget;
    auto* layout = new QVBoxLayout(company_box_);
    layout->setContentsMargins(0, 4, 0, 10);
    layout->setSpacing(2);
    layout->addWidget(label(QStringLiteral("Aktif Firma"), QStringLiteral("subheading")));
    company_combo_ = new QComboBox;
    company_combo_->setObjectName(QStringLiteral("company_switcher"));
    layout->addWidget(company_combo_);
    connect(company_combo_, &QComboBox::currentIndexChanged, this,
            [this](int index) { change_active_company(index); });
    return company_box_;
}

QWidget* MainWindow::build_user_area() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        label(QStringLiteral("●  Çevrimdışı / Yerel SQLite"), QStringLiteral("subheading")));
    // The bar can only be built for a signed-in user, whose name and role are read once here.
    const Record user = s.require_user();
    const bool admin = user.text(QStringLiteral("role")) == u"admin";
    QLabel* who =
        label(QStringLiteral("  ") + user.text(QStringLiteral("username")) + QStringLiteral(" · ") +
              (admin ? QStringLiteral("Yönetici") : QStringLiteral("Kullanıcı")));
    who->setObjectName(QStringLiteral("signed_in_user"));
    layout->addWidget(who);
    layout->addWidget(button(QStringLiteral("Oturumu kapat"), [this] { logout(); }));
    return area;
}

// Refilling never switches the company: the combo's signals are off meanwhile.
void MainWindow::refresh_company_switcher() {
    const Records companies = s.companies(false);
    // With a single company there is nothing to switch, so caption and combo are hidden together.
    company_box_->setVisible(companies.size() >= 2);
    const QSignalBlocker blocker(company_combo_);
    company_combo_->clear();
    for (const Record& company : companies) {
        const qint64 id = company.integer(QStringLiteral("id"));
        company_combo_->addItem(company.text(QStringLiteral("name")), id);
        // The item just added is the last one, so its index is the count less one: the third
        // company gets index 2.
        if (s.company_id() == id) company_combo_->setCurrentIndex(company_combo_->count() - 1);
    }
}

// Runs when the user picks another company. An empty combo reports -1, and choosing the company
// that is already active does nothing.
void MainWindow::change_active_company(int index) {
    if (index < 0) return;
    const QVariant chosen = company_combo_->itemData(index);
    if (!chosen.isValid() || chosen.toLongLong() == s.company_id()) return;
    try {
        // The switch comes first, because the currency and the refresh after it must read the new
        // company's data. The message stays for 6000 ms, six seconds.
        const Record company = s.set_active_company(chosen.toLongLong());
        currency = s.settings().value(QStringLiteral("currency"));
        statusBar()->showMessage(
            QStringLiteral("Aktif firma: ") + company.text(QStringLiteral("name")), 6000);
        refresh();
    } catch (...) {
        // The company was deactivated meanwhile: the switcher shows the active one again and
        // the failure goes to the program's handler for the unexpected.
        guarded(this, [this] { refresh_company_switcher(); });
        // Handed over as a pointer and not thrown again, since an exception must not leave a slot
        // and pass through Qt's signal code.
        on_unexpected_failure_(std::current_exception());
    }
}

}  // namespace zembra
