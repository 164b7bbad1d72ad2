/*
 * Paints the parts of a report page from a prepared frame: the header with the table bar, pieces
 * of rows, the summary and the footer. The functions keep no state between calls; each finds its
 * place from the frame, the page number, a piece or a given top, so what was drawn before does not
 * move it. The vertical steps of the two headers are counted again in the frame's header heights,
 * so the two must change together.
 */
#include "reports/draw.h"

#include "reports/wrap.h"

#include <QFileInfo>

namespace zembra::reports {
namespace {

const QColor TEXT(0x24, 0x34, 0x49);
const QColor SECONDARY(0x6b, 0x7b, 0x8e);
const QColor TITLE(0x24, 0x5f, 0xa8);
const QColor BAR(0xed, 0xf3, 0xfc);
const QColor SHADE(0xf4, 0xf7, 0xfa);
constexpr qreal SMALLEST_NUMBER_SIZE = 6;
constexpr qreal LOGO_WIDTH = 75;
constexpr qreal LOGO_HEIGHT = 45;

// Takes y by reference and leaves it below the last line, so that the caller goes on from there;
// an empty list moves nothing.
void lines(Canvas& canvas, const QStringList& texts, qreal x, qreal& y, qreal width, qreal step,
           const QFont& font, const QColor& colour) {
    for (const QString& text : texts) {
        canvas.text({x, y, width, step}, text, font, Qt::AlignLeft, colour);
        y += step;
    }
}

void draw_first_top(Canvas& canvas, const Frame& frame, const QImage& logo) {
    const qreal width = frame.page.content_width();
    qreal y = MARGIN;
    for (const QString& line : frame.company_lines) {
        // The box stops 90 points short of the right edge, which keeps the name clear of a logo up
        // to 75 wide; the frame wraps names 10 points narrower still.
        canvas.text({MARGIN, y, width - 90, 25}, line, paper_font(19, true), Qt::AlignLeft, TITLE);
        y += 22;
    }
    if (!logo.isNull()) {
        // Fits the logo into the 75 by 45 box without distorting it: 300 by 100 pixels become 75
        // by 25.
        const QSizeF size =
            QSizeF(logo.size()).scaled(LOGO_WIDTH, LOGO_HEIGHT, Qt::KeepAspectRatio);
        canvas.image(
            {frame.page.width - MARGIN - size.width(), MARGIN, size.width(), size.height()}, logo);
    }
    // The fixed steps from here on, 8, 20, 29 and 8, make 65 points; with the 14 of the period
    // line they stay within the 102 that Frame::first_header_height sets aside.
    y += 8;
    lines(canvas, frame.company_details, MARGIN, y, width, 12, paper_font(), SECONDARY);
    y += 20;
    canvas.text({MARGIN, y, width, 22}, frame.title, paper_font(14, true), Qt::AlignLeft, TEXT);
    y += 29;
    lines(canvas, frame.customer_lines, MARGIN, y, width, 14, paper_font(BASE_SIZE, true), TEXT);
    lines(canvas, frame.customer_details, MARGIN, y, width, 12, paper_font(), SECONDARY);
    y += 8;
    canvas.text({MARGIN, y, width, 14}, frame.period, paper_font(), Qt::AlignLeft, TEXT);
}

void draw_later_top(Canvas& canvas, const Frame& frame) {
    const qreal width = frame.page.content_width();
    qreal y = MARGIN;
    canvas.text({MARGIN, y, width, 20}, frame.later_header, paper_font(12, true), Qt::AlignLeft,
                TITLE);
    y += 24;
    lines(canvas, frame.customer_lines, MARGIN, y, width, 12, paper_font(BASE_SIZE, true), TEXT);
    // The period ends 18 points below the customer lines, so with the 24 above them the header
    // stays within the fixed 54 of Frame::later_header_height.
    canvas.text({MARGIN, y + 4, width, 14}, frame.later_period, paper_font(), Qt::AlignLeft,
                SECONDARY);
}

Qt::Alignment alignment(const Column& column) {
    return column.numeric ? Qt::AlignRight : Qt::AlignLeft;
}

// An amount shrinks in quarter points until it fits its column, down to 6 points. Unhinted
// widths grow in proportion to the size, so one measurement at the base size serves every step.
QFont number_font(const QString& text, qreal width, const QFontMetricsF& base) {
    const qreal base_width = base.horizontalAdvance(text);
    qreal size = BASE_SIZE;
    while (size > SMALLEST_NUMBER_SIZE && base_width * size / BASE_SIZE > width) size -= 0.25;
    return paper_font(size);
}

}  // namespace

QImage load_logo(const QString& path) {
    // A file that Qt cannot decode also gives a null image, which the first page then leaves out.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    return QImage(path);
}

void draw_page_top(Canvas& canvas, const Frame& frame, int page, const QImage& logo) {
    if (page == 0)
        draw_first_top(canvas, frame, logo);
    else
        draw_later_top(canvas, frame);
    const qreal top = frame.table_top(page);
    canvas.fill({MARGIN, top, frame.page.content_width(), TABLE_HEADER_HEIGHT}, BAR);
    for (const Column& column : frame.columns)
        canvas.text(
            {column.x + CELL_INSET, top, column.width - 2 * CELL_INSET, TABLE_HEADER_HEIGHT},
            column.heading, paper_font(BASE_SIZE, true), alignment(column), TEXT);
}

void draw_piece(Canvas& canvas, const Frame& frame, const Piece& piece, const Cells& cells,
                const QFontMetricsF& base) {
    // Shaded by row and not by piece, so a row split between pages keeps its shade.
    if (piece.row % 2 == 0)
        canvas.fill({MARGIN, piece.top, frame.page.content_width(), piece.height()}, SHADE);
    for (size_t c = 0; c < frame.columns.size() && c < cells.size(); ++c) {
        const Column& column = frame.columns[c];
        const QStringList shown = piece.continued() && c == 0
                                      ? QStringList{CONTINUED}
                                      : cells[c].mid(piece.first_line, piece.lines);
        // Also needed by first() below, which must not meet an empty list.
        if (shown.isEmpty()) continue;
        const qreal width = column.width - 2 * CELL_INSET;
        const QFont font = column.numeric ? number_font(shown.first(), width, base) : paper_font();
        for (qsizetype i = 0; i < shown.size(); ++i)
            canvas.text({column.x + CELL_INSET, piece.top + 6 + qreal(i) * LINE, width, LINE},
                        shown[i], font, alignment(column), TEXT);
    }
}

void draw_no_rows(Canvas& canvas, const Frame& frame) {
    canvas.text({MARGIN + CELL_INSET, frame.rows_top(0) + 6,
                 frame.page.content_width() - 2 * CELL_INSET, LINE},
                NO_MOVEMENTS, paper_font(), Qt::AlignLeft, SECONDARY);
}

void draw_summary(Canvas& canvas, const Frame& frame, qreal top) {
    const qreal width = frame.page.content_width();
    qreal y = top + 15;
    const QFont bold = paper_font(BASE_SIZE, true);
    for (const auto& [title, amount] : frame.summary) {
        canvas.fill({MARGIN, y, width, SUMMARY_ROW_HEIGHT}, BAR);
        canvas.text({MARGIN + 7, y, width * 0.6, SUMMARY_ROW_HEIGHT}, title, bold, Qt::AlignLeft,
                    TEXT);
        canvas.text({MARGIN + width * 0.6, y, width * 0.4 - 7, SUMMARY_ROW_HEIGHT}, amount, bold,
                    Qt::AlignRight, TEXT);
        y += SUMMARY_ROW_HEIGHT;
    }
    canvas.text({MARGIN, y + 8, width, 14}, frame.note, paper_font(), Qt::AlignLeft, SECONDARY);
}

void draw_footer(Canvas& canvas, const Frame& frame, int page, int page_count) {
    const qreal width = frame.page.content_width();
    const qreal top = frame.page.footer_top() + 9;
    canvas.text({MARGIN, top, width * 0.7, FOOTER_HEIGHT}, frame.footer, paper_font(),
                Qt::AlignLeft, SECONDARY);
    // Pages count from 0 inside, so the first of three prints 1 / 3.
    canvas.text({MARGIN + width * 0.7, top, width * 0.3, FOOTER_HEIGHT},
                QStringLiteral("%1 / %2").arg(page + 1).arg(page_count), paper_font(),
                Qt::AlignRight, SECONDARY);
}

}  // namespace zembra::reports
