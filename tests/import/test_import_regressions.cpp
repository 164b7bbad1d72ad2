#include "fuzz/fuzz_readers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using zembra::fuzzing::Reader;

// Replays every input that once made an import reader crash, hang, trip a sanitizer or read
// garbage: each must now be read or refused with a message, and one whose name begins with
// "refused-" must be refused.
class ImportRegressionsTest : public QObject {
    Q_OBJECT

  private slots:
    void inputs_are_read_or_refused_data() {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const QDir root(QStringLiteral(REGRESSIONS));
        const std::pair<const char*, Reader> readers[] = {{"exa", Reader::exa},
                                                          {"csv", Reader::csv},
                                                          {"xlsx", Reader::xlsx},
                                                          {"sqlite", Reader::sqlite}};
        for (const auto& [folder, reader] : readers) {
            // The empty input is every reader's first edge.
            QTest::newRow(qPrintable(QStringLiteral("%1/(empty)").arg(folder)))
                << int(reader) << QByteArray() << false;
            const QDir inputs(root.filePath(QString::fromLatin1(folder)));
            for (const QString& name : inputs.entryList(QDir::Files, QDir::Name)) {
                QFile file(inputs.filePath(name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(folder, name)))
                    << int(reader) << file.readAll() << name.startsWith(u"refused-");
            }
        }
    }
    void inputs_are_read_or_refused() {
        QFETCH(int, reader);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        const bool answer = zembra::fuzzing::read_with(static_cast<Reader>(reader), bytes);
        if (refused) QVERIFY2(answer, "this input must be refused");
    }
};

QTEST_GUILESS_MAIN(ImportRegressionsTest)
#include "test_import_regressions.moc"
