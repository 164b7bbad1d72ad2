#include "agent/agent_lock.h"

#include "core/log.h"
#include "platform/private_files.h"
#include "platform/process.h"

#include <QDir>

namespace zembra::agent {
namespace {

QString reason(QLockFile::LockError error) {
    switch (error) {
        case QLockFile::PermissionError:
            return QStringLiteral("yazma izni yok");
        case QLockFile::LockFailedError:
            return QStringLiteral("dosya okunamıyor");
        default:
            return QStringLiteral("dosya yazılamadı; disk dolu olabilir");
    }
}

}  // namespace

AgentLock::AgentLock(const QString& path) : path_(path), lock_(path) {
    // Age alone never makes a lock stale; Qt still takes over one whose process has ended.
    lock_.setStaleLockTime(0);
}

AgentLock::~AgentLock() {
    if (lock_.isLocked()) lock_.unlock();
}

bool AgentLock::holder_runs() {
    // A lock that a live agent holds is readable and names that agent; anything else in its
    // place (a folder, a file that cannot be read) is no sign of another agent.
    if (platform::lock_file_held(path_)) return true;
    qint64 pid = 0;
    QString host;
    QString name;
    return lock_.getLockInfo(&pid, &host, &name) && pid > 0 &&
           platform::executable_of(pid).has_value();
}

LockState AgentLock::take(int wait_ms) {
    if (lock_.isLocked()) return LockState::held;
    if (lock_.tryLock(wait_ms)) {
        // Qt writes it with the usual permissions; it names the process and the computer.
        platform::make_private(lock_.fileName());
        return LockState::held;
    }
    if (lock_.error() == QLockFile::LockFailedError && holder_runs())
        return LockState::held_elsewhere;
    return LockState::unavailable;
}

LockState AgentLock::take_and_report(int wait_ms) {
    const LockState state = take(wait_ms);
    if (reported_ == state) return state;
    const QString shown = QDir::toNativeSeparators(path_);
    switch (state) {
        case LockState::held:
            if (reported_) log::info(QStringLiteral("Tek kopya kilidi alındı: %1").arg(shown));
            break;
        case LockState::held_elsewhere: {
            qint64 pid = 0;
            QString host;
            QString name;
            lock_.getLockInfo(&pid, &host, &name);
            log::info(QStringLiteral("Reminder agent zaten çalışıyor, çıkılıyor (pid=%1 exe=%2)")
                          .arg(pid)
                          .arg(platform::executable_of(pid).value_or(QStringLiteral("?"))));
            break;
        }
        case LockState::unavailable:
            log::warning(
                QStringLiteral("Tek kopya kilidi alınamadı (%1): %2; hatırlatmalar kilitsiz "
                               "denetleniyor, kilit sonraki denetimlerde yeniden denenecek")
                    .arg(reason(lock_.error()), shown));
            break;
    }
    reported_ = state;
    return state;
}

}  // namespace zembra::agent
