#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <variant>

namespace zembra::importer {

// A source cell as the source typed it. CSV gives only text; XLSX and SQLite give their own
// types. A floating cell stays a double here; readers turn it into decimal text with 15
// significant digits before reading it by the text rules.
class Value {
  public:
    enum class Kind { absent, whole, decimal, text, date_time, time, boolean };

    Value() = default;
    static Value whole(qint64 number) { return Value(Data(number)); }
    static Value decimal(double number) { return Value(Data(number)); }
    static Value text(QString text) { return Value(Data(std::move(text))); }
    static Value date_time(QDateTime moment) { return Value(Data(std::move(moment))); }
    static Value time(QTime clock) { return Value(Data(clock)); }
    static Value boolean(bool flag) { return Value(Data(flag)); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool absent() const { return kind() == Kind::absent; }
    // Absent, or text that is empty after trimming.
    bool blank() const;

    qint64 as_whole() const { return std::get<qint64>(data_); }
    double as_decimal() const { return std::get<double>(data_); }
    const QString& as_text() const { return std::get<QString>(data_); }
    const QDateTime& as_date_time() const { return std::get<QDateTime>(data_); }
    QTime as_time() const { return std::get<QTime>(data_); }
    bool as_boolean() const { return std::get<bool>(data_); }

    // The value written as text, untrimmed: a whole number in digits, a decimal number with
    // 15 significant digits and a dot ("12.34"), a date-time as 2024-03-05T14:30:00, a time
    // as 14:30:00, a boolean as 1 or 0, absent as empty.
    QString plain() const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    // The order of the alternatives follows `Kind`.
    using Data = std::variant<std::monostate, qint64, double, QString, QDateTime, QTime, bool>;
    explicit Value(Data data) : data_(std::move(data)) {}
    Data data_;
};

}  // namespace zembra::importer
