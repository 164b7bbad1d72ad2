#pragma once

// The mount table of Linux (/proc/self/mountinfo) and how a path maps through it to the one
// place where a file system's files are reached.

#include <QString>

#include <vector>

namespace zembra::platform::mounts {

struct Mount {
    QString device;       // major:minor of the file system
    QString root;         // the folder of the file system that is mounted
    QString mount_point;  // where it is mounted
};

// The entries of a mountinfo text in the order given; malformed lines are skipped.
std::vector<Mount> parse(const QByteArray& mountinfo);

// `path` (absolute, clean) as reached through the file system's primary mount: the mount that
// shows the file system from its top (or from the shortest folder) and came first. A bind
// mount, or a second mount of the same file system, thus gives the same path as the original.
// A path no mount covers stays as it is.
QString resolve(const QString& path, const std::vector<Mount>& table);

}  // namespace zembra::platform::mounts
