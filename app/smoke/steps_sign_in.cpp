// The sign-in dialog and the main window's sign-out: the first start on an empty data file,
// and the sign-ins of the cycles that follow a sign-out and a restore.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "backup/backup.h"
#include "ui/main_window/main_window.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace zembra::smoke {
namespace {

// Takes the program through its sign-in cycles: first set-up, ordinary sign-in, and reset of a
// forgotten PIN, each ended by a sign-out. A sign-in step starts with no main window open, queues
// the answers to the dialogs, and then calls the session's sign_in, which brings those dialogs up.
// The set-up leaves the PIN and recovery code in the run's facts; later sign-ins type that PIN,
// and the reset uses the code and replaces the PIN. Sign-out must end with the restart code, which
// asks for the next sign-in.
const QString ADMIN = QStringLiteral("admin");
const QString PIN = QStringLiteral("2580");

// What the sign-in dialog says when it keeps the user out.
void note_refusal(Run& run, QDialog& login) {
    // Called right after the button is clicked: a dialog that has gone away accepted the user,
    // while one still visible with a text in its error label turned the user away. The note gives
    // the reason behind the caller's later, more general failure.
    if (!login.isVisible()) return;
    const auto* error = login.findChild<QLabel*>(QStringLiteral("error"));
    if (error && !error->text().isEmpty())
        run.note_failure(QStringLiteral("the sign-in dialog says \"%1\"").arg(error->text()));
}

void expect_fresh_cycle(Session& session) {
    expect(!session.window(), QStringLiteral("the main window of the last cycle is still open"));
}

// The user is checked at once, but the window is waited for, as it may not exist yet or not be
// visible when sign-in returns.
void expect_signed_in(Run& run, Session& session) {
    const auto user = session.service().user();
    expect(user && user->text(QStringLiteral("username")) == ADMIN,
           QStringLiteral("the administrator is not signed in"));
    expect(run.wait_for([&] { return session.window() && session.window()->isVisible(); }),
           QStringLiteral("the main window did not open"));
}

// The administrator and the recovery code of an empty data file; every copy the program
// makes goes to the run's own backup folder, never beside an installed program.
void first_run_setup(Run& run) {
    Session& session = run.current();
    expect_fresh_cycle(session);
    bool setup_form = false;
    modal::set_next_responder(respond(run, [&](QDialog& login) {
        // Finding the repeat field is not enough: it has to be visible too, since a hidden field
        // would mean that the dialog is not offering the set-up.
        setup_form = login.findChild<QLineEdit*>(QStringLiteral("secret_repeat")) != nullptr &&
                     login.findChild<QLineEdit*>(QStringLiteral("secret_repeat"))->isVisible();
        expect(setup_form, QStringLiteral("the sign-in dialog does not offer the first set-up"));
        type_text(child<QLineEdit>(login, QStringLiteral("secret")), PIN);
        type_text(child<QLineEdit>(login, QStringLiteral("secret_repeat")), PIN);
        click(login, QStringLiteral("Hesabı oluştur"));
        note_refusal(run, login);
    }));
    QString code;
    // Queued second because this screen follows the sign-in dialog; the order of the two calls
    // must match the order in which the dialogs appear.
    modal::set_next_responder(respond(run, [&](QDialog& screen) {
        // Copied out while the screen is open, because the label cannot be relied on after "Devam
        // Et". It stays empty if the screen never comes, which the check after sign-in reports.
        code = child<QLabel>(screen, QStringLiteral("code")).text();
        auto* understood = screen.findChild<QCheckBox*>();
        expect(understood, QStringLiteral("the recovery code screen has no check box"));
        // The box is ticked before "Devam Et" is clicked, as a user confirming the code would do.
        tick(*understood);
        run.shot(screen);
        click(screen, QStringLiteral("Devam Et"));
    }));
    const bool in = session.sign_in([&](Service& service) {
        // mkpath also succeeds when the folder is already there, so a repeated run into the same
        // place is no failure.
        expect(QDir().mkpath(run.backup_folder()),
               QStringLiteral("the backup folder of the run cannot be made"));
        Backups(service).set_folder(run.backup_folder());
    });
    expect(in, QStringLiteral("the first set-up did not let the administrator in"));
    expect(!code.trimmed().isEmpty(), QStringLiteral("no recovery code was shown"));
    expect_signed_in(run, session);
    run.facts.pin = PIN;
    // Kept without surrounding blanks, as pin_recovery types it into the reset form.
    run.facts.recovery_code = code.trimmed();
}

// The PIN forgotten: the sign-in dialog's reset with the recovery code of the first set-up,
// then a sign-in with the new PIN. The program keeps a safety copy before the reset.
void pin_recovery(Run& run) {
    Session& session = run.current();
    expect_fresh_cycle(session);
    // Differs from the PINs used before, so that signing in with it proves the reset took effect.
    const QString new_pin = QStringLiteral("9163");
    modal::set_next_responder(respond(run, [&](QDialog& login) {
        // Nested, because the reset form opens from within the sign-in dialog. Once it is
        // answered, the same sign-in dialog is still open and takes the new PIN.
        modal::set_next_responder(respond(run, [&](QDialog& reset) {
            activate(reset);
            type_text(child<QLineEdit>(reset, QStringLiteral("username")), ADMIN);
            type_text(child<QLineEdit>(reset, QStringLiteral("code")), run.facts.recovery_code);
            type_text(child<QLineEdit>(reset, QStringLiteral("pin")), new_pin);
            type_text(child<QLineEdit>(reset, QStringLiteral("pin_repeat")), new_pin);
            run.shot(reset);
            click(reset, QStringLiteral("PIN'i Sıfırla"));
        }));
        click(login, QStringLiteral("Kurtarma kodu ile PIN sıfırla"));
        type_text(child<QLineEdit>(login, QStringLiteral("username")), ADMIN);
        type_text(child<QLineEdit>(login, QStringLiteral("secret")), new_pin);
        click(login, QStringLiteral("Giriş yap"));
        note_refusal(run, login);
    }));
    // The result is kept and checked only after the reset message: a failed reset also makes the
    // sign-in fail, and the first complaint should name the cause.
    const bool in = session.sign_in();
    bool reported = false;
    for (const modal::Shown& box : run.boxes())
        reported =
            reported || box.text.startsWith(QStringLiteral("PIN'iniz başarıyla sıfırlandı."));
    expect(reported, QStringLiteral("no word that the PIN was reset"));
    expect(in, QStringLiteral("the new PIN did not let the administrator in"));
    expect_signed_in(run, session);
    run.facts.pin = new_pin;
    // Looks for files directly in the run's backup folder, which first_run_setup made the
    // program's backup folder.
    QDir backups(run.backup_folder());
    expect(!backups.entryList({QStringLiteral("PIN_RECOVERY_*")}, QDir::Files).isEmpty(),
           QStringLiteral("no safety copy was taken before the PIN reset"));
}

}  // namespace

