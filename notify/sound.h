#pragma once

#include <QString>

namespace zembra {

// The reminder sound, in the assets folder beside the program.
inline const QString SOUND_FILE_NAME = QStringLiteral("reminder-notification.wav");
QString reminder_sound_path();

// Plays the reminder sound once in the background. A sound that cannot be played is logged as
// "Hatırlatma sesi çalınamadı" and gives false, with the reason in one Turkish sentence when
// `reason` is given; it never stops the caller's notice.
bool play_reminder_sound();
bool play_reminder_sound(const QString& wav_path, QString* reason = nullptr);

}  // namespace zembra
