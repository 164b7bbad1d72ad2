#include "import/csv_source.h"

#include "import/codepage.h"
#include "import/mapping.h"

#include <QSet>
#include <QStringDecoder>

#include <map>

namespace zembra::importer {
namespace {

constexpr qsizetype SAMPLE = 8192;

// Splits UTF-8 text into records: fields separated by the delimiter, double quotes around a
// field allowing delimiters, line breaks and doubled quotes inside it. Lines are counted as the
// user's editor counts them, whatever their ending. The field bytes go straight into a row,
// so reading keeps no copy of the text beside the rows.
class Records {
  public:
    Records(QByteArrayView text, char delimiter, bool lenient)
        : text_(text), delimiter_(delimiter), lenient_(lenient) {}

    // The next record into `row`, false at the end. A line that is empty or holds only blanks
    // gives a record without fields. Fields past `max_fields` are dropped and set `overflow`.
    bool next(RowBuilder& row, qsizetype max_fields, bool& overflow) {
        row.clear();
        overflow = false;
        if (position_ >= text_.size()) return false;
        line_of_record_ = line_;
        bool quoted = false;
        bool any_quote = false;
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (quoted) {
                ++position_;
                if (c == '"') {
                    if (position_ < text_.size() && text_[position_] == '"') {
                        row.append(c);
                        ++position_;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n' ||
                        (c == '\r' && (position_ >= text_.size() || text_[position_] != '\n')))
                        ++line_;
                    row.append(c);
                }
                continue;
            }
            if (c == '\n' || c == '\r') {
                ++position_;
                if (c == '\r' && position_ < text_.size() && text_[position_] == '\n') ++position_;
                ++line_;
                break;
            }
            ++position_;
            if (c == delimiter_) {
                push(row, max_fields, overflow);
                any_quote = false;
            } else if (c == '"' && row.pending().isEmpty() && !any_quote) {
                quoted = true;
                any_quote = true;
            } else {
                row.append(c);
            }
        }
        if (quoted && !lenient_)
            throw UserError(QStringLiteral("CSV dosyasında %1. satırda açılan tırnak kapanmıyor.")
                                .arg(line_of_record_));
        if (row.size() == 0 && !overflow && !any_quote &&
            QString::fromUtf8(row.pending()).trimmed().isEmpty()) {
            row.drop_pending();
            return true;
        }
        push(row, max_fields, overflow);
        return true;
    }

    // The line the last record began on.
    qint64 line() const { return line_of_record_; }
    qsizetype position() const { return position_; }

  private:
    static void push(RowBuilder& row, qsizetype max_fields, bool& overflow) {
        if (row.size() >= max_fields) {
            overflow = true;
            row.drop_pending();
        } else {
            row.end_field();
        }
    }

    QByteArrayView text_;
    char delimiter_;
    bool lenient_;
    qsizetype position_ = 0;
    qint64 line_ = 1;
    qint64 line_of_record_ = 1;
};

UserError nul_bytes() {
    return UserError(
        QStringLiteral("Dosyada metin olmayan boş (NUL) karakterler var; CSV dosyasını UTF-8 "
                       "olarak yeniden kaydedip tekrar deneyin."));
}

// The text of a file with a UTF-16 byte-order mark, as UTF-8.
QByteArray from_utf16(QByteArrayView bytes, QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes.sliced(2));
    if (decoder.hasError() || bytes.size() % 2 != 0)
        throw UserError(
            QStringLiteral("UTF-16 CSV dosyası bozuk; dosyayı UTF-8 olarak yeniden kaydedip "
                           "tekrar deneyin."));
    if (text.contains(QChar(0))) throw nul_bytes();
    return text.toUtf8();
}

// The file's text as UTF-8. `owned` holds it when it had to be converted; otherwise the view
// points into the file's own bytes.
struct Utf8Text {
    QByteArray owned;
    QByteArrayView view;
};

