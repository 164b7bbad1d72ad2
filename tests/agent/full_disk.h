#pragma once

// A small file system of its own (tmpfs) that a test can fill to the last byte and free again.
// Mounting needs the right to mount; without it `mounted()` is false and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace agent_test {

class SmallDisk {
  public:
    explicit SmallDisk(const char* size = "size=4m") {
        mounted_ =
            place_.isValid() &&
            ::mount("tmpfs", QFile::encodeName(place_.path()).constData(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(place_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return place_.path(); }

    // Writes a filler file until no byte more fits.
    bool fill() {
        QFile filler(filler_path());
        if (!filler.open(QIODevice::WriteOnly)) return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // Smaller writes for the last partial block.
        if (filler.open(QIODevice::Append)) {
            while (filler.write("x", 1) == 1 && filler.flush()) {
            }
        }
        return true;
    }
    void free() { QFile::remove(filler_path()); }

  private:
    QString filler_path() const { return QDir(place_.path()).filePath(QStringLiteral("filler")); }

    QTemporaryDir place_;
    bool mounted_ = false;
};

}  // namespace agent_test
