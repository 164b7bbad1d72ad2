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

// A failure of the storage library, carrying SQLite's result code and message.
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

// The message of any failure, as the user should read it.
inline QString failure_message(const std::exception& error) {
    if (auto* user = dynamic_cast<const UserError*>(&error)) return user->message();
    if (auto* db = dynamic_cast<const DatabaseError*>(&error)) return db->message();
    return QString::fromUtf8(error.what());
}

}  // namespace zembra
