/*
 * Builds the tabs that follow the two forms of the settings page. Each builder creates its widgets
 * and returns the root without a parent; build_settings adds it to the tab widget, which takes
 * ownership. The buttons hold no logic of their own and only call methods of the main window,
 * which must therefore outlive the tabs. The builders that receive the page leave pointers in it,
 * so that the tables and the report can be filled later. Users, companies and maintenance are
 * disabled as a whole for anyone but an administrator, while the service and about tabs take no
 * such flag.
 */
#include "ui/main_window/settings_tabs.h"

#include "ui/banner.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/settings_page.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#ifndef ZEMBRA_MAKER
// Used only when the build defines no other name. A replacement must be a plain string literal,
// because about_tab joins it to the text after it at compile time.
#define ZEMBRA_MAKER "KORVA Bilgisayar & Güvenlik Sistemleri"
#endif

namespace zembra::settings_tabs {
namespace {

// Installs the layout on the given widget, which then owns it, so callers only add to the result
// and never delete it.
QVBoxLayout* padded(QWidget* tab, int margin = 22) {
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(12);
    return layout;
}

// The returned row has no parent yet. The caller must add it to a layout that sits on a widget,
// which then adopts the buttons; the stretch at the end keeps them together at the left.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    for (QPushButton* each : buttons) row->addWidget(each);
    row->addStretch(1);
    return row;
}

}  // namespace

// Creates the table with its headings only and leaves it in page.users; no rows are added here.
QWidget* users_tab(MainWindow& window, SettingsPage& page, bool admin) {
    auto* tab = new QWidget;
    QVBoxLayout* layout = padded(tab);
    page.users = table({QStringLiteral("Kullanıcı adı"), QStringLiteral("Rol"),
                        QStringLiteral("Durum"), QStringLiteral("PIN değişimi")});
    page.users->setObjectName(QStringLiteral("users"));
    layout->addWidget(page.users, 1);
    layout->addLayout(button_row(
        {button(QStringLiteral("Kullanıcı ekle"), [&window] { window.new_user(); }),
         button(QStringLiteral("Düzenle / PIN sıfırla"), [&window] { window.edit_user(); })}));
    // Disabling the root reaches the table and both buttons, so none of them needs a check of its
    // own.
    tab->setEnabled(admin);
    return tab;
}

// Works like users_tab: the empty table goes into page.companies, and the buttons call the window,
// which opens the forms.
QWidget* companies_tab(MainWindow& window, SettingsPage& page, bool admin) {
    auto* tab = new QWidget;
    QVBoxLayout* layout = padded(tab);
    layout->addWidget(label(QStringLiteral("Her firma/defter kendi carilerini, hareketlerini, "
                                           "hatırlatmalarını, tahsilat takibini ve raporlarını "
                                           "tamamen ayrı tutar."),
                            QStringLiteral("subheading")));
    page.companies = table(
        {QStringLiteral("Firma/Defter"), QStringLiteral("Açıklama"), QStringLiteral("Durum")});
    page.companies->setObjectName(QStringLiteral("companies"));
    layout->addWidget(page.companies, 1);
    layout->addLayout(button_row(
        {button(QStringLiteral("Yeni firma/defter"), [&window] { window.new_company(); }),
         button(QStringLiteral("Düzenle"), [&window] { window.edit_company(); })}));
    tab->setEnabled(admin);
    return tab;
}

// Takes no page, since nothing on this tab has to be found again after it is built.
QWidget* maintenance_tab(MainWindow& window, bool admin) {
    auto* tab = new QWidget;
    QVBoxLayout* layout = padded(tab);
    layout->addWidget(label(QStringLiteral("Geliştirme ve denetim"), QStringLiteral("section")));
    layout->addLayout(button_row(
        {button(QStringLiteral("Örnek demo kayıtları oluştur"), [&window] { window.seed(); }),
         button(
             QStringLiteral("Demo kayıtlarını temizle"), [&window] { window.clear_demo(); }, false,
             true),
         button(QStringLiteral("Denetim kayıtlarını görüntüle"),
                [&window] { window.audit_view(); })}));
    layout->addWidget(label(QStringLiteral("Demo temizliği yalnızca DEMO işaretli carileri ve "
                                           "onlara ait tüm kayıtları kaldırır. Demo carilerine "
                                           "gerçek işlem girmeyin."),
                            QStringLiteral("subheading")));
    layout->addStretch(1);
    // Covers the audit view as well as the demo records, so both need an administrator.
    tab->setEnabled(admin);
    return tab;
}

