/*
 * Appends timestamped records to one log file and shifts it into numbered backups as it grows. The
 * level functions and Qt's message handler meet in write_record, which builds the line first and
 * then takes g_mutex to hand it to the current RotatingFile. attach creates that object and
 * installs the handler; without it, records are dropped. Failures take the same route with the
 * exception's type and text added.
 */
#include "core/log.h"

#include "core/error.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cxxabi.h>

#include <memory>
#include <typeinfo>

namespace zembra::log {
namespace {

class RotatingFile {
  public:
    RotatingFile(const QString& path, qint64 max_bytes, int backups)
        : path_(path), max_bytes_(max_bytes), backups_(backups) {
        open();
    }

    void write(const QByteArray& line) {
        if (!file_.isOpen()) return;
        // An empty file is not rotated, so a line longer than the limit is still written. With a
        // limit of 100, a 40-byte line rotates a 60-byte file; a 39-byte line does not.
        if (file_.size() > 0 && file_.size() + line.size() >= max_bytes_) rotate();
        file_.write(line);
        file_.flush();
    }

  private:
    void open() {
        // Records name users and files; a new log is open to its owner only.
        platform::create_private_file(path_);
        file_.setFileName(path_);
        (void)file_.open(QIODevice::WriteOnly | QIODevice::Append);
    }

    void rotate() {
        file_.close();
        // QFile::rename does not overwrite, so the shift starts at the oldest: with three backups
        // .3 is removed, .2 becomes .3 and .1 becomes .2, which frees .1 for the current file.
        QFile::remove(numbered(backups_));
        for (int i = backups_ - 1; i >= 1; --i)
            if (QFile::exists(numbered(i))) QFile::rename(numbered(i), numbered(i + 1));
        if (backups_ > 0)
            QFile::rename(path_, numbered(1));
        else
            QFile::remove(path_);
        open();
    }

    QString numbered(int n) const { return path_ + u'.' + QString::number(n); }

    QString path_;
    qint64 max_bytes_;
    int backups_;
    QFile file_;
};

QMutex g_mutex;
std::unique_ptr<RotatingFile> g_file;
QtMessageHandler g_previous_handler = nullptr;

void write_record(const char* level, const QString& message) {
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss,zzz");
    const QByteArray line = (stamp + u' ' + QLatin1String(level) + u' ' + message + u'\n').toUtf8();
    QMutexLocker lock(&g_mutex);
    if (g_file) g_file->write(line);
}

void qt_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    switch (type) {
        case QtDebugMsg:
            break;
        case QtInfoMsg:
            write_record("INFO", message);
            break;
        case QtWarningMsg:
            write_record("WARNING", message);
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            write_record("ERROR", message);
            break;
    }
}

QString type_name(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc buffer, hence std::free; if it fails, the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

}  // namespace

void attach(const QString& path, qint64 max_bytes, int backups) {
    {
        QMutexLocker lock(&g_mutex);
        g_file = std::make_unique<RotatingFile>(path, max_bytes, backups);
    }
    QtMessageHandler previous = qInstallMessageHandler(qt_handler);
    // On a second attach the previous handler is qt_handler itself; storing it would make detach
    // reinstall it.
    if (previous != qt_handler) g_previous_handler = previous;
}

void detach() {
    qInstallMessageHandler(g_previous_handler);
    QMutexLocker lock(&g_mutex);
    g_file.reset();
}

void info(const QString& message) {
    write_record("INFO", message);
}
void warning(const QString& message) {
    write_record("WARNING", message);
}
void error(const QString& message) {
    write_record("ERROR", message);
}

void failure(const QString& message, const std::exception& error) {
    // typeid on the reference yields the dynamic type of the object, not std::exception.
    write_record("ERROR", message + QStringLiteral("\nTraceback: ") + type_name(typeid(error)) +
                              QStringLiteral(": ") + failure_detail(error));
}

void failure(const QString& message, std::exception_ptr error) {
    try {
        // Rethrowing gives access to the object behind the pointer; a null pointer logs the
        // message alone.
        if (error) std::rethrow_exception(error);
        write_record("ERROR", message);
    } catch (const std::exception& caught) {
        failure(message, caught);
    } catch (...) {
        write_record("ERROR", message + QStringLiteral("\nTraceback: unknown failure"));
    }
}

}  // namespace zembra::log
