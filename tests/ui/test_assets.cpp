/*
 * Checks the packaged fonts, images, icon and sound, the brand links and banner, and the look that
 * the theme gives to named widgets. The kit is prepared once before the first test, and the font
 * and theme tests depend on that state, so a test that disturbs the registered fonts has to put
 * them back. Table-driven tests take their rows from the slot of the same name ending in `_data`.
 * The theme tests compare fonts and palettes after styling, and sample pixels from a grabbed
 * picture where a background can only be seen once painted.
 */
#include "core/error.h"
#include "tests/ui/kit_test.h"
#include "ui/banner.h"
#include "ui/branding.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace zembra;

namespace {

// Used both to build the file names, as in LiberationSans-BoldItalic.ttf, and as the face named at
// the end of the error message.
const QStringList FACES{"Regular", "Bold", "Italic", "BoldItalic"};

// Gives the message of the UserError, or an empty string when the fonts load, so a comparison with
// an expected message also fails if no error came. Other exceptions pass through to the test.
QString font_failure(const QString& folder) {
    try {
        install_fonts(*qApp, folder);
    } catch (const UserError& error) {
        return error.message();
    }
    return QString();
}

// WAV headers are little-endian on every machine, hence the explicit conversion. There is no
// bounds check: `at + 4` must lie within `data`.
quint32 u32(const QByteArray& data, int at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}
quint16 u16(const QByteArray& data, int at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Samples the middle, away from borders and rounded corners. The position comes from the picture
// and not from 120 by 80, because a grab on a scaled screen has more pixels than the widget's
// size.
QColor centre_colour(QWidget& widget) {
    widget.resize(120, 80);
    widget.show();
    const QImage picture = widget.grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

}  // namespace

class AssetsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare_kit(); }

    // The asset folder has to be found from the location of the executable, not from the working
    // directory.
    void assets_lie_beside_the_program() {
        const QDir assets(ASSETS.path());
        QCOMPARE(assets.absolutePath(), QCoreApplication::applicationDirPath() + "/assets");
        for (const AssetPath& file : {LOGO, WORDMARK, ICON, SOUND})
            QVERIFY2(QFile::exists(file.path()), file.name());
        for (const QString& face : FACES)
            QVERIFY(QFile::exists(QDir(FONT_DIR).filePath("LiberationSans-" + face + ".ttf")));
    }

    // QFont repeats the family that was asked for, even if it is not installed; QFontInfo tells
    // which font was really matched. Checking both catches a silent substitute.
    void application_font_is_the_packaged_family() {
        QCOMPARE(QApplication::font().family(), QString::fromLatin1(FONT_FAMILY));
        QCOMPARE(QApplication::font().pointSize(), 10);
        QCOMPARE(QFontInfo(QApplication::font()).family(), QString::fromLatin1(FONT_FAMILY));
        QFont bold_italic(QString::fromLatin1(FONT_FAMILY), 10, QFont::Bold, true);
        QVERIFY(QFontInfo(bold_italic).italic());
        QVERIFY(QFontInfo(bold_italic).bold());
    }

