#pragma once

// Rows placed on pages: a row that does not fit below the rows of a page moves whole to the
// next one; only a row taller than a page's free table area is split into pieces.

#include "reports/layout.h"

#include <functional>
#include <vector>

namespace zembra::reports {

// The part of one row that lies on one page.
struct Piece {
    qint64 row = 0;      // index of the row in the document, from 0
    int first_line = 0;  // its first line within the row; above 0 on a continuation
    int lines = 0;
    int page = 0;  // from 0
    qreal top = 0;
    qreal height() const { return lines * LINE + LINE; }
    bool continued() const { return first_line > 0; }
};
using PieceSink = std::function<void(const Piece&)>;

// Places rows one after another from a given page and position.
class Pager {
  public:
    Pager(const Frame& frame, int page);
    // Places the lines of a row from `from` on: 0 for a whole row, the first line of a page
    // that begins inside a row otherwise.
    void place(qint64 row, int lines, int from, const PieceSink& sink);
    int page() const { return page_; }
    // The page and top of the summary after the rows placed so far.
    std::pair<int, qreal> summary() const;

  private:
    void next_page();
    const Frame& frame_;
    int page_;
    qreal y_;
    bool page_has_rows_ = false;
};

// Where each page begins: a row, and a line inside it for a page that continues a split row.
// A page that holds only the summary begins at the row after the last.
struct PageStart {
    qint64 row = 0;
    int line = 0;
};

struct Pagination {
    std::vector<PageStart> starts;
    int summary_page = 0;
    qreal summary_top = 0;
    bool summary_alone = false;  // on a page after the last row's
    bool empty = false;          // no rows: one line under the table header says so
    int page_count() const { return int(starts.size()); }
};

// Gives the line count of each row in order to `place`; returning false stops early.
using LineCounts = std::function<void(const std::function<bool(qint64 row, int lines)>& place)>;
Pagination paginate(const Frame& frame, const LineCounts& rows);

}  // namespace zembra::reports
