/*
 * Unpacks an EXA container held in memory into named entries with their decompressed content. A
 * single cursor walks the bytes once from front to back, each compressed block is inflated onto
 * the end of its entry, and a running total caps the output of the whole container. The
 * container's own listing is then compared with what was unpacked and left out of the result. A
 * check that fails throws, so a caller gets either the complete set of entries or none.
 */
#include "core/error.h"
#include "import/codepage.h"
#include "import/refusal.h"
#include "import/source.h"

#include <QMap>

#include <zlib.h>

#include <algorithm>

namespace zembra::importer {
namespace {

UserError refusal(const char* message) {
    return UserError(QString::fromUtf8(message));
}

// Reads the container front to back; every read past the end refuses the file.
class Cursor {
  public:
    explicit Cursor(const QByteArray& bytes) : bytes_(bytes) {}

    // Little-endian: the loop starts at the last byte, so 10 01 00 00 gives 0x110, or 272. The
    // cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the higher
    // bits.
    quint32 u32() {
        const QByteArrayView raw = take(4);
        quint32 value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(raw[i]);
        return value;
    }
    // The size is 64-bit so that any u32 length stays positive and is compared with what is left
    // before the position moves. The result is a view into the caller's bytes, not a copy, and is
    // valid only while they live.
    QByteArrayView take(qint64 size) {
        if (size > left()) throw refusal("Kesilmiş EXA bloğu");
        const QByteArrayView part(bytes_.constData() + position_, static_cast<qsizetype>(size));
        position_ += size;
        return part;
    }
    qint64 left() const { return bytes_.size() - position_; }

  private:
    const QByteArray& bytes_;
    qint64 position_ = 0;
};

// Closes the zlib stream however inflating ends.
class Inflater {
  public:
    Inflater() {
        if (inflateInit(&stream_) != Z_OK)
            throw refusal("EXA bloğu açılamadı: sıkıştırma kitaplığı başlatılamadı.");
    }
    ~Inflater() { inflateEnd(&stream_); }
    // A copy would make two destructors end the same zlib state.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream* get() { return &stream_; }

  private:
    z_stream stream_{};
};

UserError broken_block() {
    return refusal("Bozuk veya aşırı büyük EXA bloğu");
}

// Inflates one block that must hold exactly one zlib stream, appending to `content`. At most
// `allowed` bytes are produced; producing more refuses the file, so a block that claims
// little and inflates much costs no more than the limit.
void inflate_block(QByteArrayView block, qint64 allowed, QByteArray& content) {
    Inflater inflater;
    z_stream* stream = inflater.get();
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    // The block's size came from a 32-bit length field, so the cast loses nothing.
    stream->avail_in = static_cast<uInt>(block.size());
    qint64 produced = 0;
    char chunk[65536];
    for (;;) {
        stream->next_out = reinterpret_cast<Bytef*>(chunk);
        stream->avail_out = sizeof chunk;
        const int code = inflate(stream, Z_NO_FLUSH);
        const qint64 got = static_cast<qint64>(sizeof chunk - stream->avail_out);
        produced += got;
        // Checked before the append, so `content` never receives a chunk that goes past the
        // allowance.
        if (produced > allowed) throw broken_block();
        content.append(chunk, static_cast<qsizetype>(got));
        if (code == Z_STREAM_END) break;
        if (code == Z_DATA_ERROR || code == Z_NEED_DICT || code == Z_MEM_ERROR ||
            code == Z_STREAM_ERROR) {
            // zlib may leave `msg` null, for example when it runs out of memory.
            const char* detail = stream->msg != nullptr ? stream->msg : "zlib";
            throw library_refusal(
                QStringLiteral("EXA bloğu açılamadı: yedek dosyasındaki sıkıştırılmış veri "
                               "bozuk."),
                QStringLiteral("zlib %1: %2").arg(code).arg(QString::fromUtf8(detail)));
        }
        // No progress possible: the stream does not end within its block.
        if (code == Z_BUF_ERROR || (stream->avail_in == 0 && got == 0)) throw broken_block();
    }
    // The stream ended before the block did; the leftover bytes belong to nothing.
    if (stream->avail_in != 0) throw broken_block();
}

// The listing: one line per file, name, tab, metadata ending in "=" and the size.
QMap<QString, qint64> read_listing(const QByteArray& content) {
    QMap<QString, qint64> sizes;
    const QString text = from_windows_1254(content);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        const qsizetype equals = line.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        // For "a.edb", a tab and "x=120" the digits are "120". An equals sign that stands only
        // before the tab belongs to the name, so the digits stay empty and the line is refused.
        const QString digits = equals > tab ? line.mid(equals + 1) : QString();
        // Eighteen digits always fit in a qint64, so the conversion cannot overflow. When the test
        // fails `ok` stays false, which tells an unreadable size from a real size of 0.
        const qint64 size =
            digits.size() <= 18 && !digits.isEmpty() &&
                    std::all_of(digits.begin(), digits.end(),
                                [](QChar c) { return c.isDigit() && c.unicode() < 128; })
                ? digits.toLongLong(&ok)
                : 0;
        if (tab < 0 || !ok)
            throw UserError(QStringLiteral("EXA dosya listesinin bir satırı okunamadı: %1")
                                .arg(line.left(200)));
        const QString name = line.left(tab);
        // Without this, a second insert would silently replace the first size and hide the
        // contradiction.
        if (sizes.contains(name)) throw refusal("EXA dosya listesi ve içerik uyuşmuyor");
        sizes.insert(name, size);
    }
    return sizes;
}

}  // namespace

