/*
 * Checks the account rules of Service through its public calls: first setup, sign-in with its
 * lock-out, changing one's own PIN, and editing accounts as an administrator. Each test builds its
 * own Workspace, seeds users directly, calls the service and then reads the users and audit
 * tables. Refusals are compared by their exact message, often with a snapshot showing that the
 * data did not change. Tests that depend on time install a fake clock before the first call that
 * reads it.
 */
#include "accounts_fixture.h"

#include "core/clock.h"
#include "core/recovery.h"
#include "core/security.h"

#include <QRegularExpression>
#include <QtTest>

using namespace zembra;
using namespace accounts_test;

namespace {

// Setup, sign-in, PIN change and account editing must all refuse a malformed PIN with this same
// text.
const QString PIN_RULE = QStringLiteral("PIN tam 4 rakam olmalı.");
const QString WRONG = QStringLiteral("Kullanıcı adı veya PIN hatalı.");
const QString LOCKED = QStringLiteral("Çok sayıda hatalı deneme. 5 dakika sonra tekrar deneyin.");
// Stored times and lock ends are worked out from this moment; a lock set at START ends at
// 14:35:00.
const QDateTime START(QDate(2024, 3, 5), QTime(14, 30, 0));

// The result is dereferenced without a check, so the id must belong to an existing row.
Record user_row(Database& db, qint64 id) {
    return *db.one("SELECT * FROM users WHERE id=?", {id});
}

}  // namespace

class TestAccounts : public QObject {
    Q_OBJECT

  private slots:
    // --- setup ---

