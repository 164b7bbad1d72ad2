#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace zembra::platform {
namespace {

QString proc_entry(qint64 pid, const char* name) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

// The kernel's short name of a process, used when its executable cannot be read.
QString command_name(qint64 pid) {
    QFile file(proc_entry(pid, "comm"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<QString> executable_of(qint64 pid) {
    if (pid <= 0) return std::nullopt;
    // The link names the file the process runs, also after a rename; a deleted one ends in
    // " (deleted)", which is still the best answer there is.
    const QString target = QFileInfo(proc_entry(pid, "exe")).symLinkTarget();
    if (target.isEmpty()) return std::nullopt;
    return target;
}

std::vector<Process> processes() {
    std::vector<Process> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid <= 0) continue;
        Process process{pid, {}, executable_of(pid).value_or(QString())};
        process.name = process.executable.isEmpty() ? command_name(pid)
                                                    : QFileInfo(process.executable).fileName();
        if (process.name.isEmpty() && !QFileInfo::exists(proc_entry(pid, "stat"))) continue;
        found.push_back(std::move(process));
    }
    return found;
}

bool start_detached(const QString& program, const QStringList& arguments,
                    const QString& working_dir) {
    return QProcess::startDetached(program, arguments, working_dir);
}

void set_application_id(const QString&) {}

bool lock_file_held(const QString& path) {
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return false;
    // Asks whether a write lock could be placed, which takes nothing: the owner's lock stays as
    // it is and a program starting at this moment never finds the file busy because of us.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(file.fd, F_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

}  // namespace zembra::platform
