#pragma once

// A machine of the test's own: home folder, LOCALAPPDATA, sandbox mirror root and installer
// records all point into one temporary folder, so that nothing of the computer's own folders
// (a real copy of the data file in the home folder, say) reaches a test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <stdexcept>

namespace diagnostics_test {

class Places {
  public:
    Places() {
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
        QDir(dir_.path()).mkpath(QStringLiteral("home"));
        QDir(dir_.path()).mkpath(QStringLiteral("local"));
        QDir(dir_.path()).mkpath(QStringLiteral("share"));
        set("HOME", path("home"));
        set("LOCALAPPDATA", path("local"));
        set("KORVA_SANDBOX_ROOT", path("VTRoot"));
        set("XDG_DATA_HOME", path("share"));
        // A system package's record on this computer must not reach a test either.
        set("XDG_DATA_DIRS", path("system"));
    }
    ~Places() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    Places(const Places&) = delete;
    Places& operator=(const Places&) = delete;

    QString path(const QString& relative = QString()) const {
        return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
    }
    // Sets an environment variable until the end of the test.
    void set(const char* name, const QString& value) {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char* name) {
        set(name, QString());
        qunsetenv(name);
    }

  private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

inline void write_file(const QString& path, const QByteArray& bytes = QByteArrayLiteral("x")) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("test file not written");
}

}  // namespace diagnostics_test
