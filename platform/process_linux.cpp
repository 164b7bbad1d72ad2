#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return false;
    // The kernel's table of every lock held now (Qt's lock files use flock); reading it takes
    // nothing, so the owner is never disturbed and a program starting at this moment never
    // finds the file busy because of us. A line: "1: FLOCK  ADVISORY  WRITE 18233 fe:00:10953602
    // 0 EOF"; waiting requests ("1: -> FLOCK ...") hold nothing.
    QFile table(QStringLiteral("/proc/locks"));
    if (table.open(QIODevice::ReadOnly)) {
        const QByteArray wanted =
            QByteArray::number(qulonglong(major(file.st_dev)), 16).rightJustified(2, '0') + ':' +
            QByteArray::number(qulonglong(minor(file.st_dev)), 16).rightJustified(2, '0') + ':' +
            QByteArray::number(qulonglong(file.st_ino));
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 6 || fields.value(1) == "->") continue;
            if (fields[5] == wanted) return true;
        }
        return false;
    }
    // Without the table: a shared lock that cannot be had means an exclusive one is held.
    const Descriptor opened{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (opened.fd < 0) return false;
    if (::flock(opened.fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(opened.fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

}  // namespace zembra::platform
