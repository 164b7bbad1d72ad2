/*
 * Reads size and times for the data file and its "-wal" neighbour; a missing file gives default
 * facts, so two absences compare equal.
 */
#include "agent/file_stamp.h"

#include <QFileInfo>

namespace zembra::agent {
namespace {

FileFacts facts_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

}  // namespace

FileStamp FileStamp::of(const QString& data_file) {
    return {facts_of(data_file), facts_of(data_file + QStringLiteral("-wal"))};
}

}  // namespace zembra::agent
