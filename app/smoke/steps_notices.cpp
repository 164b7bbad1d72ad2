// The announcements of due reminders: the main window's notice, shown by its periodic tick and
// answered with "Göster"; and the tray program, started beside the run while the main window
// is closed, announcing a reminder that fell due meanwhile.
#include "app/smoke/drive.h"
#include "app/smoke/session.h"
#include "app/smoke/steps.h"
#include "core/clock.h"
#include "core/config.h"
#include "ui/main_window/main_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

namespace zembra::smoke {
namespace {

const QString NOTICE_TITLE = QStringLiteral("Tahsilat ve hatırlatma bildirimi");
const QString CALL_BACK = QStringLiteral("Geri arama");
const QString CARGO = QStringLiteral("Kargo ödemesi");
constexpr int AGENT_WAIT_MS = 10000;
constexpr int AGENT_END_MS = 3000;
constexpr int POPUP_DRAWN_MS = 700;

QString minute_ago() {
    return clock::now().addSecs(-60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Who claimed the announcement of this reminder: "app", "agent", or nobody yet.
QString claimed_by(Run& run, qint64 reminder_id) {
    const auto claim = run.current().service().db().one(
        QStringLiteral("SELECT claimed_by FROM reminder_notifications WHERE ref_id=?"),
        {reminder_id});
    return claim ? claim->text(QStringLiteral("claimed_by")) : QString();
}

bool shows_text(const QWidget& window, const QString& text) {
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text().contains(text)) return true;
    return false;
}

void due_notice(Run& run) {
    MainWindow& window = main_window(run);
    Service& service = run.current().service();
    const QString due = minute_ago();
    const qint64 id = service.save_reminder(run.facts.customer_id, CALL_BACK, QString(), due, due);
    open_page(window, QStringLiteral("Hatırlatmalar"));
    // What the window's 30-second timer does, at once.
    window.tick();
    expect(run.wait_for([&] { return window.notice && window.notice->isVisible(); }),
           QStringLiteral("no notice of the due reminder was shown"));
    QDialog& notice = *window.notice;
    expect(notice.windowTitle() == NOTICE_TITLE,
           QStringLiteral("the notice is titled \"%1\"").arg(notice.windowTitle()));
    expect(shows_text(notice, run.facts.customer_title + QStringLiteral(" • ") + CALL_BACK),
           QStringLiteral("the notice does not name the customer and the reminder"));
    expect(claimed_by(run, id) == u"app",
           QStringLiteral("the notice did not claim the reminder from the tray program"));
    run.shot(notice);
    click(notice, QStringLiteral("Göster"));
    expect(run.wait_for([&] { return !window.notice; }),
           QStringLiteral("\"Göster\" did not close the notice"));
    expect(window.current_page() == 0, QStringLiteral("\"Göster\" did not lead to the overview"));
    // Answered for this window only: a new tick within its pause shows nothing again.
    window.tick();
    expect(!window.notice, QStringLiteral("the answered notice came back at the next tick"));
    // Done, so that no later window of the run announces it again.
    service.reminder_action(id, std::nullopt, true);
}

// Where the tray program lies: beside this program, as installed and as built.
QString agent_program() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("KORVA_Cari_Reminder"));
}

// The tray program of the step, ended however the step ends.
class AgentProcess {
  public:
    AgentProcess(const QString& program, const QString& data_folder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVA_DATA_DIR"), data_folder);
        environment.insert(QStringLiteral("ZEMBRA_TEST_AGENT_POLL_MS"), QStringLiteral("250"));
        // A click on its notice must not start a second main program beside the run.
        environment.insert(QStringLiteral("ZEMBRA_TEST_MAIN_PROGRAM"), QStringLiteral("/"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program, {});
    }
    ~AgentProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(AGENT_END_MS)) {
            process_.kill();
            process_.waitForFinished(AGENT_END_MS);
        }
    }
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    bool started() { return process_.waitForStarted(AGENT_END_MS); }
    bool running() const { return process_.state() == QProcess::Running; }

  private:
    QProcess process_;
};

QString agent_log(Run& run) {
    QFile file(QDir(run.data_folder()).filePath(QStringLiteral("logs/reminder_agent.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void tray_agent(Run& run) {
    Session& session = run.current();
    expect(!session.window(), QStringLiteral("the main window is open"));
    const QString program = agent_program();
    expect(QFileInfo(program).isExecutable(),
           QStringLiteral("the tray program %1 is missing").arg(program));
    // A reminder that fell due while the main program was closed.
    Database& db = session.service().db();
    const auto admin = db.one(QStringLiteral("SELECT id FROM users WHERE username='admin'"));
    expect(admin.has_value(), QStringLiteral("the administrator is missing"));
    const QString due = minute_ago();
    const qint64 id = db.connection().insert(
        QStringLiteral("INSERT INTO reminders (customer_id, title, event_at, notify_at, user_id, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
        {run.facts.customer_id, CARGO, due, due, admin->integer(QStringLiteral("id")), due});

    AgentProcess agent(program, run.data_folder());
    expect(agent.started(), QStringLiteral("the tray program did not start"));
    const QString announced = QStringLiteral("REMINDER_ANNOUNCED: %1").arg(id);
    expect(run.wait_for([&] { return agent_log(run).contains(announced); }, AGENT_WAIT_MS),
           QStringLiteral("the tray program did not announce the reminder"));
    expect(claimed_by(run, id) == u"agent",
           QStringLiteral("the tray program did not claim the reminder it announced"));
    expect(run.wait_for([&] { return agent_log(run).contains(u"REMINDER_POPUP_SHOWN"); }),
           QStringLiteral("the tray program showed no pop-up"));
    expect(agent.running(), QStringLiteral("the tray program ended after the announcement"));
    // The pop-up is drawn by the other process some moments after it says it is shown.
    QTest::qWait(POPUP_DRAWN_MS);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        run.picture = screen->grabWindow(0).toImage();
    QFile log(QDir(run.evidence).filePath(QStringLiteral("reminder_agent.log")));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) log.write(agent_log(run).toUtf8());
}

std::optional<QString> no_tray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) return std::nullopt;
    return QStringLiteral("a notification area (system tray) for the reminder program");
}

}  // namespace

std::vector<Step> notice_steps() {
    return {{QStringLiteral("due_notice"), {QStringLiteral("customer")}, 20000, due_notice}};
}

std::vector<Step> tray_steps() {
    return {{QStringLiteral("tray_agent"),
             {QStringLiteral("sign_out"), QStringLiteral("restored_data")},
             20000,
             tray_agent,
             no_tray}};
}

}  // namespace zembra::smoke
