// The window's keys: Ctrl+1 to Ctrl+7 open the pages in the order of their buttons, Ctrl+K
// the quick search over the customers.
#include "ui/main_window/main_window.h"
#include "ui/main_window/quick_search.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace zembra {

void MainWindow::build_shortcuts() {
    for (int index = 0; index < static_cast<int>(nav_.size()); ++index) {
        const QKeySequence keys(QStringLiteral("Ctrl+%1").arg(index + 1));
        nav_[index]->setToolTip(QStringLiteral("%1 (%2)").arg(
            nav_[index]->text(), keys.toString(QKeySequence::PortableText)));
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, index] { guarded(this, [this, index] { navigate(index); }); });
    }
    auto* search = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), this);
    connect(search, &QShortcut::activated, this,
            [this] { guarded(this, [this] { open_quick_search(); }); });
}

void MainWindow::open_quick_search() {
    QuickSearch search(this, s);
    if (modal::exec(search) == QDialog::Accepted && search.chosen())
        open_customer(*search.chosen());
}

}  // namespace zembra
