#pragma once

#include <QDateTime>

namespace zembra::clock {

// The local date and time. Every "now" of the domain comes from here, so that tests can
// move time instead of waiting.
QDateTime now();

// Microseconds since the epoch, for names that need more than milliseconds.
qint64 now_microseconds();

// While an object of this class lives, `now` answers its time instead of the system's.
// Meant for tests; at most one lives at a time.
class Fake {
public:
    explicit Fake(const QDateTime& start);
    ~Fake();
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;

    void set(const QDateTime& time);
    void advance_seconds(qint64 seconds);
    QDateTime time() const { return time_; }

private:
    QDateTime time_;
};

}  // namespace zembra::clock

namespace zembra {

// The current local time as stored everywhere: ISO 8601 with seconds and no zone
// (2024-03-05T14:30:00). Dates are its first ten characters.
QString now();

}  // namespace zembra
