#pragma once

#include "core/database.h"

namespace zembra {

// A cheap mark of the data file's state as one connection sees it: two equal stamps mean
// nothing was written in between, by this connection or by any other, so whatever was computed
// from the file then still holds.
struct DataStamp {
    qint64 others = 0;  // PRAGMA data_version: moves when another connection commits a change
    qint64 own = 0;     // rows this connection has changed since it was opened
    bool operator==(const DataStamp&) const = default;
};

DataStamp data_stamp(Connection& connection);

}  // namespace zembra