// Open to every user: it holds paths, sizes, dates and pass or fail answers, no business data.
// The tab scrolls as a whole, so the report's view keeps its full height even in a small window.
QWidget* service_tab(MainWindow& window, SettingsPage& page) {
    // The scroll area itself is the tab's root. build_settings keeps this pointer and compares it
    // with the current tab to know when to scan, so returning another widget would stop the
    // automatic scan.
    auto* tab = new QScrollArea;
    tab->setObjectName(QStringLiteral("service_tab"));
    tab->setFrameShape(QFrame::NoFrame);
    tab->setWidgetResizable(true);
    auto* content = new QWidget;
    tab->setWidget(content);
    QVBoxLayout* layout = padded(content);
    layout->addWidget(label(QStringLiteral("Teknik Servis Bilgileri"), QStringLiteral("section")));
    layout->addWidget(label(QStringLiteral("Bu bilgiler yalnızca teşhis amaçlıdır: PIN, kurtarma "
                                           "kodu, teknik servis anahtarı, cari isimleri veya "
                                           "finansal hareket içermez. Sorun yaşarsanız bu ekranı "
                                           "teknik servise iletin."),
                            QStringLiteral("subheading")));
    // Starts empty. The scan is left to refresh_diagnostics, which runs when the tab is opened or
    // "Yeniden Tara" is pressed, so building the page does not wait for it.
    page.diagnostics = new QPlainTextEdit;
    page.diagnostics->setObjectName(QStringLiteral("diagnostics"));
    // Read-only and not disabled, so the text can still be selected and copied by hand.
    page.diagnostics->setReadOnly(true);
    page.diagnostics->setMinimumHeight(300);
    layout->addWidget(page.diagnostics, 1);
    layout->addLayout(button_row(
        {button(QStringLiteral("Yeniden Tara"), [&window] { window.refresh_diagnostics(); }),
         button(QStringLiteral("Bilgileri Kopyala"), [&window] { window.copy_diagnostics(); }),
         button(QStringLiteral("Veri Dosyası Konumunu Aç"),
                [&window] { window.open_data_folder(); })}));
    return tab;
}

// Fixed texts and links, the same for every user. Nothing here depends on the settings or the
// active company.
QWidget* about_tab(MainWindow& window) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("about_tab"));
    QVBoxLayout* layout = padded(tab, 24);
    // The product's name, whatever the business is called.
    layout->addWidget(label(QStringLiteral("ZEMBRA"), QStringLiteral("brand")));
    layout->addWidget(label(QStringLiteral("Ücretsiz Cari Hesap ve Veresiye Takip Yazılımı"),
                            QStringLiteral("section")));
    layout->addWidget(label(QStringLiteral(ZEMBRA_MAKER " tarafından geliştirilmiştir."),
                            QStringLiteral("subheading")));
    layout->addWidget(
        label(QStringLiteral("Veri ve Gizlilik Bilgilendirmesi"), QStringLiteral("section")));
    layout->addWidget(label(
        QStringLiteral("ZEMBRA çevrimdışı çalışan yerel bir masaüstü uygulamasıdır.\nCari hesap ve "
                       "kullanıcı verileri bu bilgisayarda yerel olarak saklanır ve KORVA "
                       "sunucularına gönderilmez.\n\nVerilerin korunması, düzenli yedeklenmesi ve "
                       "yedeklerin güvenli şekilde saklanması kullanıcının sorumluluğundadır."),
        QStringLiteral("subheading")));
    auto* links = new QHBoxLayout;
    // One button for each entry of the table. The lambda keeps its own address, because the click
    // comes long after the loop variable is gone.
    for (const CorporateLink& link : CORPORATE_LINKS)
        links->addWidget(button(link.caption, [&window, address = link.address] {
            window.open_corporate_link(address);
        }));
    links->addStretch(1);
    layout->addLayout(links);
    layout->addStretch(1);
    return tab;
}

}  // namespace zembra::settings_tabs
