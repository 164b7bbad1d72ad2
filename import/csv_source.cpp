#include "import/csv_source.h"

#include "import/codepage.h"
#include "import/mapping.h"

#include <QSet>

#include <map>

namespace zembra::importer {
namespace {

constexpr qsizetype SAMPLE = 8192;

struct Record {
    qint64 line = 0;
    QStringList fields;
    // More fields than the caller would keep; the rest of the record was skipped unread.
    bool overflow = false;
};

// Splits text into records: fields separated by the delimiter, double quotes around a field
// allowing delimiters, line breaks and doubled quotes inside it. Lines are counted as the
// user's editor counts them, whatever their ending.
class Records {
  public:
    Records(const QString& text, QChar delimiter, bool lenient)
        : text_(text), delimiter_(delimiter), lenient_(lenient) {}

    // The next record, false at the end. A line that is empty or holds only blanks gives a
    // record without fields.
    bool next(Record& record, qsizetype max_fields) {
        if (position_ >= text_.size()) return false;
        record.line = line_;
        record.fields.clear();
        record.overflow = false;
        QString field;
        bool quoted = false;
        bool any_quote = false;
        for (;;) {
            if (position_ >= text_.size()) break;
            const QChar c = text_[position_];
            if (quoted) {
                ++position_;
                if (c == QLatin1Char('"')) {
                    if (position_ < text_.size() && text_[position_] == QLatin1Char('"')) {
                        field.append(c);
                        ++position_;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == QLatin1Char('\n') ||
                        (c == QLatin1Char('\r') &&
                         (position_ >= text_.size() || text_[position_] != QLatin1Char('\n'))))
                        ++line_;
                    field.append(c);
                }
                continue;
            }
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                ++position_;
                if (c == QLatin1Char('\r') && position_ < text_.size() &&
                    text_[position_] == QLatin1Char('\n'))
                    ++position_;
                ++line_;
                break;
            }
            ++position_;
            if (c == delimiter_) {
                push(record, field, max_fields);
                any_quote = false;
            } else if (c == QLatin1Char('"') && field.isEmpty() && !any_quote) {
                quoted = true;
                any_quote = true;
            } else {
                field.append(c);
            }
        }
        if (quoted && !lenient_)
            throw UserError(QStringLiteral("CSV dosyasında %1. satırda açılan tırnak kapanmıyor.")
                                .arg(record.line));
        if (record.fields.isEmpty() && !any_quote && field.trimmed().isEmpty()) return true;
        push(record, field, max_fields);
        return true;
    }

    qsizetype position() const { return position_; }

  private:
    static void push(Record& record, QString& field, qsizetype max_fields) {
        if (record.fields.size() >= max_fields)
            record.overflow = true;
        else
            record.fields << field;
        field.clear();
    }

    const QString& text_;
    QChar delimiter_;
    bool lenient_;
    qsizetype position_ = 0;
    qint64 line_ = 1;
};

QString decoded(const QByteArray& bytes) {
    if (auto text = from_strict_utf8(bytes)) return *text;
    return from_windows_1254(bytes);
}

}  // namespace

QChar detect_delimiter(const QString& text) {
    const QString sample = text.left(SAMPLE);
    const bool cut = text.size() > SAMPLE;
    QChar best = QLatin1Char(',');
    // Share of records with the most common field count, then how many they are.
    std::pair<double, qsizetype> best_score{0.0, 0};
    for (const QChar delimiter : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
        Records records(sample, delimiter, true);
        Record record;
        std::vector<qsizetype> counts;
        while (records.next(record, SAMPLE + 1))
            if (!record.fields.isEmpty()) counts.push_back(record.fields.size());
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
    return best;
}

Table csv_table(const QByteArray& bytes, const QString& name, CellBudget& budget,
                const Progress& progress) {
    const QString text = decoded(bytes);
    Records records(text, detect_delimiter(text), false);
    Table table;
    table.name = name;
    Record record;
    bool titled = false;
    while (records.next(record, titled ? table.columns.size() : MAX_COLUMNS + 1)) {
        if (record.fields.isEmpty()) continue;
        if (!titled) {
            if (record.overflow) check_columns(MAX_COLUMNS + 1);
            check_columns(record.fields.size());
            QSet<QString> seen;
            for (const QString& title : std::as_const(record.fields)) {
                if (title.trimmed().isEmpty() || seen.contains(title))
                    throw UserError(QStringLiteral("Benzersiz sütun başlıkları gerekli"));
                seen.insert(title);
            }
            table.columns = record.fields;
            titled = true;
            continue;
        }
        if (record.overflow || record.fields.size() != table.columns.size())
            throw UserError(QStringLiteral("CSV sütun sayısı tutarsız"));
        if (static_cast<qsizetype>(table.rows.size()) >= MAX_ROWS) throw too_many_rows();
        budget.charge(record.fields.size());
        Row row;
        row.number = record.line;
        row.cells.reserve(static_cast<size_t>(record.fields.size()));
        for (QString& field : record.fields) row.cells.push_back(Value::text(std::move(field)));
        table.rows.push_back(std::move(row));
        if (progress && table.rows.size() % 4096 == 0) progress(records.position(), text.size());
    }
    if (!titled) throw UserError(QStringLiteral("Benzersiz sütun başlıkları gerekli"));
    table.mapping = auto_map(table.columns);
    table.role = role_by_mapping(table.mapping);
    return table;
}

}  // namespace zembra::importer
