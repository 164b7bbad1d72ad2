/*
 * Links the agent to the main program through the file system and process starts. The lock file
 * and the marker are found by fixed names in the data folder, the executable beside the agent's
 * own. Failures to write or start are logged here, so callers need only the returned bool.
 */
#include "agent/main_program.h"

#include "core/log.h"
#include "platform/private_files.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace zembra::agent {

bool main_app_running(const QString& data_dir) {
    return platform::lock_file_held(QDir(data_dir).filePath(QStringLiteral("application.lock")));
}

QString default_main_program() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(MAIN_EXE_NAME);
}

bool write_marker(const QString& data_dir, std::optional<qint64> reminder_id) {
    const QString text =
        QStringLiteral("{\"reminder_id\": %1}")
            .arg(reminder_id ? QString::number(*reminder_id) : QStringLiteral("null"));
    const QString path = QDir(data_dir).filePath(MARKER_FILE_NAME);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and `commit` renames it over the marker, so a reader
    // sees the old text or the new, not half of it. Id 7 gives {"reminder_id": 7}.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
        // A new file gets the usual permissions from QSaveFile; the data folder's files are
        // the owner's alone.
        platform::make_private(path);
        return true;
    }
    log::error(QStringLiteral("pending_reminder.json yazılamadı: ") + file.errorString());
    return false;
}

bool start_main_program(const QString& program) {
    const QFileInfo file(program);
    if (!file.isFile()) {
        log::error(
            QStringLiteral("ZEMBRA.exe bulunamadı: %1").arg(QDir::toNativeSeparators(program)));
        return false;
    }
    // The absolute path keeps the start independent of the agent's current folder.
    if (platform::start_detached(file.absoluteFilePath(), {}, file.absolutePath())) return true;
    log::error(QStringLiteral("KORVA CARİ başlatılamadı"));
    return false;
}

}  // namespace zembra::agent
