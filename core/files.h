#pragma once

#include <QByteArray>
#include <QString>

// Files that the program writes as a whole: never half-written under their name, on the disk
// once in place, and a full disk told as such.
namespace zembra::files {

// Gives a file written under a temporary name its final name: syncs its content to the disk,
// moves `from` onto `to` (replacing a file of that name in one step) and syncs the folder, so
// that neither the content nor the rename can be lost to a power cut once this returns. Every
// file the program writes as a whole ends through here. Returns the reason of a failure, or
// empty text.
QString replace_file(const QString& from, const QString& to);

// Whether the disk that holds `folder` has so little room left that a write there that has just
// failed failed for want of room. Asked only after a failure, while the unfinished file still
// takes its space.
bool disk_full(const QString& folder);

// Writes `bytes` as the whole file `path`: under a temporary name beside it, read back and
// compared, then put in place by `replace_file`. Refuses with the full-disk sentence when the
// disk is full, else with `failure`; the file at `path` is then left as it was.
void write_whole(const QString& path, const QByteArray& bytes, const QString& failure);

}  // namespace zembra::files
