#pragma once

#include <QString>

namespace zembra::reports {

// The refusal of a file that could not be written, naming the file the user chose and the
// system's reason.
[[noreturn]] void refuse_file(const QString& path, const QString& reason);

// What `OutputFile::commit` says when the written file came out empty.
QString empty_file_message(const QString& path);

}  // namespace zembra::reports
