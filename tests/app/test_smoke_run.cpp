// The acceptance run whole, and with one of its real steps replaced by a failing or hanging
// one: the exit status, the results file and the evidence must say so, and the steps that need
// the broken one are listed as not run.
#include "app/application.h"
#include "app/smoke/runner.h"
#include "app/smoke/session.h"
#include "app/smoke/smoke_test.h"
#include "app/smoke/steps.h"
#include "tests/gui/gui_fixture.h"

#include <QDialog>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include "ui/main_window/main_window.h"

#include <algorithm>

using namespace zembra;
using namespace zembra::smoke;

namespace {

const QString BROKEN = QStringLiteral("broken on purpose");
const QString NO_TRAY = QStringLiteral(
    "this computer lacks a notification area (system tray) for the reminder program");

// The lines of the results file after its header, each split at its tabs.
QList<QStringList> results_in(const QString& folder) {
    QFile file(QDir(folder).filePath(Runner::RESULTS_FILE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QList<QStringList> lines;
    const QStringList all = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (all.value(0) != u"step\tresult\treason\tmilliseconds") return {};
    for (const QString& line : all.mid(1)) lines.append(line.split(u'\t'));
    return lines;
}

QString text_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The program's steps with the one named replaced; the replacement runs whatever this
// computer offers.
std::vector<Step> replaced(const QString& name, std::function<void(Run&)> act, int limit_ms) {
    std::vector<Step> steps = acceptance_steps();
    const auto step = std::find_if(steps.begin(), steps.end(),
                                   [&](const Step& candidate) { return candidate.name == name; });
    if (step == steps.end()) qFatal("no step of that name");
    step->act = std::move(act);
    step->limit_ms = limit_ms;
    step->lacking = {};
    return steps;
}

// A step that neither failed nor was left out: passed, or, for the tray program's step on a
// desktop without a notification area (as offscreen), not run for that reason alone.
void expect_unbroken(const QStringList& line) {
    if (line[0] == u"tray_agent" && !QSystemTrayIcon::isSystemTrayAvailable()) {
        QCOMPARE(line[1], QStringLiteral("not run"));
        QCOMPARE(line[2], NO_TRAY);
        QCOMPARE(line[3], QStringLiteral("0"));
        return;
    }
    QVERIFY2(line[1] == u"passed", qPrintable(line.join(u' ')));
}

}  // namespace

class SmokeRunTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { gui_test::prepare(); }

    // Without a notification area the tray program's step is not run, and says why; the run
    // passes all the same, and every other step passes.
    void the_whole_run_passes() {
        QTemporaryDir evidence;
        const int status = run_acceptance(evidence.path(), acceptance_steps());

        QCOMPARE(status, 0);
        const QList<QStringList> lines = results_in(evidence.path());
        QCOMPARE(lines.size(), qsizetype(acceptance_steps().size()));
        for (const QStringList& line : lines) {
            QCOMPARE(line.size(), 4);
            expect_unbroken(line);
        }
        QVERIFY(text_of(evidence.filePath(Runner::SUMMARY_FILE)).startsWith("PASSED: "));
        // What the steps leave besides their pictures: the printed and the saved statement.
        for (const char* kept : {"ekstre.pdf", "ekstre_yazdirilan.pdf"})
            QVERIFY2(text_of(evidence.filePath(QString::fromLatin1(kept))).startsWith("%PDF"),
                     kept);
    }

    void a_failing_step_fails_the_run_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QStringList>("left_out");
        // Before the first sign-in no window is on screen to be pictured.
        QTest::addColumn<bool>("pictured");
        QTest::newRow("the first step") << "first_run_setup"
                                        << QStringList{"sign_out_after_setup",
                                                       "sign_in",
                                                       "company_details",
                                                       "user_added",
                                                       "pin_changed",
                                                       "customer",
                                                       "sale_with_due_date",
                                                       "payment",
                                                       "collections",
                                                       "overview",
                                                       "reminder",
                                                       "due_notice",
                                                       "statement_pdf",
                                                       "statement_print",
                                                       "report_export",
                                                       "csv_import",
                                                       "xlsx_import",
                                                       "customer_deleted",
                                                       "backup",
                                                       "backup_validation",
                                                       "excel_backup",
                                                       "restore",
                                                       "sign_in_after_restore",
                                                       "restored_data",
                                                       "second_company",
                                                       "sign_out",
                                                       "tray_agent",
                                                       "pin_recovery",
                                                       "sign_out_after_recovery"}
                                        << false;
        QTest::newRow("the payment")
            << "payment" << QStringList{"collections",     "overview",       "statement_pdf",
                                        "statement_print", "report_export",  "excel_backup",
                                        "restored_data",   "second_company", "tray_agent"}
            << true;
        QTest::newRow("the restore") << "restore" << QStringList{"sign_in_after_restore",
                                                                 "restored_data",
                                                                 "second_company",
                                                                 "sign_out",
                                                                 "tray_agent",
                                                                 "pin_recovery",
                                                                 "sign_out_after_recovery"}
                                     << true;
        QTest::newRow("the company details")
            << "company_details" << QStringList{"statement_print"} << true;
        QTest::newRow("a user added") << "user_added" << QStringList{} << true;
        QTest::newRow("the PIN changed") << "pin_changed" << QStringList{} << true;
        QTest::newRow("the due notice") << "due_notice" << QStringList{} << true;
        QTest::newRow("the printed statement") << "statement_print" << QStringList{} << true;
        QTest::newRow("the CSV import") << "csv_import" << QStringList{"customer_deleted"} << true;
        QTest::newRow("the XLSX import") << "xlsx_import" << QStringList{} << true;
        QTest::newRow("a customer deleted") << "customer_deleted" << QStringList{} << true;
        QTest::newRow("the Excel backup") << "excel_backup" << QStringList{} << true;
        QTest::newRow("a second company") << "second_company" << QStringList{} << true;
        // Without a notification area, the reason of the tray program's step is still the
        // failure before it.
        QTest::newRow("the last sign-out")
            << "sign_out" << QStringList{"tray_agent", "pin_recovery", "sign_out_after_recovery"}
            << true;
        // Broken, the tray program's step runs even where there is no notification area; the
        // main window is closed then, so nothing is on screen.
        QTest::newRow("the tray program") << "tray_agent" << QStringList{} << false;
        QTest::newRow("the PIN recovery")
            << "pin_recovery" << QStringList{"sign_out_after_recovery"} << false;
    }
    void a_failing_step_fails_the_run() {
        QFETCH(QString, broken);
        QFETCH(QStringList, left_out);
        QFETCH(bool, pictured);
        QTemporaryDir evidence;
        const int status =
            run_acceptance(evidence.path(), replaced(
                                                broken, [](Run&) { fail(BROKEN); }, 20000));

        QCOMPARE(status, 1);
        const QList<QStringList> lines = results_in(evidence.path());
        QCOMPARE(lines.size(), qsizetype(acceptance_steps().size()));
        for (const QStringList& line : lines) {
            QCOMPARE(line.size(), 4);
            const QString& name = line[0];
            if (name == broken) {
                QCOMPARE(line[1], QStringLiteral("failed"));
                QCOMPARE(line[2], BROKEN);
            } else if (left_out.contains(name)) {
                QCOMPARE(line[1], QStringLiteral("not run"));
                QVERIFY2(line[2].startsWith(QStringLiteral("needs step ")), qPrintable(line[2]));
                QCOMPARE(line[3], QStringLiteral("0"));
            } else {
                expect_unbroken(line);
            }
        }
        QVERIFY(text_of(evidence.filePath(Runner::SUMMARY_FILE)).startsWith("FAILED: "));
        const int position = static_cast<int>(
            std::find_if(lines.begin(), lines.end(),
                         [&](const QStringList& line) { return line[0] == broken; }) -
            lines.begin() + 1);
        QCOMPARE(QFile::exists(evidence.filePath(
                     QStringLiteral("%1_%2.png").arg(position, 2, 10, QChar(u'0')).arg(broken))),
                 pictured);
        for (const QString& name : left_out)
            QVERIFY(QDir(evidence.path()).entryList({"*_" + name + ".png"}).isEmpty());
    }

    // A dialog nobody answers is closed when its step runs out of time; the run goes on.
    void a_hung_dialog_fails_only_its_step() {
        QTemporaryDir evidence;
        bool returned = false;
        const auto hang = [&](Run& run) {
            QDialog dialog(run.current().window());
            dialog.setWindowTitle(QStringLiteral("Kimsenin yanıtlamadığı pencere"));
            modal::set_unattended(false);
            modal::exec(dialog);
            returned = true;
        };
        const int status = run_acceptance(evidence.path(), replaced("reminder", hang, 1000));

        QCOMPARE(status, 1);
        QVERIFY(returned);
        for (const QStringList& line : results_in(evidence.path())) {
            if (line[0] == u"reminder") {
                QCOMPARE(line[1], QStringLiteral("failed"));
                QCOMPARE(line[2], QStringLiteral("did not finish within 1 s"));
                QVERIFY(line[3].toInt() >= 1000);
            } else {
                expect_unbroken(line);
            }
        }
    }
};

int main(int argc, char** argv) {
    zembra::Application application(argc, argv);
    SmokeRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_smoke_run.moc"
