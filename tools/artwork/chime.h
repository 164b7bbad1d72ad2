#pragma once

#include <QByteArray>

namespace zembra::artwork {

// The reminder sound: two soft bell tones a major third apart, falling, about 1.2 seconds,
// as a 16-bit mono 44.1 kHz PCM WAV file.
QByteArray chime_wav();

}  // namespace zembra::artwork
