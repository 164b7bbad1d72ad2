#pragma once

// What the file system says of the data file and its write-ahead log, read without opening
// either: a poll compares it with the last one to learn whether the file may have changed.

#include <QDateTime>
#include <QString>

namespace zembra::agent {

struct FileFacts {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    // Also changes when the file is replaced by another one under its name.
    QDateTime changed;

    bool operator==(const FileFacts&) const = default;
};

struct FileStamp {
    FileFacts data;
    FileFacts wal;

    static FileStamp of(const QString& data_file);
    bool operator==(const FileStamp&) const = default;
};

}  // namespace zembra::agent
