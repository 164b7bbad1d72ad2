/*
 * Lays a statement or report out once, then draws a range of its pages to a printer or a PDF file.
 * The constructors run the rows through a CellSource to count their lines and find the page
 * starts; print reads the cells again and lets a new Pager repeat the breaks. Both passes must
 * therefore see the same rows in the same order. A progress callback can stop either pass through
 * an exception, and PDF export goes through an OutputFile, so a stopped run leaves the target as
 * it was.
 */
#include "core/error.h"
#include "reports/draw.h"
#include "reports/output_file.h"
#include "reports/pagination.h"
#include "reports/reports.h"
#include "reports/whole_file.h"
#include "reports/wrap.h"

#include <QPageLayout>
#include <QPageSize>

#include <algorithm>
#include <climits>

namespace zembra::reports {
namespace {

constexpr int PROGRESS_ROWS = 200;

// Visits the cells of the rows from index `from` on, in order, until the visitor returns false.
using CellVisitor = std::function<bool(qint64 row, const Cells& cells)>;
using CellSource = std::function<void(qint64 from, const CellVisitor& visit)>;

// Larger counts are clamped to INT_MAX for the callback. With an empty callback nobody is asked,
// so the run cannot be cancelled here.
void tell(const Progress& progress, qint64 done, qint64 total) {
    if (progress &&
        !progress(int(std::min<qint64>(done, INT_MAX)), int(std::min<qint64>(total, INT_MAX))))
        throw Cancelled{};
}

// Copies the rows once into shared storage: the returned function does not depend on the
// statement's lifetime, and copies of it share the same rows.
CellSource statement_cells(const Statement& statement, const CellMaker& maker) {
    auto rows = std::make_shared<const Records>(statement.rows);
    return [rows, maker](qint64 from, const CellVisitor& visit) {
        for (qint64 i = std::max<qint64>(from, 0); i < qint64(rows->size()); ++i)
            if (!visit(i, maker.statement_row((*rows)[size_t(i)]))) return;
    };
}

// Reads the source from its first row on every call. With from = 3, rows 0 to 2 return true before
// any cells are made, which saves the measuring but not the reading.
CellSource report_cells(RowSource source, const CellMaker& maker) {
    return [source = std::move(source), maker](qint64 from, const CellVisitor& visit) {
        qint64 index = 0;
        source([&](const ReportRow& row) {
            const qint64 current = index++;
            return current < from || visit(current, maker.report_row(row));
        });
    };
}

Pagination lay_out(const Frame& frame, const CellSource& cells, qint64 total,
                   const Progress& progress) {
    tell(progress, 0, total);
    Pagination pagination = paginate(frame, [&](const auto& place) {
        cells(0, [&](qint64 row, const Cells& row_cells) {
            // Rows count from 0, so the first report comes at row 199, as 200 done.
            if ((row + 1) % PROGRESS_ROWS == 0) tell(progress, row + 1, total);
            return place(row, line_count(row_cells));
        });
    });
    return pagination;
}

}  // namespace

struct PaperContent {
    Frame frame;
    CellSource cells;
    Pagination pagination;
};

Paper::Paper(const Statement& statement, const Settings& settings, const Progress& progress)
    : content_(std::make_unique<PaperContent>()) {
    // The order matters: the CellMaker is built from the finished frame, and the layout needs
    // both.
    content_->frame = statement_frame(statement, settings);
    content_->cells = statement_cells(statement, CellMaker(content_->frame, settings));
    content_->pagination =
        lay_out(content_->frame, content_->cells, qint64(statement.rows.size()), progress);
}

Paper::Paper(const CompanyReport& report, RowSource rows, const Settings& settings,
             const Progress& progress)
    : content_(std::make_unique<PaperContent>()) {
    content_->frame = report_frame(report, settings);
    content_->cells = report_cells(std::move(rows), CellMaker(content_->frame, settings));
    content_->pagination = lay_out(content_->frame, content_->cells, 0, progress);
}

// Defaulted here, where PaperContent is complete, because unique_ptr needs the full type to delete
// it.
Paper::~Paper() = default;
Paper::Paper(Paper&&) noexcept = default;
Paper& Paper::operator=(Paper&&) noexcept = default;

int Paper::page_count() const {
    return content_->pagination.page_count();
}

void Paper::print(QPagedPaintDevice& device, PageRange pages, const Progress& progress) const {
    const Frame& frame = content_->frame;
    const Pagination& pagination = content_->pagination;
    const int count = pagination.page_count();
    const int first = std::max(pages.first, 1) - 1;
    // Both ends become 0-based: of 5 pages, {2, 0} gives 1 to 4 and {0, 9} gives 0 to 4, while {7,
    // 0} gives 6 to 4 and is refused.
    const int last = (pages.last <= 0 ? count : std::min(pages.last, count)) - 1;
    if (first > last)
        throw UserError(QStringLiteral("Seçilen sayfa aralığında yazdırılacak sayfa yok."));

    const QImage logo = first == 0 ? load_logo(frame.logo) : QImage();
    const QFontMetricsF base = point_metrics(paper_font());
    Canvas canvas(device, frame.page);
    int current = first;
    tell(progress, 0, last - first + 1);
    draw_page_top(canvas, frame, current, logo);
    // Closes the current page and opens the next; false once past the range.
    const auto advance = [&] {
        // The footer is drawn before the range test, so the last page gets one too and no blank
        // page is opened after it.
        draw_footer(canvas, frame, current, count);
        tell(progress, current - first + 1, last - first + 1);
        if (current == last) return false;
        canvas.new_page();
        draw_page_top(canvas, frame, ++current, logo);
        return true;
    };

    const PageStart start = pagination.starts[size_t(first)];
    bool in_range = true;
    // A page with the summary alone has no rows, so the source is not read at all for it.
    if (first != pagination.summary_page || !pagination.summary_alone) {
        // Starts at the top of the page with no rows placed, the state paginate was in when it
        // opened this page; that is why the breaks agree.
        Pager pager(frame, first);
        content_->cells(start.row, [&](qint64 row, const Cells& cells) {
            const int from = row == start.row ? start.line : 0;
            // The pager decides the page of each piece, and the canvas catches up before drawing
            // it. A split row comes here once per page.
            pager.place(row, line_count(cells), from, [&](const Piece& piece) {
                while (in_range && piece.page > current) in_range = advance();
                if (in_range) draw_piece(canvas, frame, piece, cells, base);
            });
            // Stops reading at the first row that reaches beyond the range.
            return in_range;
        });
    }
    if (pagination.empty && current == 0) draw_no_rows(canvas, frame);
    while (in_range && current < pagination.summary_page) in_range = advance();
    // Still in range means that the document's last page is open. The final advance adds its
    // footer and progress and then returns false.
    if (in_range) {
        if (current == pagination.summary_page) draw_summary(canvas, frame, pagination.summary_top);
        advance();
    }
    canvas.finish();
}

void print_statement(const Statement& statement, const Settings& settings,
                     QPagedPaintDevice& device, PageRange pages) {
    Paper(statement, settings).print(device, pages);
}

void print_statement(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                     QPagedPaintDevice& device, PageRange pages) {
    Paper(report, rows, settings).print(device, pages);
}

std::unique_ptr<QPrinter> printer(const Settings& settings, const QString& pdf_path) {
    auto result = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pdf_path.isEmpty()) {
        // Without a name in the settings, QPrinter keeps the system's default printer.
        const QString name = settings.value(QStringLiteral("printer"));
        if (!name.isEmpty()) result->setPrinterName(name);
    } else {
        // Set explicitly because the temporary path ends in ".tmp", from which QPrinter would not
        // choose PDF.
        result->setOutputFormat(QPrinter::PdfFormat);
        result->setOutputFileName(pdf_path);
    }
    // No margins on the device, since the frame's own measures already include MARGIN.
    result->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    return result;
}

