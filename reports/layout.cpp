/*
 * Measures and words what a paper report needs before it is drawn. A frame starts from the
 * settings block shared by both reports, then gets its columns, wrapped header lines, texts and
 * summary; its header heights follow from the number of wrapped lines. A CellMaker takes its
 * column widths from a frame and turns rows into wrapped lines, one list per column. The frame
 * must be finished first, since widening the date column changes the widths that cells are wrapped
 * to.
 */
#include "reports/layout.h"

#include "core/money.h"
#include "reports/wrap.h"

#include <QPageSize>

#include <algorithm>

namespace zembra::reports {
namespace {

const QString SEPARATOR = QStringLiteral(" · ");

struct ColumnShape {
    const char* heading;
    qreal fraction;
};

// The fractions must add up to 1 for the table to fill the content width, as both lists below do.
std::vector<Column> columns(const PageSize& page, std::initializer_list<ColumnShape> shapes,
                            size_t numeric_start) {
    std::vector<Column> result;
    qreal x = MARGIN;
    for (const ColumnShape& shape : shapes) {
        const qreal width = page.content_width() * shape.fraction;
        // size() is still the index of the column being added, so with numeric_start 3 the
        // statement's last three columns are numeric.
        result.push_back(
            {QString::fromUtf8(shape.heading), x, width, result.size() >= numeric_start});
        x += width;
    }
    return result;
}

// Parts that are blank after trimming are dropped, so that no separator stands without a text on
// both sides.
QString joined(const QStringList& parts) {
    QStringList present;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) present.append(part);
    return present.join(SEPARATOR);
}

QString value(const Settings& settings, const char* key) {
    return settings.value(QString::fromLatin1(key));
}

QString currency(const Settings& settings) {
    const QString text = value(settings, "currency");
    return text.isEmpty() ? QStringLiteral("TL") : text;
}

// The company block of the first page, common to both layouts.
Frame company_frame(const Settings& settings) {
    Frame frame;
    frame.page = a4();
    const qreal width = frame.page.content_width();
    // Wrapped in the font it is drawn in, and 100 points short of the full width to leave room for
    // the logo.
    frame.company_lines =
        wrap(value(settings, "company"), width - 100, point_metrics(paper_font(19, true)));
    frame.company_details = wrap(joined({value(settings, "address"), value(settings, "phone"),
                                         value(settings, "email"), value(settings, "tax")}),
                                 width);
    frame.logo = value(settings, "logo");
    return frame;
}

// The widest time the general report prints (dd.MM.yyyy HH:mm), to stand on one line in the
// date column.
const QString SHOWN_TIME_SAMPLE = QStringLiteral("00.00.0000 00:00");

// The date column is as wide as a printed time needs, the difference taken from the
// description: a time wrapped onto two lines would double the height of every row.
void widen_date_column(std::vector<Column>& columns, size_t taken_from) {
    // CellMaker takes an inset off both sides before wrapping, so the column needs both on top of
    // the text; the last point is slack.
    const qreal needed =
        point_metrics(paper_font()).horizontalAdvance(SHOWN_TIME_SAMPLE) + 2 * CELL_INSET + 1;
    const qreal more = needed - columns[0].width;
    if (more <= 0) return;
    columns[0].width += more;
    for (size_t i = 1; i < columns.size(); ++i) {
        // With more = 10 and taken_from = 3, columns 1 to 3 move right by 10, column 3 also loses
        // 10 of its width, and column 4 goes back to where it was. The right edge of the table
        // does not move.
        columns[i].x += more;
        if (i == taken_from) columns[i].width -= more;
        if (i > taken_from) columns[i].x -= more;
    }
}

// The header of the pages after the first, in one line of bold 12 points: a company name too
// long for it is shortened with an ellipsis, so that what the pages are stays readable.
QString later_header(const Settings& settings, const QString& kind, qreal width) {
    const QString tail = QStringLiteral(" / ") + kind;
    const QFontMetricsF metrics = point_metrics(paper_font(12, true));
    const QString company = value(settings, "company");
    if (company.trimmed().isEmpty()) return kind;
    if (metrics.horizontalAdvance(company + tail) <= width) return company + tail;
    // The name is cut to what the tail leaves, so the tail is kept whole.
    return metrics.elidedText(company, Qt::ElideRight, width - metrics.horizontalAdvance(tail)) +
           tail;
}

QString period(const QString& start, const QString& end) {
    return QStringLiteral("Dönem: %1 - %2").arg(start, end);
}

}  // namespace

