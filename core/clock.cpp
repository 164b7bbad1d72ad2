/*
 * Gives the program its time, from the system or, while one exists, from the Fake that g_fake
 * points to.
 */
#include "core/clock.h"

#include <chrono>
#include <stdexcept>

namespace zembra::clock {
namespace {

const Fake* g_fake = nullptr;

}  // namespace

QDateTime now() {
    return g_fake != nullptr ? g_fake->time() : QDateTime::currentDateTime();
}

// The system clock is read directly because QDateTime stops at milliseconds; under a fake the last
// three digits are zero.
qint64 now_microseconds() {
    if (g_fake != nullptr) return g_fake->time().toMSecsSinceEpoch() * 1000;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Fake::Fake(const QDateTime& start) : time_(start) {
    if (g_fake != nullptr) throw std::logic_error("a fake clock is already installed");
    g_fake = this;
}

Fake::~Fake() { g_fake = nullptr; }

void Fake::set(const QDateTime& time) { time_ = time; }

void Fake::advance_seconds(qint64 seconds) { time_ = time_.addSecs(seconds); }

}  // namespace zembra::clock

namespace zembra {

QString now() { return clock::now().toString(u"yyyy-MM-ddTHH:mm:ss"); }

}  // namespace zembra
