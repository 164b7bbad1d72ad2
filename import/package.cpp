/*
 * Reads a ZIP archive held in a byte array through minizip, with callbacks standing in for file
 * access. The constructor walks the whole directory once and records each member's position and
 * sizes under its lower-case name; `open` jumps to a recorded position and hands out a `Part`,
 * whose `next` inflates up to 64 KiB at a time. The package and its parts share one minizip handle
 * with one current file, so a part must be finished or destroyed before the next is opened, and
 * must not outlive its package.
 */
#include "import/package.h"

#include "core/error.h"
#include "import/refusal.h"
#include "import/source.h"

#include <minizip/unzip.h>

#include <cstring>
#include <utility>

namespace zembra::importer {

// Most members a workbook package may list.
constexpr qsizetype MAX_MEMBERS = 10000;

// `position` lets `open` go straight to the member without walking the directory again.
struct Package::Member {
    unz64_file_pos position{};
    quint64 size = 0;
    quint64 packed = 0;
};

// Holds a reference, not a copy, together with the read cursor that the callbacks below share.
struct Package::Stream {
    explicit Stream(const QByteArray& source) : bytes(source) {}
    const QByteArray& bytes;
    qint64 position = 0;
};

namespace {

// The user reads what went wrong; the member's name, which means nothing to them, goes to the
// log.
UserError damaged(const QString& detail, const QString& member = QString()) {
    return library_refusal(QStringLiteral("Excel dosyası okunamadı: %1.").arg(detail),
                           member.isEmpty() ? detail : member);
}

UserError too_large() {
    return UserError(QStringLiteral("Excel açılmış boyut sınırı aşıldı"));
}

// minizip reads the archive through these, from the bytes in memory.
voidpf open_stream(voidpf opaque, const void*, int) {
    // The opaque pointer is the package's own `Stream`; returned here, it reaches the other
    // callbacks as their stream.
    return opaque;
}
uLong read_stream(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* in = static_cast<Package::Stream*>(stream);
    const qint64 left = in->bytes.size() - in->position;
    // A short count marks the end of the data: with 10 bytes left and 64 asked for, 10 are copied.
    const qint64 count = std::min<qint64>(left, static_cast<qint64>(size));
    if (count <= 0) return 0;
    std::memcpy(buffer, in->bytes.constData() + in->position, static_cast<size_t>(count));
    in->position += count;
    return static_cast<uLong>(count);
}
uLong write_stream(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T tell_stream(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(static_cast<Package::Stream*>(stream)->position);
}
long seek_stream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* in = static_cast<Package::Stream*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = in->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = in->bytes.size();
    // The offset is unsigned, so it is bounded before the cast; a huge value would otherwise turn
    // negative. With 100 bytes and the cursor at 60, an offset of 40 from the cursor lands on the
    // end and 41 is refused, leaving the cursor where it was.
    if (offset > static_cast<ZPOS64_T>(in->bytes.size())) return -1;
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0 || target > in->bytes.size()) return -1;
    in->position = target;
    return 0;
}
// There is nothing to free, because `stream_` owns the stream.
int close_stream(voidpf, voidpf) {
    return 0;
}
int error_stream(voidpf, voidpf) {
    return 0;
}

QString member_name(unzFile handle, unz_file_info64& info) {
    char name[1024];
    if (unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw damaged(QStringLiteral("ZIP paketinin dizini okunamadı"));
    // A name that fills the buffer comes without a closing zero, so the search for its end stops
    // at the buffer's size.
    return QString::fromUtf8(name, static_cast<qsizetype>(qstrnlen(name, sizeof name)));
}

}  // namespace

Package::Package(const QByteArray& bytes) : stream_(std::make_unique<Stream>(bytes)) {
    zlib_filefunc64_def functions{open_stream, read_stream,  write_stream, tell_stream,
                                  seek_stream, close_stream, error_stream, stream_.get()};
    // The path is only a label, since `open_stream` ignores it.
    handle_.reset(unzOpen2_64("package", &functions));
    unzFile handle = handle_.get();
    if (handle == nullptr) throw damaged(QStringLiteral("dosya geçerli bir ZIP paketi değil"));
    quint64 declared = 0;
    unz_file_info64 info;
    for (int code = unzGoToFirstFile(handle); code != UNZ_END_OF_LIST_OF_FILE;
         code = unzGoToNextFile(handle)) {
        if (code != UNZ_OK) throw damaged(QStringLiteral("ZIP paketinin dizini bozuk"));
        if (members_.size() >= MAX_MEMBERS)
            throw damaged(QStringLiteral("ZIP paketinde çok fazla öğe var"));
        const QString name = member_name(handle, info);
        auto member = std::make_shared<Member>();
        if (unzGetFilePos64(handle, &member->position) != UNZ_OK)
            throw damaged(QStringLiteral("ZIP paketinin dizini bozuk"));
        member->size = info.uncompressed_size;
        member->packed = info.compressed_size;
        // Capping each size keeps the sum from wrapping round: after 10 declared bytes, a member
        // claiming 2^64 - 5 would bring the total to 5.
        declared += std::min<quint64>(info.uncompressed_size, quint64(LIMIT) + 1);
        if (declared > quint64(LIMIT)) throw too_large();
        members_.insert(name.toLower(), std::move(member));
    }
}

// Defined here because destroying `stream_` needs the complete `Stream`.
Package::~Package() = default;

void Package::Closer::operator()(void* handle) const {
    unzClose(handle);
}

bool Package::contains(const QString& name) const {
    return members_.contains(name.toLower());
}

std::unique_ptr<Package::Part> Package::open(const QString& name) {
    const auto found = members_.constFind(name.toLower());
    // An absent member gets an empty name, which leaves the part closed, so its first `next`
    // returns empty.
    if (found == members_.constEnd()) return std::unique_ptr<Part>(new Part(*this, QString(), 0));
    const Member& member = **found;
    unzFile handle = handle_.get();
    if (unzGoToFilePos64(handle, &member.position) != UNZ_OK ||
        unzOpenCurrentFile(handle) != UNZ_OK)
        throw damaged(QStringLiteral("ZIP paketinin bir bölümü açılamadı"), name);
    return std::unique_ptr<Part>(new Part(*this, name, member.size));
}

Package::Part::Part(Package& package, const QString& name, quint64 size)
    : package_(package), name_(name), size_(size), open_(!name.isEmpty()) {}

// A part dropped half way is closed here without a checksum verdict; one read to its end has
// already cleared `open_`.
Package::Part::~Part() {
    if (open_) unzCloseCurrentFile(package_.handle_.get());
}

QByteArray Package::Part::next() {
    if (!open_) return QByteArray();
    unzFile handle = package_.handle_.get();
    QByteArray bytes(65536, Qt::Uninitialized);
    const int got = unzReadCurrentFile(handle, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (got < 0) throw damaged(QStringLiteral("ZIP paketinin bir bölümü bozuk"), name_);
    // The directory may lie about sizes; the limit holds for what is really inflated.
    package_.inflated_ += got;
    // The count belongs to the package, not the part, so reading a member twice counts it twice.
    if (package_.inflated_ > LIMIT) throw too_large();
    read_ += static_cast<quint64>(got);
    if (got > 0) {
        bytes.truncate(got);
        return bytes;
    }
    // Closing after a full read checks the member's CRC.
    open_ = false;
    if (read_ != size_ || unzCloseCurrentFile(handle) != UNZ_OK)
        throw damaged(QStringLiteral("ZIP paketinin bir bölümünün sağlama toplamı tutmuyor"),
                      name_);
    return QByteArray();
}

}  // namespace zembra::importer
