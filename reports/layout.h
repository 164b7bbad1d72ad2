#pragma once

// What a printed statement or general report holds besides its rows, and how its rows become
// cells of wrapped lines. Every measure is in points from the top left of an A4 page.

#include "core/report_rows.h"
#include "core/service.h"
#include "reports/wrap.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zembra::reports {

inline constexpr qreal MARGIN = 40;
inline constexpr qreal LINE = 12;
inline constexpr qreal TABLE_HEADER_HEIGHT = 25;
inline constexpr qreal SUMMARY_ROW_HEIGHT = 23;
inline constexpr qreal FOOTER_HEIGHT = 18;
inline constexpr qreal CELL_INSET = 5;
inline const QString CONTINUED = QStringLiteral("(devam)");
// In place of the rows of a period without any.
inline const QString NO_MOVEMENTS = QStringLiteral("Bu dönemde hareket yok.");

struct PageSize {
    qreal width = 0;
    qreal height = 0;
    qreal content_width() const { return width - 2 * MARGIN; }
    qreal footer_top() const { return height - MARGIN - FOOTER_HEIGHT; }
};
PageSize a4();

struct Column {
    QString heading;
    qreal x = 0;  // left edge on the page
    qreal width = 0;
    bool numeric = false;  // right-aligned, shrinks to fit
};

// The parts of a document that are not rows: header, table header, summary and footer texts,
// already wrapped where their line count sets a height.
struct Frame {
    PageSize page;
    std::vector<Column> columns;
    QStringList company_lines;
    QStringList company_details;
    QString logo;  // image path; left out when it does not load
    QString title;
    QStringList customer_lines;
    QStringList customer_details;
    QString period;        // first page
    QString later_header;  // pages after the first
    QString later_period;
    std::vector<std::pair<QString, QString>> summary;  // title, amount as written
    QString note;
    QString footer;

    qreal first_header_height() const;
    qreal later_header_height() const;
    qreal table_top(int page) const {
        return MARGIN + (page == 0 ? first_header_height() : later_header_height());
    }
    qreal rows_top(int page) const { return table_top(page) + TABLE_HEADER_HEIGHT; }
    qreal summary_height() const { return 44 + SUMMARY_ROW_HEIGHT * qreal(summary.size()); }
};

Frame statement_frame(const Statement& statement, const Settings& settings);
Frame report_frame(const CompanyReport& report, const Settings& settings);

// The wrapped lines of each column of one row.
using Cells = std::vector<QStringList>;
int line_count(const Cells& cells);

// Builds the cells of rows for one frame, measuring with the paper's base font.
class CellMaker {
  public:
    CellMaker(const Frame& frame, const Settings& settings);
    Cells statement_row(const Record& row) const;
    Cells report_row(const ReportRow& row) const;

  private:
    QStringList wrapped(const QString& text, size_t column) const;
    // Customer titles and kinds repeat from row to row of a general report; their lines are
    // kept for a while instead of measured again.
    QStringList remembered(const QString& text, size_t column) const;
    std::vector<qreal> column_widths_;
    mutable std::vector<QHash<QString, QStringList>> remembered_;
    QString currency_;
    mutable WordWidths widths_;
};

}  // namespace zembra::reports