std::vector<ExaEntry> exa_entries(const QByteArray& bytes) {
    if (bytes.size() < 16 || bytes.size() > LIMIT)
        throw refusal("EXA dosyası eksik veya boyut sınırını aşıyor");
    Cursor cursor(bytes);
    const QByteArrayView header = cursor.take(cursor.u32());
    if (!header.contains(QByteArrayView("EXABili")) ||
        !header.contains(QByteArrayView("Veresiye 5")))
        throw UserError(UNSUPPORTED.toString());
    const quint32 declared = cursor.u32();
    const quint32 count = cursor.u32();
    if (count > 100 || declared > LIMIT) throw refusal("EXA boyut / dosya sayısı sınırı");

    std::vector<ExaEntry> entries;
    qint64 total = 0;
    // The loop runs count + 1 times because the declared count leaves out one entry. With a count
    // of 2 three entries are read, and two are returned once the listing is removed.
    for (quint32 i = 0; i <= count; ++i) {
        ExaEntry entry;
        entry.name = from_windows_1254(cursor.take(cursor.u32()));
        cursor.take(4);
        // The explicit length makes the zero byte part of the comparison.
        if (cursor.take(4) != QByteArrayView("EC2\0", 4))
            throw refusal("Desteklenmeyen EXA sıkıştırma sürümü");
        // An entry is a run of length-prefixed blocks closed by a zero length; a zero straight
        // away gives an empty entry.
        for (quint32 length = cursor.u32(); length != 0; length = cursor.u32()) {
            const QByteArrayView block = cursor.take(length);
            const qsizetype before = entry.content.size();
            // `total` never exceeds LIMIT here, so the allowance is at least 1. That one extra
            // byte lets a block step just over the limit, which the check on the new total then
            // refuses.
            inflate_block(block, LIMIT - total + 1, entry.content);
            total += entry.content.size() - before;
            if (total > LIMIT) throw broken_block();
        }
        // Names must be unique before the sizes go into a map below, where a duplicate would
        // vanish.
        for (const ExaEntry& seen : entries)
            if (seen.name == entry.name) throw refusal("Tekrarlanan EXA dosya adı");
        entries.push_back(std::move(entry));
    }
    // The container must close with a zero word and nothing after it. `total` still includes the
    // listing's own bytes, so the declared size has to cover them too.
    if (cursor.u32() != 0 || cursor.left() != 0 || total != declared)
        throw refusal("EXA uzunluk doğrulaması başarısız");

    const auto listing = std::find_if(entries.begin(), entries.end(), [](const ExaEntry& entry) {
        return entry.name == u"FILE:LIST";
    });
    if (listing == entries.end()) throw refusal("EXA dosya listesi eksik");
    const QMap<QString, qint64> listed = read_listing(listing->content);
    // Erased only after its content has been parsed, and before the sizes are gathered, so the
    // listing is not expected to list itself.
    entries.erase(listing);
    QMap<QString, qint64> held;
    for (const ExaEntry& entry : entries) held.insert(entry.name, entry.content.size());
    // Map equality needs the same names and the same sizes, so an entry missing on either side
    // refuses the file.
    if (listed != held) throw refusal("EXA dosya listesi ve içerik uyuşmuyor");
    return entries;
}

}  // namespace zembra::importer
