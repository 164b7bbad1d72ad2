/*
 * Drives the sign-in dialog and the dialogs it opens with simulated keys and clicks, against a
 * service and database built anew inside each test. A test seeds its accounts, types into fields
 * found by object name, presses buttons by their captions, and then checks what the dialog shows,
 * whom the service holds as signed in and what the users table contains. Dialogs and message boxes
 * that a click opens go through the modal helper, so a responder or an answer has to be set before
 * that click. The boxes that were shown are read afterwards with take_shown().
 */
#include "core/recovery.h"
#include "core/security.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/dialogs.h"

#include <QDialog>

#include <memory>

using namespace gui_test;
using namespace accounts_test;

// Qt Test runs the private slots as tests and pairs them by name: a slot ending in _data supplies
// the rows for the slot without that ending. Renaming one of a pair means renaming the other.
// Q_OBJECT in a .cpp file is why the generated .moc is included at the end.
class LoginDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase() { prepare(); }
    // Called before each test and again before each data row, so a row does not start with the
    // modal state of the row before it.
    void init() { modal::reset(); }

    // Each row breaks one rule only. "1234" and "4321" both have four digits, so only the mismatch
    // can be reported; "123" is repeated correctly, so only the length can.
    void first_run_refuses_unusable_pins_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::newRow("different") << "1234"
                                   << "4321"
                                   << "PIN'ler eşleşmiyor.";
        QTest::newRow("three digits") << "123"
                                      << "123"
                                      << "PIN tam 4 rakam olmalı.";
    }
    // No account is added before the dialog is built, and on that empty users table it comes up in
    // setup mode.
    void first_run_refuses_unusable_pins() {
        QFETCH(QString, pin);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        Workspace data;
        LoginDialog dialog(*data.service);
        dialog.show();
        QVERIFY(dialog.setup_mode());
        // Setup mode proposes the name itself, so the test types only the PIN and its repetition.
        QCOMPARE(named(dialog, "username")->text(), QStringLiteral("admin"));
        QVERIFY(has_label(dialog, "İlk kurulum"));
        QVERIFY(!button_named(dialog, "PIN değiştir"));

        QTest::keyClicks(named(dialog, "secret"), pin);
        QTest::keyClicks(named(dialog, "secret_repeat"), repeat);
        QVERIFY(click(dialog, "Hesabı oluştur"));

        QCOMPARE(named<QLabel>(dialog, "error")->text(), message);
        // A refusal must leave everything as it was: no row written, the dialog still open, the
        // typed PIN still there to be corrected, and nobody signed in.
        QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM users"), 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(named(dialog, "secret")->text(), pin);
        QVERIFY(!data.service->user());
    }

    // Typing a legacy account's name turns the PIN field into a free password field; another
    // name turns it back. Signing in sends the user straight to "PIN belirle", and cancelling
    // that leaves the dialog open with nobody signed in.
    void legacy_user_gets_the_password_form() {
        Workspace data;
        // The fields are name, role, stored hash and kind of secret. Tests that leave out the last
        // two get an ordinary account that signs in with 1234.
        add_user(*data.db, {"eski", "user", HASH_PAROLA12, "legacy"});
        LoginDialog dialog(*data.service);
        dialog.show();
        QLineEdit* secret = named(dialog, "secret");

        QTest::keyClicks(named(dialog, "username"), "ESKI");
        QVERIFY(has_label(dialog, "Eski şifre (tek seferlik geçiş)"));
        QVERIFY(has_label(dialog,
                          "Mevcut şifrenizle giriş yapın. Ardından 4 haneli PIN "
                          "belirleyeceksiniz."));
        QCOMPARE(secret->placeholderText(), QStringLiteral("Mevcut eski şifreniz"));
        // Eight characters with letters in them would not survive the PIN filter, so getting them
        // all back shows that the field is in its free form.
        QTest::keyClicks(secret, "parola12");
        QCOMPARE(secret->text(), QStringLiteral("parola12"));

        type_into(named(dialog, "username"), "yabanci");
        QVERIFY(has_label(dialog, "PIN"));
        QVERIFY(has_label(dialog, "Devam etmek için 4 haneli PIN'inizi girin."));
        QCOMPARE(secret->placeholderText(), QStringLiteral("4 haneli PIN"));
        // Key clicks add to what the field holds, so it is emptied first. Of "ab12c345" the
        // letters are dropped and the digits are cut after the fourth, which leaves "1234".
        secret->clear();
        QTest::keyClicks(secret, "ab12c345");
        QCOMPARE(secret->text(), QStringLiteral("1234"));

        type_into(named(dialog, "username"), "eski");
        type_into(secret, "parola12");
        QString title;
        bool asked_for_old_password = false;
        // The responder runs while the click on "Giriş yap" is still in progress. It only notes
        // what it sees, and the checks follow once the click has returned, because a failed check
        // inside the lambda would leave just the lambda and not the test.
        modal::set_next_responder([&](QDialog& password) {
            title = password.windowTitle();
            asked_for_old_password = has_label(password, "Eski şifre");
            QTest::keyClick(&password, Qt::Key_Escape);
        });
        QVERIFY(click(dialog, "Giriş yap"));
        QCOMPARE(title, QStringLiteral("PIN belirle"));
        QVERIFY(asked_for_old_password);
        QVERIFY(dialog.isVisible());
        // Rejected is also the result of a dialog that has not finished yet, so this line says
        // only that it was not accepted. That it is still open is shown by isVisible() above.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!data.service->user());
    }

    void five_wrong_pins_lock_the_account() {
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QLabel* error = named<QLabel>(dialog, "error");
        // Return in the PIN field submits just as the button does. The fifth failure still gets
        // the ordinary message; the lock shows itself only at the next attempt.
        for (int attempt = 1; attempt <= 5; ++attempt) {
            type_into(named(dialog, "secret"), "9999");
            QTest::keyClick(named(dialog, "secret"), Qt::Key_Return);
            QCOMPARE(error->text(), QStringLiteral("Kullanıcı adı veya PIN hatalı."));
        }
        // The sixth attempt uses the right PIN and is refused all the same, so the lock is checked
        // before the PIN can let the user in.
        type_into(named(dialog, "secret"), "1234");
        QVERIFY(click(dialog, "Giriş yap"));
        QCOMPARE(error->text(),
                 QStringLiteral("Çok sayıda hatalı deneme. 5 dakika sonra tekrar deneyin."));
        QVERIFY(!data.service->user());
        QVERIFY(dialog.isVisible());
        // The attempt made during the lock is not counted: the number stays at 5 instead of going
        // to 6 or back to 0.
        QCOMPARE(count(*data.db, "SELECT failures FROM users WHERE username='kasa'"), 5);
    }

    // Without a recovery code the user is offered one; no lets the user in without it (and the
    // question comes again), yes shows the new code once.
    void recovery_code_question_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    // Both rows end signed in with exactly one question asked. They differ in whether a code
    // screen opens and whether a hash is stored.
    void recovery_code_question() {
        QFETCH(bool, yes);
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1234");
        modal::set_next_answer(yes ? QMessageBox::Yes : QMessageBox::No);
        QString shown_code;
        // Only a yes opens the code screen, so only that row needs a responder. The code is read
        // from the screen here because the table keeps just its hash.
        if (yes)
            modal::set_next_responder([&](QDialog& code) {
                shown_code = named<QLabel>(code, "code")->text();
                tick(code.findChild<QCheckBox*>());
                QVERIFY(click(code, "Devam Et"));
            });
        QVERIFY(click(dialog, "Giriş yap"));

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(data.service->user());
        // take_shown() hands over the boxes and empties the list, so the result is kept in a
        // variable for the several checks that follow.
        const auto shown = modal::take_shown();
        QCOMPARE(boxes_of(shown, modal::Kind::Question).size(), 1);
        QVERIFY(shown.first().text.startsWith("PIN kurtarma sisteminiz henüz etkin değil.\n\n"));
        QVERIFY(shown.first().text.endsWith("\n\nŞimdi bir kurtarma kodu oluşturulsun mu?"));
        const QString stored =
            data.db->one("SELECT recovery_hash FROM users")->text("recovery_hash");
        // One comparison serves both rows: after no the hash must be empty, after yes it must not
        // be.
        QCOMPARE(stored.isEmpty(), !yes);
        if (yes) QVERIFY(recovery::verify_recovery_code(shown_code, stored));
    }

    // A temporary PIN from the administrator must be replaced at once; the new PIN's
    // repetition is checked before anything changes.
    void temporary_pin_must_be_replaced() {
        Workspace data;
        // The last field is must_change, the mark of a temporary PIN; the checks at the end expect
        // it to be 0 again.
        add_user(*data.db, {"kasa", "user", HASH_1234, "pin", 1});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1234");
        QStringList refusals;
        modal::set_next_responder([&](QDialog& change) {
            QCOMPARE(change.windowTitle(), QStringLiteral("PIN değiştir"));
            // The form asks for the temporary PIN once more, although it was just typed in the
            // sign-in dialog.
            QTest::keyClicks(named(change, "old_secret"), "1234");
            // The leading zeros are deliberate: a PIN handled as a number anywhere on its way
            // would turn 0007 into 7 and fail the check of the stored hash.
            QTest::keyClicks(named(change, "pin"), "0007");
            QTest::keyClicks(named(change, "pin_repeat"), "0070");
            click(change, "Kaydet");
            // The boxes are taken between the two presses of "Kaydet", so the list holds what the
            // first press caused. The second press, with the repetition corrected, must add no
            // refusal.
            for (const modal::Shown& box : boxes_of(modal::take_shown(), modal::Kind::Warning))
                refusals.append(box.text);
            type_into(named(change, "pin_repeat"), "0007");
            click(change, "Kaydet");
        });
        // Declines the recovery code question, which still comes after the forced change and is
        // counted in the last check.
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(dialog, "Giriş yap"));

        QCOMPARE(refusals, QStringList{"PIN'ler eşleşmiyor."});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record user = *data.db->one("SELECT * FROM users");
        QCOMPARE(user.integer("must_change"), 0);
        QVERIFY(security::verify_password("0007", user.text("password")));
        // The service keeps its own record of the signed-in user. It is checked besides the table
        // row, since a stale copy would go on demanding a new PIN.
        QCOMPARE(data.service->user()->integer("must_change"), 0);
        QCOMPARE(boxes_of(modal::take_shown(), modal::Kind::Question).size(), 1);
    }

    // "PIN değiştir" signs in for real: a wrong PIN is a counted failure shown in a box.
    void pin_change_with_wrong_pin_counts_as_failure() {
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1111");
        // The wrong PIN is the one in the sign-in dialog itself. No responder is set, because the
        // change form is not expected to open.
        QVERIFY(click(dialog, "PIN değiştir"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        // The whole entry is compared, so the kind of box and its title are fixed here along with
        // the text.
        QCOMPARE(shown.first(), (modal::Shown{modal::Kind::Warning, "İşlem tamamlanamadı",
                                              "Kullanıcı adı veya PIN hatalı.", QString()}));
        QCOMPARE(count(*data.db, "SELECT failures FROM users"), 1);
        QVERIFY(dialog.isVisible());
    }

    // Digits typed at once land in the first field, and Tab goes down the form to the buttons.
    void forms_open_on_their_first_field_data() {
        // The field lists hold object names in Tab order. An ordinary account's form has
        // "new_code" as a fourth field, which the form for a legacy account lacks.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("PIN değiştir")
            << "PIN değiştir" << QStringList{"old_secret", "pin", "pin_repeat", "new_code"};
        QTest::newRow("PIN belirle")
            << "PIN belirle" << QStringList{"old_secret", "pin", "pin_repeat"};
        QTest::newRow("recovery reset") << "Kurtarma Kodu ile PIN Sıfırla"
                                        << QStringList{"username", "code", "pin", "pin_repeat"};
    }
    void forms_open_on_their_first_field() {
        QFETCH(QString, form);
        QFETCH(QStringList, fields);
        Workspace data;
        // PasswordDialog serves two of the three forms and picks its title and fields by the kind
        // of the signed-in account, so the account has to be made to fit the row before the dialog
        // is built.
        const bool legacy = form == u"PIN belirle";
        data.service->_sign_in(add_user(
            *data.db,
            {"kasa", "user", legacy ? HASH_PAROLA12 : HASH_1234, legacy ? "legacy" : "pin"}));
        std::unique_ptr<QDialog> dialog;
        if (form == u"Kurtarma Kodu ile PIN Sıfırla")
            dialog = std::make_unique<RecoveryResetDialog>(nullptr, *data.service);
        else
            dialog = std::make_unique<PasswordDialog>(nullptr, *data.service);
        QCOMPARE(dialog->windowTitle(), form);

        QString typed_at_once;
        QStringList visited;
        QWidget* after_fields = nullptr;
        modal::set_next_responder([&](QDialog& shown) {
            // Without a focused widget nothing is recorded, and the comparison after exec() fails
            // instead of a null pointer being used here.
            if (!shown.focusWidget()) return;
            // The keys go to whatever has the focus, and the first field is then asked for its
            // text. Typing straight into that field would pass even with the focus elsewhere. "12"
            // suits PIN, password and name fields alike.
            QTest::keyClicks(shown.focusWidget(), "12");
            typed_at_once = named(shown, fields.first())->text();
            // Notes the focused widget's name and then presses Tab, once per field. With four
            // fields the fourth Tab leaves the last one, so after_fields must be a button.
            for (int step = 0; step < fields.size(); ++step) {
                visited.append(shown.focusWidget()->objectName());
                QTest::keyClick(shown.focusWidget(), Qt::Key_Tab);
            }
            after_fields = shown.focusWidget();
        });
        modal::exec(*dialog);

        QCOMPARE(typed_at_once, QStringLiteral("12"));
        QCOMPARE(visited, fields);
        // The cast gives null for anything but a push button, and also when nothing has the focus.
        QVERIFY(qobject_cast<QPushButton*>(after_fields));
    }

    // A refusal belongs to the name it was given for: typing another name takes it away.
    void another_name_clears_an_old_refusal() {
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        add_user(*data.db, {"patron", "admin"});
        // Writes the lock straight into the table instead of failing five times. The year 2999
        // keeps the account locked whenever the test is run.
        data.db->transaction([](Connection& c) {
            c.exec(
                "UPDATE users SET failures=5, locked_until='2999-01-01T00:00:00' "
                "WHERE username='kasa'");
        });
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1234");
        QVERIFY(click(dialog, "Giriş yap"));
        QLabel* error = named<QLabel>(dialog, "error");
        // The text speaks of 5 minutes although this lock lasts until 2999: it is the usual lock
        // message and not a count of the time left.
        QCOMPARE(error->text(),
                 QStringLiteral("Çok sayıda hatalı deneme. 5 dakika sonra tekrar deneyin."));

        // No button is pressed after this; the edit of the name alone has to empty the message.
        type_into(named(dialog, "username"), "patron");
        QVERIFY(error->text().isEmpty());
    }

    // "PIN değiştir" ends with a word that the new PIN holds; the user then signs in with it.
    void pin_change_is_confirmed() {
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1234");
        // The current PIN is needed twice: in the sign-in dialog, to be let through to the form,
        // and again in the form itself.
        modal::set_next_responder([](QDialog& change) {
            QTest::keyClicks(named(change, "old_secret"), "1234");
            QTest::keyClicks(named(change, "pin"), "0007");
            QTest::keyClicks(named(change, "pin_repeat"), "0007");
            click(change, "Kaydet");
        });
        QVERIFY(click(dialog, "PIN değiştir"));

        const auto shown = modal::take_shown();
        QCOMPARE(boxes_of(shown, modal::Kind::Information).size(), 1);
        QCOMPARE(boxes_of(shown, modal::Kind::Information).first().text,
                 QStringLiteral("PIN'iniz değiştirildi."));
        QVERIFY(security::verify_password(
            "0007", data.db->one("SELECT password FROM users")->text("password")));
        // The sign-in made for the change does not last: once the form is done the user has to
        // sign in with the new PIN.
        QVERIFY(!data.service->user());
    }

    // Anybody at the sign-in screen can put an account into the technical-service mode, which
    // revokes its recovery code. Its owner, signing in with the PIN, is told and offered a new
    // code; declining keeps the account as it is, so the notice comes again.
    void revoked_code_is_reported_at_sign_in_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("new code") << true;
        QTest::newRow("not now") << false;
    }
    void revoked_code_is_reported_at_sign_in() {
        QFETCH(bool, yes);
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        // Any text that is not empty will do here; it stands for an existing code, so that there
        // is one to revoke. It has to be in place before the next line.
        data.db->transaction([](Connection& c) { c.exec("UPDATE users SET recovery_hash='x'"); });
        // Called while nobody is signed in, with just the user name, as from the sign-in screen.
        data.service->activate_tech_service_recovery("kasa");
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1234");
        modal::set_next_answer(yes ? QMessageBox::Yes : QMessageBox::No);
        QString code;
        if (yes)
            modal::set_next_responder([&](QDialog& screen) {
                code = named<QLabel>(screen, "code")->text();
                tick(screen.findChild<QCheckBox*>());
                click(screen, "Devam Et");
            });
        QVERIFY(click(dialog, "Giriş yap"));

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto questions = boxes_of(modal::take_shown(), modal::Kind::Question);
        QCOMPARE(questions.size(), 1);
        // The text is checked in three pieces, because what follows the opening bracket is not
        // fixed by this test.
        QVERIFY(questions.first().text.startsWith(
            "Hesabınız için teknik servis PIN kurtarma modu etkinleştirildi ("));
        QVERIFY(
            questions.first().text.contains("önceki kurtarma kodunuz bu nedenle iptal edildi."));
        QVERIFY(questions.first().text.endsWith("Şimdi yeni bir kurtarma kodu oluşturulsun mu?"));
        const Record user = *data.db->one("SELECT * FROM users");
        // Accepting a new code also ends the technical-service mode, while declining leaves it on,
        // and with it the reason for the next notice.
        QCOMPARE(user.integer("tech_service_active"), yes ? 0 : 1);
        // The code read from the screen must match the stored hash in the "new code" row and only
        // there.
        QCOMPARE(recovery::verify_recovery_code(code, user.text("recovery_hash")), yes);
    }

    // Escape stands for any way of dismissing the dialog: the result is Rejected, which tells the
    // caller that there is no user to go on with.
    void closing_signs_nobody_in() {
        Workspace data;
        add_user(*data.db, {"kasa", "user"});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!data.service->user());
    }
};

// Provides main() with the application object that widgets need and runs the slots of the class.
QTEST_MAIN(LoginDialogTest)
#include "test_login_dialog.moc"
