#include "core/database.h"

namespace zembra {

// These texts are part of the file format: backups compare the stored definitions with them.
const std::map<int, QStringList> MIGRATIONS = {
    {1,
     {
         QStringLiteral("CREATE TABLE users ( id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE, password TEXT NOT NULL, role TEXT NOT NULL CHECK(role IN ('admin','user')), must_change INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1, failures INTEGER NOT NULL DEFAULT 0, locked_until TEXT, created_at TEXT NOT NULL )"),
         QStringLiteral("CREATE TABLE customers ( id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL UNIQUE, title TEXT NOT NULL, contact TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', phone2 TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', city TEXT NOT NULL DEFAULT '', district TEXT NOT NULL DEFAULT '', tax_office TEXT NOT NULL DEFAULT '', tax_number TEXT NOT NULL DEFAULT '', credit_limit INTEGER NOT NULL DEFAULT 0 CHECK(credit_limit >= 0), note TEXT NOT NULL DEFAULT '', blacklisted INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1, demo INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL )"),
         QStringLiteral("CREATE TABLE movements ( id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER NOT NULL REFERENCES customers(id), occurred_at TEXT NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('Borçlandır','Alacaklandır','Tahsilat','Ödeme')), amount INTEGER NOT NULL CHECK(typeof(amount)='integer' AND amount > 0 AND amount <= 999999999999), description TEXT NOT NULL DEFAULT '', due_date TEXT, user_id INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL, updated_at TEXT, deleted_at TEXT, deleted_by INTEGER REFERENCES users(id) )"),
         QStringLiteral("CREATE TABLE collection_state ( movement_id INTEGER PRIMARY KEY REFERENCES movements(id), postponed_to TEXT, done INTEGER NOT NULL DEFAULT 0, last_note TEXT NOT NULL DEFAULT '' )"),
         QStringLiteral("CREATE TABLE collection_notes ( id INTEGER PRIMARY KEY, movement_id INTEGER NOT NULL REFERENCES movements(id), note TEXT NOT NULL, user_id INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL )"),
         QStringLiteral("CREATE TABLE reminders ( id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER NOT NULL REFERENCES customers(id), title TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', event_at TEXT NOT NULL, notify_at TEXT NOT NULL, priority TEXT NOT NULL DEFAULT 'Normal', done INTEGER NOT NULL DEFAULT 0, user_id INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL )"),
         QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
         QStringLiteral("CREATE TABLE audit ( id INTEGER PRIMARY KEY, at TEXT NOT NULL, user_id INTEGER REFERENCES users(id), action TEXT NOT NULL, entity TEXT NOT NULL, entity_id TEXT, detail TEXT NOT NULL DEFAULT '' )"),
         QStringLiteral("CREATE INDEX idx_movement_customer_date ON movements(customer_id, occurred_at, id)"),
         QStringLiteral("CREATE INDEX idx_movement_due ON movements(due_date) WHERE deleted_at IS NULL"),
         QStringLiteral("CREATE INDEX idx_reminder_due ON reminders(done, notify_at)"),
         QStringLiteral("CREATE INDEX idx_customer_title ON customers(title)"),
         QStringLiteral("CREATE INDEX idx_customer_phone ON customers(phone)"),
         QStringLiteral("CREATE INDEX idx_audit_date ON audit(at)"),
     }},
    {2,
     {
         QStringLiteral("ALTER TABLE users ADD COLUMN credential_kind TEXT NOT NULL DEFAULT 'legacy' CHECK(credential_kind IN ('legacy','pin'))"),
     }},
    {3,
     {
         QStringLiteral("ALTER TABLE reminders ADD COLUMN movement_id INTEGER REFERENCES movements(id)"),
         QStringLiteral("ALTER TABLE reminders ADD COLUMN source_due_date TEXT"),
         QStringLiteral("ALTER TABLE reminders ADD COLUMN deleted_at TEXT"),
         QStringLiteral("ALTER TABLE reminders ADD COLUMN auto_closed INTEGER NOT NULL DEFAULT 0 CHECK(auto_closed IN (0,1))"),
         QStringLiteral("CREATE UNIQUE INDEX idx_reminder_movement ON reminders(movement_id) WHERE movement_id IS NOT NULL"),
     }},
    {4,
     {
         QStringLiteral("ALTER TABLE reminders ADD COLUMN expected_amount INTEGER CHECK(expected_amount IS NULL OR (typeof(expected_amount)='integer' AND expected_amount>=0 AND expected_amount<=999999999999))"),
         QStringLiteral("UPDATE reminders SET expected_amount = MAX(0, COALESCE((SELECT SUM(CASE WHEN kind IN ('Borçlandır','Ödeme') THEN amount ELSE -amount END) FROM movements WHERE customer_id=reminders.customer_id AND deleted_at IS NULL),0)) WHERE movement_id IS NULL"),
     }},
    {5,
     {
         QStringLiteral("ALTER TABLE reminders ADD COLUMN is_collection INTEGER NOT NULL DEFAULT 0 CHECK(is_collection IN (0,1))"),
         QStringLiteral("CREATE TABLE reminder_collection_state ( reminder_id INTEGER PRIMARY KEY REFERENCES reminders(id), postponed_to TEXT, done INTEGER NOT NULL DEFAULT 0, last_note TEXT NOT NULL DEFAULT '' )"),
         QStringLiteral("CREATE TABLE reminder_collection_notes ( id INTEGER PRIMARY KEY, reminder_id INTEGER NOT NULL REFERENCES reminders(id), note TEXT NOT NULL, user_id INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL )"),
     }},
    {6,
     {
         QStringLiteral("CREATE TABLE companies ( id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', company TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', tax TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1 CHECK(active IN (0,1)), is_default INTEGER NOT NULL DEFAULT 0 CHECK(is_default IN (0,1)), created_at TEXT NOT NULL )"),
         QStringLiteral("CREATE UNIQUE INDEX idx_company_single_default ON companies(is_default) WHERE is_default=1"),
         QStringLiteral("ALTER TABLE customers ADD COLUMN company_id INTEGER REFERENCES companies(id)"),
         QStringLiteral("CREATE INDEX idx_customer_company ON customers(company_id)"),
     }},
    {7,
     {
         QStringLiteral("ALTER TABLE users ADD COLUMN recovery_hash TEXT"),
         QStringLiteral("ALTER TABLE users ADD COLUMN recovery_created_at TEXT"),
         QStringLiteral("ALTER TABLE users ADD COLUMN recovery_revoked_at TEXT"),
         QStringLiteral("ALTER TABLE users ADD COLUMN tech_service_active INTEGER NOT NULL DEFAULT 0 CHECK(tech_service_active IN (0,1))"),
         QStringLiteral("CREATE TABLE recovery_challenges ( id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id), challenge TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL, used_at TEXT, invalidated_at TEXT )"),
         QStringLiteral("CREATE INDEX idx_recovery_challenges_user ON recovery_challenges(user_id)"),
     }},
    {8,
     {
         QStringLiteral("CREATE TABLE reminder_notifications ( dedupe_key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN ('reminder')), ref_id INTEGER NOT NULL, due_at TEXT NOT NULL, claimed_by TEXT NOT NULL CHECK(claimed_by IN ('app','agent')), claimed_at TEXT NOT NULL, missed INTEGER NOT NULL DEFAULT 0 CHECK(missed IN (0,1)) )"),
         QStringLiteral("CREATE INDEX idx_reminder_notifications_due ON reminder_notifications(due_at)"),
     }},
};

}  // namespace zembra
