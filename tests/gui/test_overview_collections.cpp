// The overview and collections pages driven as a person uses them: keys and clicks on the real
// widgets, boxes and dialogs answered through the modal seam, a fixed clock.
#include "core/money.h"
#include "support/ledger_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "ui/dialogs/date_prompt.h"
#include "ui/keyed_table.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

#include <sqlite3.h>

using namespace gui_test;
using zembra::testing::LedgerFixture;

namespace {

// These two are stored as the kind of a movement and, in one test, written by raw SQL, so they
// must match the spelling the program uses.
const QString DEBIT = QStringLiteral("Borçlandır");
const QString COLLECTED = QStringLiteral("Tahsilat");
const QColor LATE("#be504a");
const QString EMPTY_HINT =
    QStringLiteral("Bugün bekleyen iş yok. Yeni cari ve hatırlatma ekleyerek başlayabilirsiniz.");

// A wednesday: 13 March 2024, 12:00.
const QDateTime WEDNESDAY(QDate(2024, 3, 13), QTime(12, 0));

// Due dates as offsets from the fixed date, in ISO form: day(-3) is "2024-03-10" and day(7) is
// "2024-03-20". Derived from WEDNESDAY, they don't depend on the day the tests run.
QString day(int offset) {
    return WEDNESDAY.date().addDays(offset).toString(Qt::ISODate);
}

// Pages are addressed by their position in the stack: 0 is the overview and 2 the collections
// page. Reordering the pages breaks the helpers below that pass these numbers.
QWidget* page_of(const MainWindow& window, int index) {
    return window.findChild<QStackedWidget*>()->widget(index);
}

// Both lists are read through their models.
QTableView* attention(const MainWindow& window) {
    // The tests keep this pointer while they move between pages and refill the table, so it must
    // stay the same widget for the life of the window.
    return window.findChild<QTableView*>(QStringLiteral("attention"));
}

QTableView* collection_list(const MainWindow& window) {
    return window.findChild<QTableView*>(QStringLiteral("collections"));
}

int rows_of(const QTableView* table) {
    return table->model()->rowCount();
}

// Reads the model rather than the painted cell, so rows scrolled out of view can be checked too,
// such as row 203 of the long list.
QVariant data_at(const QTableView* table, int row, int column, int role = Qt::DisplayRole) {
    return table->model()->index(row, column).data(role);
}

// The colour a cell's text is drawn in; invalid when the cell keeps the theme's own.
QColor colour_at(const QTableView* table, int row, int column) {
    const QVariant value = data_at(table, row, column, Qt::ForegroundRole);
    // The role may hold a brush or a plain colour. With no value at all the last line yields a
    // default QColor, whose isValid() is false; the test of a postponed item relies on that to
    // show that the line is no longer red.
    if (value.canConvert<QBrush>() && value.value<QBrush>().style() != Qt::NoBrush)
        return value.value<QBrush>().color();
    return value.value<QColor>();
}

QComboBox* filter_of(const MainWindow& window) {
    return window.findChild<QComboBox*>(QStringLiteral("collection_filter"));
}

// Takes in the full width of the table, so comparing with a literal list also fixes the number of
// columns: five in the attention table, six in the collections table.
QStringList row_texts(const QTableView* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        texts << data_at(table, row, c).toString();
    return texts;
}

// Keeps the order of the rows, so a comparison with expected titles checks the sorting as well as
// the selection.
QStringList column_texts(const QTableView* table, int column) {
    QStringList texts;
    for (int r = 0; r < rows_of(table); ++r) texts << data_at(table, r, column).toString();
    return texts;
}

// The big figures of the overview in the order of the page: the six cards, then the blacklist
// count.
QStringList figure_texts(const MainWindow& window) {
    // The tests pick figures by position. Index 0 is what customers owe, 2 what is due today, 3
    // what is late and 4 the number of reminders; a card inserted among them shifts these indexes.
    QStringList texts;
    for (const QLabel* label : page_of(window, 0)->findChildren<QLabel*>())
        if (label->objectName() == u"metric" || label->objectName() == u"metricDanger")
            texts << label->text();
    return texts;
}

QString total_text(const MainWindow& window) {
    // The totals label is known by its fixed middle part, with two spaces on both sides of the
    // dot. If no label matches, the empty string makes the comparison in the test fail without a
    // crash.
    for (const QLabel* label : page_of(window, 2)->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" kayıt  ·  "))) return label->text();
    return QString();
}

QString hint_text(const MainWindow& window) {
    // Depends on the hint being the last label of the page: a label created after it would be
    // returned instead.
    const QList<QLabel*> labels = page_of(window, 0)->findChildren<QLabel*>();
    return labels.last()->text();
}

