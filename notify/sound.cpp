#include "notify/sound.h"

#include "core/log.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zembra {

QString reminder_sound_path() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/assets"))
        .filePath(SOUND_FILE_NAME);
}

bool play_reminder_sound() {
    return play_reminder_sound(reminder_sound_path());
}

bool play_reminder_sound(const QString& wav_path) {
    try {
        if (!QFileInfo(wav_path).isFile())
            throw std::runtime_error("no sound file at " + wav_path.toStdString());
        if (!platform::play_sound_async(wav_path))
            throw std::runtime_error("no audio device or player for " + wav_path.toStdString());
        return true;
    } catch (const std::exception& error) {
        log::failure(QStringLiteral("Hatırlatma sesi çalınamadı"), error);
        return false;
    }
}

}  // namespace zembra
