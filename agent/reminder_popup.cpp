/*
 * Builds the reminder card as a frameless window that stays on top, and puts it in the corner of
 * the primary screen. The constructor stacks the heading, the details and two buttons, and each
 * button closes the window before it runs its callback. Showing comes before placing, because the
 * final size is needed for the position. The window deletes itself on closing, so a holder of a
 * pointer to it must notice when it goes.
 */
#include "agent/reminder_popup.h"

#include "agent/notice_text.h"
#include "core/money.h"
#include "ui/branding.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra::agent {
namespace {

constexpr int LOGO_HEIGHT = 24;

QLabel* styled(const QString& text, const QString& style, const QString& object_name = {}) {
    QLabel* widget = label(text, object_name);
    widget->setStyleSheet(style);
    return widget;
}

QHBoxLayout* header(bool missed) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const QPixmap logo(LOGO.path());
    // If the logo cannot be loaded, the row holds the heading alone.
    if (!logo.isNull()) {
        auto* picture = new QLabel;
        picture->setPixmap(logo.scaledToHeight(LOGO_HEIGHT, Qt::SmoothTransformation));
        row->addWidget(picture);
    }
    row->addWidget(styled(popup_heading(missed), QStringLiteral("font-size: 12pt; padding: 0px;"),
                          QStringLiteral("brand")),
                   1);
    return row;
}

}  // namespace

ReminderPopup::ReminderPopup(const PopupContent& content, std::function<void()> on_show,
                             std::function<void()> on_snooze)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(POPUP_WIDTH);
    setWindowTitle(popup_heading(content.missed));

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(6);
    column->addLayout(header(content.missed));
    if (!content.customer_title.isEmpty())
        column->addWidget(
            styled(content.customer_title,
                   QStringLiteral("font-size: 11pt; font-weight: 700; color: #152a3a;"),
                   QStringLiteral("popupCustomer")));
    column->addWidget(label(content.title, QStringLiteral("subheading")));
    // A missing amount and an amount of 0 both leave the line out.
    if (content.amount && *content.amount != 0)
        column->addWidget(
            styled(money(*content.amount),
                   QStringLiteral("font-size: 13pt; font-weight: 700; color: #245fa8;"),
                   QStringLiteral("popupAmount")));
    column->addWidget(label(QStringLiteral("Zaman: ") + display_time(content.notify_at),
                            QStringLiteral("subheading")));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // With WA_DeleteOnClose, close() only schedules the deletion, so the button and the captured
    // callback still exist when on_snooze runs. The other button relies on the same order.
    buttons->addWidget(button(QStringLiteral("Daha sonra (15 dk)"), [this, on_snooze] {
        close();
        on_snooze();
    }));
    buttons->addWidget(button(
        QStringLiteral("Göster"),
        [this, on_show] {
            close();
            on_show();
        },
        true));
    column->addLayout(buttons);
}

void ReminderPopup::show_bottom_right() {
    show();
    // A zero timer runs place on a later turn of the event loop, after show() has returned.
    QTimer::singleShot(0, this, [this] { place(); });
}

void ReminderPopup::place() {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On an area of 1920 by 1040 at the
        // origin, a card 340 wide and 200 high goes to x = 1920 - 340 - 16 = 1564 and y = 1040 -
        // 200 - 210 = 630.
        move(area.right() + 1 - width() - POPUP_MARGIN,
             area.bottom() + 1 - height() - POPUP_BOTTOM_CLEARANCE);
    }
    raise();
    activateWindow();
}

}  // namespace zembra::agent
