#include "ui/translations.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace zembra {

bool install_qt_translations(QCoreApplication& app) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            continue;
        translator->setParent(&app);
        return QCoreApplication::installTranslator(translator.release());
    }
    qWarning("Qt's Turkish translations were not found; its own texts stay English.");
    return false;
}

}  // namespace zembra
