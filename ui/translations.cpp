#include "ui/translations.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace zembra {
namespace {

const QLocale TURKISH(QLocale::Turkish, QLocale::Turkey);

// Qt 6 names a file's kind under the icon provider, where the catalogues still carry it under
// the file dialog; the kind is looked up there.
class FileKindTexts : public QTranslator {
  public:
    explicit FileKindTexts(const QTranslator& catalogue, QObject* parent)
        : QTranslator(parent), catalogue_(catalogue) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        return catalogue_.translate("QFileDialog", source, disambiguation, n);
    }

  private:
    const QTranslator& catalogue_;
};

// Sizes and modification times of a Qt-drawn file dialog in the program's locale.
class TurkishFileColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == SIZE && !files->isDir(source))
            return TURKISH.formattedDataSize(files->size(source));
        if (index.column() == MODIFIED)
            return TURKISH.toString(files->lastModified(source),
                                    QStringLiteral("dd.MM.yyyy HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }

  private:
    static constexpr int SIZE = 1;
    static constexpr int MODIFIED = 3;
};

}  // namespace

bool install_qt_translations(QCoreApplication& app) {
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& folder : folders) {
        // "qt" gathers the catalogues of the modules (qtbase and the rest it names); qtbase
        // alone serves where the gathering one is not installed.
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(TURKISH, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
            !translator->load(TURKISH, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            continue;
        translator->setParent(&app);
        const QTranslator& catalogue = *translator;
        if (!QCoreApplication::installTranslator(translator.release())) return false;
        // Installed last, asked first: it answers only for the file kinds.
        QCoreApplication::installTranslator(new FileKindTexts(catalogue, &app));
        return true;
    }
    qWarning("Qt's Turkish translations were not found; its own texts stay English.");
    return false;
}

bool use_turkish(QCoreApplication& app) {
    QLocale::setDefault(TURKISH);
    return install_qt_translations(app);
}

void turkish_file_columns(QFileDialog& dialog) {
    dialog.setProxyModel(new TurkishFileColumns(&dialog));
}

}  // namespace zembra
