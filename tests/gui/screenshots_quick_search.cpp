// The quick search (Ctrl+K) rendered to PNG files: on the empty data file, with a few
// customers and a search typed, without a match, with more matches than it shows, and laid over
// the main window at its initial size as a person sees it.
#include "core/service.h"
#include "tests/gui/gui_fixture.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/quick_search.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTimer>

namespace {

using namespace zembra;
using namespace accounts_test;

// Renders the quick search in several states from a Workspace of its own, so no caller's data is
// touched. The empty state is taken before any customer is saved; after that a single dialog goes
// through the searches one by one. Most pictures go straight to a file through save, while the
// last is painted together from two grabs, the main window and the dialog.
QImage picture(QWidget& window) {
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    window.hide();
    return image;
}

bool save(QWidget& window, const QDir& folder, const QString& name) {
    return picture(window).save(folder.filePath(name + QStringLiteral(".png")));
}

// Replaces the whole text at once, so a search never adds to the one before it.
void type(QuickSearch& dialog, const QString& text) {
    gui_test::named(dialog, QStringLiteral("quick_search_text"))->setText(text);
}

}  // namespace

bool save_quick_search_screenshots(const QDir& folder) {
    bool saved = true;
    Workspace data;
    data.service->_sign_in(add_user(*data.db, {QStringLiteral("admin")}));
    data.service->save_company(QStringLiteral("Şube Defteri"));
    Service& s = *data.service;
    {
        QuickSearch empty(nullptr, s);
        saved &= save(empty, folder, QStringLiteral("quick_search_empty_file"));
    }
    const auto customer = [&](const QString& title, const QString& phone,
                              const QString& phone2 = {}) {
        s.save_customer({{"title", title}, {"phone", phone}, {"phone2", phone2}});
    };
    // Three of these titles contain "sahin" once case and Turkish letters are set aside: ŞAHİN,
    // Şahin and Şahinoğlu.
    customer(QStringLiteral("ŞAHİN YAPI MALZEMELERİ"), QStringLiteral("0532 411 22 33"));
    customer(QStringLiteral("Şahin Oto Lastik"), QStringLiteral("0216 555 10 20"),
             QStringLiteral("0533 987 65 43"));
    customer(QStringLiteral("AKIN TEKSTİL LTD. ŞTİ."), QStringLiteral("0212 444 55 66"));
    customer(QStringLiteral("Kaya Şahinoğlu"), QString());
    customer(QStringLiteral("Yıldız Gıda"), QStringLiteral("0312 777 88 99"));
    // Numbers are padded with zeros, from "MARKET 01" with 0532 600 0001 to "MARKET 64" with 0532
    // 600 0064.
    for (int i = 1; i <= 64; ++i)
        customer(QStringLiteral("MARKET %1").arg(i, 2, 10, QChar(u'0')),
                 QStringLiteral("0532 600 %1").arg(i, 4, 10, QChar(u'0')));

    QuickSearch search(nullptr, s);
    saved &= save(search, folder, QStringLiteral("quick_search_start"));
    type(search, QStringLiteral("sahin"));
    saved &= save(search, folder, QStringLiteral("quick_search_typed"));
    // The second phone of Şahin Oto Lastik, typed without the spaces it was saved with.
    type(search, QStringLiteral("05339876543"));
    saved &= save(search, folder, QStringLiteral("quick_search_phone"));
    type(search, QStringLiteral("zzz"));
    saved &= save(search, folder, QStringLiteral("quick_search_no_match"));
    type(search, QStringLiteral("market"));
    saved &= save(search, folder, QStringLiteral("quick_search_many"));

    // Over the main window at its initial size, centred as the dialog opens.
    MainWindow window(s);
    // Stopped timers cannot start work of their own while picture() processes events.
    for (QTimer* timer : window.findChildren<QTimer*>()) timer->stop();
    window.refresh_company_switcher();
    window.navigate(1);
    QImage over = picture(window);
    // Declared after its parent window, so it is destroyed first and the window never tries to
    // delete an object on the stack.
    QuickSearch shown(&window, s);
    type(shown, QStringLiteral("şah"));
    const QImage dialog = picture(shown);
    {
        // The block ends the painter before the image it paints on is saved.
        QPainter painter(&over);
        // An alpha of 60 out of 255 tints the window by about a quarter and leaves it readable.
        painter.fillRect(over.rect(), QColor(21, 42, 58, 60));
        painter.drawImage((over.width() - dialog.width()) / 2,
                          (over.height() - dialog.height()) / 2, dialog);
    }
    saved &= over.save(folder.filePath(QStringLiteral("quick_search_over_window.png")));
    return saved;
}