// UTF-16 with its byte-order mark (every spreadsheet's "Unicode text" export), UTF-8 (a
// byte-order mark dropped), else Windows-1254. Any other NUL byte is no text at all: read as
// 1254 it would give titles and values that start with invisible characters.
Utf8Text utf8_text(const QByteArray& bytes) {
    Utf8Text text;
    if (bytes.startsWith("\xFF\xFE")) {
        text.owned = from_utf16(bytes, QStringDecoder::Utf16LE);
        text.view = text.owned;
        return text;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        text.owned = from_utf16(bytes, QStringDecoder::Utf16BE);
        text.view = text.owned;
        return text;
    }
    if (bytes.contains('\0')) throw nul_bytes();
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    if (is_utf8(view)) {
        text.view = view;
        return text;
    }
    text.owned = from_windows_1254(bytes).toUtf8();
    text.view = text.owned;
    return text;
}

// The bytes of the first `characters` characters of UTF-8 text.
qsizetype prefix_bytes(QByteArrayView text, qsizetype characters) {
    qsizetype seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == characters) return i;
    }
    return text.size();
}

QChar detect_in(QByteArrayView text) {
    const qsizetype sample_size = prefix_bytes(text, SAMPLE);
    const QByteArrayView sample = text.first(sample_size);
    const bool cut = text.size() > sample_size;
    char best = ',';
    // Share of records with the most common field count, then how many they are.
    std::pair<double, qsizetype> best_score{0.0, 0};
    RowBuilder row(RowBuilder::Cells::text_only);
    for (const char delimiter : {';', ',', '\t'}) {
        Records records(sample, delimiter, true);
        std::vector<qsizetype> counts;
        bool overflow = false;
        while (records.next(row, SAMPLE + 1, overflow))
            if (row.size() > 0) counts.push_back(row.size());
        // The sample may end inside its last record.
        if (cut && counts.size() > 1) counts.pop_back();
        std::map<qsizetype, qsizetype> tally;
        for (const qsizetype count : counts) ++tally[count];
        qsizetype mode = 0;
        qsizetype seen = 0;
        for (const auto& [count, times] : tally)
            if (times > seen || (times == seen && count > mode)) {
                mode = count;
                seen = times;
            }
        if (mode < 2) continue;
        const std::pair<double, qsizetype> score{double(seen) / double(counts.size()), seen};
        if (score > best_score) {
            best_score = score;
            best = delimiter;
        }
    }
    return QLatin1Char(best);
}

QStringList titles_of(const Row& row) {
    QStringList titles;
    for (qsizetype i = 0; i < row.size(); ++i) titles << row.cell(i).as_text();
    return titles;
}

}  // namespace

QChar detect_delimiter(const QString& text) {
    return detect_in(text.left(SAMPLE).toUtf8());
}

Table csv_table(const QByteArray& bytes, const QString& name, ReadBudget& budget,
                const Progress& progress) {
    const Utf8Text text = utf8_text(bytes);
    Records records(text.view, detect_in(text.view).toLatin1(), false);
    Table table;
    table.name = name;
    RowBuilder row(RowBuilder::Cells::text_only);
    bool overflow = false;
    bool titled = false;
    while (records.next(row, titled ? table.columns.size() : MAX_COLUMNS + 1, overflow)) {
        if (row.size() == 0) continue;
        if (!titled) {
            if (overflow) check_columns(MAX_COLUMNS + 1);
            check_columns(row.size());
            const QStringList titles = titles_of(row.take(0));
            QSet<QString> seen;
            for (const QString& title : titles) {
                if (title.trimmed().isEmpty() || seen.contains(title))
                    throw UserError(QStringLiteral("Benzersiz sütun başlıkları gerekli"));
                seen.insert(title);
            }
            table.columns = titles;
            titled = true;
            continue;
        }
        if (overflow || row.size() != table.columns.size())
            throw UserError(QStringLiteral("CSV sütun sayısı tutarsız"));
        if (static_cast<qsizetype>(table.rows.size()) >= MAX_ROWS) throw too_many_rows();
        table.rows.push_back(row.take(records.line()));
        budget.keep(table.rows.back());
        if (progress && table.rows.size() % 4096 == 0)
            progress(records.position(), text.view.size());
    }
    if (!titled) throw UserError(QStringLiteral("Benzersiz sütun başlıkları gerekli"));
    table.mapping = auto_map(table.columns);
    table.role = role_by_mapping(table.mapping);
    return table;
}

}  // namespace zembra::importer
