#pragma once

#include "core/error.h"
#include "import/source.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace zembra::testing {

// The files of tests/import/make_fixtures.py, written into a folder of the test's own.
class ImportFixtures {
  public:
    // Runs the generator; false (with the reason in `error`) when it failed.
    bool make(QString& error) {
        if (!folder_.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        QProcess generator;
        generator.start(QStringLiteral(SYSTEM_PYTHON3),
                        {QStringLiteral(MAKE_FIXTURES), folder_.path()});
        if (!generator.waitForFinished(300000) || generator.exitCode() != 0) {
            error = QString::fromUtf8(generator.readAllStandardError());
            return false;
        }
        return true;
    }

    QString path(const QString& name) const { return folder_.filePath(name); }

    QByteArray bytes(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
        return file.readAll();
    }

  private:
    QTemporaryDir folder_;
};

// The message of the refusal that `call` raises, or "(no refusal)" when it goes through.
template <typename Call>
QString refusal(Call&& call) {
    try {
        call();
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("(no refusal)");
}

}  // namespace zembra::testing
