#pragma once

#include "core/error.h"

#include <QString>

namespace zembra::importer {

// A refusal whose cause a library underneath gave in its own (English) words: the user reads
// the Turkish `sentence`, the log keeps `detail` for the technical service.
UserError library_refusal(const QString& sentence, const QString& detail);

// The Turkish sentence for an SQLite result code met while reading a source.
QString sqlite_sentence(int code);

}  // namespace zembra::importer
