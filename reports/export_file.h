#pragma once

#include <QString>

namespace zembra::reports {

// What `OutputFile::commit` says when the written file came out empty.
QString empty_file_message(const QString& path);

}  // namespace zembra::reports
