/*
 * Answers the program's small requests to Linux through POSIX calls, the process environment and
 * external player programs. The functions share no state and need no order of calls; environment()
 * also serves the sound code, which reads from it the test recording file and the folder of the
 * sound servers' sockets. Playing a sound goes down a fixed list of players, checks for the sound
 * system, then for the program, and stops at the first that starts.
 */
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <QFile>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra::platform {

bool sync_to_disk(const QString& path) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    };
    // Read-only is enough for fsync, and a folder cannot be opened for writing.
    const Descriptor opened{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    return opened.fd >= 0 && ::fsync(opened.fd) == 0;
}

// The mask keeps the nine rwx bits: 04755 on `from` becomes 0755 on `to`. If `from` cannot be
// read, `to` is left untouched.
bool copy_access(const QString& from, const QString& to) {
    struct stat status {};
    return ::stat(QFile::encodeName(from).constData(), &status) == 0 &&
           ::chmod(QFile::encodeName(to).constData(), status.st_mode & 0777) == 0;
}

std::optional<QString> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return QString::fromLocal8Bit(value);
}

namespace {

// A sound server's socket in the user's runtime folder, e.g. "pulse/native" or "pipewire-0".
bool has_socket(const QString& name) {
    const std::optional<QString> runtime = environment("XDG_RUNTIME_DIR");
    // An empty value must be ruled out, since QDir would take it as the working folder.
    return runtime && !runtime->isEmpty() && QFileInfo::exists(QDir(*runtime).filePath(name));
}

bool has_alsa_playback_device() {
    // Playback devices end in "p", as pcmC0D0p does, and capture ones in "c". Device nodes are
    // listed only with QDir::System.
    const QStringList devices =
        QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*D*p")}, QDir::System);
    return !devices.isEmpty();
}

struct Player {
    const char* program;
    QStringList arguments;
    bool (*reachable)();
};

}  // namespace

bool play_sound_async(const QString& wav_path, QString* reason) {
    // Tests of whole programs cannot hear: with ZEMBRA_TEST_SOUND_RECORD set, each call is
    // appended to that file instead of being played.
    if (const std::optional<QString> record = environment("ZEMBRA_TEST_SOUND_RECORD");
        record && !record->isEmpty()) {
        QFile file(*record);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        return file.write((wav_path + u'\n').toUtf8()) > 0 && file.flush();
    }
    // Each player speaks to one kind of sound system; it is used only when that system is there.
    const Player players[] = {
        {"pw-play", {}, [] { return has_socket(QStringLiteral("pipewire-0")); }},
        {"paplay", {}, [] { return has_socket(QStringLiteral("pulse/native")); }},
        {"aplay", {QStringLiteral("-q")}, [] { return has_alsa_playback_device(); }},
    };
    // Holds if no player is reachable; otherwise the last player that failed replaces it.
    QString why = QStringLiteral(
        "Bu oturumda çalışan bir ses sunucusu (PipeWire, PulseAudio) ya da bir ses aygıtı "
        "bulunamadı.");
    for (const Player& player : players) {
        if (!player.reachable()) continue;
        const QString name = QString::fromLatin1(player.program);
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) {
            why = QStringLiteral("Ses sistemi var, ancak sesi çalacak %1 programı kurulu değil.")
                      .arg(name);
            continue;
        }
        QStringList arguments = player.arguments;
        arguments << wav_path;
        // True means only that the player started; a later playback error goes unseen.
        if (QProcess::startDetached(program, arguments)) return true;
        why = QStringLiteral("Ses çalma programı başlatılamadı: %1").arg(program);
    }
    if (reason != nullptr) *reason = why;
    return false;
}

QString system_name() {
    return QStringLiteral("Linux");
}

}  // namespace zembra::platform
