/*
 * Qt Test cases for Service on a real database file: sign-in guards, settings, companies and the
 * logo copy on disk, followed by the text helpers fold and Json::dump. Every case gets a new
 * database from init, and cleanup empties the shared temporary directory afterwards. Most cases
 * act through Service and then read the tables with plain SQL, so that stored rows and audit
 * entries are checked apart from what Service reports. Some open a second Service on the same
 * Database to tell stored state from what one object remembers.
 */
#include "core/error.h"
#include "core/json.h"
#include "core/service.h"
#include "core/text.h"
#include "support/refusal.h"
#include "support/small_disk.h"

#include <QtTest>

using namespace zembra;
using zembra::testing::refusal_of;

namespace {


// Writes the row directly, without Service, and returns its id for _sign_in. The password 'x' is
// only a filler, since _sign_in takes an id and no password. The defaults describe a user whom the
// PIN guard lets pass; pass kind "legacy" or must_change 1 to get one whom it stops.
qint64 add_user(Database& db, const QString& name, const QString& role,
                const QString& kind = QStringLiteral("pin"), int must_change = 0) {
    return db.transaction([&](Connection& c) {
        return c.insert("INSERT INTO users(username, password, role, must_change, created_at, "
                        "credential_kind) VALUES(?, 'x', ?, ?, '2026-01-01T00:00:00', ?)",
                        {name, role, must_change, kind});
    });
}

// Meant for COUNT queries, which return a row even when nothing matches, so 0 means no matching
// rows.
int count(Database& db, const QString& sql) { return db.connection().scalar(sql).toInt(); }

}  // namespace

