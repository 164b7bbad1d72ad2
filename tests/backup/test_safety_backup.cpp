#include "backup/safety_backup.h"
#include "core/clock.h"
#include "fixtures.h"

using namespace backup_test;

namespace {

const QDateTime START(QDate(2024, 3, 5), QTime(14, 30));

QStringList names_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// `count` older copies named prefix + day, each a day older than the next.
QStringList place_copies(const QString& sample, const QString& folder, const QString& prefix,
                         int count) {
    QDir().mkpath(folder);
    QStringList names;
    for (int day = 1; day <= count; ++day) {
        const QString name = QStringLiteral("%1_2024-02-%2_120000_000000.backup")
                                 .arg(prefix)
                                 .arg(day, 2, 10, QChar(u'0'));
        const QString path = folder + u'/' + name;
        if (!QFile::copy(sample, path)) return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(START.addDays(day - 40), QFileDevice::FileModificationTime))
            return {};
        names << name;
    }
    return names;
}

}  // namespace

class TestSafetyBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<clock::Fake> clock_;
    std::unique_ptr<Live> live_;

    QString temp(const QString& name) const { return dir_->filePath(name); }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        clock_ = std::make_unique<clock::Fake>(START);
        live_ = std::make_unique<Live>(dir_->filePath("data"));
    }
    void cleanup() {
        live_.reset();
        clock_.reset();
        dir_.reset();
    }

    void keeps_the_newest_copies_of_its_prefix_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("written_prefix");
        QTest::newRow("backup folder") << QString() << "Yedekler"
                                       << "PRE_DELETE_CARI";
        QTest::newRow("fallback folder, chosen disk gone") << "usb/Yedekler"
                                                           << "fallback-backups"
                                                           << "PRE_DELETE_CARI_YEREL";
    }
    void keeps_the_newest_copies_of_its_prefix() {
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        QFETCH(QString, written_prefix);
        if (!chosen.isEmpty())
            live_->db().transaction([&](Connection& c) {
                c.exec("INSERT INTO settings(key, value) VALUES('backup_dir', ?)", {temp(chosen)});
            });
        Backups backups(live_->service());
        const QString sample = backups.create(temp("ornek"));
        const QString target = live_->path(folder);
        // Seven older safety copies (in the fallback folder the local ones among them), and
        // copies of other kinds that are not this function's to remove.
        const QStringList older = place_copies(sample, target, written_prefix, 7);
        QCOMPARE(older.size(), 7);
        const QStringList others = place_copies(sample, target, "KORVA_CARI", 2) +
                                   place_copies(sample, target, "PRE_IMPORT", 1) +
                                   place_copies(sample, target, "KORVA_CARI_OTOMATIK", 1);
        QCOMPARE(others.size(), 4);
        QFile partial(target + "/PRE_DELETE_CARI_2020-01-01_000000_000000.partial.backup");
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();

        const QString written = safety_backup(backups, PRE_DELETE_PREFIX);

        QCOMPARE(QFileInfo(written).absolutePath(), target);
        QVERIFY(QFileInfo(written).fileName().startsWith(written_prefix + "_2024-03-05_143000"));
        QCOMPARE(backups.validate(written), written);
        QStringList expected =
            older.mid(3) + others +
            QStringList{QFileInfo(written).fileName(), QFileInfo(partial).fileName()};
        expected.sort();
        QCOMPARE(names_in(target), expected);
    }

    void fewer_copies_than_kept_are_all_kept() {
        Backups backups(live_->service());
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            written << QFileInfo(safety_backup(backups, PRE_DELETE_PREFIX)).fileName();
            clock_->advance_seconds(1);
        }
        QCOMPARE(names_in(backups.folder()), written);
    }

    void failed_copy_removes_nothing() {
        Backups backups(live_->service());
        const QString sample = backups.create(temp("ornek"));
        const QStringList older =
            place_copies(sample, live_->path("Yedekler"), "PRE_DELETE_CARI", 6);
        live_->db().transaction([&](Connection& c) {
            c.exec("INSERT INTO settings(key, value) VALUES('backup_dir', ?)",
                   {temp("usb/Yedekler")});
        });
        block_folder(live_->path("fallback-backups"));
        QCOMPARE(refusal_of([&] { safety_backup(backups, PRE_DELETE_PREFIX); }),
                 QStringLiteral("Yedek alınamadı. Seçilen klasör ve yerel güvenlik klasörü "
                                "erişilebilir değil. Verileriniz değiştirilmedi."));
        QCOMPARE(names_in(live_->path("Yedekler")), older);
    }
};

QTEST_GUILESS_MAIN(TestSafetyBackup)
#include "test_safety_backup.moc"
