#pragma once

#include "ui/modal.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QApplication>
#include <QStyleFactory>

// Every GUI test runs with the program's own fonts, theme and widget style, and with the
// modal seam in unattended mode, so that a box nobody prepared an answer for closes at once.
inline void prepare_kit() {
    zembra::install_fonts(*qApp);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setStyleSheet(QString::fromUtf8(zembra::STYLE));
    zembra::modal::set_unattended(true);
}