    // Two rows for each of the four faces, eight in all, such as "Bold missing" and "Bold broken".
    void missing_or_broken_face_stops_start_up_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("broken");
        for (const QString& face : FACES) {
            QTest::addRow("%s missing", qPrintable(face)) << face << false;
            QTest::addRow("%s broken", qPrintable(face)) << face << true;
        }
    }
    // Copies the good faces into an empty folder and leaves out or spoils just one, so the message
    // must name that face whichever place it has in the loading order.
    void missing_or_broken_face_stops_start_up() {
        QFETCH(QString, face);
        QFETCH(bool, broken);
        QTemporaryDir folder;
        for (const QString& other : FACES) {
            const QString name = "LiberationSans-" + other + ".ttf";
            if (other != face)
                QVERIFY(QFile::copy(QDir(FONT_DIR).filePath(name), folder.filePath(name)));
            else if (broken)
                QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
        }
        QCOMPARE(font_failure(folder.path()), "Paket yazı tipi yüklenemedi: " + face);
        // The faces registered from the temporary folder must not outlive it.
        QFontDatabase::removeAllApplicationFonts();
        // The removal above also drops the packaged faces, which the later theme tests compare
        // against, so they are registered again.
        install_fonts(*qApp);
    }

    void logo_and_wordmark() {
        const QImage logo(LOGO);
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.width(), logo.height());
        QVERIFY(logo.width() >= 300);  // sharp at 150 pixels on a doubled screen
        const QImage wordmark(WORDMARK);
        QVERIFY(!wordmark.isNull());
        // Exactly three to one, since callers scale it into boxes of that shape.
        QCOMPARE(wordmark.width(), wordmark.height() * 3);
    }

    // Walks through the frames of the icon and collects their widths. Each must be square,
    // readable and have an alpha channel; further sizes beside the four required ones are
    // accepted.
    void icon_holds_every_size() {
        QImageReader reader(ICON);
        QCOMPARE(reader.format(), QByteArray("ico"));
        QList<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage frame = reader.read();
            QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(frame.width(), frame.height());
            QVERIFY(frame.hasAlphaChannel());
            sizes << frame.width();
        }
        for (int size : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(size), qPrintable(QString::number(size)));
    }

    // Reads the header at fixed offsets, which works only for the plain 44-byte layout with the
    // `data` chunk directly after `fmt `. The two size fields, file size less 8 and less 44, also
    // show that the file is not cut off and has nothing after the samples.
    void reminder_sound_is_a_short_pcm_chime() {
        QFile file(SOUND);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(u32(wav, 4), quint32(wav.size() - 8));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u16(wav, 20), quint16(1));  // PCM
        QCOMPARE(u16(wav, 22), quint16(1));  // mono
        QCOMPARE(u32(wav, 24), quint32(44100));
        QCOMPARE(u16(wav, 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        const quint32 bytes = u32(wav, 40);
        QCOMPARE(bytes, quint32(wav.size() - 44));
        // Two bytes a sample at 44100 samples a second: 88200 bytes last exactly one second.
        const double seconds = bytes / 2.0 / 44100;
        QVERIFY2(seconds > 0.5 && seconds < 1.5, qPrintable(QString::number(seconds)));

        // Each sample is widened to int before `abs`, so -32768 counts as 32768 and fails the
        // upper limit just as 32767 does.
        int peak = 0;
        for (quint32 i = 0; i < bytes; i += 2)
            peak =
                std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + 44 + i))));
        QVERIFY(peak > 8000 && peak < 32767);  // audible, never clipped
        // No click at either end.
        QVERIFY(std::abs(qFromLittleEndian<qint16>(wav.constData() + 44)) < 500);
        // The last 16-bit sample starts two bytes before the end of the file.
        QVERIFY(std::abs(qFromLittleEndian<qint16>(wav.constData() + wav.size() - 2)) < 500);
    }

    void corporate_logo() {
        CorporateLogo logo;
        QCOMPARE(logo.size(), QSize(150, 150));
        // Equal minimum and maximum sizes mean that no layout can stretch the logo.
        QCOMPARE(logo.minimumSize(), logo.maximumSize());
        QCOMPARE(logo.accessibleName(), QStringLiteral("ZEMBRA kurumsal logosu"));
        // The position sampled below is in picture pixels and matches the 150-pixel widget at a
        // scale of one.
        const QImage painted = logo.grab().toImage();
        // The Z's top bar sits a little above a third of the way down, across the middle.
        const QColor bar = painted.pixelColor(75, 44);
        QVERIFY2(bar.blue() > 150 && bar.red() < 80, qPrintable(bar.name()));
    }

    // The stored settings give another value for every banner key and even switch the banner off;
    // the result must be the same as with no settings at all.
    void local_banner_ignores_stored_settings() {
        const Settings stored{{"banner_title", "Eski Firma"},
                              {"banner_text", "Kamera • Network"},
                              {"banner_enabled", "0"},
                              {"banner_image", "/tmp/eski.png"},
                              {"banner_link", "http://eski.example"}};
        for (const Settings& settings : {Settings(), stored}) {
            const Banner banner = LocalBannerProvider(settings).get_banner();
            QCOMPARE(banner.title, QStringLiteral("ZEMBRA"));
            QCOMPARE(banner.text, QStringLiteral("By Korva"));
            QCOMPARE(banner.image, WORDMARK.path());
            QCOMPARE(banner.link, QString());
        }
    }

    // Only https with a host and without user name or password passes. Most rejected rows differ
    // from a good address in a single point, so a failure names the rule that broke.
    void safe_link_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::newRow("secure with host") << "https://www.korva.com.tr/urunler?x=1" << true;
        QTest::newRow("plain web") << "http://www.korva.com.tr" << false;
        QTest::newRow("secure without host") << "https:///yol" << false;
        QTest::newRow("scheme only") << "https:" << false;
        QTest::newRow("user name") << "https://kullanici@www.korva.com.tr" << false;
        QTest::newRow("user and password") << "https://a:b@www.korva.com.tr" << false;
        QTest::newRow("password only") << "https://:b@www.korva.com.tr" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "www.korva.com.tr" << false;
        QTest::newRow("empty") << "" << false;
    }
    void safe_link() {
        QFETCH(QString, address);
        // The namespace is spelled out because inside the class the plain name means this test
        // slot.
        QTEST(zembra::safe_link(address), "safe");
    }

    // The order of the links matters, with the ZEMBRA site second. A caption must equal the host
    // of its address, so the user reads where the link really leads.
    void corporate_links_are_safe_hosts() {
        QCOMPARE(CORPORATE_LINKS[1].address, ZEMBRA_SITE_URL);
        QVERIFY(CORPORATE_LINKS[0].address != CORPORATE_LINKS[1].address);
        for (const CorporateLink& link : CORPORATE_LINKS) {
            QVERIFY(zembra::safe_link(link.address));
            QCOMPARE(link.caption, QUrl(link.address).host());
        }
    }

    // The expected values mirror the theme, so a change of style there needs the same change in
    // these rows.
    void theme_text_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("colour");
        QTest::newRow("plain") << "" << 10.0 << 400 << "#243449";
        QTest::newRow("heading") << "heading" << 24.0 << 700 << "#152a3a";
        QTest::newRow("subheading") << "subheading" << 11.0 << 400 << "#738195";
        QTest::newRow("brand") << "brand" << 19.0 << 750 << "#245fa8";
        QTest::newRow("section") << "section" << 14.0 << 650 << "#243449";
        QTest::newRow("metric") << "metric" << 22.0 << 700 << "#245fa8";
        QTest::newRow("metricDanger") << "metricDanger" << 22.0 << 700 << "#c95750";
        QTest::newRow("cardTitle") << "cardTitle" << 10.0 << 400 << "#69788b";
        QTest::newRow("ledgerSummaryTitle") << "ledgerSummaryTitle" << 9.0 << 400 << "#687b92";
        QTest::newRow("ledgerBalanceTitle") << "ledgerBalanceTitle" << 9.0 << 700 << "#245fa8";
        QTest::newRow("ledgerSummaryValue") << "ledgerSummaryValue" << 14.0 << 650 << "#243e5c";
        QTest::newRow("ledgerBalanceValue") << "ledgerBalanceValue" << 16.0 << 750 << "#245fa8";
    }
    void theme_text() {
        QFETCH(QString, name);
        // The label has no parent, so the pointer frees it. It is also never shown, and without
        // `ensurePolished` the style sheet would not yet have reached its font and palette.
        std::unique_ptr<QLabel> shown(label(QStringLiteral("Bakiye"), name));
        shown->ensurePolished();
        QTEST(shown->font().pointSizeF(), "points");
        QTEST(int(shown->font().weight()), "weight");
        QTEST(shown->palette().color(QPalette::WindowText).name(), "colour");
        QCOMPARE(shown->font().family(), QString::fromLatin1(FONT_FAMILY));
    }

    void theme_buttons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("background");
        QTest::newRow("plain") << "" << 10.0 << 600 << "#243449"
                               << "#ffffff";
        QTest::newRow("primary") << "primary" << 10.0 << 600 << "#ffffff"
                                 << "#2868bc";
        QTest::newRow("danger") << "danger" << 10.0 << 600 << "#ba4545"
                                << "#ffffff";
        // The nav button paints no background of its own, so the colour expected here is that of
        // the window.
        QTest::newRow("nav") << "nav" << 11.0 << 550 << "#243449"
                             << "#f5f7fb";
    }
    void theme_buttons() {
        QFETCH(QString, name);
        QDialog page;  // the window background shows through the transparent nav button
        auto* pushed = new QPushButton(QStringLiteral("Kaydet"), &page);
        // Named before the page is shown, because the style sheet picks its rules by object name
        // when the widget is polished.
        pushed->setObjectName(name);
        pushed->setGeometry(0, 0, 120, 40);
        page.resize(120, 40);
        page.show();
        QTEST(pushed->font().pointSizeF(), "points");
        QTEST(int(pushed->font().weight()), "weight");
        QTEST(pushed->palette().color(QPalette::ButtonText).name(), "colour");
        const QImage picture = page.grab().toImage();
        // Near the left edge at half height: inside the border, yet clear of the centred caption.
        QTEST(picture.pixelColor(8, 20).name(), "background");
    }

    void theme_backgrounds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("background");
        QTest::newRow("card") << "card"
                              << "#ffffff";
        QTest::newRow("ledgerSummaryCard") << "ledgerSummaryCard"
                                           << "#ffffff";
        QTest::newRow("ledgerBalanceCard") << "ledgerBalanceCard"
                                           << "#eaf2fd";
        QTest::newRow("sidebar") << "sidebar"
                                 << "#ffffff";
        QTest::newRow("banner") << "banner"
                                << "#edf4fd";
    }
    // A bare QFrame with the object name is enough, as the theme matches on the name and not on
    // the contents.
    void theme_backgrounds() {
        QFETCH(QString, name);
        QFrame frame;
        frame.setObjectName(name);
        QTEST(centre_colour(frame).name(), "background");
    }

    void theme_window_background() {
        QDialog dialog;
        QCOMPARE(centre_colour(dialog).name(), QStringLiteral("#f5f7fb"));
    }
};

QTEST_MAIN(AssetsTest)
#include "test_assets.moc"
