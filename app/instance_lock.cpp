#include "app/instance_lock.h"

#include "platform/private_files.h"

namespace zembra {

InstanceLock::InstanceLock(const QString& path) : lock_(path) {
    lock_.setStaleLockTime(0);
}

InstanceLock::~InstanceLock() {
    if (lock_.isLocked()) lock_.unlock();
}

bool InstanceLock::acquire() {
    if (!lock_.tryLock(100)) return false;
    // Qt writes it with the usual permissions; it names the process and the computer.
    platform::make_private(lock_.fileName());
    return true;
}

}  // namespace zembra