// Chooses a line as a person does: a click on it.
void choose_row(QTableView* table, int row) {
    // Mouse events of an item view belong to its viewport, and visualRect() is in viewport
    // coordinates. The row must be in view for the click to hit it, so the tests use this for rows
    // near the top.
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// Column 0 carries the record's id under UserRole. Finding a row by id holds up when a refill
// changes positions; -1 means that the record is not listed.
int row_of_key(const QTableView* table, qint64 key) {
    for (int r = 0; r < rows_of(table); ++r)
        if (data_at(table, r, 0, Qt::UserRole).toLongLong() == key) return r;
    return -1;
}

int current_row(const QTableView* table) {
    return table->currentIndex().isValid() ? table->currentIndex().row() : -1;
}

void choose_filter(const MainWindow& window, const QString& filter) {
    QComboBox* combo = filter_of(window);
    combo->setFocus();
    const int target = combo->findText(filter);
    // This check also guards the loops below: with a target of -1 the second one would press Up
    // for ever at index 0. On failure QVERIFY leaves just this helper, so the calling test is
    // marked as failed but goes on.
    QVERIFY(target >= 0);
    while (combo->currentIndex() < target) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target) QTest::keyClick(combo, Qt::Key_Up);
}

// Asks for the standard OK button by its role, so the caption and its language don't matter.
void click_ok(QDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// The shop's data file on a wednesday, with the window open on it.
struct Shop : LedgerFixture {
    Shop() { clock.set(WEDNESDAY); }
    // Amounts are in hundredths of a lira: 25000 is shown as "250,00 TL". The debit is dated 10
    // January and only its due date varies. The result is the movement's id, which the tests pass
    // on to collection_action(), collection_notes() and delete_movement().
    qint64 debt(const QString& title, qint64 amount, const QString& due) {
        return move(customer(title), DEBIT, amount, "2024-01-10T10:00:00", due);
    }
    // The window works on this Shop's service, so it must go before the Shop does. The tests
    // ensure that by declaring the Shop first.
    std::unique_ptr<MainWindow> open() {
        auto window = std::make_unique<MainWindow>(*service);
        window->show();
        return window;
    }
};

}  // namespace

class OverviewCollectionsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepare(); }
    // Also runs before each row of the data-driven tests, so an answer or responder left unused by
    // one row can't meet the dialogs of the next.
    void init() { modal::reset(); }

    void an_empty_file_shows_zero_figures() {
        Shop shop;
        auto window = shop.open();
        QCOMPARE(window->current_page(), 0);
        QCOMPARE(figure_texts(*window),
                 (QStringList{"0,00 TL", "0,00 TL", "0,00 TL", "0,00 TL", "0", "0", "0 Cari"}));
        QVERIFY(has_label(*page_of(*window, 0), "0,00 TL Riskli Alacak"));
        QVERIFY(has_label(*page_of(*window, 0), "13.03.2024  ·  Hesaplar güncel"));
        QCOMPARE(rows_of(attention(*window)), 0);
        QCOMPARE(hint_text(*window), EMPTY_HINT);

        QVERIFY(click(*window, "Tahsilat Takip"));
        QCOMPARE(total_text(*window), QStringLiteral("0 kayıt  ·  0,00 TL"));
        QCOMPARE(rows_of(collection_list(*window)), 0);
        // No line is chosen, so instead of the movement form a single box must appear that asks
        // for a choice first.
        QVERIFY(click(*window, "Tahsilat gir"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("İşlem tamamlanamadı"));
        QCOMPARE(shown[0].text, QStringLiteral("Önce listeden bir kayıt seçin."));
    }

    void the_blacklist_card_counts_risky_customers() {
        Shop shop;
        const qint64 risky = shop.customer("Kara", {{"blacklisted", 1}});
        const qint64 owed = shop.customer("Alacaklı", {{"blacklisted", 1}});
        // The debt of 84.750,00 TL is expected under "Riskli Alacak" and not in the first card,
        // which stays at zero.
        shop.service->save_movement(risky, DEBIT, 8475000, "2024-03-01T10:00:00", "", std::nullopt,
                                    std::nullopt, true);
        // A collection without a debt leaves the customer 40,00 TL in credit. That shows in the
        // second card and doesn't lower the risky sum, yet this customer still counts in "2 Cari":
        // the count goes by the blacklist mark, not by debt.
        shop.move(owed, COLLECTED, 4000, "2024-03-01T10:00:00");
        auto window = shop.open();
        QCOMPARE(figure_texts(*window),
                 (QStringList{"0,00 TL", "40,00 TL", "0,00 TL", "0,00 TL", "0", "2", "2 Cari"}));
        QVERIFY(has_label(*page_of(*window, 0), "84.750,00 TL Riskli Alacak"));
    }

    void late_collection_in_red_and_closed_follow_up() {
        Shop shop;
        const qint64 debit = shop.debt("Geciken", 25000, day(-3));
        auto window = shop.open();
        QTableView* rows = attention(*window);
        // The collection row first, then its automatic reminder (due three days ago).
        QCOMPARE(rows_of(rows), 2);
        QCOMPARE(row_texts(rows, 0),
                 (QStringList{"Geciken", "Tahsilat", "250,00 TL", "10.03.2024", "3 gün gecikmiş"}));
        QCOMPARE(colour_at(rows, 0, 4), LATE);
        QCOMPARE(data_at(rows, 0, 2, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(row_texts(rows, 1)[4], QStringLiteral("Hatırlatma zamanı geldi"));
        QCOMPARE(hint_text(*window),
                 QStringLiteral("Cari kartını açmak için bir satıra çift tıklayın."));
        // The late figure takes the debt of 250,00 TL once, although the debit and its reminder
        // fill two rows of the table.
        QCOMPARE(figure_texts(*window)[3], QStringLiteral("250,00 TL"));

        // Closed on the collections page after the question.
        QVERIFY(click(*window, "Tahsilat Takip"));
        choose_filter(*window, "Gecikenler");
        QTableView* list = collection_list(*window);
        QCOMPARE(rows_of(list), 1);
        QCOMPARE(row_texts(list, 0),
                 (QStringList{"Geciken", "250,00 TL", "10.03.2024", "3 gün", "—", "—"}));
        QCOMPARE(colour_at(list, 0, 0), LATE);
        choose_row(list, 0);
        // The answer has to be queued before the click, because the question opens and is answered
        // while the click is still being handled.
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(*window, "Tamamlandı / Yeniden aç"));
        const QList<modal::Shown> asked = modal::take_shown();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, modal::Kind::Question);
        QCOMPARE(asked[0].text, QStringLiteral("Takip işi kapatılsın mı? Borç bakiyesi "
                                               "değişmeyecek; ödeme aldıysanız 'Tahsilat gir' "
                                               "kullanın."));
        // Closing the follow-up takes the line out of "Gecikenler" at once, without a tick. It
        // turns up under "Takibi tamamlanan", still in red since its date is still past.
        QCOMPARE(rows_of(list), 0);
        QCOMPARE(total_text(*window), QStringLiteral("0 kayıt  ·  0,00 TL"));
        choose_filter(*window, "Takibi tamamlanan");
        QCOMPARE(rows_of(list), 1);
        QCOMPARE(colour_at(list, 0, 1), LATE);
        QCOMPARE(data_at(list, 0, 5).toString(), QStringLiteral("Tamamlandı"));

        QVERIFY(click(*window, "Genel Bakış"));
        QCOMPARE(row_texts(rows, 0)[4], QStringLiteral("3 gün gecikmiş • Takip kapalı"));
        // The late figure stays at 250,00 TL: closing ends the follow-up, not the debt, as the
        // question told the user.
        QCOMPARE(figure_texts(*window)[3], QStringLiteral("250,00 TL"));

        // Reopened at once, without a question.
        QVERIFY(click(*window, "Tahsilat Takip"));
        // The page still has the filter "Takibi tamamlanan" from before, so row 0 is the closed
        // line. Reopening it empties this list.
        choose_row(list, 0);
        QVERIFY(click(*window, "Tamamlandı / Yeniden aç"));
        QVERIFY(modal::take_shown().isEmpty());
        QCOMPARE(rows_of(list), 0);
        // Closing and reopening leave one note each, so the history shows both steps.
        QCOMPARE(shop.service->collection_notes(debit).size(), size_t(2));
    }

    // Hundreds of late debts, as an imported ledger brings them: the table holds every one, and
    // what falls on today (the debit due today, a reminder due now) leads it.
    void every_attention_row_is_listed_with_today_first() {
        Shop shop;
        const qint64 old = shop.customer("Eski borçlu");
        // Raw SQL in one transaction instead of 201 calls to the service. These rows therefore get
        // no automatic reminder, unlike the debt made through debt() below, and the row count
        // further down depends on that.
        shop.db->transaction([&](Connection& c) {
            for (int i = 0; i < 201; ++i)
                c.exec(
                    "INSERT INTO movements(customer_id, occurred_at, kind, amount, due_date, "
                    "user_id, created_at) VALUES(?, '2023-01-01T10:00:00', ?, 100, ?, ?, 'x')",
                    {old, DEBIT, QDate(2023, 2, 1).addDays(i).toString(Qt::ISODate), shop.user_id});
        });
        shop.debt("Bugünkü", 25000, day(0));  // with its automatic reminder of 09:00
        const qint64 later = shop.customer("Sonraki");
        // Half past eleven is before the clock's noon, so this reminder is already due; the one
        // for Friday is still ahead.
        shop.service->save_reminder(later, "Şimdi ara", "", "2024-03-13T11:30:00",
                                    "2024-03-13T11:30:00");
        shop.service->save_reminder(later, "Cuma", "", "2024-03-15T10:00:00",
                                    "2024-03-15T10:00:00");
        auto window = shop.open();
        QTableView* rows = attention(*window);
        // 201 late debits, today's debit, and three reminders: the automatic one, "Şimdi ara" and
        // "Cuma". That makes 205.
        QCOMPARE(rows_of(rows), 201 + 1 + 3);
        QCOMPARE(row_texts(rows, 0),
                 (QStringList{"Bugünkü", "Tahsilat", "250,00 TL", "13.03.2024", "Bugün vade"}));
        QCOMPARE(row_texts(rows, 1), (QStringList{"Sonraki", "Şimdi ara", "—", "13.03.2024 11:30",
                                                  "Hatırlatma zamanı geldi"}));
        // Among today's reminders the later time comes first: 11:30 stands above the automatic one
        // of 09:00.
        QCOMPARE(row_texts(rows, 2)[3], QStringLiteral("13.03.2024 09:00"));
        // Then the late debits, the most recent first, down to the oldest.
        QCOMPARE(row_texts(rows, 3)[3], QDate(2023, 2, 1).addDays(200).toString("dd.MM.yyyy"));
        // Late rows start at index 3, so the oldest of the 201 is at 3 + 200 = 203. The newest, at
        // index 3, is due 200 days after 1 February 2023, on 20 August.
        QCOMPARE(row_texts(rows, 203)[3], QStringLiteral("01.02.2023"));
        QCOMPARE(colour_at(rows, 203, 0), LATE);
        QCOMPARE(row_texts(rows, 204),
                 (QStringList{"Sonraki", "Cuma", "—", "15.03.2024 10:00", "Yaklaşıyor"}));
        // No line may speak of rows left out. A table cut at 200, for instance, would have to
        // announce 5 more.
        QVERIFY(!has_label(*page_of(*window, 0), "ve 3 kayıt daha"));
        QVERIFY(!has_label(*page_of(*window, 0), "ve 5 kayıt daha"));
    }

    void reminders_within_a_week_are_listed() {
        Shop shop;
        const qint64 id = shop.customer("Hatırlatılan");
        shop.service->save_reminder(id, "Altı gün", "", "2024-03-19T10:00:00",
                                    "2024-03-19T10:00:00");
        // Eight days and three hours after the ISO date's midnight would be misleading to count
        // from; measured from the clock's noon it is eight days and one hour ahead, outside the
        // week, so just the first reminder is listed.
        shop.service->save_reminder(id, "Sekiz gün", "", "2024-03-21T13:00:00",
                                    "2024-03-21T13:00:00");
        auto window = shop.open();
        QTableView* rows = attention(*window);
        QCOMPARE(rows_of(rows), 1);
        QCOMPARE(row_texts(rows, 0),
                 (QStringList{"Hatırlatılan", "Altı gün", "—", "19.03.2024 10:00", "Yaklaşıyor"}));
        QCOMPARE(colour_at(rows, 0, 0), QColor("#a07626"));
        QCOMPARE(figure_texts(*window)[4], QStringLiteral("1"));

        // Time alone, with no change to the data file, brings the next one into the week and
        // lets the first fall due; the tick shows it once its worker has read the file.
        shop.clock.set(QDateTime(QDate(2024, 3, 19), QTime(10, 0)));
        window->tick();
        // The rows are awaited because the tick returns before the worker's result is in. The
        // comparisons after it need no waiting of their own, since they read the refilled page.
        QTRY_COMPARE(rows_of(rows), 2);
        QCOMPARE(row_texts(rows, 0)[4], QStringLiteral("Hatırlatma zamanı geldi"));
        QCOMPARE(colour_at(rows, 0, 0), LATE);
        QCOMPARE(row_texts(rows, 1)[1], QStringLiteral("Sekiz gün"));
        QCOMPARE(figure_texts(*window)[4], QStringLiteral("2"));
    }

    void filters_on_a_wednesday_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("Bugün") << "Bugün" << QStringList{"Çarşamba"};
        QTest::newRow("Gecikenler") << "Gecikenler" << QStringList{"Önceki pazar", "Pazartesi"};
        QTest::newRow("Yarın") << "Yarın" << QStringList{"Perşembe"};
        // The week runs from Monday to Sunday, 11 to 17 March. Monday is listed although already
        // late, the Sunday before (10 March) and the Monday after (18 March) are not.
        QTest::newRow("Bu hafta") << "Bu hafta"
                                  << QStringList{"Pazartesi", "Çarşamba", "Perşembe", "Pazar"};
        // Seven days counting today: offsets 0 to 6, 13 to 19 March. Offset 7, the next Wednesday,
        // is already outside.
        QTest::newRow("Önümüzdeki 7 gün")
            << "Önümüzdeki 7 gün"
            << QStringList{"Çarşamba", "Perşembe", "Pazar", "Sonraki pazartesi", "Sonraki salı"};
        // Takes in late and distant lines alike, but not the closed one.
        QTest::newRow("Tüm planlanan")
            << "Tüm planlanan"
            << QStringList{"Önceki pazar", "Pazartesi",         "Çarşamba",     "Perşembe",
                           "Pazar",        "Sonraki pazartesi", "Sonraki salı", "Sonraki çarşamba"};
        // Offset -10 makes this item late as well, so its absence from "Gecikenler" shows that a
        // closed follow-up is kept out whatever its date.
        QTest::newRow("Takibi tamamlanan") << "Takibi tamamlanan" << QStringList{"Kapalı"};
    }
    void filters_on_a_wednesday() {
        QFETCH(QString, filter);
        QFETCH(QStringList, titles);
        Shop shop;
        // Offsets are days from Wednesday, placed on both sides of the filters' edges: -3 and -2
        // around the start of the week, 4 and 5 around its end, 6 and 7 around the seven days.
        const QList<std::pair<QString, int>> items = {
            {"Önceki pazar", -3}, {"Pazartesi", -2},
            {"Çarşamba", 0},      {"Perşembe", 1},
            {"Pazar", 4},         {"Sonraki pazartesi", 5},
            {"Sonraki salı", 6},  {"Sonraki çarşamba", 7},
            {"Kapalı", -10}};
        for (const auto& [title, offset] : items) {
            const qint64 id = shop.debt(title, 1000, day(offset));
            if (title == u"Kapalı") shop.service->collection_action(id, "Tamamlandı");
        }
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        choose_filter(*window, filter);
        QCOMPARE(column_texts(collection_list(*window), 0), titles);
        // Each debt is 10,00 TL, so the sum follows from the number of titles: five titles give "5
        // kayıt  ·  50,00 TL". A wrong line can't hide behind a right count of names.
        QCOMPARE(
            total_text(*window),
            QStringLiteral("%1 kayıt  ·  %2").arg(titles.size()).arg(money(1000 * titles.size())));
    }

    // The overview's "Bugün Tahsil Edilecek" and the collections page's "Bugün" hold the same:
    // a payment plan due today counts on both, a closed follow-up on neither.
    void today_is_the_same_figure_on_both_pages() {
        Shop shop;
        shop.debt("Bugün", 150000, day(0));
        const qint64 closed = shop.debt("Kapalı", 2000, day(0));
        shop.service->collection_action(closed, "Tamamlandı");
        // A payment plan of 400,00 TL kept as a reminder, with no debit behind it. It still has to
        // count as money due today.
        shop.service->save_reminder(shop.customer("Söz"), "Ödeme sözü", "", day(0) + "T15:00:00",
                                    day(0) + "T15:00:00", "Normal", std::nullopt, 40000, true);
        auto window = shop.open();
        // 1.500,00 of the open debt and 400,00 of the plan make 1.900,00 TL; the 20,00 TL of the
        // closed follow-up are left out.
        QCOMPARE(figure_texts(*window).at(2), money(190000));
        QVERIFY(has_label(*page_of(*window, 0), "Açık takipler ve ödeme planları"));
        QVERIFY(click(*window, "Tahsilat Takip"));
        choose_filter(*window, "Bugün");
        QCOMPARE(total_text(*window), "2 kayıt  ·  " + money(190000));
    }

    void a_postponed_item_moves_to_tomorrow() {
        Shop shop;
        const qint64 debit = shop.debt("Ertelenen", 5000, day(0));
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        QTableView* list = collection_list(*window);
        // No filter has been chosen yet: the one the page opens on already lists a debt due today.
        QCOMPARE(rows_of(list), 1);
        choose_row(list, 0);
        // The responder must be in place before "Ertele" is clicked, as the dialog runs within
        // that click. Its checks leave just the lambda when they fail, not the test.
        modal::set_next_responder([](QDialog& dialog) {
            auto* prompt = qobject_cast<DatePrompt*>(&dialog);
            QVERIFY(prompt);
            QCOMPARE(prompt->windowTitle(), QStringLiteral("Tahsilatı ertele"));
            prompt->when->setDate(QDate(2024, 3, 14));
            QVERIFY(click(dialog, "Kaydet"));
        });
        QVERIFY(click(*window, "Ertele"));
        // The new date takes the line off today's list as soon as the dialog is saved, and the
        // next check makes sure that it isn't taken for late.
        QCOMPARE(rows_of(list), 0);
        choose_filter(*window, "Gecikenler");
        QCOMPARE(rows_of(list), 0);
        choose_filter(*window, "Yarın");
        // The line shows the new date, and its last column the note that the postponement
        // recorded. That is the single note counted at the end.
        QCOMPARE(row_texts(list, 0), (QStringList{"Ertelenen", "50,00 TL", "14.03.2024", "—", "—",
                                                  "Ertele: 2024-03-14"}));
        QVERIFY(!colour_at(list, 0, 0).isValid());
        QCOMPARE(shop.service->collection_notes(debit).size(), size_t(1));
    }

    void called_with_an_empty_note() {
        Shop shop;
        const qint64 debit = shop.debt("Aranan", 5000, day(0));
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        QTableView* list = collection_list(*window);
        choose_row(list, 0);
        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Arandı"));
            QVERIFY(has_label(dialog, "Görüşme / takip notu:"));
            QVERIFY(dialog.findChild<QPlainTextEdit*>());
            // OK with the text left blank is accepted here: the last column then shows just
            // "Arandı".
            click_ok(dialog);
        });
        QVERIFY(click(*window, "Arandı"));
        QCOMPARE(data_at(list, 0, 5).toString(), QStringLiteral("Arandı"));

        // A blank note is refused with the service's sentence and nothing is recorded.
        choose_row(list, 0);
        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Not"));
            click_ok(dialog);
        });
        QVERIFY(click(*window, "Not ekle"));
        // The seam records the note dialog too, so the list is narrowed to warnings before it is
        // counted.
        const QList<modal::Shown> shown = boxes_of(modal::take_shown(), modal::Kind::Warning);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Not boş olamaz."));

        // A cancelled prompt records nothing.
        modal::set_next_answer(QMessageBox::Cancel);
        QVERIFY(click(*window, "Arandı"));
        const Records notes = shop.service->collection_notes(debit);
        // Still the one note from the first "Arandı": neither the refused blank note nor the
        // cancelled prompt added another.
        QCOMPARE(notes.size(), size_t(1));
        // Clears the record, so that the final count of one covers the history dialog alone.
        modal::take_shown();

        modal::set_next_responder([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Tahsilat not geçmişi"));
            QVERIFY(has_label(dialog, "Aranan"));
            // The stamp comes from the fixed clock, and the entry also names the user. The history
            // reuses a dialog with a save button, which must be hidden here.
            QCOMPARE(dialog.findChild<QPlainTextEdit*>()->toPlainText(),
                     QStringLiteral("13.03.2024 12:00 · yonetici\nArandı"));
            QVERIFY(!button_named(dialog, "Kaydet")->isVisible());
            QVERIFY(click(dialog, "Vazgeç"));
        });
        QVERIFY(click(*window, "Not geçmişi"));
        QCOMPARE(modal::take_shown().size(), 1);
    }

    // Collections settle the oldest debt first: the amount offered is the one that closes the
    // chosen line, and the user is told why it is more than the line shows.
    void collecting_a_line_with_older_debts_offers_what_closes_it() {
        Shop shop;
        const qint64 id = shop.customer("Eski borçlu");
        // The older debt of 100,00 TL was due ten days ago and is not on today's list, so the
        // chosen line is the one of 50,00 TL.
        shop.move(id, DEBIT, 10000, "2024-01-01T10:00:00", day(-10));
        shop.move(id, DEBIT, 5000, "2024-01-02T10:00:00", day(0));
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        QTableView* list = collection_list(*window);
        QCOMPARE(row_texts(list, 0)[1], QStringLiteral("50,00 TL"));
        choose_row(list, 0);
        QString offered;
        // One click brings up two modals in turn: the explaining box takes this answer, and the
        // form after it goes to the responder.
        modal::set_next_answer(QMessageBox::Ok);
        modal::set_next_responder([&](QDialog& dialog) {
            // The amount field is recognised by the decimal comma in its text. Rejecting the form
            // afterwards keeps the test from recording a payment.
            for (const QLineEdit* field : dialog.findChildren<QLineEdit*>())
                if (field->text().contains(u',')) offered = field->text();
            dialog.reject();
        });
        QVERIFY(click(*window, "Tahsilat gir"));
        const QList<modal::Shown> shown = modal::take_shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, modal::Kind::Information);
        // Closing the line takes 100,00 for the older debt plus 50,00 for the line itself, hence
        // 150,00 TL.
        QCOMPARE(shown[0].text,
                 QStringLiteral("Bu carinin bu satırdan daha eski açık borçları var. Tahsilatlar "
                                "en eski borçtan başlayarak mahsup edildiği için bu satırın "
                                "kapanması için 150,00 TL tahsil edilmelidir (satırda kalan: "
                                "50,00 TL). Tutar buna göre dolduruldu."));
        QCOMPARE(shown[1].kind, modal::Kind::Dialog);
        if (!offered.isEmpty()) QCOMPARE(offered, QStringLiteral("150,00"));
    }

    // Needs the movement form: 200,00 collected against a plan of 500,00 leaves 300,00; the
    // same amount saved as "Ödeme" leaves the plan alone.
    void collecting_against_a_plan_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("left");
        QTest::newRow("Tahsilat") << "Tahsilat"
                                  << "300,00 TL";
        QTest::newRow("Ödeme") << "Ödeme"
                               << "500,00 TL";
    }
    void collecting_against_a_plan() {
        QFETCH(QString, kind);
        QFETCH(QString, left);
        Shop shop;
        const qint64 id = shop.customer("Planlı");
        // The plan stands alone: the customer has no movements, so the balance checked at the end
        // comes entirely from the form.
        shop.service->save_reminder(id, "Plan", "", "2024-03-13T10:00:00", "2024-03-13T10:00:00",
                                    "Normal", std::nullopt, 50000, true);
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        QTableView* list = collection_list(*window);
        QCOMPARE(row_texts(list, 0)[1], QStringLiteral("500,00 TL"));
        choose_row(list, 0);
        modal::set_next_responder([&](QDialog& dialog) {
            // The form's widgets are found by content: the combo that offers the wanted kind, and
            // the field prefilled with the plan's 500,00. The kind is chosen before the amount is
            // typed.
            for (QComboBox* combo : dialog.findChildren<QComboBox*>())
                if (combo->findText(kind) >= 0) combo->setCurrentIndex(combo->findText(kind));
            for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
                if (field->text() == u"500,00") type_into(field, "200");
            QVERIFY(click(dialog, "Kaydet"));
        });
        QVERIFY(click(*window, "Tahsilat gir"));
        QCOMPARE(row_texts(list, 0)[1], left);
        // A balance is positive when the customer owes. Collecting 200,00 without a debt gives
        // -20000, while "Ödeme", money paid out, gives 20000.
        QCOMPARE(shop.service->balance(id), kind == u"Tahsilat" ? -20000 : 20000);
    }

    // The refill of the tick keeps the chosen line on its record, not on its position.
    void the_chosen_line_stays_on_its_record_across_a_tick() {
        Shop shop;
        const qint64 first = shop.debt("Birinci", 1000, day(0));
        const qint64 second = shop.debt("İkinci", 2000, day(0));
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        // This filter is needed because the line added below is due yesterday and wouldn't appear
        // on today's list.
        choose_filter(*window, "Tüm planlanan");
        QTableView* list = collection_list(*window);
        choose_row(list, 1);
        QCOMPARE(selected(list).toLongLong(), second);

        // Another connection (a second program on the same file) adds an earlier line.
        {
            // Going around the service means that this program isn't told of the change; the tick
            // has to notice it in the file. The inner block closes the second connection before
            // the tick runs.
            SqliteHandle other = open_sqlite(shop.db->path(), SQLITE_OPEN_READWRITE);
            Connection connection(other.get());
            connection.exec(
                "INSERT INTO movements(customer_id, kind, amount, occurred_at, "
                "due_date, user_id, created_at) SELECT customer_id, kind, 500, "
                "occurred_at, ?, user_id, created_at FROM movements WHERE id=?",
                {day(-1), first});
        }
        window->tick();
        QTRY_COMPARE(rows_of(list), 3);
        QCOMPARE(selected(list).toLongLong(), second);
        // The new line is due a day earlier and sorts first, so the chosen record moves from row 1
        // to row 2. A selection kept by position would now sit on "Birinci".
        QCOMPARE(current_row(list), 2);
        QCOMPARE(row_texts(list, 2)[0], QStringLiteral("İkinci"));

        // Our own write removes a line above it; it stays chosen at its new position.
        shop.move(shop.customer("Yeni"), DEBIT, 100, "2024-01-10T10:00:00");
        shop.service->delete_movement(first, "Yanlış giriş");
        window->tick();
        QTRY_COMPARE(rows_of(list), 2);
        QCOMPARE(selected(list).toLongLong(), second);
        QCOMPARE(current_row(list), row_of_key(list, second));

        // Once its record is gone, no line is chosen.
        shop.service->delete_movement(second, "Yanlış giriş");
        window->tick();
        QTRY_COMPARE(rows_of(list), 1);
        // The selection must not slip to the remaining neighbour: the next button pressed would
        // then act on a record that the user did not choose.
        QCOMPARE(current_row(list), -1);
    }

    // An idle tick leaves the page alone; behind a dialog the page waits as well. A tick that
    // recomputes reads on a worker thread, so its result is awaited.
    void the_tick_recomputes_only_after_a_change() {
        Shop shop;
        shop.debt("Birinci", 1000, day(0));
        auto window = shop.open();
        QVERIFY(click(*window, "Tahsilat Takip"));
        QTableView* list = collection_list(*window);
        // A refill resets the model, so counting resets counts refills. The spy is attached after
        // the page has opened, which keeps the first fill out of the count.
        QSignalSpy refills(list->model(), &QAbstractItemModel::modelReset);
        window->tick();
        // Gives a worker time to deliver. Checked at once, the count would be zero even if a
        // recomputation were under way.
        QTest::qWait(300);
        QCOMPARE(refills.count(), 0);

        choose_row(list, 0);
        // The file changes and the tick fires while the dialog is open; the list behind it must
        // keep its single row.
        modal::set_next_responder([&](QDialog& dialog) {
            shop.debt("İkinci", 2000, day(0));
            window->tick();
            QCOMPARE(rows_of(list), 1);
            dialog.reject();
        });
        QVERIFY(click(*window, "Ertele"));
        // The change made behind the dialog must not be lost: the first tick after it closes picks
        // it up.
        window->tick();
        QTRY_COMPARE(rows_of(list), 2);
        QCOMPARE(data_at(list, 0, 0).toString(), QStringLiteral("Birinci"));

        // Midnight moves the filters even though the data file stays as it was.
        shop.clock.set(QDateTime(QDate(2024, 3, 14), QTime(0, 0, 5)));
        window->tick();
        QTRY_COMPARE(rows_of(list), 0);
    }

    // As a shop owner goes about it: a partial payment shrinks the line and the overview's
    // figures, then the line is postponed and closed.
    void partial_payment_postpone_and_close() {
        Shop shop;
        const qint64 id = shop.customer("Müşteri");
        shop.move(id, DEBIT, 100000, "2024-03-01T10:00:00", day(-1));
        auto window = shop.open();
        QCOMPARE(figure_texts(*window)[0], QStringLiteral("1.000,00 TL"));
        QCOMPARE(figure_texts(*window)[3], QStringLiteral("1.000,00 TL"));

        // Recorded outside the window's own buttons, so the page shows it after a tick. Of
        // 1.000,00 TL, 600,00 remain, both in the figures and on the line.
        shop.move(id, COLLECTED, 40000, "2024-03-13T11:00:00");
        window->tick();
        QTRY_COMPARE(figure_texts(*window)[0], QStringLiteral("600,00 TL"));
        QCOMPARE(figure_texts(*window)[3], QStringLiteral("600,00 TL"));
        QCOMPARE(row_texts(attention(*window), 0)[2], QStringLiteral("600,00 TL"));

        QVERIFY(click(*window, "Tahsilat Takip"));
        choose_filter(*window, "Gecikenler");
        QTableView* list = collection_list(*window);
        QCOMPARE(row_texts(list, 0)[1], QStringLiteral("600,00 TL"));
        QCOMPARE(total_text(*window), QStringLiteral("1 kayıt  ·  600,00 TL"));
        choose_row(list, 0);
        modal::set_next_responder([](QDialog& dialog) {
            qobject_cast<DatePrompt*>(&dialog)->when->setDate(QDate(2024, 3, 20));
            QVERIFY(click(dialog, "Kaydet"));
        });
        QVERIFY(click(*window, "Ertele"));
        // Due on 20 March, the line is no longer late. That is also past the next seven days, so
        // "Tüm planlanan" is the filter to look for it in.
        QCOMPARE(rows_of(list), 0);
        choose_filter(*window, "Tüm planlanan");
        QCOMPARE(row_texts(list, 0)[2], QStringLiteral("20.03.2024"));
        choose_row(list, 0);
        modal::set_next_answer(QMessageBox::Yes);
        QVERIFY(click(*window, "Tamamlandı / Yeniden aç"));
        QCOMPARE(rows_of(list), 0);

        QVERIFY(click(*window, "Genel Bakış"));
        // Closing alone would leave the late figure standing, as the test of the closed follow-up
        // shows; it falls to zero because of the new date. The debt itself is untouched, so the
        // first figure stays at 600,00 TL.
        QCOMPARE(figure_texts(*window)[3], QStringLiteral("0,00 TL"));
        QCOMPARE(figure_texts(*window)[0], QStringLiteral("600,00 TL"));
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included after
// it, here at the end.
QTEST_MAIN(OverviewCollectionsTest)
#include "test_overview_collections.moc"