// Stands outside the unnamed namespace, like sign_out, so that other step files can use it. It
// types whatever PIN the facts hold at the time.
void sign_in(Run& run) {
    Session& session = run.current();
    expect_fresh_cycle(session);
    modal::set_next_responder(respond(run, [&](QDialog& login) {
        type_text(child<QLineEdit>(login, QStringLiteral("username")), ADMIN);
        type_text(child<QLineEdit>(login, QStringLiteral("secret")), run.facts.pin);
        run.shot(login);
        click(login, QStringLiteral("Giriş yap"));
        note_refusal(run, login);
    }));
    expect(session.sign_in(),
           QStringLiteral("the sign-in dialog did not let the administrator in"));
    expect_signed_in(run, session);
}

void sign_out(Run& run) {
    MainWindow* window = run.current().window();
    expect(window, QStringLiteral("no main window is open"));
    run.shot(*window);
    click(*window, QStringLiteral("Oturumu kapat"));
    // The window object must outlive its closing, since its exit code is read here. The code is
    // empty while the window is open, so it is dereferenced only after this wait.
    expect(run.wait_for([&] { return window->exit_code().has_value(); }),
           QStringLiteral("the main window did not close"));
    expect(*window->exit_code() == RESTART_CODE,
           QStringLiteral("the main window ended with %1 instead of asking for a new sign-in")
               .arg(*window->exit_code()));
}

// sign_out is registered under a different name for each cycle, so that a later step can say which
// sign-out it follows: sign_in names sign_out_after_setup, while pin_recovery names sign_out.
std::vector<Step> sign_in_steps_first() {
    return {
        {QStringLiteral("first_run_setup"), {}, 20000, first_run_setup},
        {QStringLiteral("sign_out_after_setup"),
         {QStringLiteral("first_run_setup")},
         20000,
         sign_out},
        {QStringLiteral("sign_in"), {QStringLiteral("sign_out_after_setup")}, 20000, sign_in},
    };
}

// A list of its own, because this sign-out belongs after the restore, whose steps come from
// elsewhere. The tray_agent step depends on it to find the main window closed.
std::vector<Step> sign_out_steps() {
    return {
        {QStringLiteral("sign_out"), {QStringLiteral("sign_in_after_restore")}, 20000, sign_out}};
}

std::vector<Step> recovery_steps() {
    return {
        {QStringLiteral("pin_recovery"), {QStringLiteral("sign_out")}, 30000, pin_recovery},
        {QStringLiteral("sign_out_after_recovery"),
         {QStringLiteral("pin_recovery")},
         20000,
         sign_out},
    };
}

}  // namespace zembra::smoke
