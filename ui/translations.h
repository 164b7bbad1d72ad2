#pragma once

#include <QCoreApplication>

namespace zembra {

// Gives Qt's own texts (the standard buttons of message boxes and file dialogs, the context
// menu of text fields) in Turkish, from Qt's translations folder or a "translations" folder
// beside the program; the translator belongs to `app`. Called at start-up by both programs,
// before any window exists. False when no Turkish catalogue was found: Qt's texts then stay
// English and the program goes on.
bool install_qt_translations(QCoreApplication& app);

}  // namespace zembra
