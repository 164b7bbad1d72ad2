#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zembra {

// Runs long work (a backup, a restore, a workbook) on a worker thread while a progress window
// shows `caption` and the windows keep painting; returns when the work is done and rethrows
// its failure. The work may use the window's own database connection: while it runs, the
// progress window keeps every other window from input and `long_work_running` tells the
// periodic duties to leave the database alone. The work must not touch any widget.
void with_progress(QWidget* parent, const QString& caption, const std::function<void()>& work);

// True while `with_progress` runs for this widget's window or for a window above it.
bool long_work_running(const QWidget* widget);

}  // namespace zembra
