#pragma once

#include <QString>

#include <stdexcept>

namespace zembra {

// A refusal meant for the user: the message is one complete Turkish sentence that the
// windows show unchanged.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A failure of the storage library, carrying SQLite's result code and its own (English)
// message. The user never reads that message: `failure_message` gives a Turkish sentence for
// the code, and the log keeps SQLite's text (`failure_detail`).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }

private:
    int code_;
    QString message_;
};

// A Turkish sentence for a SQLite result code (primary or extended), telling the user what
// went wrong with the data file in words of the situation, not of the library.
QString database_failure_sentence(int code);

// What the user reads when a disk has no room left for what the program was writing, be it the
// data file, a backup or an exported document.
QString disk_full_sentence();

// The message of any failure, as the user should read it.
inline QString failure_message(const std::exception& error) {
    if (auto* user = dynamic_cast<const UserError*>(&error)) return user->message();
    if (auto* db = dynamic_cast<const DatabaseError*>(&error))
        return database_failure_sentence(db->code());
    return QString::fromUtf8(error.what());
}

// The failure as the log should keep it: for a storage failure SQLite's own code and text.
inline QString failure_detail(const std::exception& error) {
    if (auto* db = dynamic_cast<const DatabaseError*>(&error))
        return QStringLiteral("SQLite %1: %2").arg(db->code()).arg(db->message());
    return failure_message(error);
}

}  // namespace zembra
