/*
 * Exercises the ways to a new PIN for a user who cannot log in: with a recovery code, or with a
 * response signed by the technical service. The whole flows start from a button of the login
 * dialog, with responders queued in the order in which the dialogs will open. Afterwards the tests
 * compare the dialogs shown, the safety copies in the backup folder and the user rows, so that a
 * refused attempt is seen to change no PIN. The recovery code screen, the confirmation and the
 * uppercase field are also tried on their own.
 */
#include "backup/backup.h"
#include "core/recovery.h"
#include "core/security.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/dialogs.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>

using namespace gui_test;
using namespace accounts_test;

namespace {

// Kept in plain text so that tests can type it, while the user row gets only its hash. The
// technical service flow also uses it to prove that an old code stops working.
const QString CODE = QStringLiteral("KRV-7QKM-ZP4D-9XWE-H2TB-C8NV-5RJF");

// An administrator whose recovery code is CODE. (A data file without an active administrator
// cannot be backed up, so no reset could start.)
qint64 add_user_with_code(Database& db, const QString& name) {
    // The user is created first and the hash is written to its row afterwards, by the id that
    // add_user gives.
    const qint64 id = add_user(db, {name});
    db.transaction([&](Connection& c) {
        c.exec("UPDATE users SET recovery_hash=? WHERE id=?",
               {recovery::hash_recovery_code(CODE), id});
    });
    return id;
}

// Lists only the copies whose name has the recovery prefix, so backups of other kinds do not
// disturb the counts.
QStringList recovery_backups(Service& service) {
    return backups_in(Backups(service).folder(), PIN_RECOVERY_PREFIX);
}

// Ticks the box of the recovery code screen and continues; gives the code it showed.
modal::Responder acknowledge(QString& code) {
    // Holds a reference to the caller's string, which must therefore live until the dialog has
    // been answered.
    return [&code](QDialog& dialog) {
        code = named<QLabel>(dialog, "code")->text();
        // The box comes first: the button stays disabled until it is ticked.
        tick(dialog.findChild<QCheckBox*>());
        click(dialog, "Devam Et");
    };
}

}  // namespace

class RecoveryDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    void init() { modal::reset(); }

    void recovery_code_screen_ends_only_through_its_button() {
        RecoveryCodeDialog dialog(nullptr, CODE);
        dialog.show();
        // Without this hint the title bar offers no close button.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QPushButton* proceed = button_named(dialog, "Devam Et");
        QCheckBox* saved = dialog.findChild<QCheckBox*>();
        QVERIFY(!proceed->isEnabled());
        // Escape and close() are the usual ways out of a QDialog; both must leave this one open,
        // or the code could vanish before it was saved.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());
        tick(saved);
        QVERIFY(proceed->isEnabled());
        // A second tick clears the box, and the button must follow it back to disabled. The third
        // one sets it again for the click below.
        tick(saved);
        QVERIFY(!proceed->isEnabled());
        tick(saved);
        QTest::mouseClick(proceed, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void code_can_be_copied() {
        RecoveryCodeDialog dialog(nullptr, CODE);
        dialog.show();
        QLabel* code = named<QLabel>(dialog, "code");
        QCOMPARE(code->text(), CODE);
        // Selecting the code by mouse remains possible beside the copy button.
        QVERIFY(code->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(click(dialog, "Kopyala"));
        QCOMPARE(QGuiApplication::clipboard()->text(), CODE);
        QVERIFY(has_label(dialog, "Kopyalandı"));
    }

    void uppercase_as_typed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Turkish casing keeps the two letters apart: i becomes İ and ı becomes I. Plain Unicode
        // casing would turn both into I.
        QTest::newRow("dotted i") << "istanbul"
                                  << "İSTANBUL";
        QTest::newRow("dotless ı") << "ılgaz"
                                   << "ILGAZ";
        QTest::newRow("other letters") << "şğüöç"
                                       << "ŞĞÜÖÇ";
    }
    void uppercase_as_typed() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit field;
        _uppercase_as_typed(&field);
        field.show();
        type_text(&field, typed);
        QCOMPARE(field.text(), shown);
        // The caret stays where the user typed; text put there by the program stays as it is.
        field.setCursorPosition(1);
        type_text(&field, "i");
        // For "istanbul" the field holds İSTANBUL with the caret after its first letter; typing i
        // gives İİSTANBUL and leaves the caret at 2, not at the end.
        QCOMPARE(field.text(), shown.left(1) + "İ" + shown.mid(1));
        QCOMPARE(field.cursorPosition(), 2);
        // setText() emits textChanged but not textEdited, so a conversion that listened to the
        // former would alter this text.
        field.setText(typed);
        QCOMPARE(field.text(), typed);
    }

    // Only an attempt whose code is accepted writes a safety copy, just before the change.
    void reset_with_recovery_code_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("backups");
        QTest::addColumn<QString>("message");
        const QString wrong = QStringLiteral("Kullanıcı adı veya kurtarma kodu hatalı.");
        // The first PIN typed is 5678 in each row, so 2222 is the repeat that differs.
        QTest::newRow("different PINs") << "kasa" << CODE << "2222" << 0 << "PIN'ler eşleşmiyor.";
        // Keeps the first 30 of the 33 characters and replaces the last three, so the code has the
        // right shape and is wrong only in its content.
        QTest::newRow("wrong code") << "kasa" << CODE.left(30) + "ABC"
                                    << "5678" << 0 << wrong;
        // Same message as for a wrong code, so the answer does not tell whether the name exists.
        QTest::newRow("unknown user") << "yok" << CODE << "5678" << 0 << wrong;
        // The code is right for this user too; the service mode alone is what refuses it.
        QTest::newRow("technical-service mode")
            << "servis" << CODE << "5678" << 0 << TECH_SERVICE_REVOKED_MESSAGE;
        // Small letters, and underscores for the hyphens, must still be accepted. The empty
        // message marks the row that succeeds.
        QTest::newRow("right code, typed loosely")
            << "kasa" << CODE.toLower().replace('-', '_') << "5678" << 1 << "";
    }
    void reset_with_recovery_code() {
        QFETCH(QString, user);
        QFETCH(QString, code);
        QFETCH(QString, repeat);
        QFETCH(int, backups);
        QFETCH(QString, message);
        Workspace data;
        add_user_with_code(*data.db, "kasa");
        // Both users share the code and the starting PIN; only this one is put into service mode,
        // directly in the table.
        const qint64 in_service_mode = add_user_with_code(*data.db, "servis");
        data.db->connection().exec("UPDATE users SET tech_service_active=1 WHERE id=?",
                                   {in_service_mode});
        LoginDialog login(*data.service);
        login.show();
        modal::set_next_responder([&](QDialog& reset) {
            QCOMPARE(reset.windowTitle(), QStringLiteral("Kurtarma Kodu ile PIN Sıfırla"));
            QTest::keyClicks(named(reset, "username"), user);
            QTest::keyClicks(named(reset, "code"), code);
            QTest::keyClicks(named(reset, "pin"), "5678");
            QTest::keyClicks(named(reset, "pin_repeat"), repeat);
            QVERIFY(click(reset, "PIN'i Sıfırla"));
        });
        QVERIFY(click(login, "Kurtarma kodu ile PIN sıfırla"));

        const auto boxes = modal::take_shown();
        QCOMPARE(recovery_backups(*data.service).size(), backups);
        // The reset dialog and one message box, whether the attempt succeeds or fails.
        QCOMPARE(boxes.size(), 2);
        if (message.isEmpty()) {
            QCOMPARE(boxes.last().kind, modal::Kind::Information);
            QCOMPARE(boxes.last().text, QStringLiteral("PIN'iniz başarıyla sıfırlandı. Yeni "
                                                       "PIN'inizle giriş yapabilirsiniz."));
            // The new PIN has to open a session, not merely be reported as set.
            QVERIFY(data.service->login("kasa", "5678").integer("id") > 0);
        } else {
            QCOMPARE(boxes.last(), (modal::Shown{modal::Kind::Warning, "İşlem tamamlanamadı",
                                                 message, QString()}));
            // Both users still have the hash they started with, so a refused attempt has changed
            // neither.
            QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM users WHERE password=?", {HASH_1234}),
                     2);
        }
    }

    void tech_service_confirmation_needs_a_name() {
        TechServiceConfirmDialog dialog(nullptr);
        dialog.show();
        QVERIFY(has_label(dialog, TECH_SERVICE_WARNING));
        QVERIFY(TECH_SERVICE_WARNING.startsWith("TEKNİK SERVİS PIN KURTARMA\n\nBu işlemi"));
        // Blanks alone count as no name: the error appears and the dialog stays open.
        QTest::keyClicks(dialog.username, "   ");
        QVERIFY(click(dialog, "Teknik Servis Kurtarmayı Etkinleştir"));
        QCOMPARE(named<QLabel>(dialog, "error")->text(),
                 QStringLiteral("Kullanıcı adı gereklidir."));
        QVERIFY(dialog.isVisible());
        // The field is not cleared by the test, so the name is typed after the blanks and must be
        // accepted all the same.
        QTest::keyClicks(dialog.username, "kasa");
        QVERIFY(click(dialog, "Teknik Servis Kurtarmayı Etkinleştir"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The whole flow with a key pair standing in for the technical service: a wrong response
    // keeps the support code open, the right one typed in small letters resets the PIN and
    // hands out a new recovery code.
    void tech_service_flow() {
        Workspace data;
        add_user_with_code(*data.db, "kasa");
        const Signer technical_service;
        // Set before the flow starts, so that the responses signed below can be verified with the
        // matching key.
        data.service->set_tech_service_public_key(technical_service.public_key());
        LoginDialog login(*data.service);
        login.show();

        modal::set_next_responder([](QDialog& confirmation) {
            // The blanks around the name must not keep the user from being found.
            QTest::keyClicks(named(confirmation, "username"), " kasa ");
            click(confirmation, "Teknik Servis Kurtarmayı Etkinleştir");
        });
        QString refusal;
        modal::set_next_responder([&](QDialog& challenge) {
            const QString support = named<QLabel>(challenge, "code")->text();
            // The payload is taken from the support code on the screen, the same text a user would
            // pass on to the technical service.
            const QByteArray payload = recovery::decode_challenge(support);
            QByteArray other = payload;
            // Flips one bit of the payload. The signature over it comes from the right key but
            // belongs to another challenge, so it must be refused.
            other[15] = char(other[15] ^ 1);
            QTest::keyClicks(named(challenge, "response"),
                             recovery::encode_response(technical_service.sign(other)));
            // Typed once for both attempts: the refusal must leave the two PIN fields filled.
            QTest::keyClicks(named(challenge, "pin"), "5678");
            QTest::keyClicks(named(challenge, "pin_repeat"), "5678");
            click(challenge, "PIN'i Sıfırla");
            refusal = named<QLabel>(challenge, "error")->text();
            // The field still holds the refused response, so this one has to take its place and
            // not follow it.
            type_into(named(challenge, "response"),
                      recovery::encode_response(technical_service.sign(payload)).toLower());
            click(challenge, "PIN'i Sıfırla");
        });
        // Answers the success message, which comes between the support code dialog and the new
        // recovery code.
        modal::set_next_answer(QMessageBox::Ok);
        QString new_code;
        modal::set_next_responder(acknowledge(new_code));
        QVERIFY(click(login, "Teknik servis desteği ile PIN kurtar"));

        QCOMPARE(refusal, QStringLiteral("Teknik servis kodu doğrulanamadı."));
        // One copy for two attempts: the refused response wrote none.
        QCOMPARE(recovery_backups(*data.service).size(), 1);
        const auto shown = modal::take_shown();
        // In order: the confirmation, the support code, the success message and the new recovery
        // code.
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[2].kind, modal::Kind::Information);
        QCOMPARE(shown[2].text, QStringLiteral("PIN'iniz başarıyla sıfırlandı.\n\nÖnceki kurtarma "
                                               "kodunuz geçersizdir.\nGüvenli bir yerde saklamak "
                                               "üzere yeni bir kurtarma kodunuz oluşturuldu."));
        QCOMPARE(shown[3].title, QStringLiteral("PIN Kurtarma Kodu"));
        const Record user = *data.db->one("SELECT * FROM users");
        // The reset ends the service mode that the confirmation switched on.
        QCOMPARE(user.integer("tech_service_active"), 0);
        QVERIFY(recovery::verify_recovery_code(new_code, user.text("recovery_hash")));
        QVERIFY(!recovery::verify_recovery_code(CODE, user.text("recovery_hash")));
        // The challenge is marked as used once the PIN is reset.
        QCOMPARE(count(*data.db, "SELECT COUNT(*) FROM recovery_challenges WHERE used_at<>''"), 1);
        // A reset does not log the user in; the new PIN has to be entered first.
        QVERIFY(!data.service->user());
    }

    // An unknown name is refused before the safety copy is written.
    void tech_service_flow_with_unknown_name() {
        Workspace data;
        add_user_with_code(*data.db, "kasa");
        LoginDialog login(*data.service);
        login.show();
        modal::set_next_responder([](QDialog& confirmation) {
            QTest::keyClicks(named(confirmation, "username"), "yok");
            click(confirmation, "Teknik Servis Kurtarmayı Etkinleştir");
        });
        QVERIFY(click(login, "Teknik servis desteği ile PIN kurtar"));
        QCOMPARE(recovery_backups(*data.service).size(), 0);
        const auto shown = modal::take_shown();
        // Only the confirmation and the warning: no support code is handed out for a name that
        // does not exist.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last(), (modal::Shown{modal::Kind::Warning, "İşlem tamamlanamadı",
                                             "Kullanıcı bulunamadı.", QString()}));
        // The query gives the flag itself and not a number of rows; kasa is the only user, and its
        // mode must still be off.
        QCOMPARE(count(*data.db, "SELECT tech_service_active FROM users"), 0);
    }
};

QTEST_MAIN(RecoveryDialogsTest)
#include "test_recovery_dialogs.moc"
