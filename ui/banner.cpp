/*
 * Supplies the built-in banner and the site links, whose addresses are fixed at build time, and
 * tests banner addresses.
 */
#include "ui/banner.h"

#include "ui/branding.h"

#include <QUrl>

namespace zembra {
namespace {

// A bare host name parses as a path and leaves the caption empty.
CorporateLink link_to(const QString& address) {
    return {QUrl(address).host(), address};
}

}  // namespace

const QString ZEMBRA_SITE_URL = QStringLiteral(ZEMBRA_PRODUCT_SITE);
// Must stay below ZEMBRA_SITE_URL, which it reads while being initialised.
const std::array<CorporateLink, 2> CORPORATE_LINKS = {
    link_to(QStringLiteral(ZEMBRA_CORPORATE_SITE)), link_to(ZEMBRA_SITE_URL)};

Banner LocalBannerProvider::get_banner() const {
    return {QStringLiteral("ZEMBRA"), QStringLiteral("By Korva"), WORDMARK.path(), QString()};
}

bool safe_link(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

}  // namespace zembra
