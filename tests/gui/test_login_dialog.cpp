#include "core/recovery.h"
#include "core/security.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/dialogs.h"

#include <QDialog>

using namespace gui_test;
using namespace accounts_test;

class LoginDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    void init() { modal::reset(); }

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
    void first_run_refuses_unusable_pins() {
        QFETCH(QString, pin);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        Workspace data;
        LoginDialog dialog(*data.service);
        dialog.show();
        QVERIFY(dialog.setup_mode());
        QCOMPARE(named(dialog, "username")->text(), QStringLiteral("admin"));
        QVERIFY(has_label(dialog, "İlk kurulum"));
        QVERIFY(!button_named(dialog, "PIN değiştir"));

        QTest::keyClicks(named(dialog, "secret"), pin);
        QTest::keyClicks(named(dialog, "secret_repeat"), repeat);
        QVERIFY(click(dialog, "Hesabı oluştur"));

        QCOMPARE(named<QLabel>(dialog, "error")->text(), message);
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
        QTest::keyClicks(secret, "parola12");
        QCOMPARE(secret->text(), QStringLiteral("parola12"));

        type_into(named(dialog, "username"), "yabanci");
        QVERIFY(has_label(dialog, "PIN"));
        QVERIFY(has_label(dialog, "Devam etmek için 4 haneli PIN'inizi girin."));
        QCOMPARE(secret->placeholderText(), QStringLiteral("4 haneli PIN"));
        secret->clear();
        QTest::keyClicks(secret, "ab12c345");
        QCOMPARE(secret->text(), QStringLiteral("1234"));

        type_into(named(dialog, "username"), "eski");
        type_into(secret, "parola12");
        QString title;
        bool asked_for_old_password = false;
        modal::set_next_responder([&](QDialog& password) {
            title = password.windowTitle();
            asked_for_old_password = has_label(password, "Eski şifre");
            QTest::keyClick(&password, Qt::Key_Escape);
        });
        QVERIFY(click(dialog, "Giriş yap"));
        QCOMPARE(title, QStringLiteral("PIN belirle"));
        QVERIFY(asked_for_old_password);
        QVERIFY(dialog.isVisible());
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
        for (int attempt = 1; attempt <= 5; ++attempt) {
            type_into(named(dialog, "secret"), "9999");
            QTest::keyClick(named(dialog, "secret"), Qt::Key_Return);
            QCOMPARE(error->text(), QStringLiteral("Kullanıcı adı veya PIN hatalı."));
        }
        type_into(named(dialog, "secret"), "1234");
        QVERIFY(click(dialog, "Giriş yap"));
        QCOMPARE(error->text(),
                 QStringLiteral("Çok sayıda hatalı deneme. 5 dakika sonra tekrar deneyin."));
        QVERIFY(!data.service->user());
        QVERIFY(dialog.isVisible());
        QCOMPARE(count(*data.db, "SELECT failures FROM users WHERE username='kasa'"), 5);
    }

    // Without a recovery code the user is offered one; no lets the user in without it (and the
    // question comes again), yes shows the new code once.
    void recovery_code_question_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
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
        if (yes)
            modal::set_next_responder([&](QDialog& code) {
                shown_code = named<QLabel>(code, "code")->text();
                tick(code.findChild<QCheckBox*>());
                QVERIFY(click(code, "Devam Et"));
            });
        QVERIFY(click(dialog, "Giriş yap"));

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(data.service->user());
        const auto shown = modal::take_shown();
        QCOMPARE(boxes_of(shown, modal::Kind::Question).size(), 1);
        QVERIFY(shown.first().text.startsWith("PIN kurtarma sisteminiz henüz etkin değil.\n\n"));
        QVERIFY(shown.first().text.endsWith("\n\nŞimdi bir kurtarma kodu oluşturulsun mu?"));
        const QString stored =
            data.db->one("SELECT recovery_hash FROM users")->text("recovery_hash");
        QCOMPARE(stored.isEmpty(), !yes);
        if (yes) QVERIFY(recovery::verify_recovery_code(shown_code, stored));
    }

    // A temporary PIN from the administrator must be replaced at once; the new PIN's
    // repetition is checked before anything changes.
    void temporary_pin_must_be_replaced() {
        Workspace data;
        add_user(*data.db, {"kasa", "user", HASH_1234, "pin", 1});
        LoginDialog dialog(*data.service);
        dialog.show();
        QTest::keyClicks(named(dialog, "username"), "kasa");
        QTest::keyClicks(named(dialog, "secret"), "1234");
        QStringList refusals;
        modal::set_next_responder([&](QDialog& change) {
            QCOMPARE(change.windowTitle(), QStringLiteral("PIN değiştir"));
            QTest::keyClicks(named(change, "old_secret"), "1234");
            QTest::keyClicks(named(change, "pin"), "0007");
            QTest::keyClicks(named(change, "pin_repeat"), "0070");
            click(change, "Kaydet");
            for (const modal::Shown& box : boxes_of(modal::take_shown(), modal::Kind::Warning))
                refusals.append(box.text);
            type_into(named(change, "pin_repeat"), "0007");
            click(change, "Kaydet");
        });
        modal::set_next_answer(QMessageBox::No);
        QVERIFY(click(dialog, "Giriş yap"));

        QCOMPARE(refusals, QStringList{"PIN'ler eşleşmiyor."});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record user = *data.db->one("SELECT * FROM users");
        QCOMPARE(user.integer("must_change"), 0);
        QVERIFY(security::verify_password("0007", user.text("password")));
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
        QVERIFY(click(dialog, "PIN değiştir"));
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first(), (modal::Shown{modal::Kind::Warning, "İşlem tamamlanamadı",
                                              "Kullanıcı adı veya PIN hatalı.", QString()}));
        QCOMPARE(count(*data.db, "SELECT failures FROM users"), 1);
        QVERIFY(dialog.isVisible());
    }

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

QTEST_MAIN(LoginDialogTest)
#include "test_login_dialog.moc"
