#pragma once

// A shop's data file with a signed-in administrator and a fixed clock, and helpers to read
// and drive the lists of the customers page and the customer card.

#include "core/clock.h"
#include "core/service.h"
#include "tests/gui/gui_fixture.h"
#include "ui/keyed_table.h"

#include <QComboBox>
#include <QFile>
#include <QTableView>

namespace ledger_gui {

using namespace gui_test;
using namespace accounts_test;

// 15 March 2024, 12:00: "today" of every test here.
inline const QDateTime TODAY(QDate(2024, 3, 15), QTime(12, 0));

struct Shop : Workspace {
    clock::Fake clock{TODAY};

    Shop() {
        service->_sign_in(add_user(*db, {"admin"}));
        // No automatic copies: the only backups a test finds are the ones it caused.
        service->save_settings({{"backup_mode", "Kapalı"}});
        db->transaction([&](Connection& c) {
            c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES('last_excel_backup', ?)",
                   {now()});
        });
    }

    qint64 customer(const QString& title, const CustomerFields& extra = {}) {
        CustomerFields fields = extra;
        fields.insert("title", title);
        return service->save_customer(fields);
    }
    qint64 move(qint64 customer_id, const QString& kind, qint64 amount,
                const QString& at = "2024-01-10T10:00:00",
                const std::optional<QString>& due = std::nullopt) {
        return service->save_movement(customer_id, kind, amount, at, QString(), due, std::nullopt,
                                      true);
    }
    void set(qint64 customer_id, const QString& column, int value) {
        db->transaction([&](Connection& c) {
            c.exec(QStringLiteral("UPDATE customers SET %1=? WHERE id=?").arg(column),
                   {value, customer_id});
        });
    }
    qint64 count(const QString& sql, const Params& params = {}) {
        return accounts_test::count(*db, sql, params);
    }
    // Neither the chosen backup folder nor the local fallback can be made: files stand where
    // their folders would go.
    void break_backups() {
        for (const char* name : {"removed-disk", "fallback-backups"}) {
            QFile blocker(dir.filePath(name));
            blocker.open(QIODevice::WriteOnly);
        }
        service->save_settings({{"backup_dir", dir.filePath("removed-disk/Yedekler")}});
    }
};

// The texts of one column, top to bottom as shown.
inline QStringList column_texts(const QTableView& view, int column) {
    QStringList texts;
    for (int r = 0; r < view.model()->rowCount(); ++r)
        texts << view.model()->index(r, column).data().toString();
    return texts;
}

// Clicks the row holding this key, as a person picks a line; false when it is not shown.
inline bool click_row(QTableView& view, const QVariant& key) {
    const std::optional<int> row = model_of(&view)->row_of(key);
    if (!row) return false;
    const QModelIndex index = view.model()->index(*row, 0);
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    return true;
}

// Makes the window the active one, as the desktop does when a window opens or comes back
// to the front; the headless platform leaves that to the program.
inline bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// Replaces the field's text as a person would, also with letters beyond ASCII.
inline void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    type_text(field, text);
}

inline QString text_of(const QWidget& root, const QString& name) {
    const auto* field = root.findChild<QLineEdit*>(name);
    return field ? field->text() : QStringLiteral("(no field %1)").arg(name);
}

}  // namespace ledger_gui
