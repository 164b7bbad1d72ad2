/*
 * Synthesises a two-tone chime and returns it as a complete WAV file in memory. Two bell strikes
 * are mixed, faded at the end and scaled to a fixed peak; the header is then written, followed by
 * the samples, with all numbers little-endian.
 */
#include "tools/artwork/chime.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zembra::artwork {
namespace {

constexpr int RATE = 44100;
constexpr double LENGTH = 1.2;
constexpr double FADE = 0.08;

// A struck bell: a fast attack, a slow decay, and overtones that die away sooner than the
// fundamental so the tone starts bright and ends round.
double bell(double frequency, double t) {
    // A negative time means the bell has not been struck yet, so a caller delays a strike by
    // subtracting from t.
    if (t < 0) return 0;
    const double attack = 1 - std::exp(-t / 0.004);
    const double w = 2 * std::numbers::pi * frequency * t;
    return attack *
           (std::exp(-t / 0.35) * std::sin(w) + 0.30 * std::exp(-t / 0.12) * std::sin(2 * w) +
            0.10 * std::exp(-t / 0.07) * std::sin(3 * w));
}

std::vector<double> samples() {
    const int count = static_cast<int>(RATE * LENGTH);
    std::vector<double> out(count);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double value = bell(987.77, t) + 0.9 * bell(783.99, t - 0.24);  // B5, then G5
        const double left = LENGTH - t;
        // The ramp avoids a click at the cut: with 0.04 s left, a sample is halved.
        if (left < FADE) value *= left / FADE;
        out[i] = value;
    }
    const double peak = std::ranges::max(out, {}, [](double v) { return std::abs(v); });
    // max returns the sample itself, which may be negative, hence the second abs. A peak of 0.6
    // keeps every value within 16 bits.
    for (double& v : out) v *= 0.6 / std::abs(peak);
    return out;
}

void put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

}  // namespace

QByteArray chime_wav() {
    const std::vector<double> wave = samples();
    const auto data_size = static_cast<quint32>(wave.size() * 2);
    QByteArray out;
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
    put32(out, 36 + data_size);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, RATE);
    put32(out, RATE * 2);
    put16(out, 2);
    put16(out, 16);
    out.append("data");
    put32(out, data_size);
    for (double v : wave)
        put16(out, static_cast<quint16>(static_cast<qint16>(std::lround(v * 32767))));
    return out;
}

}  // namespace zembra::artwork
