#pragma once

#include "core/service.h"

#include <QString>

#include <array>

namespace zembra {

// The product banner at the foot of the main window.
struct Banner {
    QString title;
    QString text;
    QString image = {};  // a file path
    QString link = {};   // an address
};

// A source of the banner. Any source other than the local one must not block the interface,
// must check the size of what it receives and every link (safe_link), and must fall back to
// the local banner.
class BannerProvider {
  public:
    virtual ~BannerProvider() = default;
    virtual Banner get_banner() const = 0;
};

// The fixed product banner. The settings are kept but never consulted, so stored banner_*
// values from older versions can neither hide nor change it.
class LocalBannerProvider : public BannerProvider {
  public:
    explicit LocalBannerProvider(Settings settings) : settings_(std::move(settings)) {}
    Banner get_banner() const override;

  private:
    Settings settings_;
};

struct CorporateLink {
    QString caption;  // the bare host of the address
    QString address;
};

// The maker's corporate site, then the product site; both are settings of the build.
extern const QString ZEMBRA_SITE_URL;
extern const std::array<CorporateLink, 2> CORPORATE_LINKS;

// True only for an https address with a host and without user information: the test every
// banner link has to pass before the program opens it.
bool safe_link(const QString& address);

}  // namespace zembra
