/*
 * Starts the reminder sound through the platform layer and turns a missing file or a failed start
 * into one logged message and a false result.
 */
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

bool play_reminder_sound(const QString& wav_path, QString* reason) {
    QString why;
    // Checked first so that a missing file gets a reason naming its path; otherwise the platform
    // call supplies the reason.
    if (!QFileInfo(wav_path).isFile())
        why = QStringLiteral("Hatırlatma sesi dosyası bulunamadı: %1")
                  .arg(QDir::toNativeSeparators(wav_path));
    else if (platform::play_sound_async(wav_path, &why))
        return true;
    log::failure(QStringLiteral("Hatırlatma sesi çalınamadı"),
                 std::runtime_error(why.toStdString()));
    if (reason != nullptr) *reason = why;
    return false;
}

}  // namespace zembra
