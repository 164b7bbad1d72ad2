/*
 * Lists a ZIP package's entries once on opening and inflates single entries on request, through
 * minizip. The constructor walks the whole directory into names_, so a directory that cannot be
 * walked is refused before any read. The one handle keeps a current entry, which read moves
 * although it is const, so two reads of the same reader must not overlap.
 */
#include "backup/zip_reader.h"

#include "core/error.h"

#include <QFile>

#include <minizip/unzip.h>

#include <utility>

namespace zembra {
namespace {

UserError damaged(const QString& path, const QString& detail) {
    return UserError(QStringLiteral("ZIP paketi okunamadı (%1): %2").arg(detail, path));
}

// Closes the entry opened for reading however the read ends.
class OpenEntry {
  public:
    explicit OpenEntry(unzFile handle) : handle_(handle) {}
    ~OpenEntry() {
        if (handle_ != nullptr) unzCloseCurrentFile(handle_);
    }
    // A copy would close the same entry a second time.
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;

    // Closing after a full read also checks the entry's CRC.
    bool close() { return unzCloseCurrentFile(std::exchange(handle_, nullptr)) == UNZ_OK; }

  private:
    unzFile handle_;
};

QString current_name(unzFile handle, unz_file_info64& info) {
    char name[1024];
    if (unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        return QString();
    // minizip adds the closing zero byte only when there is room for it, so the search for it
    // stops at the buffer's end; a longer name is cut to 1024 bytes.
    return QString::fromUtf8(name, static_cast<qsizetype>(qstrnlen(name, sizeof name)));
}

}  // namespace

void ZipReader::Closer::operator()(void* handle) const {
    unzClose(handle);
}

ZipReader::ZipReader(const QString& path) : path_(path) {
    const QByteArray native = QFile::encodeName(path);
    handle_.reset(unzOpen64(native.constData()));
    if (!handle_) throw damaged(path, QStringLiteral("geçerli bir ZIP dosyası değil"));
    unz_file_info64 info;
    for (int code = unzGoToFirstFile(handle_.get()); code != UNZ_END_OF_LIST_OF_FILE;
         code = unzGoToNextFile(handle_.get())) {
        if (code != UNZ_OK) throw damaged(path, QStringLiteral("dizin bozuk"));
        // Tested before the name is added: 10000 entries pass and the next one is refused.
        if (names_.size() >= MAX_ENTRIES) throw damaged(path, QStringLiteral("çok fazla öğe"));
        const QString name = current_name(handle_.get(), info);
        if (name.isEmpty()) throw damaged(path, QStringLiteral("dizin bozuk"));
        names_ << name;
    }
}

QByteArray ZipReader::read(const QString& name, qint64 max_bytes) const {
    unzFile handle = handle_.get();
    if (unzLocateFile(handle, name.toUtf8().constData(), 1) != UNZ_OK)
        throw damaged(path_, QStringLiteral("%1 bulunamadı").arg(name));
    unz_file_info64 info;
    if (current_name(handle, info).isEmpty())
        throw damaged(path_, QStringLiteral("%1 okunamadı").arg(name));
    // Refuses by the size the directory states, before anything is inflated.
    if (info.uncompressed_size > static_cast<quint64>(max_bytes))
        throw damaged(path_, QStringLiteral("%1 çok büyük").arg(name));
    if (unzOpenCurrentFile(handle) != UNZ_OK)
        throw damaged(path_, QStringLiteral("%1 açılamadı").arg(name));
    // Made only once the entry is open, so that each throw below closes it and the handle can
    // serve another read.
    OpenEntry entry(handle);
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const int got = unzReadCurrentFile(handle, chunk, sizeof chunk);
        if (got < 0) throw damaged(path_, QStringLiteral("%1 bozuk").arg(name));
        if (got == 0) break;
        // The directory's size may lie; the limit holds for what is really inflated.
        if (bytes.size() + got > max_bytes)
            throw damaged(path_, QStringLiteral("%1 çok büyük").arg(name));
        bytes.append(chunk, got);
    }
    // The entry gives up its handle before the result is known, so a failed check does not close
    // it twice.
    if (!entry.close())
        throw damaged(path_, QStringLiteral("%1 sağlama toplamı tutmuyor").arg(name));
    return bytes;
}

}  // namespace zembra