    void setup_refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message");
        // Spaces alone count as no name, because the name is trimmed before it is judged.
        QTest::newRow("blank name") << "   "
                                    << "1234"
                                    << "Kullanıcı adı gereklidir.";
        QTest::newRow("five digits") << "admin"
                                     << "12345" << PIN_RULE;
        QTest::newRow("three digits and a letter") << "admin"
                                                   << "123a" << PIN_RULE;
    }
    void setup_refusals() {
        QFETCH(QString, name);
        QFETCH(QString, pin);
        QFETCH(QString, message);
        Workspace w;
        QCOMPARE(refusal_of([&] { w.service->setup(name, pin); }), message);
        // A refused setup must leave no half-made account. If a user remained, the next try would
        // be told that setup is already complete.
        QCOMPARE(count(*w.db, "SELECT COUNT(*) FROM users"), 0);
        QCOMPARE(count(*w.db, "SELECT COUNT(*) FROM audit"), 0);
    }

    void setup_creates_the_first_administrator() {
        Workspace w;
        clock::Fake fake(START);
        // The spaces around the name must not be stored, and the leading zeros show that a PIN is
        // text: as a number 0007 would shrink to 7.
        const QString code = w.service->setup("  admin ", "0007");
        QVERIFY(QRegularExpression("^KRV(-[2-9A-HJ-NP-Z]{4}){6}$").match(code).hasMatch());
        QVERIFY(!w.service->user());  // the caller signs in next

        const Record row = *w.db->one("SELECT * FROM users");
        const qint64 id = row.integer("id");
        QCOMPARE(row.text("username"), QStringLiteral("admin"));
        QCOMPARE(row.text("role"), QStringLiteral("admin"));
        QCOMPARE(row.text("credential_kind"), QStringLiteral("pin"));
        QCOMPARE(row.integer("must_change"), 0);
        QCOMPARE(row.integer("active"), 1);
        QCOMPARE(row.integer("tech_service_active"), 0);
        QCOMPARE(row.text("created_at"), QStringLiteral("2024-03-05T14:30:00"));
        QCOMPARE(row.text("recovery_created_at"), QStringLiteral("2024-03-05T14:30:00"));
        QVERIFY(security::verify_password("0007", row.text("password")));
        // The row holds a hash of the code, so the returned text is the caller's one chance to
        // show it.
        QVERIFY(recovery::verify_recovery_code(code, row.text("recovery_hash")));

        const Records audit = w.db->rows("SELECT * FROM audit ORDER BY id");
        QCOMPARE(audit.size(), size_t(2));
        QCOMPARE(audit[0].text("action"), QStringLiteral("İlk yönetici oluşturuldu"));
        // Nobody is signed in when the first account is made, so this entry has no user. The
        // second entry can already name the new administrator.
        QVERIFY(audit[0].is_null("user_id"));
        QCOMPARE(audit[1].text("action"), QStringLiteral("Normal kurtarma kodu oluşturuldu"));
        QCOMPARE(audit[1].integer("user_id"), id);
        for (const Record& entry : audit) {
            QCOMPARE(entry.text("entity"), QStringLiteral("users"));
            QCOMPARE(entry.text("entity_id"), QString::number(id));
            QCOMPARE(entry.text("detail"), QString());
        }

        // The name and PIN of the second call are both valid, so the existing account is the only
        // reason left to refuse.
        const QString before = data_state(*w.db);
        QCOMPARE(refusal_of([&] { w.service->setup("ikinci", "1234"); }),
                 QStringLiteral("İlk kurulum zaten tamamlanmış."));
        QCOMPARE(data_state(*w.db), before);
    }

    // --- login ---

    void login_ignores_ascii_case_and_spaces_of_the_name() {
        Workspace w;
        const qint64 id = add_user(*w.db, {"admin"});
        const Record user = w.service->login(" ADMIN ", "1234");
        QCOMPARE(user.integer("id"), id);
        QCOMPARE(w.service->user()->integer("id"), id);
        // Seeding the account wrote no audit entry, so the row found here is the one made by the
        // sign-in.
        const Record entry = *w.db->one("SELECT * FROM audit");
        QCOMPARE(entry.text("action"), QStringLiteral("Giriş"));
        QCOMPARE(entry.integer("user_id"), id);
        QCOMPARE(entry.text("entity"), QStringLiteral("users"));
        QCOMPARE(entry.text("entity_id"), QString::number(id));
    }

    void refusals_do_not_tell_an_unknown_name_from_a_wrong_pin() {
        Workspace w;
        const qint64 admin = add_user(*w.db, {"admin"});
        // The PIN tried below is the right one for this account, so only its being inactive can
        // cause the refusal.
        const qint64 gone = add_user(*w.db, {.name = "eski", .active = 0});
        QCOMPARE(refusal_of([&] { w.service->login("yok", "1234"); }), WRONG);
        QCOMPARE(refusal_of([&] { w.service->login("admin", "4321"); }), WRONG);
        QCOMPARE(refusal_of([&] { w.service->login("eski", "1234"); }), WRONG);  // inactive

        const Records audit = w.db->rows("SELECT * FROM audit ORDER BY id");
        QCOMPARE(audit.size(), size_t(3));
        for (const Record& entry : audit) {
            QCOMPARE(entry.text("action"), QStringLiteral("Başarısız giriş"));
            QCOMPARE(entry.text("detail"), QString());
            QVERIFY(entry.is_null("user_id"));
            QCOMPARE(entry.text("entity"), QStringLiteral("users"));
        }
        // The user sees one message for all three cases, but the audit tells them apart in part:
        // only the wrong PIN of an active account carries an id.
        QVERIFY(audit[0].is_null("entity_id"));
        QCOMPARE(audit[1].text("entity_id"), QString::number(admin));
        QVERIFY(audit[2].is_null("entity_id"));
        QCOMPARE(user_row(*w.db, admin).integer("failures"), 1);
        // An inactive account is treated like an unknown name, so its failure count stays at 0.
        QCOMPARE(user_row(*w.db, gone).integer("failures"), 0);
    }

    void pin_rule_refusals_are_not_counted_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("secret");
        QTest::newRow("PIN user, three digits") << "admin"
                                                << "123";
        QTest::newRow("PIN user, letters") << "admin"
                                           << "abcd";
        // A malformed PIN is refused for an unknown name too. Answering differently here would
        // reveal which names exist.
        QTest::newRow("unknown name, five digits") << "yok"
                                                   << "12345";
    }
    void pin_rule_refusals_are_not_counted() {
        QFETCH(QString, name);
        QFETCH(QString, secret);
        Workspace w;
        add_user(*w.db, {"admin"});
        const QString before = data_state(*w.db);
        // The form of the PIN is checked before anything is counted, so a slip of the finger
        // brings nobody closer to a lock.
        QCOMPARE(refusal_of([&] { w.service->login(name, secret); }), PIN_RULE);
        QCOMPARE(data_state(*w.db), before);
    }

    void lock_out_rule() {
        Workspace w;
        clock::Fake fake(START);
        const qint64 id = add_user(*w.db, {"admin"});
        // These helpers read the database at each call, so they show what was stored and not what
        // the service holds in memory.
        auto failures = [&] { return user_row(*w.db, id).integer("failures"); };
        auto locked_until = [&] { return user_row(*w.db, id)["locked_until"]; };
        auto failed_rows = [&] {
            return count(*w.db, "SELECT COUNT(*) FROM audit WHERE action='Başarısız giriş'");
        };

        // Four failures and then the right PIN: signed in, count cleared.
        for (int attempt = 1; attempt <= 4; ++attempt)
            QCOMPARE(refusal_of([&] { w.service->login("admin", "0000"); }), WRONG);
        // Four failures are one short of the limit, so there is a count but no lock yet.
        QCOMPARE(failures(), 4);
        QVERIFY(locked_until().isNull());
        w.service->login("admin", "1234");
        QCOMPARE(failures(), 0);

        // The fifth failure in a row locks for five minutes.
        for (int attempt = 1; attempt <= 4; ++attempt)
            QCOMPARE(refusal_of([&] { w.service->login("admin", "0000"); }), WRONG);
        QVERIFY(locked_until().isNull());
        // The attempt that sets the lock still gets the ordinary message. The lock is announced
        // from the next attempt on.
        QCOMPARE(refusal_of([&] { w.service->login("admin", "0000"); }), WRONG);
        QCOMPARE(failures(), 5);
        QCOMPARE(locked_until().toString(), QStringLiteral("2024-03-05T14:35:00"));
        // The successful sign-in before this series does not survive it: a failed attempt leaves
        // nobody signed in.
        QVERIFY(!w.service->user());

        // During the lock even the right PIN is refused, and nothing is counted or audited.
        const qint64 audited = failed_rows();
        // The clock now stands at 14:34:59, the last second of the lock.
        fake.advance_seconds(299);
        QCOMPARE(refusal_of([&] { w.service->login("admin", "1234"); }), LOCKED);
        // Two digits break the PIN rule, yet the answer is about the lock. The lock is therefore
        // checked first.
        QCOMPARE(refusal_of([&] { w.service->login("admin", "12"); }), LOCKED);
        QCOMPARE(failures(), 5);
        QCOMPARE(failed_rows(), audited);

        // The lock runs out, the count does not: the next failure locks again at once.
        fake.advance_seconds(1);
        // At exactly 14:35:00 the lock is over, since the attempt is judged on its PIN again. The
        // count goes from 5 to 6, and a new lock runs until 14:40:00.
        QCOMPARE(refusal_of([&] { w.service->login("admin", "0000"); }), WRONG);
        QCOMPARE(failures(), 6);
        QCOMPARE(locked_until().toString(), QStringLiteral("2024-03-05T14:40:00"));
        QCOMPARE(refusal_of([&] { w.service->login("admin", "1234"); }), LOCKED);

        // This reaches 14:40:00, the end of the second lock. Only a successful sign-in clears the
        // count and the stored lock.
        fake.advance_seconds(300);
        QCOMPARE(w.service->login("admin", "1234").integer("id"), id);
        QCOMPARE(failures(), 0);
        QVERIFY(locked_until().isNull());
        // The record held by the service must show the cleared count too, not the values read
        // before the sign-in.
        QCOMPARE(w.service->user()->integer("failures"), 0);
    }

    // A lock set while the clock ran ahead would otherwise last until the clock caught up.
    void a_lock_never_lasts_longer_than_its_length_from_now_data() {
        QTest::addColumn<qint64>("clock_moved");  // seconds, right after the lock was set
        QTest::addColumn<QString>("lock_end");    // as stored after the next attempt
        QTest::addColumn<qint64>("locked_for");   // seconds from the move on
        QTest::newRow("clock unchanged") << qint64(0) << "2024-03-05T14:35:00" << qint64(300);
        // At 14:32 the stored end is 180 seconds away. That is within the five minutes, so it is
        // left as it is.
        QTest::newRow("clock put forward") << qint64(120) << "2024-03-05T14:35:00" << qint64(180);
        // At 14:29 the stored end of 14:35 would be 360 seconds away. It is cut to 14:34, which is
        // 300 seconds from the new time.
        QTest::newRow("clock put back a minute")
            << qint64(-60) << "2024-03-05T14:34:00" << qint64(300);
        // Thirty days before 5 March 2024 is 4 February, because that February has 29 days.
        QTest::newRow("clock put back a month")
            << qint64(-30 * 24 * 3600) << "2024-02-04T14:35:00" << qint64(300);
        // Going back 365 days lands on 6 March 2023, not on the 5th, because 29 February 2024 lies
        // in between.
        QTest::newRow("clock put back a year")
            << qint64(-365 * 24 * 3600) << "2023-03-06T14:35:00" << qint64(300);
    }
    void a_lock_never_lasts_longer_than_its_length_from_now() {
        QFETCH(qint64, clock_moved);
        QFETCH(QString, lock_end);
        QFETCH(qint64, locked_for);
        Workspace w;
        clock::Fake fake(START);
        const qint64 id = add_user(*w.db, {"admin"});
        for (int attempt = 1; attempt <= 5; ++attempt)
            QCOMPARE(refusal_of([&] { w.service->login("admin", "0000"); }), WRONG);
        QCOMPARE(user_row(*w.db, id).text("locked_until"), QStringLiteral("2024-03-05T14:35:00"));

        fake.advance_seconds(clock_moved);
        // This attempt is refused, but it is also what shortens a stored lock that reaches too far
        // ahead. The PIN is right, so the refusal comes from the lock alone.
        QCOMPARE(refusal_of([&] { w.service->login("admin", "1234"); }), LOCKED);
        QCOMPARE(user_row(*w.db, id).text("locked_until"), lock_end);
        // One second before the expected end the lock must still hold, and one second later it
        // must be gone. Together the two attempts fix its length exactly.
        fake.advance_seconds(locked_for - 1);
        QCOMPARE(refusal_of([&] { w.service->login("admin", "1234"); }), LOCKED);
        // Attempts made during the lock are not added to the five that caused it.
        QCOMPARE(user_row(*w.db, id).integer("failures"), 5);
        fake.advance_seconds(1);
        QCOMPARE(w.service->login("admin", "1234").integer("id"), id);
    }

    // How long a refusal takes must not tell which names exist: every refusal after the PIN
    // rule derives exactly one key, as strong as those of the program's own hashes.
    void every_refusal_costs_one_derivation_of_full_strength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("secret");
        QTest::newRow("wrong PIN") << "admin"
                                   << "0000";
        QTest::newRow("unknown name") << "yok"
                                      << "1234";
        QTest::newRow("inactive account") << "eski"
                                          << "1234";
    }
    void every_refusal_costs_one_derivation_of_full_strength() {
        QFETCH(QString, name);
        QFETCH(QString, secret);
        Workspace w;
        // The ready-made hashes of the fixture carry 100000 iterations whatever the program uses.
        // A hash made here has the program's own strength, which the comparison below needs.
        const QString hash = security::hash_password("1234");
        add_user(*w.db, {.name = "admin", .password = hash});
        // This account has the same hash and is tried with its right PIN, so the row differs from
        // a good sign-in only by the account being inactive.
        add_user(*w.db, {.name = "eski", .password = hash, .active = 0});
        std::vector<int> iterations;
        {
            // The log starts after the hashes above were made and ends with this block, so it
            // holds the derivations of the one refused sign-in.
            const security::DerivationLog derivations;
            QCOMPARE(refusal_of([&] { w.service->login(name, secret); }), WRONG);
            iterations = derivations.iterations();
        }
        // An empty list would mean a refusal that came back early, and a second entry one that
        // took longer. Either would let the time reveal something about the name.
        QCOMPARE(iterations, std::vector<int>{security::ITERATIONS});
    }

    void counted_failure_is_committed_before_the_refusal() {
        Workspace w;
        const qint64 id = add_user(*w.db, {"admin"});
        // Signing in first gives the failed attempt below a user to sign out.
        w.service->login("admin", "1234");
        QCOMPARE(refusal_of([&] { w.service->login("admin", "9999"); }), WRONG);
        QVERIFY(!w.service->user());  // a new attempt signs the previous user out first
        // A second connection sees the count and the audit row: both are committed.
        Database other(w.path());
        // If the count were written in a transaction that the refusal then rolled back, this
        // connection would still read 0 and the lock-out could not work.
        QCOMPARE(other.one("SELECT failures FROM users WHERE id=?", {id})->integer("failures"), 1);
        QCOMPARE(other.connection()
                     .scalar("SELECT COUNT(*) FROM audit WHERE action='Başarısız giriş'")
                     .toInt(),
                 1);
    }

    void legacy_password_signs_in_once_then_a_pin_is_required() {
        Workspace w;
        const qint64 id =
            add_user(*w.db, {.name = "eski", .password = HASH_PAROLA12, .kind = "legacy"});
        // The message speaks of the old password here, because accounts of the kind "legacy" are
        // not asked for a PIN.
        QCOMPARE(refusal_of([&] { w.service->login("eski", "parola1"); }),
                 QStringLiteral("Eski şifre hatalı."));
        QCOMPARE(refusal_of([&] { w.service->login("eski", "ab"); }),
                 QStringLiteral("Eski şifre hatalı."));  // not held to the PIN rule
        // Both wrong passwords count towards the lock, including the short one that a PIN account
        // would have had refused uncounted.
        QCOMPARE(user_row(*w.db, id).integer("failures"), 2);

        // Signing in succeeds, but the session is held back: require_user refuses until a PIN has
        // been set.
        w.service->login("eski", "parola12");
        QCOMPARE(user_row(*w.db, id).integer("failures"), 0);
        QCOMPARE(refusal_of([&] { w.service->require_user(); }),
                 QStringLiteral("Devam etmeden önce 4 haneli PIN belirleyin."));
        // The old secret is checked as a password, while the new one must satisfy the PIN rule.
        // The change also turns the account into a PIN account, which lifts the block.
        w.service->change_password("parola12", "4827");
        const Record row = user_row(*w.db, id);
        QCOMPARE(row.text("credential_kind"), QStringLiteral("pin"));
        QCOMPARE(w.service->require_user().integer("id"), id);
    }

    // --- change_password ---

    void change_password_refusals_data() {
        QTest::addColumn<QString>("old_secret");
        QTest::addColumn<QString>("new_pin");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong old PIN") << "4321"
                                       << "5678"
                                       << "Mevcut PIN / eski şifre hatalı.";
        // Without this rule a user who was told to replace a temporary PIN could simply enter it
        // again.
        QTest::newRow("same PIN") << "1234"
                                  << "1234"
                                  << "Yeni PIN mevcut PIN'den farklı olmalı.";
        QTest::newRow("new PIN too short") << "1234"
                                           << "567" << PIN_RULE;
    }
    void change_password_refusals() {
        QFETCH(QString, old_secret);
        QFETCH(QString, new_pin);
        QFETCH(QString, message);
        Workspace w;
        // Signing in by id skips the PIN check and keeps the test on change_password. The snapshot
        // is taken afterwards, so it holds the state just before the call.
        w.service->_sign_in(add_user(*w.db, {"admin"}));
        const QString before = data_state(*w.db);
        QCOMPARE(refusal_of([&] { w.service->change_password(old_secret, new_pin); }), message);
        QCOMPARE(data_state(*w.db), before);  // a wrong old PIN is not a counted failure
    }

    void change_password_needs_a_signed_in_user() {
        Workspace w;
        // A user exists in neither the service nor the database, so the refusal comes from the
        // missing sign-in.
        QCOMPARE(refusal_of([&] { w.service->change_password("1234", "5678"); }),
                 QStringLiteral("Önce giriş yapın."));
    }

    void change_password_sets_the_new_pin() {
        Workspace w;
        const qint64 id = add_user(*w.db, {.name = "kasa", .role = "user", .must_change = 1});
        // An earlier count is planted so that the test can see the change of PIN clear it.
        w.db->connection().exec("UPDATE users SET failures=3 WHERE id=?", {id});
        w.service->_sign_in(id);
        w.service->change_password("1234", "0042");  // allowed while a change is pending
        const Record row = user_row(*w.db, id);
        QCOMPARE(row.integer("must_change"), 0);
        QCOMPARE(row.integer("failures"), 0);
        QCOMPARE(w.service->user()->text("password"), row.text("password"));  // refreshed
        const Record entry = *w.db->one("SELECT * FROM audit WHERE action='PIN değişti'");
        QCOMPARE(entry.integer("user_id"), id);
        QCOMPARE(entry.text("entity_id"), QString::number(id));
        // Signing in afresh shows that the stored hash belongs to the new PIN, leading zeros
        // included.
        QCOMPARE(w.service->login("kasa", "0042").integer("id"), id);
    }

    // --- save_user ---

    void save_user_refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("target");  // "new", "self", "other" or "unknown"
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("message");
        const QString name_and_role = QStringLiteral("Kullanıcı adı ve geçerli rol gerekli.");
        const QString own = QStringLiteral("Kendi yönetici hesabınızı devre dışı bırakamazsınız.");
        QTest::newRow("blank name") << "  "
                                    << "1234"
                                    << "user"
                                    << "new" << true << name_and_role;
        // Role names are compared with their case, so "Admin" is not taken for "admin".
        QTest::newRow("unknown role") << "ali"
                                      << "1234"
                                      << "Admin"
                                      << "new" << true << name_and_role;
        QTest::newRow("bad PIN") << "ali"
                                 << "12345"
                                 << "user"
                                 << "new" << true << PIN_RULE;
        // An empty PIN means "keep the present one" when editing, which makes no sense for an
        // account that does not exist yet.
        QTest::newRow("new without PIN") << "ali"
                                         << ""
                                         << "user"
                                         << "new" << true << "Geçici PIN gerekli.";
        QTest::newRow("unknown id") << "ali"
                                    << ""
                                    << "user"
                                    << "unknown" << true << "Kullanıcı bulunamadı.";
        // This row and the next stop administrators from shutting themselves out, by deactivating
        // their own account or by giving up the role.
        QTest::newRow("own account inactive") << "yonetici"
                                              << ""
                                              << "admin"
                                              << "self" << false << own;
        QTest::newRow("own account demoted") << "yonetici"
                                             << ""
                                             << "user"
                                             << "self" << true << own;
        const QString taken = QStringLiteral("Bu kullanıcı adı zaten kullanılıyor.");
        QTest::newRow("new with a taken name") << "yonetici"
                                               << "1234"
                                               << "user"
                                               << "new" << true << taken;
        // The name is trimmed and its ASCII letters folded before the comparison, just as at
        // sign-in. Otherwise two accounts could answer to the same typed name.
        QTest::newRow("new, taken name in capitals") << " YONETICI "
                                                     << "1234"
                                                     << "user"
                                                     << "new" << true << taken;
        // Renaming is held to the same rule as creating: this is the other account trying to take
        // the administrator's name.
        QTest::newRow("renamed to a taken name") << "Yonetici"
                                                 << ""
                                                 << "user"
                                                 << "other" << true << taken;
        // Setting one's own PIN this way would skip the question for the current PIN that
        // change_password asks.
        QTest::newRow("own PIN from the list")
            << "yonetici"
            << "5555"
            << "admin"
            << "self" << true
            << "Kendi PIN'inizi kullanıcı listesinden değiştiremezsiniz; \"PIN değiştir\" "
               "düğmesini kullanın.";
    }
    void save_user_refusals() {
        QFETCH(QString, name);
        QFETCH(QString, pin);
        QFETCH(QString, role);
        QFETCH(QString, target);
        QFETCH(bool, active);
        QFETCH(QString, message);
        Workspace w;
        const qint64 self = add_user(*w.db, {"yonetici"});
        const qint64 other = add_user(*w.db, {.name = "kasa", .role = "user"});
        w.service->_sign_in(self);
        // Left empty for the target "new", since save_user creates an account when it gets no id.
        std::optional<qint64> id;
        if (target == u"self") id = self;
        if (target == u"other") id = other;
        // The database holds just the two accounts added above, so 999 matches no row.
        if (target == u"unknown") id = 999;
        const QString before = data_state(*w.db);
        QCOMPARE(refusal_of([&] { w.service->save_user(name, pin, role, id, active); }), message);
        QCOMPARE(data_state(*w.db), before);
    }

    void save_user_is_for_administrators() {
        Workspace w;
        // The name and PIN passed below are valid, so the refusal can only be about the role.
        w.service->_sign_in(add_user(*w.db, {.name = "kasa", .role = "user"}));
        QCOMPARE(refusal_of([&] { w.service->save_user("ali", "1234"); }),
                 QStringLiteral("Bu işlem için yönetici yetkisi gerekiyor."));
    }

    void save_user_creates_a_temporary_pin_account() {
        Workspace w;
        clock::Fake fake(START);
        const qint64 admin = add_user(*w.db, {"yonetici"});
        w.service->_sign_in(admin);
        // The stored name loses its outer spaces, and the row is looked up below by the trimmed
        // form.
        w.service->save_user(" Ayşe ", "0042", "user");
        const Record row = *w.db->one("SELECT * FROM users WHERE username='Ayşe'");
        QCOMPARE(row.text("role"), QStringLiteral("user"));
        // The administrator knows this PIN, so the new user has to replace it at the first
        // sign-in.
        QCOMPARE(row.integer("must_change"), 1);
        QCOMPARE(row.integer("active"), 1);
        QCOMPARE(row.text("credential_kind"), QStringLiteral("pin"));
        QCOMPARE(row.text("created_at"), QStringLiteral("2024-03-05T14:30:00"));
        // Unlike the first setup, creating an account here issues no recovery code.
        QVERIFY(row.text("recovery_hash").isEmpty());
        QVERIFY(security::verify_password("0042", row.text("password")));
        const Record entry = *w.db->one("SELECT * FROM audit WHERE action='Kullanıcı kaydedildi'");
        QCOMPARE(entry.integer("user_id"), admin);
        QCOMPARE(entry.text("entity_id"), row.text("id"));
        // The audit detail keeps the name as it was passed in, spaces included, while the users
        // table holds the trimmed one.
        QCOMPARE(
            entry.text("detail"),
            QStringLiteral("{\"username\": \" Ayşe \", \"role\": \"user\", \"active\": true}"));
    }

    void editing_without_a_pin_keeps_it() {
        Workspace w;
        w.service->_sign_in(add_user(*w.db, {"yonetici"}));
        const qint64 id = add_user(*w.db, {.name = "kasa", .role = "user"});
        // The empty PIN leaves the hash alone, so the name and the active flag can be edited
        // without disturbing the user's sign-in.
        w.service->save_user("kasa2", "", "user", id, false);
        const Record row = user_row(*w.db, id);
        QCOMPARE(row.text("username"), QStringLiteral("kasa2"));
        QCOMPARE(row.integer("active"), 0);
        QCOMPARE(row.text("password"), HASH_1234);
        // No PIN was handed out, so there is nothing the user would have to replace.
        QCOMPARE(row.integer("must_change"), 0);
        QCOMPARE(
            w.db->one("SELECT detail FROM audit")->text("detail"),
            QStringLiteral("{\"username\": \"kasa2\", \"role\": \"user\", \"active\": false}"));
    }

    void editing_with_a_pin_sends_the_user_to_a_temporary_pin() {
        Workspace w;
        w.service->_sign_in(add_user(*w.db, {"yonetici"}));
        const qint64 id = add_user(*w.db, {.name = "kasa", .role = "user"});
        // The row gets a high count, a lock far in the future and recovery data. The save below
        // must clear the first two and leave the rest alone.
        w.db->connection().exec(
            "UPDATE users SET failures=7, locked_until='2099-01-01T00:00:00', "
            "recovery_hash='kept', tech_service_active=1 WHERE id=?",
            {id});
        w.service->save_user("kasa", "5555", "user", id);
        const Record row = user_row(*w.db, id);
        QCOMPARE(row.integer("must_change"), 1);
        QCOMPARE(row.integer("failures"), 0);
        // Without clearing the lock, the user could not sign in with the temporary PIN just given.
        QVERIFY(row.text("locked_until").isEmpty());
        QVERIFY(row.text("password") != HASH_1234);
        // A new PIN does not cancel the user's recovery code or the technical service setting.
        QCOMPARE(row.text("recovery_hash"), QStringLiteral("kept"));
        QCOMPARE(row.integer("tech_service_active"), 1);
    }

    void another_administrator_may_be_demoted_while_one_remains() {
        Workspace w;
        w.service->_sign_in(add_user(*w.db, {"yonetici"}));
        const qint64 second = add_user(*w.db, {"ikinci"});
        w.service->save_user("ikinci", "", "user", second);
        QCOMPARE(user_row(*w.db, second).text("role"), QStringLiteral("user"));
        // The role is given back first, so that the next call tests deactivating an administrator
        // and not an ordinary user.
        w.service->save_user("ikinci", "", "admin", second);
        w.service->save_user("ikinci", "", "admin", second, false);
        QCOMPARE(user_row(*w.db, second).integer("active"), 0);
    }

    void a_name_differing_only_beyond_ascii_case_is_free() {
        Workspace w;
        const qint64 self = add_user(*w.db, {"yonetici"});
        w.service->_sign_in(self);
        // Its own name in other capitals is no clash.
        w.service->save_user("YONETICI", "", "admin", self);
        // The name check must leave out the row being edited, otherwise nobody could change just
        // the capitals of a name.
        QCOMPARE(user_row(*w.db, self).text("username"), QStringLiteral("YONETICI"));
        // Sign-in folds ASCII letters only, so "İ" and "i" are different names.
        w.service->save_user("yönetİci", "1234", "user");
        QCOMPARE(count(*w.db, "SELECT COUNT(*) FROM users"), 2);
    }

    void own_row_without_a_pin_still_saves() {
        Workspace w;
        const qint64 self = add_user(*w.db, {"yonetici"});
        w.service->_sign_in(self);
        // The refusal for one's own account concerns the PIN, not the row: with an empty PIN the
        // name may be changed.
        w.service->save_user("patron", "", "admin", self);
        const Record row = user_row(*w.db, self);
        QCOMPARE(row.text("username"), QStringLiteral("patron"));
        // An administrator who only changes the name must not be sent to choose a new PIN.
        QCOMPARE(row.integer("must_change"), 0);
        QCOMPARE(row.text("password"), HASH_1234);
        // A refusal here would be thrown as an exception and fail the test, so the call needs no
        // comparison.
        w.service->require_user();  // still allowed to work
    }
};

QTEST_GUILESS_MAIN(TestAccounts)
#include "test_accounts.moc"
