// What both report dialogs do with a document: save it, lay it out under a progress window,
// preview it and print the pages the user chose.
#include "ui/reports/report_output.h"

#include "core/error.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>

namespace zembra::reports {

QString file_filter(const QString& extension) {
    return QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension);
}

// Falls back to the home folder when the system names no documents folder or the one it names does
// not exist.
QString save_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString save_path(QWidget* parent, const QString& caption, const QString& proposed,
                  const QString& extension) {
    // A bare name would open the dialog in the program's working folder, somewhere under the
    // installation, rather than where a user keeps documents.
    const QString start =
        QFileInfo(proposed).isRelative() ? QDir(save_folder()).filePath(proposed) : proposed;
    QString path = modal::save_file_name(parent, caption, start, file_filter(extension), extension);
    if (path.isEmpty()) return path;
    // The dialog adds its default suffix only to a name that has none, so with pdf a typed
    // "rapor.eski" becomes "rapor.eski.pdf" here. The comparison ignores case and leaves
    // "rapor.PDF" alone.
    if (!path.endsWith(u'.' + extension, Qt::CaseInsensitive)) path += u'.' + extension;
    return path;
}

void confirm_saved(QWidget* parent, const QString& heading, const QString& path) {
    info(parent, heading + u'\n' + path);
}

struct ProgressWindow::Window {
    QProgressDialog dialog;
};

ProgressWindow::ProgressWindow(QWidget* parent, const QString& caption)
    : window_(std::make_unique<Window>()) {
    QProgressDialog& dialog = window_->dialog;
    // The flags are passed along because setParent with a parent alone clears them, which would
    // turn the dialog into a plain child widget drawn inside the parent.
    dialog.setParent(parent ? parent->window() : nullptr, dialog.windowFlags());
    dialog.setWindowTitle(QStringLiteral("Lütfen bekleyin"));
    dialog.setLabelText(caption);
    dialog.setCancelButtonText(QStringLiteral("Vazgeç"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumWidth(420);
    dialog.setMinimumDuration(400);
    // Without these two settings the dialog would reset and hide itself on reaching the maximum,
    // even if the work still had something left to do.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setRange(0, 0);
    dialog.setValue(0);
}

// Defined here, where Window is complete, because the smart pointer has to be able to delete it.
ProgressWindow::~ProgressWindow() = default;

// The returned function holds a bare pointer to the dialog and must not be called after this
// ProgressWindow is gone. A positive total gives a real bar, with done capped at total: 130 of 120
// shows as 120. A total of zero or less means the length is unknown and switches to the busy
// indicator.
Progress ProgressWindow::progress() {
    return [dialog = &window_->dialog](int done, int total) {
        if (total > 0) {
            if (dialog->maximum() != total) dialog->setRange(0, total);
            dialog->setValue(std::min(done, total));
        } else if (dialog->maximum() != 0) {
            dialog->setRange(0, 0);
        }
        // A busy indicator only moves when its value changes.
        if (total <= 0) dialog->setValue(done % 100);
        // The work runs on the interface thread, so events are handled here; otherwise the window
        // would not repaint and a click on cancel would not be noticed. False tells the worker to
        // stop.
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

std::unique_ptr<Paper> lay_out(QWidget* parent,
                               const std::function<std::unique_ptr<Paper>(const Progress&)>& make) {
    ProgressWindow window(parent, QStringLiteral("Sayfalar hazırlanıyor…"));
    try {
        // The progress function is valid only during this call, so the Paper must not keep it.
        // Cancelling becomes a null result the caller has to test for; other exceptions pass
        // through.
        return make(window.progress());
    } catch (const Cancelled&) {
        return nullptr;
    }
}

bool pages_agreed(QWidget* parent, int pages, int limit) {
    if (pages <= limit) return true;
    return confirm(parent, QStringLiteral("Çıktı %1 sayfa tutuyor; hazırlanması uzun sürebilir. "
                                          "Devam edilsin mi?")
                               .arg(QLocale().toString(pages)));
}

void preview(QWidget* parent, const Paper& paper, QPrinter& printer, std::optional<QSize> size) {
    QPrintPreviewDialog dialog(&printer, parent);
    if (size) dialog.resize(*size);
    // The preview emits this again whenever it needs new pages, for example after a change of
    // orientation, so the paper may be printed many times. guarded keeps an exception from leaving
    // the slot, which Qt does not support.
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog,
        [&paper, &dialog](QPrinter* device) { guarded(&dialog, [&] { paper.print(*device); }); });
    modal::exec(dialog);
}

PageRange chosen_pages(const QPrinter& printer, int pages) {
    if (printer.printRange() != QPrinter::PageRange) return {1, pages};
    const QList<QPageRanges::Range> ranges = printer.pageRanges().toRangeList();
    if (ranges.size() > 1)
        throw UserError(
            QStringLiteral("Tek seferde yalnız bir sayfa aralığı yazdırılabilir "
                           "(örneğin 2-5)."));
    // When the printer has no range list, its older from and to values are used. There 0 means not
    // set, and the check for first below 1 then chooses the whole document.
    const int first = ranges.isEmpty() ? printer.fromPage() : ranges.first().from;
    const int last = ranges.isEmpty() ? printer.toPage() : ranges.first().to;
    if (first < 1) return {1, pages};
    if (first > pages)
        throw UserError(QStringLiteral("Seçilen sayfalar belgede yok; belge %1 sayfa.").arg(pages));
    // For a document of 10 pages, 8 to 20 becomes 8 to 10, and 4 with no end becomes 4 to 10.
    return {first, last < first ? pages : std::min(last, pages)};
}

void print(QWidget* parent, const Paper& paper, QPrinter& printer, int limit) {
    const int pages = paper.page_count();
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pages);
    if (modal::exec(dialog) != QDialog::Accepted) return;
    const PageRange range = chosen_pages(printer, pages);
    // Counts only the chosen pages, both ends included: 2 to 5 is four pages.
    if (!pages_agreed(parent, range.last - range.first + 1, limit)) return;
    ProgressWindow window(parent, QStringLiteral("Yazdırılıyor…"));
    try {
        paper.print(printer, range, window.progress());
    } catch (const Cancelled&) {
        // Some pages may already have been handed over, so the job is aborted, not ended normally
        // as a shorter document.
        printer.abort();
    }
}

}  // namespace zembra::reports
