#pragma once

// Helpers shared by the tests of the sign-in and recovery dialogs and the main window.

#include "core/accounts_fixture.h"
#include "tests/ui/kit_test.h"
#include "ui/modal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace gui_test {

using namespace zembra;

// The program's look and locale, and boxes nobody prepared an answer for close at once.
inline void prepare() {
    prepare_kit();
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

// The button with this caption that a person can see (pages of the main window share captions
// such as "Tamamlandı / Yeniden aç"); the first one with it when none is visible.
inline QPushButton* button_named(const QWidget& root, const QString& text) {
    QPushButton* first = nullptr;
    for (QPushButton* candidate : root.findChildren<QPushButton*>()) {
        if (candidate->text() != text) continue;
        if (candidate->isVisible()) return candidate;
        if (!first) first = candidate;
    }
    return first;
}

// Clicks the button with this caption; false when the window has none.
inline bool click(const QWidget& root, const QString& text) {
    QPushButton* target = button_named(root, text);
    if (!target) return false;
    QTest::mouseClick(target, Qt::LeftButton);
    return true;
}

// Clicks a check box on its box, which is where a person clicks it.
inline void tick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

template <typename Widget = QLineEdit>
Widget* named(const QWidget& root, const QString& name) {
    return root.findChild<Widget*>(name);
}

// Types text key by key, also letters beyond ASCII that QTest::keyClicks refuses.
inline void type_text(QWidget* widget, const QString& text) {
    for (const QChar letter : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), Qt::NoModifier);
}

// Replaces the field's text as a person would: select all, then type.
inline void type_into(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

inline bool has_label(const QWidget& root, const QString& text) {
    for (const QLabel* candidate : root.findChildren<QLabel*>())
        if (candidate->text() == text) return true;
    return false;
}

// Backup files of a folder whose names begin with the prefix and an underscore.
inline QStringList backups_in(const QString& folder, const QString& prefix) {
    return QDir(folder).entryList({prefix + QStringLiteral("_*.backup")}, QDir::Files);
}

inline QList<modal::Shown> boxes_of(const QList<modal::Shown>& shown, modal::Kind kind) {
    QList<modal::Shown> found;
    for (const modal::Shown& entry : shown)
        if (entry.kind == kind) found.append(entry);
    return found;
}

}  // namespace gui_test
