#pragma once

#include "ui/main_window/freshness.h"

#include <array>
#include <thread>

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
    Freshness freshness;
    QDateTime valid_until;  // of the figures on show
    // The tick's recomputation runs here, on a read-only connection of its own, so that the
    // window stays responsive; it is joined when the page goes away.
    std::jthread worker;
    bool computing = false;
    // Counts the computations begun; a result arriving after a newer one began is dropped.
    quint64 generation = 0;
};

}  // namespace zembra
