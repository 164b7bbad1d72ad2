/*
 * Checks how copies made before risky operations are written, kept, listed and removed. Each test
 * places renamed copies of one real backup at chosen ages, then calls safety_backup or a Backups
 * method and compares the folders with what should remain. The ages live in the file names and are
 * counted back from START, the time at which each test opens its data. Settings go straight into
 * the database and are made before the safety copy that has to obey them.
 */
#include "backup/safety_backup.h"
#include "core/clock.h"
#include "fixtures.h"

using namespace backup_test;

namespace {

// The expected file names and times below are worked out from this moment, so changing it means
// changing those texts too.
const QDateTime START(QDate(2024, 3, 5), QTime(14, 30));

// Sorted by name, so a list compared with it has to be sorted as well. Subfolders are left out,
// and a folder that does not exist gives an empty list.
QStringList names_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A copy of `sample` in `folder`, named as a copy with `prefix` written `days` before START.
QString place_copy(const QString& sample, const QString& folder, const QString& prefix, int days) {
    // QFile::copy does not create folders, and the target may not exist yet.
    QDir().mkpath(folder);
    // With the prefix RESTORE_ONCESI and 3 days the name becomes
    // RESTORE_ONCESI_2024-03-02_143000_000000.backup.
    const QString name =
        QStringLiteral("%1_%2_000000.backup")
            .arg(prefix, START.addDays(-days).toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
    // The copy fails if the name is already taken. The null name returned then lets the caller
    // notice it.
    return QFile::copy(sample, folder + u'/' + name) ? name : QString();
}

// `count` copies, the first `count` days old, each one a day younger than the one before.
QStringList place_copies(const QString& sample, const QString& folder, const QString& prefix,
                         int count) {
    QStringList names;
    // A count of 6 gives copies 6, 5, 4, 3, 2 and 1 days old, in that order.
    for (int day = count; day >= 1; --day) names << place_copy(sample, folder, prefix, day);
    return names;
}

}  // namespace

class TestSafetyBackup : public LiveTest {
    Q_OBJECT

    void set(const QString& key, const QString& value) {
        // Replacing lets a test set a key whether or not it already has a value.
        live_->db().transaction([&](Connection& c) {
            c.exec("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)", {key, value});
        });
    }

  private slots:
    // Qt Test runs init before and cleanup after each test function and each of its data rows, so
    // no row sees the copies or settings of another.
    void init() { open(START); }
    void cleanup() { close(); }

    // With backups off a safety copy may be the only copy of a deleted customer's history.
    void keeps_every_recent_copy_data() {
        // An empty value leaves the backup_dir setting alone. The other two columns say where the
        // safety copy must land and which prefix it must carry there.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("written_prefix");
        QTest::newRow("backup folder") << QString() << "Yedekler"
                                       << "PRE_DELETE_CARI";
        // Nothing creates usb/Yedekler, which is how the missing disk is played. The copy then
        // lands in the local folder, with _YEREL added to its prefix.
        QTest::newRow("fallback folder, chosen disk gone") << "usb/Yedekler"
                                                           << "fallback-backups"
                                                           << "PRE_DELETE_CARI_YEREL";
    }
    void keeps_every_recent_copy() {
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        QFETCH(QString, written_prefix);
        if (!chosen.isEmpty()) set("backup_dir", temp(chosen));
        Backups backups(live_->service());
        // The sample goes to a folder of its own, otherwise it would turn up in the listing of the
        // target folder.
        const QString sample = backups.create(temp("ornek"));
        const QString target = live_->path(folder);
        // Seven copies of the last weeks, the oldest 89 days old, and copies of other kinds.
        QStringList older = place_copies(sample, target, written_prefix, 6);
        // 89 days is just inside the keeping time: the budget test below expects a copy of 91 days
        // to go and one of 89 to stay.
        older << place_copy(sample, target, written_prefix, 89);
        const QStringList others = place_copies(sample, target, "KORVA_CARI", 2) +
                                   place_copies(sample, target, "PRE_IMPORT", 1) +
                                   place_copies(sample, target, "KORVA_CARI_OTOMATIK", 1);
        // A copy that could not be placed is a null name in these lists. Without this check the
        // final comparison would fail for a misleading reason.
        QVERIFY(!older.contains(QString()) && !others.contains(QString()));
        // Even when together they take more room than the budget allows.
        set(SAFETY_BUDGET_KEY, "1");

        const QString written = safety_backup(backups, PRE_DELETE_PREFIX);

        QCOMPARE(QFileInfo(written).absolutePath(), target);
        // The date and time come from the test's clock. The part after the seconds is left open.
        QVERIFY(QFileInfo(written).fileName().startsWith(written_prefix + "_2024-03-05_143000"));
        QCOMPARE(backups.validate(written), written);
        QStringList expected = older + others + QStringList{QFileInfo(written).fileName()};
        // names_in returns the names sorted. Comparing the whole folder shows both that no copy
        // was lost and that no extra file was left behind.
        expected.sort();
        QCOMPARE(names_in(target), expected);
    }

