/*
 * Exercises the widget helpers and the modal seam: labels, buttons, text and PIN fields, combos,
 * date editors and dialogs. Tests that need a particular answer prepare it or a responder first,
 * then make the call and often compare the record from modal::take_shown. That prepared state is
 * shared between tests, so init resets it before each one. Helpers return raw pointers, which the
 * tests hand to a unique_ptr or a parent widget. Where a test slot has the same name as the helper
 * it tests, the call needs the zembra:: prefix, because the member hides the free function.
 */
#include "core/error.h"
#include "core/log.h"
#include "tests/ui/kit_test.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace zembra;

namespace {

// Builds the whole record expected after a failed action, so a comparison covers the kind, the
// title and the empty last field as well as the text.
modal::Shown warning(const QString& text) {
    return {modal::Kind::Warning, QStringLiteral("İşlem tamamlanamadı"), text, QString()};
}

}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare_kit(); }
    void init() { modal::reset(); }

    void label_is_plain_text() {
        std::unique_ptr<QLabel> shown(
            label(QStringLiteral("<b>Şahin & Oğlu</b>"), QStringLiteral("heading")));
        // QLabel's default format guesses, and would show this string in bold without its tags.
        // Plain text keeps the brackets and the ampersand as they were typed.
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QVERIFY(shown->wordWrap());
        QCOMPARE(shown->objectName(), QStringLiteral("heading"));
    }

    void button_object_name_data() {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << false << false << "";
        QTest::newRow("primary") << true << false << "primary";
        QTest::newRow("danger") << false << true << "danger";
        // A widget has one object name, so it cannot carry both roles; this row fixes which flag
        // decides.
        QTest::newRow("primary wins") << true << true << "primary";
    }
    void button_object_name() {
        QFETCH(bool, primary);
        QFETCH(bool, danger);
        std::unique_ptr<QPushButton> pushed(button(
            QStringLiteral("Sil"), [] {}, primary, danger));
        // QTEST compares with the column of that name in the current data row, so the expected
        // value needs no QFETCH.
        QTEST(pushed->objectName(), "name");
        QCOMPARE(pushed->cursor().shape(), Qt::PointingHandCursor);
    }

    void button_shows_a_refusal_and_logs_its_trace() {
        QTemporaryDir folder;
        const QString log_file = folder.filePath(QStringLiteral("korva.log"));
        // The file has to be attached before the click, because the trace is written while the
        // click is handled. It is detached before the test ends, since the temporary folder is
        // removed with it.
        log::attach(log_file, 1000000, 1);
        QWidget window;
        auto* refusing = button(QStringLiteral("Kaydet"),
                                [] { throw UserError(QStringLiteral("Müşteri adı boş olamaz.")); });
        // The window now owns the button and deletes it, which is why no unique_ptr holds it here;
        // a second owner would delete it twice.
        refusing->setParent(&window);
        // The click runs the handler synchronously, so the box has been recorded by the time this
        // returns. The exception has to be caught inside the button's own handler, because Qt does
        // not support exceptions that pass through its event delivery.
        QTest::mouseClick(refusing, Qt::LeftButton);
        log::detach();

        QCOMPARE(modal::take_shown(), QList{warning(QStringLiteral("Müşteri adı boş olamaz."))});
        QFile written(log_file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(written.readAll());
        QVERIFY2(logged.contains(QStringLiteral("ERROR User action failed")), qPrintable(logged));
        QVERIFY(logged.contains(QStringLiteral("Müşteri adı boş olamaz.")));
    }

    void guarded_returns_the_result_or_nothing() {
        QCOMPARE(guarded(nullptr, [] { return 42; }), std::optional<int>(42));
        QCOMPARE(guarded(nullptr, [] { return true; }), std::optional<bool>(true));
        // A callable without a result still has to tell success from failure, so the return value
        // tests true here and false after the throw of 7 below.
        QVERIFY(guarded(nullptr, [] {}));
        QVERIFY(modal::take_shown().isEmpty());

        // The return type is spelled out because a lambda that only throws would be deduced as
        // void, and this case is about a callable that should have given an int.
        const auto failed =
            guarded(nullptr, []() -> int { throw std::runtime_error("disk full"); });
        QVERIFY(!failed);
        // An int is not a std::exception and has no message to show, so this reaches the general
        // text that closes the list below.
        QVERIFY(!guarded(nullptr, [] { throw 7; }));
        QCOMPARE(modal::take_shown(),
                 (QList{warning(QStringLiteral("disk full")),
                        warning(QStringLiteral("Beklenmeyen bir hata oluştu."))}));
    }

    void confirm_data() {
        QTest::addColumn<int>("action");  // 0 Escape, 1 close, 2 Return, 3 Yes, 4 No
        QTest::addColumn<bool>("answer");
        // The box itself has to end on the No button: a box left open by the responder would
        // also give false, closed by the seam.
        QTest::newRow("Escape") << 0 << false;
        QTest::newRow("closed") << 1 << false;
        // Return has to give the harmless answer, so that a key pressed too quickly does not
        // confirm a deletion.
        QTest::newRow("Return takes the preselected No") << 2 << false;
        QTest::newRow("Yes") << 3 << true;
        QTest::newRow("No") << 4 << false;
    }
    void confirm() {
        QFETCH(int, action);
        // These starting values fail the checks below if the responder never runs: the preselected
        // button would not be No, and the box would count as still open.
        QMessageBox::StandardButton preselected = QMessageBox::NoButton;
        QMessageBox::StandardButton clicked = QMessageBox::NoButton;
        bool still_open = true;
        // The responder acts as the user while confirm is waiting. The cast is unchecked and
        // relies on confirm building a QMessageBox.
        modal::set_next_responder([&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            preselected = box.standardButton(box.defaultButton());
            // Escape and closing the window count in a QMessageBox as a click on its escape
            // button, so clickedButton is expected to be No for actions 0 and 1 as well.
            switch (action) {
                case 0:
                    QTest::keyClick(&box, Qt::Key_Escape);
                    break;
                case 1:
                    box.close();
                    break;
                case 2:
                    // The key goes to the widget with the focus, as a real one would, so this row
                    // depends on No holding the focus and not only on its being the default
                    // button.
                    QTest::keyClick(box.focusWidget(), Qt::Key_Return);
                    break;
                case 3:
                    box.button(QMessageBox::Yes)->click();
                    break;
                case 4:
                    box.button(QMessageBox::No)->click();
                    break;
            }
            // The outcome is read inside the responder, while the reference to the box is known to
            // be valid.
            clicked = box.standardButton(box.clickedButton());
            still_open = box.isVisible();
        });
        QTEST(zembra::confirm(nullptr, QStringLiteral("Müşteri silinsin mi?")), "answer");
        QCOMPARE(preselected, QMessageBox::No);
        QVERIFY(!still_open);
        // Checking the button as well as the answer separates a real No from a box that merely
        // ended without a choice. Only action 3 may end on Yes.
        QCOMPARE(clicked, action == 3 ? QMessageBox::Yes : QMessageBox::No);
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Onay gerekiyor"));
        QCOMPARE(shown[0].kind, modal::Kind::Question);
    }

    void confirm_unanswered_in_a_test_is_no() {
        // With neither a responder nor an answer prepared, the question does not wait and counts
        // as refused. The second call, with Yes prepared, shows that the result does follow the
        // answer.
        QVERIFY(!zembra::confirm(nullptr, QStringLiteral("Devam edilsin mi?")));
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(zembra::confirm(nullptr, QStringLiteral("Devam edilsin mi?")));
    }

    void info_box() {
        info(nullptr, QStringLiteral("Yedek alındı."));
        QCOMPARE(modal::take_shown(),
                 (QList{modal::Shown{modal::Kind::Information, QStringLiteral("Bilgi"),
                                     QStringLiteral("Yedek alındı."), QString()}}));
    }

    void file_dialogs_answer_from_the_seam() {
        // A prepared name serves one dialog: save_file_name uses it up, so open_file_name below
        // gets an empty string.
        modal::set_next_file_name(QStringLiteral("/tmp/Ekstre_C0001.pdf"));
        QCOMPARE(modal::save_file_name(nullptr, QStringLiteral("Ekstreyi kaydet"),
                                       QStringLiteral("Ekstre_C0001_2024-03-05.pdf"),
                                       QStringLiteral("PDF (*.pdf)")),
                 QStringLiteral("/tmp/Ekstre_C0001.pdf"));
        // Nothing prepared: a cancelled dialog, never a window waiting for a user.
        QCOMPARE(modal::open_file_name(nullptr, QStringLiteral("Yedek seç"),
                                       QStringLiteral("/yedek"), QString()),
                 QString());
        const auto shown = modal::take_shown();
        QCOMPARE(shown.size(), 2);
        // The record keeps what the dialog was opened with, the proposed name and the filter, and
        // not the path that was returned.
        QCOMPARE(shown[0], (modal::Shown{modal::Kind::File, QStringLiteral("Ekstreyi kaydet"),
                                         QStringLiteral("Ekstre_C0001_2024-03-05.pdf"),
                                         QStringLiteral("PDF (*.pdf)")}));
    }

    void dialogs_answer_from_the_seam_data() {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("Ok accepts") << true << int(QMessageBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("Cancel rejects")
            << true << int(QMessageBox::Cancel) << int(QDialog::Rejected);
        // The 0 is only a filler, because an unprepared row never passes its answer on.
        QTest::newRow("nothing prepared rejects") << false << 0 << int(QDialog::Rejected);
    }
    void dialogs_answer_from_the_seam() {
        QFETCH(bool, prepared);
        QFETCH(int, answer);
        if (prepared) modal::set_next_answer(QMessageBox::StandardButton(answer));
        QDialog dialog;
        QTEST(modal::exec(dialog), "result");
        // The dialog must not stay on screen after exec has returned, whichever way it was
        // answered.
        QVERIFY(!dialog.isVisible());
    }

    void line_holds_value() {
        std::unique_ptr<QLineEdit> plain(line(QStringLiteral("Ankara")));
        QCOMPARE(plain->text(), QStringLiteral("Ankara"));
        QCOMPARE(plain->echoMode(), QLineEdit::Normal);
        std::unique_ptr<QLineEdit> secret(line(QString(), true));
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
    }

    void pin_line_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("four digits") << "1234"
                                     << "1234";
        QTest::newRow("fifth digit refused") << "12345"
                                             << "1234";
        QTest::newRow("letters refused") << "1a2b"
                                         << "12";
        QTest::newRow("signs refused") << "-1 2."
                                       << "12";
    }
    void pin_line() {
        QFETCH(QString, typed);
        std::unique_ptr<QLineEdit> pin(zembra::pin_line());
        // keyClicks sends one key at a time, so each character is judged on its own and a refused
        // one does not stop the next. For "1a2b" the field takes 1, refuses a, takes 2 and refuses
        // b, which leaves "12".
        QTest::keyClicks(pin.get(), typed);
        QTEST(pin->text(), "text");
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        QCOMPARE(pin->placeholderText(), QStringLiteral("4 haneli PIN"));
        // The hints address on-screen keyboards and do not filter physical keys, so the rows above
        // have to hold without them.
        QCOMPARE(pin->inputMethodHints(), Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    }

    void combo_selects_the_value() {
        const QStringList priorities{"Düşük", "Normal", "Yüksek"};
        // "Yüksek" is the last entry, so the check cannot pass merely because a combo starts on
        // its first one.
        std::unique_ptr<QComboBox> chosen(zembra::combo(priorities, QStringLiteral("Yüksek")));
        QCOMPARE(chosen->count(), 3);
        QCOMPARE(chosen->currentText(), QStringLiteral("Yüksek"));
        std::unique_ptr<QComboBox> first(zembra::combo(priorities));
        QCOMPARE(first->currentText(), QStringLiteral("Düşük"));
    }

    void display_date_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << std::optional<QString>() << "—";
        // This optional holds a value, but the string in it is empty; it has to look the same as
        // no value at all.
        QTest::newRow("empty") << std::optional<QString>(QString()) << "—";
        QTest::newRow("date") << std::optional<QString>("2024-03-05") << "05.03.2024";
        QTest::newRow("timestamp")
            << std::optional<QString>("2024-03-05T14:30:00") << "05.03.2024 14:30";
        // Text that does not parse comes back unchanged, so the user sees what is stored.
        // 2024-02-30 is not rolled over into March, and a timestamp with hour 25 is not cut down
        // to its valid date.
        QTest::newRow("not a date") << std::optional<QString>("abc") << "abc";
        QTest::newRow("bad timestamp")
            << std::optional<QString>("2024-13-05T10:00:00") << "2024-13-05T10:00:00";
        QTest::newRow("turkish date stays") << std::optional<QString>("05.03.2024") << "05.03.2024";
        QTest::newRow("no such day") << std::optional<QString>("2024-02-30") << "2024-02-30";
        QTest::newRow("no such hour")
            << std::optional<QString>("2024-03-05T25:00:00") << "2024-03-05T25:00:00";
        // Seconds and their fraction are dropped from the display, and a timestamp may also lack
        // them: 14:30:00.250 and 14:30 both end as 14:30.
        QTest::newRow("timestamp with fraction")
            << std::optional<QString>("2024-03-05T14:30:00.250") << "05.03.2024 14:30";
        QTest::newRow("timestamp without seconds")
            << std::optional<QString>("2024-03-05T14:30") << "05.03.2024 14:30";
    }
    void display_date() {
        QFETCH(std::optional<QString>, stored);
        QTEST(zembra::display_date(stored), "shown");
    }

    void date_editors_round_trip_through_iso() {
        // The time part is accepted and ignored, so a stored timestamp can fill a plain date
        // field.
        std::unique_ptr<QDateEdit> date(date_edit(QStringLiteral("2024-03-05T14:30:00")));
        QCOMPARE(iso(date.get()), QStringLiteral("2024-03-05"));
        QCOMPARE(date->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QVERIFY(date->calendarPopup());

        std::unique_ptr<QDateTimeEdit> moment(datetime_edit(QStringLiteral("2024-03-05T14:30:00")));
        // The field shows no seconds, yet iso writes them: 14:30 on screen comes back as
        // T14:30:00.
        QCOMPARE(iso(moment.get()), QStringLiteral("2024-03-05T14:30:00"));
        QCOMPARE(moment->displayFormat(), QStringLiteral("dd.MM.yyyy  HH:mm"));
        QVERIFY(moment->calendarPopup());
    }

    void date_editors_stop_at_the_latest_date_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDate>("shown");
        // The rows sit on both sides of the limit: 3000-01-01 is one day too late and is pulled
        // back to 2999-12-31, while 2999-12-31 itself is kept.
        QTest::newRow("calendar's end") << "9999-12-31T10:00:00" << zembra::LATEST_DATE;
        QTest::newRow("just after") << "3000-01-01T00:00:00" << zembra::LATEST_DATE;
        QTest::newRow("the latest") << "2999-12-31T10:00:00" << QDate(2999, 12, 31);
        QTest::newRow("ordinary") << "2024-03-05T10:00:00" << QDate(2024, 3, 5);
    }
    void date_editors_stop_at_the_latest_date() {
        QFETCH(QString, value);
        QFETCH(QDate, shown);
        std::unique_ptr<QDateEdit> date(date_edit(value));
        std::unique_ptr<QDateTimeEdit> moment(datetime_edit(value));
        // The limit is written out here, so changing LATEST_DATE alone makes the test fail.
        QCOMPARE(date->maximumDate(), QDate(2999, 12, 31));
        QCOMPARE(moment->maximumDate(), QDate(2999, 12, 31));
        QCOMPARE(date->date(), shown);
        QCOMPARE(moment->date(), shown);
    }

    void date_editors_start_today_without_a_value_data() {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("not a date") << std::optional<QString>("yarın");
    }
    void date_editors_start_today_without_a_value() {
        QFETCH(std::optional<QString>, value);
        // The day is read before and after the editors are made, because midnight may fall in
        // between; either date is then correct.
        const QDate before = QDate::currentDate();
        std::unique_ptr<QDateEdit> date(date_edit(value));
        std::unique_ptr<QDateTimeEdit> moment(datetime_edit(value));
        const QDate after = QDate::currentDate();
        QVERIFY(date->date() == before || date->date() == after);
        QVERIFY(moment->date() == before || moment->date() == after);
    }

    // A field that cannot be changed is drawn greyed, not white like one that can.
    void disabled_fields_look_disabled_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("date") << 0;
        QTest::newRow("date and time") << 1;
        QTest::newRow("text") << 2;
    }
    void disabled_fields_look_disabled() {
        QFETCH(int, kind);
        // Builds a fresh field on each call, so the enabled and the disabled one differ in nothing
        // but their state.
        const auto make = [kind]() -> std::unique_ptr<QWidget> {
            if (kind == 0) return std::unique_ptr<QWidget>(date_edit(QStringLiteral("2024-03-05")));
            if (kind == 1)
                return std::unique_ptr<QWidget>(
                    datetime_edit(QStringLiteral("2024-03-05T10:00:00")));
            return std::unique_ptr<QWidget>(line(QStringLiteral("metin")));
        };
        const auto background = [](QWidget& field) {
            // A fixed size keeps the sampled point in place: at height 36 it is pixel (3, 18). The
            // field is never shown, so it is polished explicitly to have its style applied before
            // it is drawn.
            field.resize(220, 36);
            field.ensurePolished();
            // Inside the frame, left of the text.
            return QColor(field.grab().toImage().pixel(3, field.height() / 2));
        };
        const std::unique_ptr<QWidget> enabled = make();
        const std::unique_ptr<QWidget> disabled = make();
        // The state is set before the first grab, so the picture is drawn with the disabled style.
        disabled->setEnabled(false);
        QCOMPARE(background(*enabled), QColor(Qt::white));
        QCOMPARE(background(*disabled), QColor("#eef1f5"));
    }
};

QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"
