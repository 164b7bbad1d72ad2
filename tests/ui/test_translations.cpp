#include "tests/ui/kit_test.h"
#include "ui/translations.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace zembra;

namespace {

// The captions of a box's buttons, without their keyboard marks, as the user reads them.
QStringList captions_of(const QDialog& box) {
    QStringList captions;
    for (const QPushButton* button : box.findChildren<QPushButton*>())
        captions.append(button->text().remove(u'&'));
    captions.sort();
    return captions;
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        prepare_kit();
        QVERIFY(install_qt_translations(*qApp));
    }
    void init() { modal::reset(); }

    // Where the program names no caption itself, Qt's standard buttons speak Turkish.
    void standard_buttons_are_turkish() {
        QStringList information;
        modal::set_next_responder([&](QDialog& box) { information = captions_of(box); });
        info(nullptr, QStringLiteral("Kayıt tamamlandı."));
        QCOMPARE(information, QStringList{"Tamam"});

        QStringList question;
        modal::set_next_responder([&](QDialog& box) { question = captions_of(box); });
        confirm(nullptr, QStringLiteral("Müşteri silinsin mi?"));
        QCOMPARE(question, (QStringList{"Evet", "Hayır"}));
    }
};

QTEST_MAIN(TranslationsTest)
#include "test_translations.moc"