    // Copies older than the keeping time go, oldest first, only while the safety copies of
    // every kind and folder together exceed the budget (in copies of the sample's size).
    void old_copies_go_only_over_the_budget_data() {
        // The budget in copies of the sample's size; the half keeps clear of the few pages by
        // which the new copy may be larger.
        QTest::addColumn<QString>("budget");
        QTest::addColumn<QStringList>("removed");
        // Oldest first, so mid(0, n) is the group that must go when n copies have to make room.
        const QStringList old = {"restore 200", "import 120", "delete 91"};
        QTest::newRow("default budget") << QString() << QStringList();
        QTest::newRow("room for all") << "6.5" << QStringList();
        // Five placed safety copies and the new one make six. A budget of 5.5 is exceeded until
        // one has gone, 4.5 until two have and 3.5 until three have.
        QTest::newRow("room for one less") << "5.5" << old.mid(0, 1);
        QTest::newRow("room for two less") << "4.5" << old.mid(0, 2);
        QTest::newRow("room for three less") << "3.5" << old;
        // Three copies stay although nothing fits: the new one and those of 89 and 10 days are
        // within the keeping time.
        QTest::newRow("no room") << "0" << old;
        QTest::newRow("unreadable budget") << "iki gigabayt" << QStringList();
    }
    void old_copies_go_only_over_the_budget() {
        QFETCH(QString, budget);
        QFETCH(QStringList, removed);
        Backups backups(live_->service());
        const QString sample = backups.create(temp("ornek"));
        const qint64 size = QFileInfo(sample).size();
        const QString local = live_->path("Yedekler");
        // Each label gives the kind and the age in days. The last two are the oldest files here
        // but must survive every budget: one is an ordinary backup, and the other has extra text
        // between prefix and date.
        const std::map<QString, QString> placed = {
            {"restore 200",
             live_->path("safety-backups/") +
                 place_copy(sample, live_->path("safety-backups"), "RESTORE_ONCESI", 200)},
            {"import 120", local + u'/' + place_copy(sample, local, "PRE_IMPORT", 120)},
            {"delete 91",
             live_->path("fallback-backups/") +
                 place_copy(sample, live_->path("fallback-backups"), "PRE_DELETE_CARI_YEREL", 91)},
            {"delete 89", local + u'/' + place_copy(sample, local, "PRE_DELETE_CARI", 89)},
            {"demo 10", local + u'/' + place_copy(sample, local, "DEMO_TEMIZLIK_ONCESI", 10)},
            {"manual 300", local + u'/' + place_copy(sample, local, "KORVA_CARI", 300)},
            {"not a copy 300", local + u'/' + place_copy(sample, local, "PRE_IMPORT_eski", 300)},
        };
        if (!budget.isEmpty()) {
            bool number = false;
            // For a sample of 100000 bytes "5.5" is stored as 550000. Text that is no number is
            // stored as it stands, to test how such a setting is read.
            const double copies = budget.toDouble(&number);
            set(SAFETY_BUDGET_KEY, number ? QString::number(qint64(copies * size)) : budget);
        }

        safety_backup(backups, PRE_IMPORT_PREFIX);

        // The two sides must differ: a file exists exactly when its label is not among the removed
        // ones.
        for (const auto& [name, path] : placed)
            QVERIFY2(QFile::exists(path) != removed.contains(name), qPrintable(name));
        // Six is the five placed safety copies plus the one just written. The manual backup and
        // the misnamed file are not counted.
        QCOMPARE(backups.safety_copies().size(), size_t(6 - removed.size()));
    }

