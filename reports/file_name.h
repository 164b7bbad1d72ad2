#pragma once

#include <QString>

namespace zembra::reports {

// A text made fit to be part of a proposed file name: characters that no file name on
// Windows may hold (path separators, ':', '*', '?', '"', '<', '>', '|' and control
// characters) become '_', and trailing dots and spaces, which Windows drops, are removed.
// An imported customer code such as "M/001" would otherwise name a folder.
QString file_name_part(const QString& text);

}  // namespace zembra::reports
