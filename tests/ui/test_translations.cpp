/*
 * Checks that the interface speaks Turkish once use_turkish has run: the captions of standard
 * message box buttons, strings looked up through QCoreApplication::translate, and the columns of
 * Qt's own file dialog. The translation is installed once for the whole run, while the modal state
 * is reset before each test. A dialog blocks its caller, so each test that opens one registers a
 * responder or a timer callback first and compares what it collected after the call returns.
 */
#include "tests/ui/kit_test.h"
#include "ui/translations.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace zembra;

namespace {

// The captions of a box's buttons, without their keyboard marks, as the user reads them.
QStringList captions_of(const QDialog& box) {
    QStringList captions;
    // The search is recursive, which matters because a QMessageBox keeps its buttons inside a
    // button box and not as direct children.
    for (const QPushButton* button : box.findChildren<QPushButton*>())
        captions.append(button->text().remove(u'&'));
    // Sorting makes the result independent of the order in which the buttons were created or laid
    // out.
    captions.sort();
    return captions;
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        prepare_kit();
        // QtTest runs no test function after a failed initTestCase, so a translation that does not
        // load is reported once, here.
        QVERIFY(use_turkish(*qApp));
    }
    void init() { modal::reset(); }

    // Where the program names no caption itself, Qt's standard buttons speak Turkish.
    void standard_buttons_are_turkish() {
        QStringList information;
        modal::set_next_responder([&](QDialog& box) { information = captions_of(box); });
        info(nullptr, QStringLiteral("Kayıt tamamlandı."));
        // The list would still be empty if the responder had not run, so this also proves that a
        // box was shown.
        QCOMPARE(information, QStringList{"Tamam"});

        QStringList question;
        modal::set_next_responder([&](QDialog& box) { question = captions_of(box); });
        confirm(nullptr, QStringLiteral("Müşteri silinsin mi?"));
        QCOMPARE(question, (QStringList{"Evet", "Hayır"}));
    }

    // Texts of qtbase's own catalogue, and the file kind that Qt asks for under another name.
    void qt_texts_are_turkish_after_start_up_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("turkish");
        QTest::newRow("file dialog") << "QFileDialog"
                                     << "Look in:"
                                     << "Arama konumu:";
        QTest::newRow("message box") << "QPlatformTheme"
                                     << "Cancel"
                                     << "İptal";
        QTest::newRow("text field menu") << "QLineEdit"
                                         << "&Undo"
                                         << "&Geri al";
        QTest::newRow("file kind") << "QAbstractFileIconProvider"
                                   << "Folder"
                                   << "Klasör";
    }
    void qt_texts_are_turkish_after_start_up() {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, turkish);
        // translate returns the source text when no translator knows it, so a missing entry shows
        // up as English, for example "Look in:" instead of "Arama konumu:".
        QCOMPARE(QCoreApplication::translate(context.toLatin1(), source.toLatin1()), turkish);
        QCOMPARE(QLocale().language(), QLocale::Turkish);
    }

    // The file dialog as the user meets it where the desktop offers none of its own: every
    // column in Turkish, the kind of a folder and the month of a time included.
    void a_file_dialog_speaks_turkish() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Belgeler")));
        QFile file(dir.filePath(QStringLiteral("ekstre.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("12345");
        // The bytes have to be written before the time is set. If they were still buffered,
        // close() would write them later and move the modification time to now.
        file.flush();
        const QDateTime modified(QDate(2024, 5, 3), QTime(14, 30));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();

        // With unattended mode off, save_file_name runs a real dialog and returns only when it
        // ends, so the callback is queued beforehand.
        modal::set_unattended(false);
        QStringList header;
        QMap<QString, QStringList> rows;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setViewMode(QFileDialog::Detail);
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view);
            QAbstractItemModel* model = view->model();
            // Qt's file system model reads a folder in the background, so the rows may arrive
            // late. The two expected are Belgeler and ekstre.pdf; rapor.pdf is only the proposed
            // name and does not exist.
            QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
            for (int column = 0; column < 4; ++column)
                header << model->headerData(column, Qt::Horizontal).toString();
            for (int row = 0; row < 2; ++row) {
                QStringList cells;
                for (int column = 0; column < 4; ++column)
                    cells << model->index(row, column, view->rootIndex()).data().toString();
                // Rows are keyed by name, so the checks do not depend on the sort order.
                rows.insert(cells.first(), cells);
            }
            dialog->reject();
        });
        modal::save_file_name(nullptr, QStringLiteral("Kaydet"),
                              dir.filePath(QStringLiteral("rapor.pdf")),
                              QStringLiteral("PDF (*.pdf)"));
        modal::set_unattended(true);

        QCOMPARE(header, (QStringList{"Ad", "Boyut", "Tür", "Değiştirilme Tarihi"}));
        // Column 2 is the kind. A missing row gives an empty string here, so it fails the
        // comparison and does not crash.
        QCOMPARE(rows.value("Belgeler").value(2), QStringLiteral("Klasör"));
        QCOMPARE(rows.value("ekstre.pdf").value(3), QStringLiteral("03.05.2024 14:30"));
        const QString size = rows.value("ekstre.pdf").value(1);
        // The file holds five bytes. Only the number and the absence of the English unit are
        // checked, so the Turkish unit may be worded freely.
        QVERIFY2(size.startsWith(u'5') && !size.contains(QStringLiteral("bytes")),
                 qPrintable(size));
    }
};

QTEST_MAIN(TranslationsTest)
#include "test_translations.moc"