namespace {

// The PDF writer loses what a full disk refuses without telling, or tells it only as a page it
// cannot start; the file itself shows whether all of it arrived.
void write_pdf(const QString& path, const Settings& settings,
               const std::function<void(QPrinter&)>& draw) {
    // Created before anything is laid out, so an unusable path is refused before the long work.
    OutputFile file(path);
    try {
        // Lives inside the try block so that the printer is destroyed, and its file closed, before
        // commit checks and renames it.
        const std::unique_ptr<QPrinter> pdf = printer(settings, file.temporary_path());
        draw(*pdf);
    } catch (const UserError& error) {
        // Passes through refuse so that a full disk is named as the cause. Cancelled is not caught
        // here; the OutputFile then removes the temporary file while unwinding.
        file.refuse(error.message());
    }
    file.commit(whole_pdf, QStringLiteral("PDF oluşturulamadı."));
}

}  // namespace

void export_pdf(const Statement& statement, const Settings& settings, const QString& path,
                const Progress& progress) {
    write_pdf(path, settings, [&](QPrinter& pdf) {
        Paper(statement, settings, progress).print(pdf, {}, progress);
    });
}

void export_pdf(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                const QString& path, const Progress& progress) {
    // The callback sees two runs: rows with total 0 during layout, then pages with a known total.
    write_pdf(path, settings, [&](QPrinter& pdf) {
        Paper(report, rows, settings, progress).print(pdf, {}, progress);
    });
}

}  // namespace zembra::reports
