#pragma once

// The narrow layer between the program and the operating system. Each function has one
// implementation file per system; CMake compiles only the current one.

#include <QString>

#include <optional>

namespace zembra::platform {

// Value of an environment variable; absent when it is not set. A set but empty variable
// gives an empty text, which callers may treat differently from an absent one.
std::optional<QString> environment(const char* name);

// Starts playing a WAV file once in the background and returns at once, never waiting for the
// sound to end. False when the system cannot play it: no audio device or sound server, no
// player, or the player could not be started; `reason`, when given, then receives one Turkish
// sentence that tells which. With the environment variable ZEMBRA_TEST_SOUND_RECORD naming a
// file, the call is recorded there instead of played.
bool play_sound_async(const QString& wav_path, QString* reason = nullptr);

// Forces what was written to a file, or the entries of a folder (a file just renamed into
// it), onto the disk, so that a power cut cannot take it back. False when the system refuses;
// some network file systems cannot sync a folder at all. It opens and closes a descriptor of
// the file, which drops every lock this process holds on it: only for files the program has
// just written itself (temporary copies before their rename) and folders, never the data file.
bool sync_to_disk(const QString& path);

// Gives the file `to` the access rights of the file `from` (on Linux its permission bits, never
// the set-id bits), so that a file written anew in place of another is open to the same people.
// False when the system refuses.
bool copy_access(const QString& from, const QString& to);

// The name of the operating system family the program runs on, as a user knows it
// ("Windows", "Linux"), for captions such as the technical-service view's version line.
QString system_name();

}  // namespace zembra::platform