    void copies_are_listed_newest_first_with_their_purpose() {
        Backups backups(live_->service());
        const QString sample = backups.create(temp("ornek"));
        const qint64 size = QFileInfo(sample).size();
        place_copy(sample, live_->path("safety-backups"), "RESTORE_ONCESI", 3);
        place_copy(sample, live_->path("fallback-backups"), "PIN_RECOVERY_YEREL", 2);
        place_copy(sample, live_->path("Yedekler"), "PRE_DELETE_CARI", 4);
        // This is the youngest of the placed files, yet it is missing from the expected list
        // because an automatic backup is not a safety copy.
        place_copy(sample, live_->path("Yedekler"), "KORVA_CARI_OTOMATIK", 1);
        const QString imported = safety_backup(backups, PRE_IMPORT_PREFIX);
        // Without the extra second both new copies would carry the same time, and their order
        // would not be settled by it.
        clock_->advance_seconds(1);
        const QString demo = safety_backup(backups, DEMO_CLEARING_PREFIX);

        QStringList listed;
        // The last field is 1 when the reported size equals the size on disk and is no smaller
        // than the sample.
        for (const SafetyCopy& copy : backups.safety_copies())
            listed << QStringLiteral("%1|%2|%3|%4")
                          .arg(QFileInfo(copy.path).fileName(), copy.purpose,
                               copy.written.toString(Qt::ISODate))
                          .arg(copy.bytes == QFileInfo(copy.path).size() && copy.bytes >= size);
        // The files placed 2, 3 and 4 days back were really created just now, so these times can
        // only come from their names.
        const QStringList expected = {
            QFileInfo(demo).fileName() + "|Demo temizliği öncesi|2024-03-05T14:30:01|1",
            QFileInfo(imported).fileName() + "|Veri içe aktarma öncesi|2024-03-05T14:30:00|1",
            "PIN_RECOVERY_YEREL_2024-03-03_143000_000000.backup|PIN sıfırlama öncesi (yerel "
            "güvenlik klasörü)|2024-03-03T14:30:00|1",
            "RESTORE_ONCESI_2024-03-02_143000_000000.backup|Geri yükleme öncesi|"
            "2024-03-02T14:30:00|1",
            "PRE_DELETE_CARI_2024-03-01_143000_000000.backup|Cari silme öncesi|"
            "2024-03-01T14:30:00|1",
        };
        QCOMPARE(listed, expected);
    }

    void removal_takes_only_a_listed_copy_for_an_administrator() {
        Backups backups(live_->service());
        const QString copy = safety_backup(backups, PRE_DELETE_PREFIX);
        const QString manual = backups.create();
        // The name and the content are those of a genuine safety copy. Only the folder is wrong,
        // so a check of the name alone would let it be deleted.
        const QString not_a_copy = temp("PRE_DELETE_CARI_2024-03-01_143000_000000.backup");
        QVERIFY(QFile::copy(copy, not_a_copy));

        QCOMPARE(refusal_of([&] { backups.remove_safety_copy(manual); }),
                 "Güvenlik yedeği bulunamadı: " + manual);
        QCOMPARE(refusal_of([&] { backups.remove_safety_copy(not_a_copy); }),
                 "Güvenlik yedeği bulunamadı: " + not_a_copy);
        QVERIFY(QFile::exists(manual) && QFile::exists(not_a_copy));

        // The same listed copy is refused here and removed below, so the role of the signed-in
        // user is the only difference.
        live_->service()._sign_in(add_user(live_->db(), "kasa", "user"));
        QCOMPARE(refusal_of([&] { backups.remove_safety_copy(copy); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
        QVERIFY(QFile::exists(copy));

        live_->service()._sign_in(live_->admin());
        backups.remove_safety_copy(copy);
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(live_->db()
                     .connection()
                     .scalar("SELECT detail FROM audit WHERE action='Güvenlik yedeği silindi'")
                     .toString(),
                 QStringLiteral("{\"file\": \"%1\"}").arg(copy));
    }

    void failed_copy_removes_nothing() {
        Backups backups(live_->service());
        const QString sample = backups.create(temp("ornek"));
        // At 200 days and with a budget of 0, this copy would go if a new safety copy succeeded.
        const QString old = place_copy(sample, live_->path("safety-backups"), "PRE_IMPORT", 200);
        set("backup_dir", temp("usb/Yedekler"));
        set(SAFETY_BUDGET_KEY, "0");
        // With the chosen folder missing and the local one blocked, there is nowhere left to
        // write.
        block_folder(live_->path("fallback-backups"));
        QCOMPARE(refusal_of([&] { safety_backup(backups, PRE_DELETE_PREFIX); }),
                 QStringLiteral("Yedek alınamadı. Seçilen klasör ve yerel güvenlik klasörü "
                                "erişilebilir değil. Verileriniz değiştirilmedi."));
        // Old copies may be cleared only after the new one exists, otherwise a failed backup would
        // also cost the user an earlier one.
        QCOMPARE(names_in(live_->path("safety-backups")), QStringList{old});
    }
};

QTEST_GUILESS_MAIN(TestSafetyBackup)
#include "test_safety_backup.moc"
