#include "reports/output_file.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace zembra::reports {
namespace {

[[noreturn]] void refuse(const QString& path, const QString& reason) {
    throw UserError(QStringLiteral("Dosya yazılamadı: %1\n%2").arg(QDir::toNativeSeparators(path),
                                                                   reason));
}

}  // namespace

OutputFile::OutputFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
    const QFileInfo target(path_);
    if (!target.dir().exists()) refuse(path_, QStringLiteral("Klasör bulunamadı."));
    if (target.isDir()) refuse(path_, QStringLiteral("Bu adla bir klasör var."));
    // QTemporaryFile picks a name nobody else has and proves the folder is writable; it is
    // kept (autoRemove off) because the writers open the path again themselves.
    QTemporaryFile probe(target.dir().filePath(QStringLiteral(".%1.XXXXXX.tmp")
                                                   .arg(target.completeBaseName())));
    probe.setAutoRemove(false);
    if (!probe.open()) refuse(path_, probe.errorString());
    temporary_ = probe.fileName();
}

OutputFile::~OutputFile() {
    if (!committed_) QFile::remove(temporary_);
}

void OutputFile::commit(const QString& empty_message) {
    if (QFileInfo(temporary_).size() <= 0) throw UserError(empty_message);
    // QFile::rename refuses to replace, so an existing target is swapped out first and put
    // back when the new file cannot take its place.
    const QString previous = temporary_ + QStringLiteral(".old");
    const bool had_target = QFileInfo::exists(path_);
    if (had_target && !QFile::rename(path_, previous)) {
        QFile target(path_);
        refuse(path_, target.open(QIODevice::ReadWrite) ? QStringLiteral("Dosya değiştirilemedi.")
                                                         : target.errorString());
    }
    QFile written(temporary_);
    if (!written.rename(path_)) {
        if (had_target) QFile::rename(previous, path_);
        refuse(path_, written.errorString());
    }
    if (had_target) QFile::remove(previous);
    committed_ = true;
}

}  // namespace zembra::reports
