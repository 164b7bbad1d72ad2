/*
 * Turns the line counts of rows into page starts and a place for the summary. A Pager keeps one
 * running position, which paginate feeds from page 0 in row order. Drawing can later start a new
 * Pager at a recorded page start and get the same breaks.
 */
#include "reports/pagination.h"

#include <algorithm>
#include <cmath>

namespace zembra::reports {

Pager::Pager(const Frame& frame, int page) : frame_(frame), page_(page), y_(frame.rows_top(page)) {}

void Pager::next_page() {
    ++page_;
    y_ = frame_.rows_top(page_);
    page_has_rows_ = false;
}

void Pager::place(qint64 row, int lines, int from, const PieceSink& sink) {
    const qreal footer_top = frame_.page.footer_top();
    int rest = lines - from;
    // Without the page_has_rows_ test, a row taller than a page would leave an empty page behind
    // it.
    if (page_has_rows_ && y_ + rest * LINE + LINE > footer_top) next_page();
    for (;;) {
        // With 100 points free, (100 - 12) / 12 gives 7 lines; the minimum of one makes sure the
        // loop ends.
        const int room = std::max(1, int(std::floor((footer_top - y_ - LINE) / LINE)));
        const Piece piece{row, from, std::min(rest, room), page_, y_};
        sink(piece);
        page_has_rows_ = true;
        if (rest <= room) {
            y_ += piece.height();
            return;
        }
        from += room;
        rest -= room;
        next_page();
    }
}

std::pair<int, qreal> Pager::summary() const {
    if (y_ + frame_.summary_height() > frame_.page.footer_top())
        return {page_ + 1, frame_.rows_top(page_ + 1)};
    return {page_, y_};
}

Pagination paginate(const Frame& frame, const LineCounts& rows) {
    Pagination result;
    result.starts.push_back({});
    Pager pager(frame, 0);
    qint64 count = 0;
    rows([&](qint64 row, int lines) {
        pager.place(row, lines, 0, [&](const Piece& piece) {
            // The page grows by at most one between pieces, so one push is enough.
            if (piece.page >= result.page_count())
                result.starts.push_back({piece.row, piece.first_line});
        });
        count = row + 1;
        return true;
    });
    // A period without rows still shows its table, with one line that says so.
    result.empty = count == 0;
    // Takes up the height of one line, so that the summary starts below that text.
    if (result.empty) pager.place(0, 1, 0, [](const Piece&) {});
    std::tie(result.summary_page, result.summary_top) = pager.summary();
    result.summary_alone = result.summary_page >= result.page_count();
    if (result.summary_alone) result.starts.push_back({count, 0});
    return result;
}

}  // namespace zembra::reports
