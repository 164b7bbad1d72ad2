#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zembra {

// Runs long work (a backup, a restore, a workbook) while the windows keep painting and a
// progress window shows `caption`; returns when the work is done and rethrows its failure.
void with_progress(QWidget* parent, const QString& caption, const std::function<void()>& work);

}  // namespace zembra
