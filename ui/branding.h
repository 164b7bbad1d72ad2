#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zembra {

// A file in the `assets` folder beside the program's executable. The path is worked out when
// it is used, since the application folder is only known once the application object exists.
class AssetPath {
  public:
    constexpr explicit AssetPath(const char* name) : name_(name) {}
    QString path() const;
    operator QString() const { return path(); }
    constexpr const char* name() const { return name_; }

  private:
    const char* name_;
};

inline constexpr AssetPath ASSETS{""};
inline constexpr AssetPath LOGO{"zembra-icon.png"};
inline constexpr AssetPath WORDMARK{"zembra-wordmark.png"};
inline constexpr AssetPath ICON{"zembra.ico"};
inline constexpr AssetPath SOUND{"reminder-notification.wav"};

// The square product logo of the sign-in dialog, kept sharp on high-density screens.
class CorporateLogo : public QWidget {
    Q_OBJECT
  public:
    // Refuses with "Paket içindeki ZEMBRA logosu yüklenemedi." when the file cannot be read.
    explicit CorporateLogo(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
};

}  // namespace zembra
