// Pages bring their figures up to date without reading the ledger when nothing changed, and
// without holding the window when they must: the refresh helper on its own with a counting
// computation, then the real pages of the main window with the ledger reads of the window's
// connection counted.
#include "support/ledger_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "ui/keyed_table.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/page_refresh.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableView>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <future>

using namespace gui_test;
using zembra::testing::LedgerFixture;
using zembra::testing::refusal_of;

namespace {

enum class Change { Nothing, Write, OtherChoice, NextDay };

// A page whose figure is one number, computed by a function that counts its calls and, when
// asked to, waits until the test lets it finish.
struct CountingPage {
    QWidget widget;
    QLabel* content = new QLabel(QStringLiteral("önceki"), &widget);
    PageRefresh<int>* refresh = nullptr;
    std::atomic<int> calls = 0;

    CountingPage(Service& service, bool on_worker) {
        refresh = new PageRefresh<int>(
            service,
            [this](int& value) {
                content->setText(QString::number(value));
                return QDateTime(clock::now().date().addDays(1), QTime(0, 0));
            },
            &widget);
        if (on_worker) refresh->set_in_place_bytes(0);
        widget.show();
    }

    void request(const QString& key, int value, std::shared_future<void> release = {}) {
        refresh->request(key, [this, value, release](Connection& c) {
            ++calls;
            // A real read, so that a worker's own connection is used.
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM movements"));
            if (release.valid()) release.wait();
            return value;
        });
    }
};

// Counts the statements on one connection that read the movements.
class MovementReads {
  public:
    explicit MovementReads(Connection& connection) : handle_(connection.handle()) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &MovementReads::seen, this);
    }
    ~MovementReads() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    int take() { return std::exchange(count_, 0); }

  private:
    static int seen(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "movements")) ++static_cast<MovementReads*>(self)->count_;
        return 0;
    }
    sqlite3* handle_;
    int count_ = 0;
};

constexpr int OVERVIEW = 0, CUSTOMERS = 1, COLLECTIONS = 2, REMINDERS = 3, REPORTS = 4;

}  // namespace

Q_DECLARE_METATYPE(Change)

class TestPageRefresh : public QObject {
    Q_OBJECT
    std::unique_ptr<LedgerFixture> data;

  private slots:
    void initTestCase() { prepare(); }
    void init() {
        data = std::make_unique<LedgerFixture>();
        const qint64 customer = data->customer(QStringLiteral("Yıldız Yapı"));
        data->move(customer, QStringLiteral("Borçlandır"), 150000, "2024-03-01T10:00:00",
                   QStringLiteral("2024-03-10"));
    }
    void cleanup() { data.reset(); }

    void a_page_computes_again_only_when_its_figures_may_have_changed_data() {
        QTest::addColumn<bool>("on_worker");
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("calls");
        for (const bool worker : {false, true}) {
            const char* where = worker ? "worker" : "in place";
            QTest::addRow("%s, nothing changed", where) << worker << Change::Nothing << 1;
            QTest::addRow("%s, the file written", where) << worker << Change::Write << 2;
            QTest::addRow("%s, another filter", where) << worker << Change::OtherChoice << 2;
            QTest::addRow("%s, the next day", where) << worker << Change::NextDay << 2;
        }
    }
    void a_page_computes_again_only_when_its_figures_may_have_changed() {
        QFETCH(bool, on_worker);
        QFETCH(Change, change);
        QFETCH(int, calls);
        CountingPage page(*data->service, on_worker);
        page.request(QStringLiteral("Tümü"), 1);
        QTRY_COMPARE(page.content->text(), QStringLiteral("1"));
        QString key = QStringLiteral("Tümü");
        if (change == Change::Write) data->customer(QStringLiteral("Akın Tekstil"));
        if (change == Change::OtherChoice) key = QStringLiteral("Borçlular");
        if (change == Change::NextDay) data->clock.advance_seconds(24 * 3600);
        page.request(key, 2);
        QTRY_VERIFY(!page.refresh->busy());
        QCOMPARE(page.calls.load(), calls);
        QCOMPARE(page.refresh->computations(), quint64(calls));
        QCOMPARE(page.content->text(), calls == 1 ? QStringLiteral("1") : QStringLiteral("2"));
    }

