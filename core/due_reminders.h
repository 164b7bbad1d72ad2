#pragma once

#include "core/database.h"

#include <optional>
#include <vector>

// The comparison half of the due-reminder synchronisation: which automatic reminders differ
// from what their movements want, found by streaming the rows without building records or
// taking a write lock. `Service::_sync_due_reminders` applies what it finds.
namespace zembra::due_reminders {

// One automatic reminder to bring in line, or a dated debit that has none yet.
struct Change {
    qint64 movement_id;
    std::optional<qint64> reminder_id;  // absent: a reminder is to be created
};

struct Plan {
    std::vector<Change> changes;        // in ascending movement id order
    std::vector<std::pair<qint64, qint64>> remaining;  // uncovered amount by movement id, sorted

    // What is left of a dated debit; 0 when its credits cover it.
    qint64 remaining_of(qint64 movement_id) const;
};

// The changes for every customer of the company, or for one customer of it.
Plan plan(Connection& connection, qint64 company_id,
          std::optional<qint64> customer_id = std::nullopt);

// Whether anything differs, compared on one consistent snapshot of the file outside any write
// transaction. The connection must not be inside a transaction.
bool out_of_step(Connection& connection, qint64 company_id);

}  // namespace zembra::due_reminders
