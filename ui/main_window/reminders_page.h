#pragma once

#include "core/record.h"
#include "ui/main_window/due_notice.h"
#include "ui/main_window/freshness.h"

#include <map>

class QComboBox;
class QTableView;

namespace zembra {

// The widgets and last-read records of the reminders page ("Hatırlatmalar"), and the due items
// the notice found last.
struct RemindersPage {
    bool building = true;
    QComboBox* filter = nullptr;
    QTableView* list = nullptr;
    // The reminders shown by the last refresh, by reminder id.
    std::map<qint64, Record> reminder_records;
    // Whether the lines shown still hold, so that an idle tick need not read them again.
    Freshness freshness;
    DueWatch due;
};

}  // namespace zembra
