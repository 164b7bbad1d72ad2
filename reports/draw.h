#pragma once

// The drawing of one page's parts at the fixed positions of the layout.

#include "reports/canvas.h"
#include "reports/layout.h"
#include "reports/pagination.h"

#include <QImage>

namespace zembra::reports {

// The page's header (the full one on the first page, the short one after) and the table
// header bar.
void draw_page_top(Canvas& canvas, const Frame& frame, int page, const QImage& logo);
// `base` measures the paper's base font in points.
void draw_piece(Canvas& canvas, const Frame& frame, const Piece& piece, const Cells& cells,
                const QFontMetricsF& base);
void draw_summary(Canvas& canvas, const Frame& frame, qreal top);
// The line of a period without rows, under the table header of the first page.
void draw_no_rows(Canvas& canvas, const Frame& frame);
void draw_footer(Canvas& canvas, const Frame& frame, int page, int page_count);

// The logo of the settings, or a null image when the path does not name one that loads.
QImage load_logo(const QString& path);

}  // namespace zembra::reports
