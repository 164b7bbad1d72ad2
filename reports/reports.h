#pragma once

// Statements and the general report on A4 paper: one computed layout drawn page by page onto
// any paged device (print preview, printer, PDF file), and the rich-text statement shown on
// screen.

#include "core/report_rows.h"
#include "core/service.h"

#include <QPagedPaintDevice>
#include <QPrinter>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <vector>

namespace zembra::reports {

inline constexpr int SCREEN_ROWS = 5000;  // most movement rows of an on-screen statement

struct PageRange {
    int first = 1;
    int last = 0;  // 1-based, inclusive; 0 = to the end
};

// Told how far a long layout or drawing has come (done, total; total 0 while unknown).
// Returning false cancels: the call then throws `Cancelled`.
using Progress = std::function<bool(int done, int total)>;
struct Cancelled {};

// The on-screen statement, with at most `max_rows` movement rows and a note when rows were
// left out.
std::unique_ptr<QTextDocument> document(const Statement& statement, const Settings& settings,
                                        int max_rows = SCREEN_ROWS);

// An A4 printer without margins: the printer named in the settings, or a PDF file at
// `pdf_path` when one is given.
std::unique_ptr<QPrinter> printer(const Settings& settings, const QString& pdf_path = {});

struct PaperContent;

// A statement or a general report laid out on A4 once, drawn as often as needed (a print
// preview repaints on every zoom). Holds the page breaks, not the rows: a general report's rows
// are read again from its source while pages are drawn.
class Paper {
  public:
    Paper(const Statement& statement, const Settings& settings, const Progress& progress = {});
    Paper(const CompanyReport& report, RowSource rows, const Settings& settings,
          const Progress& progress = {});
    ~Paper();
    Paper(Paper&&) noexcept;
    Paper& operator=(Paper&&) noexcept;

    int page_count() const;
    void print(QPagedPaintDevice& device, PageRange pages = {},
               const Progress& progress = {}) const;

  private:
    std::unique_ptr<PaperContent> content_;
};

void print_statement(const Statement& statement, const Settings& settings,
                     QPagedPaintDevice& device, PageRange pages = {});
void print_statement(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                     QPagedPaintDevice& device, PageRange pages = {});
void export_pdf(const Statement& statement, const Settings& settings, const QString& path,
                const Progress& progress = {});
void export_pdf(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                const QString& path, const Progress& progress = {});

}  // namespace zembra::reports
