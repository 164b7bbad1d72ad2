/*
 * Packs the cells of a row into one byte buffer and decodes them again on request. RowBuilder
 * gathers the cells' bytes in one payload and notes where each cell stops; take then writes count,
 * flags, offsets and payload into a Row. Row::cell reads the same layout back, so a change to what
 * the builder writes needs the matching change there. Numbers are kept in the machine's own byte
 * order, so the buffer is no portable format.
 */
#include "import/row.h"

#include <QDate>

#include <cstring>

namespace zembra::importer {
namespace {

// The head of a row's buffer: the cell count, then a flag byte.
constexpr qsizetype HEAD = 5;
constexpr char WIDE = 1;       // offsets of four bytes, else two
constexpr char TEXT_ONLY = 2;  // no kind bytes; an empty cell is empty text

template <typename T>
T read_at(const char* at) {
    // Numbers can lie at odd positions (the offsets start at byte 5), so the bytes are copied out;
    // reading through a cast pointer would need alignment.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void write(QByteArray& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

Row::Row(qint64 number_, const std::vector<Value>& cells) : number(number_) {
    RowBuilder builder(RowBuilder::Cells::typed);
    for (const Value& value : cells) builder.add(value);
    *this = builder.take(number_);
}

qsizetype Row::size() const {
    // A default-constructed row has no header at all. The 0 given for it makes cell return before
    // it touches the flag byte.
    return data_.isEmpty() ? 0 : static_cast<qsizetype>(read_at<quint32>(data_.constData()));
}

qint64 Row::kept_bytes() const {
    // The row itself and its buffer's header and allocation.
    return static_cast<qint64>(sizeof(Row)) + 32 + data_.capacity();
}

Value Row::cell(qsizetype index) const {
    const qsizetype count = size();
    if (index < 0 || index >= count) return Value();
    const char flags = data_[4];
    const qsizetype width = (flags & WIDE) ? 4 : 2;
    auto end_of = [&](qsizetype i) -> qsizetype {
        const char* at = data_.constData() + HEAD + i * width;
        return width == 4 ? qsizetype(read_at<quint32>(at)) : qsizetype(read_at<quint16>(at));
    };
    // Offsets count from the end of the offset table, and a cell begins where the one before it
    // ends. The text-only cells "ab", "" and "c" have the ends 2, 2 and 3: the base is 5 + 3 * 2 =
    // 11, so cell 2 is the single byte at 13.
    const qsizetype base = HEAD + count * width;
    const qsizetype begin = base + (index == 0 ? 0 : end_of(index - 1));
    const qsizetype end = base + end_of(index);
    const QByteArrayView bytes(data_.constData() + begin, end - begin);
    if (flags & TEXT_ONLY) return Value::text(QString::fromUtf8(bytes));
    // In a typed row no bytes at all means absent, while an empty text still has its kind byte, so
    // the two stay apart.
    if (bytes.isEmpty()) return Value();
    const QByteArrayView payload = bytes.sliced(1);
    const char* at = payload.data();
    switch (static_cast<Value::Kind>(bytes[0])) {
        case Value::Kind::whole:
            return Value::whole(read_at<qint64>(at));
        case Value::Kind::decimal:
            return Value::decimal(read_at<double>(at));
        case Value::Kind::text:
            return Value::text(QString::fromUtf8(payload));
        case Value::Kind::date_time:
            return Value::date_time(
                QDateTime(QDate::fromJulianDay(read_at<qint64>(at)),
                          QTime::fromMSecsSinceStartOfDay(read_at<qint32>(at + 8))));
        case Value::Kind::time: {
            const qint32 msecs = read_at<qint32>(at);
            return Value::time(msecs < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(msecs));
        }
        case Value::Kind::boolean:
            return Value::boolean(payload[0] != 0);
        case Value::Kind::absent:
            break;
    }
    return Value();
}

void RowBuilder::end_field() {
    ends_.push_back(static_cast<quint32>(payload_.size()));
}

QByteArrayView RowBuilder::pending() const {
    const qsizetype begin = ends_.empty() ? 0 : ends_.back();
    return QByteArrayView(payload_).sliced(begin);
}

// Cuts back to the end of the last finished field, so cells already ended stay as they are.
void RowBuilder::drop_pending() {
    payload_.truncate(ends_.empty() ? 0 : ends_.back());
}

void RowBuilder::add_absent() {
    end_field();
}

void RowBuilder::add_text(QByteArrayView utf8) {
    if (!text_only_) payload_.append(static_cast<char>(Value::Kind::text));
    payload_.append(utf8);
    end_field();
}

void RowBuilder::add(const Value& value) {
    // A text-only row has no kind byte to tell values apart, so a value of another kind is stored
    // there as empty text.
    if (text_only_ || value.kind() == Value::Kind::text) {
        add_text(value.kind() == Value::Kind::text ? value.as_text().toUtf8() : QByteArray());
        return;
    }
    if (value.absent()) {
        add_absent();
        return;
    }
    payload_.append(static_cast<char>(value.kind()));
    switch (value.kind()) {
        case Value::Kind::whole:
            write(payload_, value.as_whole());
            break;
        case Value::Kind::decimal:
            write(payload_, value.as_decimal());
            break;
        case Value::Kind::date_time:
            write(payload_, value.as_date_time().date().toJulianDay());
            write(payload_,
                  static_cast<qint32>(value.as_date_time().time().msecsSinceStartOfDay()));
            break;
        case Value::Kind::time:
            // An invalid time would report 0 milliseconds and come back as midnight; -1 lets cell
            // restore it as invalid.
            write(payload_, static_cast<qint32>(value.as_time().isValid()
                                                    ? value.as_time().msecsSinceStartOfDay()
                                                    : -1));
            break;
        case Value::Kind::boolean:
            payload_.append(value.as_boolean() ? char(1) : char(0));
            break;
        case Value::Kind::absent:
        case Value::Kind::text:
            break;
    }
    end_field();
}

Row RowBuilder::take(qint64 number) {
    // No offset exceeds the payload's size, so two bytes are enough up to 65535 bytes and one more
    // byte switches the whole table to four.
    const bool wide = payload_.size() > 0xFFFF;
    const qsizetype width = wide ? 4 : 2;
    Row row;
    row.number = number;
    row.data_.reserve(HEAD + static_cast<qsizetype>(ends_.size()) * width + payload_.size());
    write(row.data_, static_cast<quint32>(ends_.size()));
    row.data_.append(static_cast<char>((wide ? WIDE : 0) | (text_only_ ? TEXT_ONLY : 0)));
    for (const quint32 end : ends_) {
        if (wide)
            write(row.data_, end);
        else
            write(row.data_, static_cast<quint16>(end));
    }
    row.data_.append(payload_);
    clear();
    return row;
}

void RowBuilder::clear() {
    // The buffer keeps its capacity for the next row.
    payload_.resize(0);
    ends_.clear();
}

}  // namespace zembra::importer
