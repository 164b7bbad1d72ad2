#pragma once

#include <QString>

#include <functional>

namespace zembra::reports {

// A file written under a temporary name beside its final path and put in its place only when
// `commit` is called, in one step that either leaves the old file or gives the new one, synced
// to the disk. A failed or interrupted export never leaves a half-written file under the name
// the user chose, nor destroys the file that was there. Without a commit the temporary file is
// removed. The new file is open to the same people as the one it replaces; a file of a new
// name gets the rights the system gives any new document of the user.
class OutputFile {
  public:
    // Refuses at once, with a sentence naming the file, a folder that does not exist or cannot
    // be written and a name that holds a folder, a symbolic link or anything but a plain file,
    // before any work is done for the file. Removes from the folder the temporary files that
    // exports killed earlier left behind (STALE_OUTPUT_SECONDS).
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write; a name in the target's folder that no other file has.
    const QString& temporary_path() const { return temporary_; }
    const QString& path() const { return path_; }

    // Stops the export with `message`, or with the full-disk sentence when the disk is full
    // (whatever the writer made of that).
    [[noreturn]] void refuse(const QString& message) const;
    // The same with "Dosya yazılamadı:", the file's name and, on the next line, `reason`.
    [[noreturn]] void fail(const QString& reason) const;

    // Whether the file written at the given path is whole.
    using Check = std::function<bool(const QString& written)>;
    // Puts the written file in place of any file at the path once `complete` accepts it;
    // otherwise refuses with `incomplete_message`. A rename the system refuses (a locked
    // target) is refused with the system's reason.
    void commit(const Check& complete, const QString& incomplete_message);
    // The same for any file that is not empty.
    void commit(const QString& empty_message);

  private:
    QString path_;
    QString temporary_;
    bool committed_ = false;
};

// How long a temporary file of an export must have been left unchanged before a later export
// to its folder removes it as the leftover of a killed run. Every writer touches its file while
// it writes, except the workbook, which fills its file at the end of a run that takes at most
// a minute or two; another copy of the program writing to the same folder keeps its files.
inline constexpr qint64 STALE_OUTPUT_SECONDS = 10 * 60;

}  // namespace zembra::reports
