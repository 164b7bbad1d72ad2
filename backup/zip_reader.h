#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace zembra {

// Reads a ZIP package's directory and single entries, within limits, so that a damaged or
// hostile package costs bounded memory and effort. Failures are UserError naming the cause.
class ZipReader {
  public:
    static constexpr qsizetype MAX_ENTRIES = 10000;

    explicit ZipReader(const QString& path);

    // Entry names in directory order.
    const QStringList& names() const { return names_; }
    bool contains(const QString& name) const { return names_.contains(name); }
    // The uncompressed bytes of one entry; an entry larger than `max_bytes` is refused.
    QByteArray read(const QString& name, qint64 max_bytes) const;

  private:
    struct Closer {
        void operator()(void* handle) const;
    };

    QString path_;
    std::unique_ptr<void, Closer> handle_;
    QStringList names_;
};

}  // namespace zembra
