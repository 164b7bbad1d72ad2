#pragma once

#include <QLockFile>
#include <QString>

namespace zembra {

// Keeps a second copy of a program off one data folder. A lock file is never taken over
// because of its age; Qt still takes over one whose owning process no longer runs.
class InstanceLock {
public:
    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries for at most 100 ms; false when another running process holds the lock.
    bool acquire();

private:
    QLockFile lock_;
};

}  // namespace zembra
