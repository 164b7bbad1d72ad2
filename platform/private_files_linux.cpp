#include "platform/private_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra::platform {
namespace {

constexpr mode_t PRIVATE_FOLDER = S_IRWXU;
constexpr mode_t PRIVATE_FILE = S_IRUSR | S_IWUSR;

QString system_reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool is_folder(const QByteArray& native) {
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool create_private_folder(const QString& path) {
    if (path.isEmpty()) return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (is_folder(QFile::encodeName(clean))) return true;
    // Each missing level is made in turn; a level that exists (or that another process makes
    // at the same moment) is taken as it is.
    for (qsizetype slash = clean.indexOf(u'/', 1);; slash = clean.indexOf(u'/', slash + 1)) {
        const QByteArray level = QFile::encodeName(slash < 0 ? clean : clean.left(slash));
        if (::mkdir(level.constData(), PRIVATE_FOLDER) != 0 && errno != EEXIST) return false;
        if (slash < 0) break;
    }
    return is_folder(QFile::encodeName(clean));
}

bool create_private_file(const QString& path, QString* refused) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          PRIVATE_FILE);
    if (fd < 0) return false;
    // A umask can only take bits away, and the owner still needs to read and write; a file
    // system without permissions shows the mount's instead and refuses to change them.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & 0777) != PRIVATE_FILE &&
        ::fchmod(fd, PRIVATE_FILE) != 0 && refused != nullptr)
        *refused = system_reason(errno);
    ::close(fd);
    return true;
}

TighteningResult make_private(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return {Tightening::left_alone, system_reason(errno)};
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode)) return {Tightening::left_alone, {}};
    if (info.st_uid != ::geteuid()) return {Tightening::left_alone, {}};
    if (folder && (info.st_mode & S_ISVTX) != 0) return {Tightening::left_alone, {}};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {Tightening::unchanged, {}};
    // By path, not through a descriptor: closing any descriptor of the data file would drop
    // the locks that SQLite holds on it in this process.
    if (::chmod(native.constData(), info.st_mode & S_IRWXU) != 0)
        return {Tightening::failed, system_reason(errno)};
    return {Tightening::tightened, {}};
}

}  // namespace zembra::platform
