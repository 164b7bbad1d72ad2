// The banner strip at the foot of the window and the addresses it and the About page open.
#include "core/config.h"
#include "core/error.h"
#include "core/service.h"
#include "ui/branding.h"
#include "ui/main_window/clickable_brand_area.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {
namespace {

// The picture's box, used both for the label's fixed size and for scaling, so a picture of any
// shape leaves the strip's layout unchanged.
constexpr int PICTURE_WIDTH = 186;
constexpr int PICTURE_HEIGHT = 62;

QLabel* styled(const QString& text, const QString& style) {
    QLabel* shown = label(text);
    shown->setStyleSheet(style);
    return shown;
}

// Wrapping is off so that a slogan stays on one line and cannot make the strip taller.
QLabel* slogan(const QString& text, const QString& style) {
    QLabel* shown = styled(text, style);
    shown->setAlignment(Qt::AlignCenter);
    shown->setWordWrap(false);
    return shown;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedSize(1, 42);
    line->setStyleSheet(QStringLiteral("background:#b9c9dc;"));
    return line;
}

}  // namespace

// Builds the strip with its picture and text still blank; update_banner fills them through the
// member pointers set here, so it may run only after this.
QWidget* MainWindow::build_banner() {
    auto* strip = new QFrame;
    banner_strip_ = strip;
    strip->setObjectName(QStringLiteral("banner"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(9, 3, 9, 3);

    // A press here opens the site whatever link the banner carries; the banner's own link belongs
    // to the button at the right.
    auto* brand = new ClickableBrandArea([this] { open_zembra_site(); });
    brand->setObjectName(QStringLiteral("brand_area"));
    brand->setToolTip(ZEMBRA_SITE_URL + QStringLiteral(" • Varsayılan tarayıcıda aç"));
    auto* inside = new QHBoxLayout(brand);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(10);
    banner_picture_ = new QLabel;
    banner_picture_->setFixedSize(PICTURE_WIDTH, PICTURE_HEIGHT);
    banner_picture_->setAlignment(Qt::AlignCenter);
    inside->addWidget(banner_picture_);
    inside->addWidget(divider());
    banner_text_ = styled(QString(), QStringLiteral("font-style:italic;color:#245fa8;"
                                                    "font-size:11pt;"));
    banner_text_->setWordWrap(false);
    banner_text_->setObjectName(QStringLiteral("banner_text"));
    inside->addWidget(banner_text_);
    layout->addWidget(brand);

    auto* slogans = new QVBoxLayout;
    slogans->setSpacing(1);
    slogans->addStretch();
    slogans->addWidget(slogan(QStringLiteral("Hesabınız net, işiniz güvende."),
                              QStringLiteral("font-weight:700;color:#245fa8;font-size:10pt;")));
    slogans->addWidget(slogan(config::APP_NAME + QStringLiteral(" • İşletmenizin Hesap Defteri"),
                              QStringLiteral("color:#5f7593;font-size:8pt;")));
    slogans->addStretch();
    // The stretch factor gives the slogans the width left over, which keeps the button at the
    // right edge.
    layout->addLayout(slogans, 1);

    banner_button_ = button(QStringLiteral("İncele ↗"), [this] { open_banner(); });
    layout->addWidget(banner_button_);
    return strip;
}

void MainWindow::update_banner() {
    // Kept in a member because open_banner later uses the link of the banner being shown.
    banner = LocalBannerProvider(s.settings()).get_banner();
    banner_strip_->setVisible(true);
    banner_text_->setText(banner.text);
    QPixmap picture(banner.image);
    // The wordmark stands in both when no image is set and when the set one cannot be loaded.
    if (banner.image.isEmpty() || picture.isNull()) picture = QPixmap(WORDMARK.path());
    // Fits the picture inside the box without distorting it: 600x300 becomes 124x62. If the
    // wordmark fails to load too, the label is cleared instead of scaling a null pixmap.
    banner_picture_->setPixmap(picture.isNull()
                                   ? QPixmap()
                                   : picture.scaled(PICTURE_WIDTH, PICTURE_HEIGHT,
                                                    Qt::KeepAspectRatio, Qt::SmoothTransformation));
    banner_button_->setVisible(!banner.link.isEmpty());
}

void MainWindow::open_banner() {
    // Only a link that passes the banner rule is ever handed to the browser.
    if (!banner.link.isEmpty() && safe_link(banner.link)) open_link(banner.link);
}

// The address must equal a listed one exactly; anything else throws before the browser is
// involved.
void MainWindow::open_corporate_link(const QString& address) {
    const bool known =
        std::any_of(CORPORATE_LINKS.begin(), CORPORATE_LINKS.end(),
                    [&](const CorporateLink& link) { return link.address == address; });
    if (!known) throw UserError(QStringLiteral("Geçersiz kurumsal bağlantı."));
    open_link(address);
}

void MainWindow::open_zembra_site() {
    open_link(ZEMBRA_SITE_URL);
}

// Accepts the address as given, so any check belongs in the caller. A browser that fails to start
// is reported in the status bar for 15 seconds, not thrown.
void MainWindow::open_link(const QString& address) {
    if (!QDesktopServices::openUrl(QUrl(address)))
        statusBar()->showMessage(
            QStringLiteral("Tarayıcı açılamadı. Varsayılan tarayıcı ayarını kontrol edin."), 15000);
}

}  // namespace zembra
