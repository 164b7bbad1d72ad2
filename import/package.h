#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace zembra::importer {

// A ZIP package read from memory, bounded against hostile archives: the sizes its directory
// declares must stay within `LIMIT` together, and the bytes really inflated are counted
// against the same limit, whatever the directory says.
class Package {
  public:
    // `bytes` must outlive the package, which reads them in place.
    explicit Package(const QByteArray& bytes);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool contains(const QString& name) const;

    // One member read piece by piece, so that a large part never sits whole in memory. One
    // member of a package is open at a time.
    class Part {
      public:
        ~Part();
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;
        // The next inflated piece; empty at the member's end, where its size and checksum are
        // checked.
        QByteArray next();

      private:
        friend class Package;
        Part(Package& package, const QString& name, quint64 size);
        Package& package_;
        QString name_;
        quint64 size_;
        quint64 read_ = 0;
        bool open_ = true;
    };
    // The member `name` opened for reading; an absent member reads as empty.
    std::unique_ptr<Part> open(const QString& name);

    // The bytes in memory that minizip reads through; defined beside the reader.
    struct Stream;

  private:
    struct Member;
    struct Closer {
        void operator()(void* handle) const;
    };

    std::unique_ptr<Stream> stream_;
    // Closed however construction ends: a directory that fails half way must not leak it.
    std::unique_ptr<void, Closer> handle_;
    // Keyed by the member name in lower case: part names compare without letter case.
    QHash<QString, std::shared_ptr<Member>> members_;
    qint64 inflated_ = 0;
};

}  // namespace zembra::importer
