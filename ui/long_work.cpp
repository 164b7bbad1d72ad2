// Long work runs on a thread of its own; the window's thread only paints and waits.
#include "ui/long_work.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <exception>
#include <memory>
#include <vector>

namespace zembra {
namespace {

const char* const BUSY = "zembra_long_work";

// Marks the window of `parent` and every window it belongs to as busy for the lifetime of
// the object; nested work counts up and down.
class BusyMark {
  public:
    explicit BusyMark(QWidget* parent) {
        for (QWidget* window = parent ? parent->window() : nullptr; window;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
            windows_.emplace_back(window);
            window->setProperty(BUSY, window->property(BUSY).toInt() + 1);
        }
    }
    ~BusyMark() {
        for (const QPointer<QWidget>& window : windows_)
            if (window) window->setProperty(BUSY, window->property(BUSY).toInt() - 1);
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

  private:
    std::vector<QPointer<QWidget>> windows_;
};

// Neither Escape nor the window's close button ends the wait: the work cannot be left half
// done, and the windows behind must stay out of reach until it ends.
class Waiting : public QProgressDialog {
  public:
    using QProgressDialog::QProgressDialog;
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

bool long_work_running(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    return window && window->property(BUSY).toInt() > 0;
}

void with_progress(QWidget* parent, const QString& caption, const std::function<void()>& work) {
    const BusyMark busy(parent);
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    // Shown at once and modal to the whole program: no click reaches a window whose database
    // connection the work may be using.
    Waiting progress(caption, QString(), 0, 0, parent ? parent->window() : nullptr);
    progress.setWindowTitle(QStringLiteral("Lütfen bekleyin"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(420);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    progress.show();
    loop.exec();
    worker->wait();
    progress.hide();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zembra