class TestServiceCore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed before the directory is removed. A pointer lets each
    // case open a database of its own and lets cleanup close it.
    std::unique_ptr<Database> db_;

    // The admin has a PIN and no pending change, so the guards let the calls of a case through and
    // any refusal comes from the rule under test.
    Service signed_in_admin() {
        Service service(*db_);
        service._sign_in(add_user(*db_, "yonetici", "admin"));
        return service;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so rows do not see
    // each other's changes.
    void init() { db_ = std::make_unique<Database>(dir_.filePath("cari.sqlite3")); }
    // The database is closed first, because an open file cannot be deleted on Windows.
    // removeRecursively deletes the directory itself as well, so mkpath has to bring it back for
    // the next init. This runs after a failed case too, and it also clears the assets folder that
    // the logo cases leave.
    void cleanup() {
        db_.reset();
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
    }

    // Nobody is signed in here: settings can be read before login, and a new file already answers
    // with its defaults.
    void new_file_settings_defaults() {
        Service service(*db_);
        const Settings settings = service.settings();
        QCOMPARE(settings["company"], QStringLiteral("İşletmeniz"));
        QCOMPARE(settings["currency"], QStringLiteral("TL"));
        QCOMPARE(settings["backup_mode"], QStringLiteral("Her ikisi"));
        QCOMPARE(settings["reminder_sound_enabled"], QStringLiteral("1"));
        QCOMPARE(settings["logo"], QString());
    }

    // Moves through users who are stopped by one guard after another: nobody signed in, no PIN set
    // yet, no admin role, account disabled. The exact sentence tells which guard answered.
    void guards_refuse_in_order() {
        Service service(*db_);
        QCOMPARE(refusal_of([&] { service.require_user(); }), QStringLiteral("Önce giriş yapın."));
        const qint64 legacy = add_user(*db_, "eski", "admin", "legacy");
        service._sign_in(legacy);
        const QString set_pin = QStringLiteral("Devam etmeden önce 4 haneli PIN belirleyin.");
        QCOMPARE(refusal_of([&] { service.require_user(); }), set_pin);
        // The admin role does not help while the PIN is missing: the answer is the PIN sentence,
        // not success.
        QCOMPARE(refusal_of([&] { service.save_settings({{"currency", "EUR"}}); }), set_pin);
        // Passing true lets a user who still has to set a PIN through.
        QCOMPARE(service.require_user(true).text("username"), QStringLiteral("eski"));

        // This user already has the pin kind, so must_change alone causes the refusal.
        const qint64 must = add_user(*db_, "degis", "admin", "pin", 1);
        service._sign_in(must);
        QCOMPARE(refusal_of([&] { service.set_active_company(1); }), set_pin);

        const qint64 plain = add_user(*db_, "kasiyer", "user");
        service._sign_in(plain);
        const QString admin_only = QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor.");
        QCOMPARE(refusal_of([&] { service.save_settings({{"currency", "EUR"}}); }), admin_only);
        QCOMPARE(refusal_of([&] { service.save_company("Şube"); }), admin_only);
        // Switching the company needs a signed-in user but not an admin, unlike the two calls
        // above.
        QCOMPARE(service.set_active_company(1).integer("id"), 1);

        // The row is changed behind the back of the signed-in Service, so the refusal shows that
        // the active flag is looked up again after sign-in.
        db_->connection().exec("UPDATE users SET active=0 WHERE id=?", {plain});
        QCOMPARE(refusal_of([&] { service.require_user(); }),
                 QStringLiteral("Kullanıcı hesabı etkin değil."));
    }

    // One save is split by key: company and phone go to the row of the active company, currency
    // goes to the settings table shared by all companies. Reading puts the two together again.
    void settings_layer_company_keys_over_the_active_company() {
        Service service = signed_in_admin();
        service.save_settings({{"company", "Acar Ticaret"}, {"phone", "0212 555"}, {"currency", "USD"}});
        const Record first = *db_->one("SELECT * FROM companies WHERE id=1");
        QCOMPARE(first.text("company"), QStringLiteral("Acar Ticaret"));
        QCOMPARE(first.text("name"), QStringLiteral("İşletmeniz"));  // list name unchanged
        QCOMPARE(first.text("phone"), QStringLiteral("0212 555"));
        // A copy left in the settings table would be a second source for the same value, so none
        // may be there.
        QCOMPARE(count(*db_, "SELECT COUNT(*) FROM settings WHERE key IN ('company','phone')"), 0);
        QCOMPARE(db_->one("SELECT value FROM settings WHERE key='currency'")->text("value"),
                 QStringLiteral("USD"));
        // The audit entry holds the names of the saved keys in the order given, and not their
        // values.
        QCOMPARE(db_->one("SELECT detail FROM audit WHERE action='Ayarlar değişti'")->text("detail"),
                 QStringLiteral("[\"company\", \"phone\", \"currency\"]"));

        // The new company starts with its own name and without the phone of the first one, while
        // the currency stays USD because it is not kept per company.
        const qint64 branch = service.save_company("Şube");
        service.set_active_company(branch);
        QCOMPARE(service.settings()["company"], QStringLiteral("Şube"));
        QCOMPARE(service.settings()["phone"], QString());
        QCOMPARE(service.settings()["currency"], QStringLiteral("USD"));

        // After this save the printed name is the default of a new file and not the list name
        // Şube.
        service.save_settings({{"company", ""}});
        QCOMPARE(service.settings()["company"], QStringLiteral("İşletmeniz"));
    }

    void save_settings_refuses_unknown_and_banner_keys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("banner") << "banner_title" << "Kurumsal banner ayarları değiştirilemez.";
        // This key does exist in the settings table, where it holds the chosen company, but
        // save_settings must not write it; set_active_company does, after its checks.
        QTest::newRow("unknown") << "active_company_id" << "Geçersiz ayar.";
        QTest::newRow("made up") << "colour" << "Geçersiz ayar.";
    }
    void save_settings_refuses_unknown_and_banner_keys() {
        QFETCH(QString, key);
        QFETCH(QString, message);
        Service service = signed_in_admin();
        // A valid currency travels with the bad key. The zero counts below show that the save is
        // all or nothing: neither the good value nor an audit entry remains.
        QCOMPARE(refusal_of([&] { service.save_settings({{"currency", "EUR"}, {key, "x"}}); }), message);
        QCOMPARE(count(*db_, "SELECT COUNT(*) FROM settings"), 0);
        QCOMPARE(count(*db_, "SELECT COUNT(*) FROM audit"), 0);
    }

    // Each setup script adds company 2, active, and company 3, inactive, beside company 1, which a
    // new file already has as its default.
    void active_company_resolution_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint64>("expected");
        const QString companies =
            "INSERT INTO companies(id, name, active, created_at) VALUES(2, 'B', 1, 'x'), (3, 'C', 0, 'x');";
        QTest::newRow("no setting: default") << companies << qint64(1);
        QTest::newRow("active chosen") << companies + "INSERT INTO settings VALUES('active_company_id', '2');" << qint64(2);
        // A stored choice that is inactive, or unknown as in the next row, is no error: the
        // default company is used instead.
        QTest::newRow("inactive chosen") << companies + "INSERT INTO settings VALUES('active_company_id', '3');" << qint64(1);
        QTest::newRow("unknown chosen") << companies + "INSERT INTO settings VALUES('active_company_id', '9');" << qint64(1);
        // With company 1 neither default nor active, 2 is the lowest id still active, as 3 is
        // inactive.
        QTest::newRow("no default: lowest active")
            << companies + "UPDATE companies SET is_default=0, active=0 WHERE id=1;" << qint64(2);
    }
    void active_company_resolution() {
        QFETCH(QString, setup);
        QFETCH(qint64, expected);
        db_->connection().script(setup);
        // An empty result becomes -1, which matches no row, so the case fails with a readable
        // comparison.
        QCOMPARE(Service(*db_).company_id().value_or(-1), expected);
    }

    void active_company_is_shared_and_checked() {
        Service service = signed_in_admin();
        const qint64 branch = service.save_company("Şube");
        // No id means a new company; the last argument creates it inactive. Such a company and the
        // unknown id 99 get the same sentence below.
        const qint64 closed = service.save_company("Kapalı", "", std::nullopt, false);
        QCOMPARE(refusal_of([&] { service.set_active_company(closed); }),
                 QStringLiteral("Firma/defter bulunamadı veya pasif."));
        QCOMPARE(refusal_of([&] { service.set_active_company(99); }),
                 QStringLiteral("Firma/defter bulunamadı veya pasif."));
        service.set_active_company(branch);
        // A second Service sees the choice, so it is kept in the database and not in the object
        // that made it.
        QCOMPARE(Service(*db_).company_id().value_or(-1), branch);
        const Record audit = *db_->one("SELECT * FROM audit WHERE action='Aktif firma değiştirildi'");
        QCOMPARE(audit.text("detail"), QStringLiteral("{\"name\": \"Şube\"}"));
        QCOMPARE(audit.text("entity_id"), QString::number(branch));
    }

    // The name is trimmed while the description is stored as typed. A new company also takes its
    // name as the printed name in the company column.
    void save_company_rules() {
        Service service = signed_in_admin();
        const qint64 id = service.save_company("  Depo  ", " açıklama ");
        const Record row = *db_->one("SELECT * FROM companies WHERE id=?", {id});
        QCOMPARE(row.text("name"), QStringLiteral("Depo"));
        QCOMPARE(row.text("company"), QStringLiteral("Depo"));
        QCOMPARE(row.text("description"), QStringLiteral(" açıklama "));
        QCOMPARE(row.integer("is_default"), 0);
        const Record audit = *db_->one("SELECT * FROM audit WHERE action='Firma/defter eklendi'");
        QCOMPARE(audit.text("detail"),
                 QStringLiteral("{\"name\": \"Depo\", \"description\": \" açıklama \", \"active\": true}"));
        QCOMPARE(audit.integer("user_id"), service.user()->integer("id"));

        // With an id the same call updates the row. Only the list name follows, so a rename does
        // not alter what is printed.
        service.save_company("Ana Depo", "", id, false);
        const Record renamed = *db_->one("SELECT * FROM companies WHERE id=?", {id});
        QCOMPARE(renamed.text("name"), QStringLiteral("Ana Depo"));
        QCOMPARE(renamed.text("company"), QStringLiteral("Depo"));  // printed name unchanged
        QCOMPARE(renamed.integer("active"), 0);

        QCOMPARE(refusal_of([&] { service.save_company("   "); }), QStringLiteral("Firma/defter adı gereklidir."));
        QCOMPARE(refusal_of([&] { service.save_company("X", "", 99); }), QStringLiteral("Firma/defter bulunamadı."));
        // Company 1 is the default of a new file and has to stay active.
        QCOMPARE(refusal_of([&] { service.save_company("X", "", 1, false); }),
                 QStringLiteral("Ana firma/defter pasif yapılamaz."));
        // One entry for the insert and one for the update; the three refused calls left none.
        QCOMPARE(count(*db_, "SELECT COUNT(*) FROM audit"), 2);
    }

    // The refusal must leave everything as it was: the row stays active, the number of audit
    // entries does not change and the choice still stands.
    void the_company_in_use_cannot_be_deactivated() {
        Service service = signed_in_admin();
        const qint64 branch = service.save_company("Şube");
        service.set_active_company(branch);
        const int audits = count(*db_, "SELECT COUNT(*) FROM audit");
        QCOMPARE(refusal_of([&] { service.save_company("Şube", "", branch, false); }),
                 QStringLiteral("Kullanılan firma/defter pasif yapılamaz; önce başka bir "
                                "firma/deftere geçin."));
        QCOMPARE(db_->one("SELECT active FROM companies WHERE id=?", {branch})->integer("active"), 1);
        QCOMPARE(count(*db_, "SELECT COUNT(*) FROM audit"), audits);
        QCOMPARE(service.company_id().value_or(-1), branch);
        // Renaming it while it stays active is fine, and so is deactivating it from elsewhere.
        service.save_company("Şube 2", "", branch, true);
        // Switching away first is what lifts the refusal: the save below has the same id and the
        // same inactive flag as the refused one.
        service.set_active_company(1);
        service.save_company("Şube 2", "", branch, false);
        QCOMPARE(db_->one("SELECT active FROM companies WHERE id=?", {branch})->integer("active"), 0);
    }

    // The names are added out of order so that insertion order cannot pass. Placing beta before
    // Gama needs a comparison that ignores case, since by character code every capital comes
    // before the small letters.
    void companies_list_default_first_then_by_name() {
        Service service = signed_in_admin();
        service.save_company("beta");
        service.save_company("Alfa");
        service.save_company("Gama", "", std::nullopt, false);
        QStringList names;
        for (const Record& c : service.companies()) names << c.text("name");
        QCOMPARE(names, QStringList({"İşletmeniz", "Alfa", "beta", "Gama"}));
        // False leaves out inactive companies, here Gama, so three of the four remain.
        QCOMPARE(service.companies(false).size(), size_t(3));
    }

    void logo_is_written_once_by_content() {
        Service service = signed_in_admin();
        // The length is given explicitly: 8 leading bytes and 16 of text make 24.
        const QByteArray png("\x89PNG\r\n\x1a\nfake-image-bytes", 24);
        service.save_settings({{"logo_data", QString::fromLatin1(png.toBase64())}});
        const QString path = service.settings()["logo"];
        // The file is named after the SHA-256 of the decoded picture, so the same picture leads to
        // the same file.
        QCOMPARE(QFileInfo(path).fileName(),
                 QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex() + ".png");
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir_.filePath("assets")).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);
        // Closed before the removal below, which Windows would refuse for an open file.
        file.close();

        // A second Service must arrive at the same path and find the existing copy: there is still
        // one file afterwards.
        Service other(*db_);
        QCOMPARE(other.settings()["logo"], path);
        QCOMPARE(QDir(dir_.filePath("assets")).entryList(QDir::Files).size(), 1);
        QFile::remove(path);
        QCOMPARE(service.settings()["logo"], path);  // cached entry whose file vanished
        QVERIFY(QFile::exists(path));
    }

    // Each row is put in place under the correct name before Service looks, so finding the name is
    // not enough: the bytes have to be compared with the picture.
    void logo_copy_unlike_its_name_is_written_again_data() {
        QTest::addColumn<QByteArray>("found");
        QTest::newRow("empty, as a full disk left it") << QByteArray();
        QTest::newRow("cut short") << QByteArray("\x89PNG\r\n", 6);
        QTest::newRow("another picture") << QByteArray("\x89PNG\r\n\x1a\nother-image-bytes", 25);
    }
    void logo_copy_unlike_its_name_is_written_again() {
        QFETCH(QByteArray, found);
        const QByteArray png("\x89PNG\r\n\x1a\nfake-image-bytes", 24);
        const QString name =
            QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex() + ".png";
        // QFile does not create missing folders, so assets has to exist before the file is
        // planted.
        QVERIFY(QDir().mkpath(dir_.filePath("assets")));
        const QString path = QDir(dir_.filePath("assets")).filePath(name);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(found), found.size());
        }
        Service service = signed_in_admin();
        service.save_settings({{"logo_data", QString::fromLatin1(png.toBase64())}});
        QCOMPARE(service.settings()["logo"], path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);
        // Hidden files are listed too, so a leftover helper file would fail the comparison along
        // with any second copy.
        QCOMPARE(QDir(dir_.filePath("assets")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{name});
    }

    void logo_copy_on_a_full_disk_is_refused_then_written_once_there_is_room() {
        // The folder has to exist first because the small disk is mounted on it. The database lies
        // one level higher and keeps its room.
        QVERIFY(QDir().mkpath(dir_.filePath("assets")));
        testing::SmallDisk disk(256 * 1024, dir_.filePath("assets"));
        if (!disk.available()) QSKIP("A tmpfs cannot be mounted here (root only).");
        QVERIFY(disk.fill_leaving(0));
        const QByteArray png("\x89PNG\r\n\x1a\nfake-image-bytes", 24);
        Service service = signed_in_admin();
        // Saving succeeds on the full disk, because it stores the picture in the database; the
        // copy in assets is written only when settings are read.
        service.save_settings({{"logo_data", QString::fromLatin1(png.toBase64())}});

        QCOMPARE(refusal_of([&] { service.settings(); }), disk_full_sentence());
        // Only the ballast may remain: the failed attempt has to take its partial file away.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{testing::SmallDisk::BALLAST});

        QVERIFY(disk.empty_ballast());
        // The same Service is asked again, so the earlier failure must not be remembered. The
        // QFile below is declared after disk and is therefore closed before disk is destroyed.
        const QString path = service.settings()["logo"];
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);
    }

    // The text is saved without being decoded, so the bad value shows itself as a UserError only
    // when settings are read.
    void logo_with_invalid_base64_fails() {
        Service service = signed_in_admin();
        service.save_settings({{"logo_data", "not base64!"}});
        QVERIFY_THROWS_EXCEPTION(UserError, service.settings());
    }

    void fold_search_texts_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("dotless capital") << "ISPARTA" << "ısparta" << true;
        QTest::newRow("dotted capital") << "İZMİR" << "izmir" << true;
        QTest::newRow("dotted search for dotless") << "isparta" << "ISPARTA" << false;
        // One letter becomes two, ß to ss, which a mapping of character to character cannot do.
        QTest::newRow("full folding") << "STRASSE" << "straße" << true;
        QTest::newRow("turkish letters") << "ÇĞÖŞÜ" << "çğöşü" << true;
        QTest::newRow("byte-order mark beside full folding")
            << QStringLiteral("\uFEFFSTRASSE") << QStringLiteral("\uFEFFstraße") << true;
        // The mark counts as part of the text, so a text with it and one without it stay
        // different.
        QTest::newRow("byte-order mark kept") << QStringLiteral("\uFEFFstraße")
                                              << QStringLiteral("straße") << false;
    }
    void fold_search_texts() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        // Compares the outcome with the flag, so that a row can also demand that two texts differ.
        QCOMPARE(fold(a) == fold(b), equal);
    }

    // Checks the folded text itself. The pairs above would still be equal if both sides lost the
    // mark, so they cannot show that it is kept.
    void fold_keeps_invisible_marks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("before sharp s") << QStringLiteral("\uFEFFß") << QStringLiteral("\uFEFFss");
        QTest::newRow("inside") << QStringLiteral("Aß\uFEFFB") << QStringLiteral("ass\uFEFFb");
        QTest::newRow("simple text") << QStringLiteral("\uFEFFAB") << QStringLiteral("\uFEFFab");
    }
    void fold_keeps_invisible_marks() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(fold(text), folded);
    }

    // Fixes the text form that the audit details rely on: a space after each comma and colon, keys
    // in the order given (before comes ahead of after), Turkish letters written as they are, and a
    // default Json written as null.
    void json_detail_form() {
        const Json detail = Json::object(
            {{"before", Json::object({{"kind", "Borçlandır"}, {"amount", qint64(1250050)}})},
             {"after", Json()},
             {"note", "tırnak \" ters \\ satır\nsekme\t\x01"},
             {"flags", Json::array({true, false})}});
        QCOMPARE(detail.dump(),
                 QStringLiteral("{\"before\": {\"kind\": \"Borçlandır\", \"amount\": 1250050}, "
                                "\"after\": null, \"note\": \"tırnak \\\" ters \\\\ satır\\nsekme\\t\\u0001\", "
                                "\"flags\": [true, false]}"));
    }
};

QTEST_GUILESS_MAIN(TestServiceCore)
#include "test_service_core.moc"
