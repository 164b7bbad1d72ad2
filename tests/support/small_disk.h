#pragma once

// A disk of a few hundred kilobytes for one test: a tmpfs mounted on a folder while the object
// lives, so that a test sees what the program does when a disk fills up. Mounting needs root;
// where it is refused, `available` is false and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace zembra::testing {

class SmallDisk {
  public:
    // On a folder of its own, or on `folder` (which must exist) when one is given.
    explicit SmallDisk(qint64 bytes, const QString& folder = {})
        : path_(folder.isEmpty() ? own_.path() : folder) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        // Detached, so that a file a failed test left open cannot keep the mount.
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }
    const QString& path() const { return path_; }
    QString file(const QString& name) const { return QDir(path_).filePath(name); }

    qint64 free_bytes() const {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(path_).constData(), &disk) != 0) return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }

    // Takes the room of the disk but `leave` bytes (whole pages) with the file BALLAST.
    bool fill_leaving(qint64 leave) {
        QFile ballast(file(BALLAST));
        if (!ballast.open(QIODevice::Append)) return false;
        const QByteArray page(4096, '\0');
        while (free_bytes() > leave) {
            if (ballast.write(page) != page.size() || !ballast.flush()) break;
        }
        return free_bytes() <= leave;
    }
    // Gives the room back.
    bool empty_ballast() { return QFile::remove(file(BALLAST)); }

    static inline const QString BALLAST = QStringLiteral("ballast");

  private:
    QTemporaryDir own_;
    QString path_;
    bool mounted_ = false;
};

}  // namespace zembra::testing