PageSize a4() {
    const QSizeF size = QPageSize(QPageSize::A4).size(QPageSize::Point);
    return {size.width(), size.height()};
}

// Counts the steps that draw_first_top makes, with 102 for everything that does not depend on a
// line count. Two company lines and one line in each of the other three lists give 102 + 44 + 12 +
// 14 + 12 = 184.
qreal Frame::first_header_height() const {
    return 102 + 22 * qreal(company_lines.size()) + 12 * qreal(company_details.size()) +
           14 * qreal(customer_lines.size()) + 12 * qreal(customer_details.size());
}

qreal Frame::later_header_height() const {
    return 54 + 12 * qreal(customer_lines.size());
}

Frame statement_frame(const Statement& statement, const Settings& settings) {
    Frame frame = company_frame(settings);
    const qreal width = frame.page.content_width();
    frame.columns = columns(frame.page,
                            {{"Tarih", 0.13},
                             {"İşlem", 0.14},
                             {"Açıklama", 0.28},
                             {"Borç", 0.15},
                             {"Alacak", 0.15},
                             {"Bakiye", 0.15}},
                            3);
    const Record& customer = statement.customer;
    // A column that the customer record lacks becomes an empty text, which joined() then drops.
    const auto field = [&](const char* name) {
        const QString column = QString::fromLatin1(name);
        return customer.contains(column) ? customer.text(column) : QString();
    };
    frame.title = QStringLiteral("CARİ HESAP EKSTRESİ");
    // Drawn in bold, so measured in bold: a long title must not run past the margin.
    frame.customer_lines = wrap(joined({field("title"), field("code")}), width,
                                point_metrics(paper_font(BASE_SIZE, true)));
    frame.customer_details =
        wrap(joined({field("address"), field("district"), field("city"), field("phone"),
                     field("tax_office"), field("tax_number")}),
             width);
    frame.period = period(statement.start, statement.end) + QStringLiteral(" | Devir: ") +
                   money(statement.opening, currency(settings));
    frame.later_header =
        later_header(settings, QStringLiteral("Cari hesap ekstresi"), frame.page.content_width());
    frame.later_period = period(statement.start, statement.end);
    frame.summary = {
        {QStringLiteral("Dönem toplam borç"), money(statement.debit, currency(settings))},
        {QStringLiteral("Dönem toplam alacak"), money(statement.credit, currency(settings))},
        {QStringLiteral("Kalan bakiye (devir dahil)"),
         money(statement.balance, currency(settings))}};
    frame.note =
        QStringLiteral("Pozitif bakiye: cariden alacağınız. Negatif bakiye: cariye borcunuz.");
    frame.footer = QStringLiteral("ZEMBRA · Yerel hesap ekstresi");
    return frame;
}

Frame report_frame(const CompanyReport& report, const Settings& settings) {
    Frame frame = company_frame(settings);
    const qreal width = frame.page.content_width();
    frame.columns = columns(
        frame.page,
        {{"Tarih", 0.14}, {"Cari", 0.22}, {"İşlem", 0.15}, {"Açıklama", 0.31}, {"Tutar", 0.18}}, 4);
    widen_date_column(frame.columns, 3);
    frame.title = QStringLiteral("GENEL CİRO VE TAHSİLAT RAPORU");
    frame.customer_lines = wrap(
        QStringLiteral("Tüm cariler") + SEPARATOR + QStringLiteral("Detay: ") + report.kind_filter,
        width, point_metrics(paper_font(BASE_SIZE, true)));
    frame.customer_details = wrap(QString(), width);
    frame.period = period(report.start, report.end) + QStringLiteral(" | Özet tüm işlemler");
    frame.later_header =
        later_header(settings, QStringLiteral("Genel rapor"), frame.page.content_width());
    frame.later_period = period(report.start, report.end);
    for (const auto& [title, amount] : report.summary)
        frame.summary.emplace_back(title, money(amount, currency(settings)));
    frame.note = QStringLiteral("Net fark = Borçlandır + Ödeme − Alacaklandır − Tahsilat.");
    frame.footer = QStringLiteral("ZEMBRA · Genel ciro ve tahsilat raporu");
    return frame;
}

