#pragma once

#include <QString>

#include <functional>

namespace zembra {

// One detail row of the general report, as the screen, the printed document and the exports
// use it. A year of a busy shop is hundreds of thousands of these, so they are streamed to
// whoever writes them rather than held.
struct ReportRow {
    qint64 id = 0;
    QString occurred_at;  // stored form, YYYY-MM-DDTHH:MM:SS
    QString customer_title;
    QString customer_code;
    QString kind;
    QString description;
    qint64 amount = 0;  // kuruş
};

// Receives the rows in order; returning false stops the stream.
using RowVisitor = std::function<bool(const ReportRow&)>;
// Gives the rows to a visitor, from the start each time it is called.
using RowSource = std::function<void(const RowVisitor&)>;

}  // namespace zembra
