#pragma once

#include <QString>

// Whether a written file is whole, judged from its bytes on the disk: a writer that lost part
// of its output (a full disk) may still have answered that all went well.
namespace zembra::reports {

// "%PDF-" at the start; at the end "startxref", the offset of the cross-reference section and
// "%%EOF", with that section found at that offset, so that nothing before it went missing.
bool whole_pdf(const QString& path);

// A ZIP file (a workbook) that ends with its end-of-directory record, the directory that record
// names lying right before it.
bool whole_zip(const QString& path);

// Exactly `size` bytes long.
bool has_size(const QString& path, qint64 size);

}  // namespace zembra::reports
