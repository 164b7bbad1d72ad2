/*
 * Acts on widgets with QTest mouse and key events instead of calling their slots, so a step takes
 * the same route as user input. Several helpers then read the widget's state back and fail the
 * step when the event had no effect. Steps usually start from main_window, find a control by its
 * caption or key, and act on it. Answers to modal dialogs are prepared beforehand with respond,
 * which carries failures out through the Run.
 */
#include "app/smoke/drive.h"

#include "app/smoke/session.h"
#include "ui/main_window/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace zembra::smoke {

MainWindow& main_window(Run& run) {
    MainWindow* window = run.current().window();
    expect(window && !window->exit_code() && window->isVisible(),
           QStringLiteral("no main window is open"));
    return *window;
}

void open_page(MainWindow& window, const QString& caption) {
    for (QPushButton* candidate : window.findChildren<QPushButton*>())
        if (candidate->objectName() == u"nav" && candidate->text() == caption) {
            QTest::mouseClick(candidate, Qt::LeftButton);
            expect(candidate->isChecked(),
                   QStringLiteral("the page \"%1\" did not open").arg(caption));
            return;
        }
    fail(QStringLiteral("the sidebar has no page \"%1\"").arg(caption));
}

QPushButton& button_named(const QWidget& root, const QString& caption) {
    QPushButton* first = nullptr;
    for (QPushButton* candidate : root.findChildren<QPushButton*>()) {
        if (candidate->text() != caption) continue;
        // A visible match wins at once. A hidden one is only remembered, so a same-named button on
        // a hidden page does not shadow the one on screen.
        if (candidate->isVisible()) return *candidate;
        if (!first) first = candidate;
    }
    if (!first) fail(QStringLiteral("no button \"%1\" in \"%2\"").arg(caption, root.windowTitle()));
    return *first;
}

void click(const QWidget& root, const QString& caption) {
    QPushButton& target = button_named(root, caption);
    expect(target.isEnabled(), QStringLiteral("button \"%1\" is disabled").arg(caption));
    QTest::mouseClick(&target, Qt::LeftButton);
}

void tick(QCheckBox& box) {
    // Aims 8 pixels from the left edge at mid-height, because the centre of a stretched check box
    // can lie beyond its label, where a click does nothing.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
}

void type_text(QWidget& widget, const QString& text) {
    // The letter travels as the event's text with an unknown key code, so one such as "ş" needs no
    // key of its own.
    for (const QChar letter : text)
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(letter),
                            Qt::NoModifier);
}

void retype(QLineEdit& field, const QString& text) {
    field.setFocus();
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    type_text(field, text);
}

void choose_entry(QComboBox& combo, const QString& text) {
    const int target = combo.findText(text);
    expect(target >= 0, QStringLiteral("no entry \"%1\" in a drop-down").arg(text));
    combo.setFocus();
    // Going from entry 1 to entry 4 takes three Down presses. The guard allows at most count()
    // presses, so a drop-down that ignores the keys ends in the check below and not in an endless
    // loop.
    for (int guard = 0; combo.currentIndex() < target && guard < combo.count(); ++guard)
        QTest::keyClick(&combo, Qt::Key_Down);
    for (int guard = 0; combo.currentIndex() > target && guard < combo.count(); ++guard)
        QTest::keyClick(&combo, Qt::Key_Up);
    expect(combo.currentIndex() == target,
           QStringLiteral("the drop-down did not move to \"%1\"").arg(text));
}

// The responder keeps a reference to run, which must therefore outlive it, but owns act.
modal::Responder respond(Run& run, std::function<void(QDialog&)> act) {
    return [&run, act = std::move(act)](QDialog& dialog) {
        try {
            act(dialog);
        } catch (const StepFailure& failure) {
            run.note_failure(failure.reason());
        } catch (const std::exception& failure) {
            run.note_failure(QString::fromUtf8(failure.what()));
        }
    };
}

void open_tab(QTabWidget& tabs, const QString& caption) {
    for (int index = 0; index < tabs.count(); ++index)
        // A tab may add a count to its caption: "Güvenlik yedekleri (3)".
        if (tabs.tabText(index) == caption ||
            tabs.tabText(index).startsWith(caption + QStringLiteral(" ("))) {
            QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {},
                              tabs.tabBar()->tabRect(index).center());
            expect(tabs.currentIndex() == index,
                   QStringLiteral("the tab \"%1\" did not open").arg(caption));
            return;
        }
    fail(QStringLiteral("no tab \"%1\"").arg(caption));
}

bool activate(QWidget& window) {
    window.activateWindow();
    window.raise();
    // Activation is up to the window system and may come later, so this processes events for up to
    // 3 seconds and returns false if the window is still not active.
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 3000);
}

QStringList column_texts(const QTableView& view, int column) {
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

void click_line(QTableView& view, int row) {
    const QModelIndex index = view.model()->index(row, 0);
    // A row scrolled out of view has its rectangle outside the viewport, where the click would
    // miss it.
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
}

int line_of(const QTableView& view, qint64 key) {
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Qt::UserRole).toLongLong() == key) return row;
    // Callers must check for -1 before they use the result as a row.
    return -1;
}

}  // namespace zembra::smoke
