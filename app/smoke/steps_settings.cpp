// The settings page: the business's details with its logo, a new user, and the administrator's
// own PIN changed, each typed into the page and its forms as an administrator does.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "core/security.h"
#include "ui/main_window/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>

namespace zembra::smoke {
namespace {

// Types new values into the settings page and its forms, then checks them twice: in what the
// program shows the user, and in what the service or database holds afterwards. The constants
// serve both as input and as expected result. Forms that open as dialogs are answered by a
// responder queued before the click that opens them. The PIN change also updates the run's facts,
// from which later sign-ins take the PIN they type.
const QString COMPANY = QStringLiteral("Öztürk Gıda Ltd. Şti.");
const QString ADDRESS = QStringLiteral("Atatürk Cad. No: 12, Çankaya / Ankara");
const QString PHONE = QStringLiteral("0312 444 55 66");
const QString CASHIER = QStringLiteral("kasiyer");
const QString CASHIER_PIN = QStringLiteral("1357");
// Must differ from the PIN of the first set-up; otherwise the check of the stored password would
// pass without any change.
const QString NEW_PIN = QStringLiteral("4826");
// Compared for exact equality after the picture has been stored and loaded again, so the logo is
// written in a lossless format.
const QColor LOGO_BLUE(0x24, 0x5f, 0xa8);

// Returns the tab widget so that callers look up fields inside it. The window owns it; the
// reference is good only as long as that window lives.
QTabWidget& settings_on_show(Run& run, const QString& tab) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Ayarlar"));
    auto& tabs = child<QTabWidget>(window, QStringLiteral("settings_tabs"));
    open_tab(tabs, tab);
    return tabs;
}

// A small picture as a business's logo, drawn afresh for every run.
QString write_logo(Run& run) {
    // Twice as wide as high, with a white square off centre at 20 to 99 in both directions, so
    // that a wrong, distorted or mirrored picture can be told apart by its proportions and two
    // pixels.
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(LOGO_BLUE);
    QPainter painter(&logo);
    painter.fillRect(QRect(20, 20, 80, 80), Qt::white);
    // The painter has to let go of the image before it is saved; left to its destructor, it would
    // still be active at that point.
    painter.end();
    const QString path = QDir(run.work).filePath(QStringLiteral("logo.png"));
    expect(logo.save(path, "PNG"), QStringLiteral("the logo to choose cannot be written"));
    return path;
}

// Needs the exact text in an information box: a warning with the same words, or a longer message,
// does not count.
bool box_said(Run& run, const QString& text) {
    for (const modal::Shown& box : run.boxes())
        if (box.kind == modal::Kind::Information && box.text == text) return true;
    return false;
}

void company_details(Run& run) {
    QTabWidget& tabs = settings_on_show(run, QStringLiteral("Firma"));
    retype(child<QLineEdit>(tabs, QStringLiteral("company")), COMPANY);
    retype(child<QLineEdit>(tabs, QStringLiteral("address")), ADDRESS);
    retype(child<QLineEdit>(tabs, QStringLiteral("phone")), PHONE);
    QLineEdit& logo = child<QLineEdit>(tabs, QStringLiteral("logo"));
    // The picture is written and its name queued before "Seç" asks for a file.
    modal::set_next_file_name(write_logo(run));
    // Searched in the field's own parent, so that the button beside the logo field is meant and
    // not another one with the same caption.
    click(*logo.parentWidget(), QStringLiteral("Seç"));
    expect(QFileInfo(logo.text()).isFile(),
           QStringLiteral("the logo field shows \"%1\", no stored picture").arg(logo.text()));
    MainWindow& window = main_window(run);
    run.shot(window);
    click(window, QStringLiteral("Ayarları kaydet"));
    expect(box_said(run, QStringLiteral("Ayarlar kaydedildi.")),
           QStringLiteral("no word that the settings were saved"));

    // Read back from the service after saving, so the comparison does not rest on what the page
    // still displays.
    const Settings saved = run.current().service().settings();
    for (const auto& [key, typed] :
         {std::pair{QStringLiteral("company"), COMPANY},
          std::pair{QStringLiteral("address"), ADDRESS}, std::pair{QStringLiteral("phone"), PHONE}})
        expect(saved.value(key) == typed,
               QStringLiteral("the %1 was stored as \"%2\"").arg(key, saved.value(key)));
    // The program keeps its own scaled copy: the same picture, whatever its size.
    const QString stored_logo = saved.value(QStringLiteral("logo"));
    // A missing or unreadable file gives a null image, which the first condition below rejects
    // before any pixel is read.
    const QImage kept(stored_logo);
    // A copy scaled to 120 by 60 has its square at 10 to 49, so the probe at (30, 30) is white and
    // the corner probe at (2, 2) is blue. Both lie away from the square's edges, where smoothing
    // would blend the colours.
    expect(!kept.isNull() && kept.width() == 2 * kept.height() &&
               kept.pixelColor(2, 2) == LOGO_BLUE &&
               kept.pixelColor(kept.width() / 4, kept.height() / 2) == QColor(Qt::white),
           QStringLiteral("the stored logo \"%1\" is not the chosen picture").arg(stored_logo));
    // The folder must match exactly, and a subfolder of assets fails. A relative data folder would
    // stay relative on the right side and never be equal to the absolute path.
    expect(QFileInfo(stored_logo).absolutePath() ==
               QDir(run.data_folder()).filePath(QStringLiteral("assets")),
           QStringLiteral("the logo was stored outside the data folder: %1").arg(stored_logo));
}

void user_added(Run& run) {
    QTabWidget& tabs = settings_on_show(run, QStringLiteral("Kullanıcılar"));
    modal::set_next_responder(respond(run, [&](QDialog& form) {
        activate(form);
        type_text(child<QLineEdit>(form, QStringLiteral("username")), CASHIER);
        type_text(child<QLineEdit>(form, QStringLiteral("pin")), CASHIER_PIN);
        // The role is only read, never chosen: the form's default has to be the ordinary user, and
        // the checks below then find that role in the list and in the database.
        const QString role = child<QComboBox>(form, QStringLiteral("role")).currentText();
        expect(role == u"Kullanıcı",
               QStringLiteral("a new user is offered the role \"%1\"").arg(role));
        run.shot(form);
        click(form, QStringLiteral("Kaydet"));
    }));
    click(tabs, QStringLiteral("Kullanıcı ekle"));
    auto& users = child<QTableWidget>(tabs, QStringLiteral("users"));
    bool listed = false;
    // Name and role must stand in the same row. item() is null for a cell that was never filled,
    // hence the tests before text().
    for (int row = 0; row < users.rowCount(); ++row)
        listed = listed || (users.item(row, 0) && users.item(row, 0)->text() == CASHIER &&
                            users.item(row, 1) && users.item(row, 1)->text() == u"Kullanıcı");
    expect(listed, QStringLiteral("the users list does not show the new user"));
    const auto stored = run.current().service().db().one(
        QStringLiteral("SELECT role, active, must_change FROM users WHERE username=?"), {CASHIER});
    expect(stored && stored->text(QStringLiteral("role")) == u"user" &&
               stored->integer(QStringLiteral("active")) == 1 &&
               stored->integer(QStringLiteral("must_change")) == 1,
           QStringLiteral("the new user was not stored as an active user with a temporary PIN"));
    run.shot(main_window(run));
}

void pin_changed(Run& run) {
    MainWindow& window = main_window(run);
    open_page(window, QStringLiteral("Ayarlar"));
    modal::set_next_responder(respond(run, [&](QDialog& form) {
        activate(form);
        // Taken from the facts and not from a constant, because they hold the PIN that is valid at
        // this moment.
        type_text(child<QLineEdit>(form, QStringLiteral("old_secret")), run.facts.pin);
        type_text(child<QLineEdit>(form, QStringLiteral("pin")), NEW_PIN);
        type_text(child<QLineEdit>(form, QStringLiteral("pin_repeat")), NEW_PIN);
        run.shot(form);
        click(form, QStringLiteral("Kaydet"));
    }));
    click(window, QStringLiteral("PIN değiştir"));
    expect(box_said(run, QStringLiteral("PIN'iniz değiştirildi.")),
           QStringLiteral("no word that the PIN was changed"));
    const auto stored = run.current().service().db().one(
        QStringLiteral("SELECT password FROM users WHERE username='admin'"));
    // The stored value is tested through verify_password, as sign-in secrets are not compared as
    // plain text.
    expect(stored && security::verify_password(NEW_PIN, stored->text(QStringLiteral("password"))),
           QStringLiteral("the administrator's account was not given the new PIN"));
    // Without this, the next sign-in would type the old PIN and be refused. It comes after the
    // check of the stored password.
    run.facts.pin = NEW_PIN;
}

}  // namespace

// The three steps depend only on sign_in, not on each other. Other files refer to them by these
// names, as statement_print does with company_details.
std::vector<Step> settings_steps() {
    return {
        {QStringLiteral("company_details"), {QStringLiteral("sign_in")}, 20000, company_details},
        {QStringLiteral("user_added"), {QStringLiteral("sign_in")}, 20000, user_added},
        {QStringLiteral("pin_changed"), {QStringLiteral("sign_in")}, 20000, pin_changed},
    };
}

}  // namespace zembra::smoke
