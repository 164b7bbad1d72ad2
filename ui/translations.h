#pragma once

#include <QCoreApplication>

class QFileDialog;

namespace zembra {

// Gives Qt's own texts (the standard buttons of message boxes, file dialogs, the context menu
// of text fields) in Turkish, from Qt's translations folder or a "translations" folder beside
// the program: every catalogue of the modules the programs use, and the few texts that Qt
// asks for under a name its Turkish catalogue does not carry yet (a file dialog's "Folder").
// The translators belong to `app`. False when no Turkish catalogue was found: Qt's texts then
// stay English and the program goes on.
bool install_qt_translations(QCoreApplication& app);

// The Turkish locale for every number and date, and Qt's own texts as above: what both
// programs set up at start-up, before any window exists.
bool use_turkish(QCoreApplication& app);

// A file dialog drawn by Qt rather than the desktop takes sizes and times from the system's
// locale, whatever the program's is: these columns are shown in Turkish instead.
void turkish_file_columns(QFileDialog& dialog);

}  // namespace zembra
