#pragma once

#include "core/overview.h"
#include "ui/main_window/page_refresh.h"

#include <array>

class QLabel;
class QTableView;

namespace zembra {

class ClickableCard;

// The widgets of the overview page ("Genel Bakış") and when its figures were computed.
struct OverviewPage {
    // In the order of the cards: receivable, payable, today, overdue, reminders, customers.
    std::array<QLabel*, 6> figures{};
    ClickableCard* blacklist = nullptr;
    QLabel* blacklist_count = nullptr;
    QLabel* blacklist_amount = nullptr;
    QTableView* attention = nullptr;
    QLabel* hint = nullptr;
    // The age of the last verified database backup; a click opens the backup page.
    ClickableCard* backup_age = nullptr;
    QLabel* backup_age_text = nullptr;
    QDateTime valid_until;  // of the figures on show
    // Owned by the page's widget.
    PageRefresh<Overview>* refresh = nullptr;
};

}  // namespace zembra
