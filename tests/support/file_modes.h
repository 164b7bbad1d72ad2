#pragma once

// Permission bits of files, for the tests of what the programs keep to their owner.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace zembra::testing {

// The permission bits of the entry itself (a link is not followed); -1 when it is missing.
inline int mode_of(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

inline bool set_mode(const QString& path, int mode) {
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// The usual umask of a desktop session (022) while it lives, whatever the test runner had,
// so that files made without care come out readable by everybody.
class UsualUmask {
  public:
    UsualUmask() : previous_(::umask(022)) {}
    ~UsualUmask() { ::umask(previous_); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

  private:
    mode_t previous_;
};

}  // namespace zembra::testing
