// The tray agent's pop-up as it appears in the screen's corner.
#include "agent/notice_text.h"
#include "agent/reminder_popup.h"

#include <QApplication>
#include <QDir>

using namespace zembra;
using namespace zembra::agent;

// Renders the pop-up twice, once with a title, a description and an amount, and once with only the
// text for a count of three, and writes each as a PNG file into the folder. The result is true
// only when both files were saved.
bool save_agent_popups(const QDir& folder) {
    auto save = [&](const PopupContent& content, const QString& name) {
        ReminderPopup popup(content, [] {}, [] {});
        // The pop-up lives on the stack, so closing it must not delete it.
        popup.setAttribute(Qt::WA_DeleteOnClose, false);
        popup.show();
        popup.adjustSize();
        QApplication::processEvents();
        const bool saved = popup.grab().save(folder.filePath(name + QStringLiteral(".png")));
        popup.hide();
        return saved;
    };
    bool saved = save({true, QStringLiteral("Yılmaz Gıda Ltd. Şti."),
                       QStringLiteral("Çek tahsili için arayın"), 1250050,
                       QStringLiteral("2024-03-05T09:00:00")},
                      QStringLiteral("agent_popup"));
    saved &= save({false, {}, count_text(3), std::nullopt, QStringLiteral("2024-03-05T09:00:00")},
                  QStringLiteral("agent_popup_several"));
    return saved;
}
