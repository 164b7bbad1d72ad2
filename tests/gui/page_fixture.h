#pragma once

// Helpers of the settings and backup page tests: a signed-in data folder whose automatic
// backups stay quiet unless a test asks for them, and the whole content of its data file.

#include "tests/gui/gui_fixture.h"

#include "core/clock.h"

#include <QFile>
#include <QTabWidget>
#include <QTableWidget>

namespace page_test {

using namespace zembra;
using namespace accounts_test;

struct SignedIn : Workspace {
    qint64 admin_id = 0;
    explicit SignedIn(const QString& role = QStringLiteral("admin")) {
        admin_id = add_user(*db, {QStringLiteral("admin")});
        service->_sign_in(admin_id);
        service->save_settings({{QStringLiteral("backup_mode"), QStringLiteral("Kapalı")},
                                {QStringLiteral("last_excel_backup"), zembra::now()}});
        if (role != u"admin") service->_sign_in(add_user(*db, {QStringLiteral("kasiyer"), role}));
    }
    QString folder() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }
};

// Every row of every table, as one text: equal texts mean the data did not change.
inline QString whole_state(Database& db) {
    QString state;
    for (const Record& table : db.rows(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))) {
        const QString name = table.text(QStringLiteral("name"));
        state += name + u'\n';
        for (const Record& row :
             db.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name))) {
            for (const QVariant& value : row.values())
                state += (value.isNull() ? QStringLiteral("<null>") : value.toString()) + u'|';
            state += u'\n';
        }
    }
    return state;
}

// Replaces a field's text key by key, Turkish letters included.
inline void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    gui_test::type_text(field, text);
}

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("test file not written");
}

// The texts of the warning boxes shown since the last look.
inline QStringList warnings() {
    QStringList texts;
    for (const modal::Shown& box : gui_test::boxes_of(modal::take_shown(), modal::Kind::Warning))
        texts.append(box.text);
    return texts;
}

inline QStringList cells(const QTableWidget* table, int row) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts.append(table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

}  // namespace page_test
