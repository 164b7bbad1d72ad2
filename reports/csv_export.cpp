#include "reports/csv_export.h"

#include "reports/export_file.h"
#include "reports/output_file.h"

namespace zembra::reports {
namespace {

constexpr qsizetype FLUSH_BYTES = 1 << 20;

bool needs_quotes(const QByteArray& field) {
    for (const char c : field)
        if (c == ';' || c == '"' || c == '\n' || c == '\r') return true;
    return false;
}

void append_field(QByteArray& out, const QByteArray& field) {
    if (!needs_quotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

QByteArray field_text(const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::Amount:
            return csv_amount(cell.cents);
        case Cell::Kind::Date: {
            QByteArray text = cell.text.toUtf8();
            if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
            return text;
        }
        case Cell::Kind::Text:
            break;
    }
    return cell.text.toUtf8();
}

template <class Rows>
void write_csv(const QString& path, const Rows& write_rows) {
    OutputFile out(path);
    CsvWriter writer(out.temporary_path(), out.path());
    write_rows(writer);
    writer.finish();
    out.commit(empty_file_message(out.path()));
}

}  // namespace

QByteArray csv_amount(qint64 cents) {
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 magnitude =
        cents < 0 ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    QByteArray text = QByteArray::number(magnitude / 100);
    text += ',';
    const auto fraction = static_cast<int>(magnitude % 100);
    text += char('0' + fraction / 10);
    text += char('0' + fraction % 10);
    return cents < 0 ? '-' + text : text;
}

CsvWriter::CsvWriter(const QString& path, const QString& shown_path)
    : file_(path), shown_path_(shown_path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        refuse_file(shown_path_, file_.errorString());
    buffer_.reserve(FLUSH_BYTES + 4096);
    buffer_ += "\xEF\xBB\xBF";
}

void CsvWriter::row(const ExportRow& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) buffer_ += ';';
        append_field(buffer_, field_text(cells[i]));
    }
    buffer_ += "\r\n";
    if (buffer_.size() >= FLUSH_BYTES) flush();
}

void CsvWriter::flush() {
    if (file_.write(buffer_) != buffer_.size()) refuse_file(shown_path_, file_.errorString());
    buffer_.resize(0);  // keeps the capacity for the next piece
}

void CsvWriter::finish() {
    flush();
    if (!file_.flush()) refuse_file(shown_path_, file_.errorString());
    file_.close();
    if (file_.error() != QFileDevice::NoError) refuse_file(shown_path_, file_.errorString());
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
