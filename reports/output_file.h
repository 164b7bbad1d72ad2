#pragma once

#include <QString>

namespace zembra::reports {

// A file written under a temporary name beside its final path and renamed over it only when
// `commit` is called, so that a failed or interrupted export never leaves a half-written file
// under the name the user chose, nor destroys the file that was there. Without a commit the
// temporary file is removed.
class OutputFile {
public:
    // Refuses at once, with the system's reason, a folder that does not exist or cannot be
    // written, before any work is done for the file.
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write; a name in the target's folder that no other file has.
    const QString& temporary_path() const { return temporary_; }
    const QString& path() const { return path_; }

    // Puts the written file in place of any file at the path. Refuses an empty or missing
    // temporary file with `empty_message`, and a rename the system refuses (a locked target)
    // with the system's reason.
    void commit(const QString& empty_message);

private:
    QString path_;
    QString temporary_;
    bool committed_ = false;
};

}  // namespace zembra::reports
