#pragma once

#include "core/record.h"
#include "ui/main_window/due_notice.h"
#include "ui/main_window/freshness.h"

#include <map>

class QComboBox;
class QLabel;
class QTableWidget;

namespace zembra {

// The widgets and last-read records of the reminders page ("Hatırlatmalar"), and the due items
// the notice found last.
struct RemindersPage {
    // Longer lists are cut here, with a note; a filter or a snooze brings the rest forward.
    static constexpr int LIST_LIMIT = 1000;

    bool building = true;
    QComboBox* filter = nullptr;
    QTableWidget* list = nullptr;
    QLabel* more = nullptr;
    // The reminders shown by the last refresh, by reminder id.
    std::map<qint64, Record> reminder_records;
    // Whether the lines shown still hold, so that an idle tick need not read them again.
    Freshness freshness;
    DueWatch due;
};

}  // namespace zembra
