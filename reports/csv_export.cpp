/*
 * Turns export rows into semicolon-separated text on disk. Both exports hand a row producer to one
 * template, which opens a temporary output, lets a writer encode the cells into a shared byte
 * buffer and then commits. The writer must finish before the commit, because finishing empties the
 * buffer, closes the file and yields the byte count that the commit checks. Statement rows are
 * built as a list first, while report rows stream through one by one.
 */
#include "reports/csv_export.h"

#include "reports/export_file.h"
#include "reports/output_file.h"
#include "reports/whole_file.h"

#include <cstdio>

namespace zembra::reports {
namespace {

constexpr qsizetype FLUSH_BYTES = 1 << 20;

bool needs_quotes(QStringView field) {
    for (const QChar c : field)
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r') return true;
    return false;
}

// Encodes straight into the buffer: a long export would otherwise make and drop a byte array
// for every field.
void append_utf8(QByteArray& out, QStringEncoder& encoder, QStringView text) {
    const qsizetype at = out.size();
    // One UTF-16 unit becomes at most three UTF-8 bytes, so the buffer grows by that much first
    // and is then cut back to the end the encoder returns.
    out.resize(at + text.size() * 3);
    char* end = encoder.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

void append_text(QByteArray& out, QStringEncoder& encoder, QStringView field) {
    if (!needs_quotes(field)) {
        append_utf8(out, encoder, field);
        return;
    }
    out += '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'"') continue;
        // The slice ends with the quote itself and a second one follows, which doubles it: a"b
        // becomes "a""b".
        append_utf8(out, encoder, field.sliced(from, i + 1 - from));
        out += '"';
        from = i + 1;
    }
    append_utf8(out, encoder, field.sliced(from));
    out += '"';
}

void append_field(QByteArray& out, QStringEncoder& encoder, const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::Amount:
            out += csv_amount(cell.cents);
            return;
        case Cell::Kind::Date: {
            const qsizetype at = out.size();
            append_text(out, encoder, cell.text);
            // Byte 10 of YYYY-MM-DDTHH:MM:SS is the T; a bare date has only ten bytes and stays as
            // it is.
            if (out.size() > at + 10 && out[at + 10] == 'T') out[at + 10] = ' ';
            return;
        }
        case Cell::Kind::Typed:
            // A spreadsheet program opening the file would evaluate such a field.
            append_text(out, encoder, safe_cell(cell.text));
            return;
        case Cell::Kind::Text:
            break;
    }
    append_text(out, encoder, cell.text);
}

template <class Rows>
void write_csv(const QString& path, const Rows& write_rows) {
    OutputFile out(path);
    CsvWriter writer(out);
    write_rows(writer);
    const qint64 size = writer.finish();
    out.commit([size](const QString& written) { return has_size(written, size); },
               empty_file_message(out.path()));
}

}  // namespace

void append_amount(QByteArray& out, qint64 cents) {
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 magnitude =
        cents < 0 ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    // The longest result has 21 characters: a sign, 17 digits, the comma and two decimals.
    char text[32];
    // The sign is written apart because the whole part may be zero: -5 gives -0,05.
    const int size = std::snprintf(text, sizeof text, "%s%llu,%02llu", cents < 0 ? "-" : "",
                                   static_cast<unsigned long long>(magnitude / 100),
                                   static_cast<unsigned long long>(magnitude % 100));
    out.append(text, size);
}

QByteArray csv_amount(qint64 cents) {
    QByteArray text;
    append_amount(text, cents);
    return text;
}

CsvWriter::CsvWriter(const OutputFile& out) : out_(out), file_(out.temporary_path()) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) out_.fail(file_.errorString());
    // The limit is checked only after a whole row, so the buffer needs room beyond it.
    buffer_.reserve(FLUSH_BYTES + 4096);
    buffer_ += "\xEF\xBB\xBF";
}

void CsvWriter::row(const ExportRow& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) buffer_ += ';';
        append_field(buffer_, encoder_, cells[i]);
    }
    buffer_ += "\r\n";
    if (buffer_.size() >= FLUSH_BYTES) flush();
}

void CsvWriter::flush() {
    if (file_.write(buffer_) != buffer_.size()) out_.fail(file_.errorString());
    // Counts the byte-order mark too, since it went through the buffer.
    written_ += buffer_.size();
    buffer_.resize(0);  // keeps the capacity for the next piece
}

qint64 CsvWriter::finish() {
    flush();
    // QFile buffers as well, so data that write() accepted can still fail here or on closing.
    if (!file_.flush()) out_.fail(file_.errorString());
    file_.close();
    if (file_.error() != QFileDevice::NoError) out_.fail(file_.errorString());
    return written_;
}

void export_csv(const Statement& statement, const Settings& settings, const QString& path) {
    write_csv(path, [&](CsvWriter& writer) {
        for (const ExportRow& row : export_rows(statement, settings)) writer.row(row);
    });
}

void export_csv(const CompanyReport& report, const RowSource& rows, const Settings& settings,
                const QString& path) {
    write_csv(path, [&](CsvWriter& writer) {
        export_rows(report, rows, settings, [&](const ExportRow& row) { writer.row(row); });
    });
}

}  // namespace zembra::reports
