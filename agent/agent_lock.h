#pragma once

// The tray agent's single-instance lock. Only a lock that another running agent holds keeps
// this one from working: a lock file that cannot be written (a full disk, a folder without
// write access) must not leave the session without reminders, so the agent then runs without
// the lock and tries again on later polls.

#include <QLockFile>
#include <QString>

#include <optional>

namespace zembra::agent {

enum class LockState {
    held,
    // Another agent that still runs holds it.
    held_elsewhere,
    // Neither: the lock file could not be written or read.
    unavailable,
};

class AgentLock {
  public:
    explicit AgentLock(const QString& path);
    ~AgentLock();
    AgentLock(const AgentLock&) = delete;
    AgentLock& operator=(const AgentLock&) = delete;

    // Tries for at most `wait_ms`; once held, stays held without touching the file again.
    LockState take(int wait_ms);
    // Takes the lock as `take` does and logs when the answer differs from the last one logged:
    // the lock missing, found again, or held by another agent.
    LockState take_and_report(int wait_ms);

    const QString& path() const { return path_; }

  private:
    bool holder_runs();

    QString path_;
    QLockFile lock_;
    std::optional<LockState> reported_;
};

}  // namespace zembra::agent
