#include "app/instance_lock.h"

namespace zembra {

InstanceLock::InstanceLock(const QString& path) : lock_(path) { lock_.setStaleLockTime(0); }

InstanceLock::~InstanceLock() {
    if (lock_.isLocked()) lock_.unlock();
}

bool InstanceLock::acquire() { return lock_.tryLock(100); }

}  // namespace zembra
