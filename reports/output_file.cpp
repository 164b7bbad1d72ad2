#include "reports/output_file.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "platform/platform.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace zembra::reports {
namespace {

constexpr int NAME_ATTEMPTS = 100;

[[noreturn]] void refuse_path(const QString& path, const QString& reason) {
    throw UserError(
        QStringLiteral("Dosya yazılamadı: %1\n%2").arg(QDir::toNativeSeparators(path), reason));
}

// "." + the base name of the final file + "." + six letters or digits + ".tmp": the names of
// this class's temporary files, earlier versions' included.
bool is_temporary_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("\\A\\..*\\.[A-Za-z0-9]{6}\\.tmp\\z"));
    return pattern.match(name).hasMatch();
}

void remove_stale_temporaries(const QDir& folder) {
    const QDateTime now = clock::now();
    const QFileInfoList entries =
        folder.entryInfoList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // A time in the future (a clock that was wrong) never counts as old.
        if (entry.isSymLink() || !is_temporary_name(entry.fileName()) ||
            entry.lastModified().secsTo(now) < STALE_OUTPUT_SECONDS)
            continue;
        const QString path = entry.absoluteFilePath();
        if (QFile::remove(path))
            log::info(QStringLiteral("Removed a leftover of an interrupted export: %1").arg(path));
        else
            log::warning(QStringLiteral("Could not remove a leftover export: %1").arg(path));
    }
}

QString random_letters(int count) {
    static constexpr char LETTERS[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    for (int i = 0; i < count; ++i)
        letters += QChar(LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS) - 1)]);
    return letters;
}

// Creates an empty file of a name nobody else has, as an ordinary new file: with the rights
// the user's settings give any new document (not only to its owner, as a temporary file). Gives
// the name, or empty text and the system's reason.
QString create_temporary(const QString& path, QString& reason) {
    const QFileInfo target(path);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const QString name = target.dir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(target.completeBaseName(), random_letters(6)));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
        reason = file.errorString();
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink()) break;
    }
    return QString();
}

}  // namespace

OutputFile::OutputFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
    const QFileInfo target(path_);
    if (!target.dir().exists()) refuse_path(path_, QStringLiteral("Klasör bulunamadı."));
    // The file goes in place of the name itself: over a link it would either replace the link
    // or, followed, land somewhere the user never chose.
    if (target.isSymLink())
        refuse_path(path_, QStringLiteral("Bu ad bir sembolik bağlantıya (kısayola) ait; başka "
                                          "bir dosya adı seçin."));
    if (target.isDir()) refuse_path(path_, QStringLiteral("Bu adla bir klasör var."));
    if (target.exists() && !target.isFile())
        refuse_path(path_, QStringLiteral("Bu ad bir dosyaya değil, bir aygıta veya kanala ait; "
                                          "başka bir dosya adı seçin."));
    // Replacing the name of a file the program is working on (the data file, its log) would
    // take its data away from under the open connection.
    if (platform::open_in_this_process(path_))
        refuse_path(path_, QStringLiteral("Bu ad programın kullandığı bir dosyaya (veri "
                                          "dosyasına) ait; başka bir dosya adı seçin."));
    remove_stale_temporaries(target.dir());
    QString reason;
    temporary_ = create_temporary(path_, reason);
    if (temporary_.isEmpty()) fail(reason);
}

OutputFile::~OutputFile() {
    if (!committed_) QFile::remove(temporary_);
}

void OutputFile::refuse(const QString& message) const {
    if (files::disk_full(QFileInfo(path_).absolutePath())) {
        log::warning(QStringLiteral("Export stopped on a full disk: %1 (%2)").arg(path_, message));
        throw UserError(disk_full_sentence());
    }
    throw UserError(message);
}

void OutputFile::fail(const QString& reason) const {
    refuse(QStringLiteral("Dosya yazılamadı: %1\n%2").arg(QDir::toNativeSeparators(path_), reason));
}

void OutputFile::commit(const Check& complete, const QString& incomplete_message) {
    if (!complete(temporary_)) refuse(incomplete_message);
    const QFileInfo target(path_);
    if (target.isSymLink() || (target.exists() && !target.isFile()))
        fail(QStringLiteral("Dosyanın yerinde artık başka bir şey var."));
    if (target.exists() && !platform::copy_access(path_, temporary_))
        log::warning(QStringLiteral("Could not give an export the rights of the file it "
                                    "replaces: %1")
                         .arg(path_));
    const QString reason = files::replace_file(temporary_, path_);
    if (!reason.isEmpty()) fail(reason);
    committed_ = true;
}

void OutputFile::commit(const QString& empty_message) {
    commit([](const QString& written) { return QFileInfo(written).size() > 0; }, empty_message);
}

}  // namespace zembra::reports