    // While the worker reads, the page keeps what it showed and says it is busy; the new
    // figures replace it once they come.
    void the_page_keeps_its_content_while_busy() {
        CountingPage page(*data->service, true);
        std::promise<void> release;
        page.request(QStringLiteral("Tümü"), 7, release.get_future().share());
        QVERIFY(page.refresh->busy());
        QVERIFY(page.refresh->busy_mark()->isVisible());
        QCOMPARE(page.refresh->busy_mark()->text(), QStringLiteral("Güncelleniyor…"));
        // Asking again for the same while it computes starts nothing new.
        page.request(QStringLiteral("Tümü"), 8);
        QCoreApplication::processEvents();
        QCOMPARE(page.content->text(), QStringLiteral("önceki"));
        release.set_value();
        QTRY_COMPARE(page.content->text(), QStringLiteral("7"));
        QVERIFY(!page.refresh->busy());
        QVERIFY(!page.refresh->busy_mark()->isVisible());
        QCOMPARE(page.calls.load(), 1);
    }

    // The figures of a request that a newer one overtook never reach the page, however late
    // they come.
    void a_result_overtaken_by_a_newer_request_is_dropped_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("the file written meanwhile") << Change::Write;
        QTest::newRow("another filter chosen meanwhile") << Change::OtherChoice;
    }
    void a_result_overtaken_by_a_newer_request_is_dropped() {
        QFETCH(Change, change);
        CountingPage page(*data->service, true);
        QSignalSpy shown(page.refresh, &PageRefreshBase::shown);
        QSignalSpy dropped(page.refresh, &PageRefreshBase::dropped);
        std::promise<void> release;
        page.request(QStringLiteral("Tümü"), 1, release.get_future().share());
        QString key = QStringLiteral("Tümü");
        if (change == Change::Write) data->customer(QStringLiteral("Akın Tekstil"));
        if (change == Change::OtherChoice) key = QStringLiteral("Borçlular");
        page.request(key, 2);
        QTRY_COMPARE(page.content->text(), QStringLiteral("2"));
        QCOMPARE(shown.count(), 1);
        release.set_value();
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(page.content->text(), QStringLiteral("2"));
        QCOMPARE(shown.count(), 1);
        // What is on show is what the page holds: nothing is computed again.
        page.request(key, 3);
        QCOMPARE(page.refresh->computations(), quint64(2));
    }

    // A computation overtaken by a newer request is interrupted, not left to take the
    // processor for as long as it would run.
    void an_overtaken_computation_is_interrupted() {
        CountingPage page(*data->service, true);
        QSignalSpy dropped(page.refresh, &PageRefreshBase::dropped);
        page.refresh->request(QStringLiteral("Tümü"), [](Connection& c) {
            c.scalar(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                               "FROM n WHERE i < 10000000000) SELECT COUNT(*) FROM n"));
            return 1;
        });
        page.request(QStringLiteral("Borçlular"), 2);
        QTRY_COMPARE(page.content->text(), QStringLiteral("2"));
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(page.content->text(), QStringLiteral("2"));
    }

    // Back to the choice on show before the other one's figures came: those are dropped.
    void going_back_to_the_figures_on_show_drops_the_other_request() {
        CountingPage page(*data->service, true);
        QSignalSpy dropped(page.refresh, &PageRefreshBase::dropped);
        page.request(QStringLiteral("Tümü"), 1);
        QTRY_COMPARE(page.content->text(), QStringLiteral("1"));
        std::promise<void> release;
        page.request(QStringLiteral("Borçlular"), 2, release.get_future().share());
        QVERIFY(page.refresh->busy());
        page.request(QStringLiteral("Tümü"), 3);
        QVERIFY(!page.refresh->busy());
        release.set_value();
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(page.content->text(), QStringLiteral("1"));
        QCOMPARE(page.refresh->computations(), quint64(2));
    }

    // A failed computation leaves the page as it was, not busy, and the next request tries
    // again; in place the failure reaches the caller, which shows it.
    void a_failed_computation_is_tried_again_data() {
        QTest::addColumn<bool>("on_worker");
        QTest::newRow("in place") << false;
        QTest::newRow("worker") << true;
    }
    void a_failed_computation_is_tried_again() {
        QFETCH(bool, on_worker);
        CountingPage page(*data->service, on_worker);
        QSignalSpy failed(page.refresh, &PageRefreshBase::failed);
        const auto failing = [](Connection&) -> int {
            throw UserError(QStringLiteral("Veri dosyası okunamadı."));
        };
        if (on_worker) {
            page.refresh->request(QStringLiteral("Tümü"), failing);
            QTRY_COMPARE(failed.count(), 1);
            QCOMPARE(failed.first().first().toString(), QStringLiteral("Veri dosyası okunamadı."));
        } else {
            QCOMPARE(refusal_of([&] { page.refresh->request(QStringLiteral("Tümü"), failing); }),
                     QStringLiteral("Veri dosyası okunamadı."));
        }
        QVERIFY(!page.refresh->busy());
        QCOMPARE(page.content->text(), QStringLiteral("önceki"));
        page.request(QStringLiteral("Tümü"), 4);
        QTRY_COMPARE(page.content->text(), QStringLiteral("4"));
    }

    // The pages of the main window: shown again with nothing changed, none reads the ledger
    // on the window's thread; after a change each reads it again.
    void a_page_shown_again_with_nothing_changed_reads_no_ledger_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("Genel Bakış") << OVERVIEW;
        QTest::newRow("Cariler") << CUSTOMERS;
        QTest::newRow("Tahsilat Takip") << COLLECTIONS;
        QTest::newRow("Raporlar") << REPORTS;
    }
    void a_page_shown_again_with_nothing_changed_reads_no_ledger() {
        QFETCH(int, page);
        MainWindow window(*data->service);
        window.show();
        window.navigate(page);
        window.navigate(REMINDERS);
        MovementReads reads(data->db->connection());
        window.navigate(page);
        QCOMPARE(reads.take(), 0);
        data->move(data->customer(QStringLiteral("Akın Tekstil")), QStringLiteral("Borçlandır"),
                   2500, "2024-03-02T10:00:00", QStringLiteral("2024-03-20"));
        reads.take();
        window.navigate(page);
        QVERIFY(reads.take() > 0);
    }

    // On a large file the customers page reads on a worker: it keeps its rows meanwhile and
    // shows the new ones when they come, without a ledger read on the window's connection.
    void the_customer_list_is_read_beside_the_window() {
        MainWindow window(*data->service);
        window.show();
        window.navigate(CUSTOMERS);
        auto* table = named<QTableView>(window, QStringLiteral("customer_table"));
        QCOMPARE(table->model()->rowCount(), 1);
        for (PageRefreshBase* refresh : window.findChildren<PageRefreshBase*>())
            refresh->set_in_place_bytes(0);
        data->customer(QStringLiteral("Akın Tekstil"));
        MovementReads reads(data->db->connection());
        window.navigate(OVERVIEW);
        window.navigate(CUSTOMERS);
        QCOMPARE(table->model()->rowCount(), 1);
        QLabel* busy = nullptr;
        for (QLabel* mark : window.findChildren<QLabel*>(QStringLiteral("page_busy")))
            if (mark->isVisible()) busy = mark;
        QVERIFY(busy);
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QVERIFY(!busy->isVisible());
        QCOMPARE(reads.take(), 0);
    }
};

QTEST_MAIN(TestPageRefresh)
#include "test_page_refresh.moc"
