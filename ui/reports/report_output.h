#pragma once

#include "reports/reports.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QSize;
class QWidget;

namespace zembra::reports {

// The most pages a preview or a print job lays out and draws without asking first: a year's
// general report runs to thousands of pages.
inline constexpr int PAGES_WITHOUT_QUESTION = 200;

// The save dialog's one file type for an extension: "PDF (*.pdf)".
QString file_filter(const QString& extension);

// The folder a save dialog opens in for a bare file name: the user's documents, or home.
QString save_folder();

// Asks where to save a file of this extension, proposing `proposed` (a bare name in
// `save_folder`); empty when the user cancelled. The dialog adds the extension itself, so that it
// asks before replacing the file that will really be written; a name that still comes back without
// it gets it here.
QString save_path(QWidget* parent, const QString& caption, const QString& proposed,
                  const QString& extension);

// Shows "{heading}" and the path on the next line.
void confirm_saved(QWidget* parent, const QString& heading, const QString& path);

// A window that shows how far a long layout or drawing has come and keeps the program
// painting while it runs; its cancel button makes `progress` answer false.
class ProgressWindow {
  public:
    ProgressWindow(QWidget* parent, const QString& caption);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    Progress progress();

  private:
    struct Window;
    std::unique_ptr<Window> window_;
};

// Lays out a document under a progress window; null when the user cancelled.
std::unique_ptr<Paper> lay_out(QWidget* parent,
                               const std::function<std::unique_ptr<Paper>(const Progress&)>& make);

// True when `pages` pages may be prepared: no more than the limit, or the user agreed to the
// question naming the count.
bool pages_agreed(QWidget* parent, int pages, int limit = PAGES_WITHOUT_QUESTION);

// The print preview of a laid-out document on `printer`, at `size` when one is given.
void preview(QWidget* parent, const Paper& paper, QPrinter& printer,
             std::optional<QSize> size = std::nullopt);

// The pages a print dialog left chosen on its printer, within a document of `pages` pages.
// A choice of several separate ranges is refused: they cannot be drawn as one job.
PageRange chosen_pages(const QPrinter& printer, int pages);

// The print dialog, then the pages chosen in it onto the printer; nothing when the user
// cancels the dialog, the question or the drawing.
void print(QWidget* parent, const Paper& paper, QPrinter& printer,
           int limit = PAGES_WITHOUT_QUESTION);

}  // namespace zembra::reports
