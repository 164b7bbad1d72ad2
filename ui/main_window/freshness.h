#pragma once

#include "core/data_stamp.h"

#include <QDateTime>

#include <optional>

namespace zembra {

class Service;

// Whether what a page last computed still holds: the data file unchanged since (by this
// connection or any other), the same company active, and the moment at which time alone would
// change the page not yet come. Lets the periodic refresh skip the recomputation of a large
// ledger when nothing changed.
class Freshness {
  public:
    // Taken before the computation starts, so that a write during it counts as a change.
    static DataStamp stamp(Service& service);
    void mark(Service& service, const DataStamp& before, const QDateTime& valid_until);
    bool current(Service& service) const;
    void forget() { stamp_.reset(); }

  private:
    std::optional<DataStamp> stamp_;
    std::optional<qint64> company_;
    QDateTime until_;
};

}  // namespace zembra