int line_count(const Cells& cells) {
    // Starts at 1, so that a row whose cells are all empty still takes the height of one line.
    int lines = 1;
    for (const QStringList& cell : cells) lines = std::max(lines, int(cell.size()));
    return lines;
}

CellMaker::CellMaker(const Frame& frame, const Settings& settings)
    : currency_(currency(settings)), widths_(point_metrics(paper_font())) {
    // These are the insets that draw_piece leaves, so text is wrapped to the width of the box it
    // is drawn in.
    for (const Column& column : frame.columns)
        column_widths_.push_back(column.width - 2 * CELL_INSET);
}

QStringList CellMaker::wrapped(const QString& text, size_t column) const {
    return wrap(text, column_widths_.at(column), widths_);
}

// Keeps wrapped lines by text, one table per column, because the same text breaks differently at
// another width. It suits columns whose values repeat. The method is const but changes the tables
// without a lock, so one CellMaker must not serve two threads at once.
QStringList CellMaker::remembered(const QString& text, size_t column) const {
    constexpr qsizetype MOST_REMEMBERED = 20000;  // the customers of a busy shop
    if (remembered_.size() <= column) remembered_.resize(column + 1);
    QHash<QString, QStringList>& lines = remembered_[column];
    if (const auto known = lines.constFind(text); known != lines.constEnd()) return *known;
    // A full table is emptied as a whole, which bounds the memory without tracking use; texts that
    // come again are wrapped again.
    if (lines.size() >= MOST_REMEMBERED) lines.clear();
    return *lines.insert(text, wrapped(text, column));
}

Cells CellMaker::statement_row(const Record& row) const {
    // The first ten characters of the stored time are its date. Amounts are not wrapped, since
    // draw_piece shrinks their font to fit the column.
    return {{row.text(QStringLiteral("occurred_at")).left(10)},
            remembered(row.text(QStringLiteral("kind")), 1),
            wrapped(row.text(QStringLiteral("description")), 2),
            {money(row.integer(QStringLiteral("debit")), currency_)},
            {money(row.integer(QStringLiteral("credit")), currency_)},
            {money(row.integer(QStringLiteral("balance")), currency_)}};
}

namespace {

// A stored time (YYYY-MM-DDTHH:MM:SS) as dd.MM.yyyy HH:mm; another text with its T as a space.
QString shown_time(const QString& stored) {
    // Cut apart rather than parsed: it is done for every row of a long report.
    if (stored.size() < 16 || stored.at(4) != u'-' || stored.at(7) != u'-' ||
        (stored.at(10) != u'T' && stored.at(10) != u' ') || stored.at(13) != u':')
        return QString(stored).replace(QLatin1Char('T'), QLatin1Char(' '));
    // Day, month and year start at positions 8, 5 and 0. The five characters from 11 are HH:MM,
    // which is why 16 characters suffice above and the seconds are left out.
    return stored.mid(8, 2) + u'.' + stored.mid(5, 2) + u'.' + stored.left(4) + u' ' +
           stored.mid(11, 5);
}

}  // namespace

Cells CellMaker::report_row(const ReportRow& row) const {
    // The cells follow the column order of report_frame. Customer and kind repeat between rows and
    // are remembered, while times and descriptions are wrapped each time.
    return {wrapped(shown_time(row.occurred_at), 0),
            remembered(row.customer_title, 1),
            remembered(row.kind, 2),
            wrapped(row.description, 3),
            {money(row.amount, currency_)}};
}

}  // namespace zembra::reports
