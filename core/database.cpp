/*
 * Runs SQL through cached prepared statements and turns SQLite's result codes into DatabaseError,
 * with a Turkish sentence for the user where one is needed. Connection works on a handle it is
 * given, while Database owns both and must drop the connection before the handle. Opening a
 * Database also upgrades it: the version is checked first, then come the journal settings, a
 * verified snapshot, the migrations and the backfills. Scope marks a write transaction that rolls
 * back unless it was committed.
 */
#include "core/database.h"

#include "core/clock.h"
#include "core/collation.h"
#include "core/error.h"
#include "core/log.h"
#include "core/private_sqlite.h"
#include "core/text.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

namespace zembra {
namespace {

// A statement that meets another connection's lock may wait up to 15 seconds before it fails with
// SQLITE_BUSY.
constexpr int BUSY_TIMEOUT_MS = 15000;

const QString NEWER_FILE =
    QStringLiteral("Bu veritabanı daha yeni bir uygulama sürümü gerektiriyor.");
const QString SNAPSHOT_NOT_VERIFIED =
    QStringLiteral("Şema güvenlik yedeği doğrulanamadı; güncelleme yapılmadı.");
const QString UNKNOWN_VERSION =
    QStringLiteral("Bu veritabanı bu uygulama sürümüyle açılamaz; şema sürümü (%1) tanınmıyor.");
const QString DAMAGED_FILE =
    QStringLiteral("Veri dosyası okunamıyor; dosya bozulmuş veya bir veri dosyası değil: %1. %2");
const QString BACKUPS_ARE_IN = QStringLiteral("Yedekleriniz şu klasörlerde: %1.");
const QString NO_BACKUP_FOLDER = QStringLiteral(
    "Veri klasöründe yedek klasörü bulunamadı; yedeklerinizi seçtiğiniz yedek klasöründe "
    "arayın.");

// Binds params[0] to SQLite's parameter 1 and so on. The statement must be reset beforehand, since
// SQLite refuses to bind on one that is still running; ResetOnExit sees to that after each use.
void bind(sqlite3* handle, sqlite3_stmt* statement, const Params& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const QVariant& value = params[i];
        int code = SQLITE_OK;
        // A QVariant without a value becomes SQL NULL. In Qt 6 a QVariant that holds an empty or
        // null QString is not null itself, so it is stored as empty text.
        if (value.isNull()) {
            code = sqlite3_bind_null(statement, index);
        } else {
            switch (value.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Long:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                    code = sqlite3_bind_int64(statement, index, value.toLongLong());
                    break;
                case QMetaType::Double:
                    code = sqlite3_bind_double(statement, index, value.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray bytes = value.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite take its own copy at once. The local bytes are
                    // gone at the end of this case, long before the statement is stepped; the text
                    // case below relies on the same.
                    code = sqlite3_bind_blob64(statement, index, bytes.constData(),
                                               static_cast<sqlite3_uint64>(bytes.size()),
                                               SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QString: {
                    const QByteArray text = value.toString().toUtf8();
                    code = sqlite3_bind_text64(statement, index, text.constData(),
                                               static_cast<sqlite3_uint64>(text.size()),
                                               SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                }
                default:
                    // Other types, a QDateTime for example, are refused instead of being converted
                    // silently; callers turn them into text or a number first.
                    throw std::invalid_argument(std::string("unsupported parameter type: ") +
                                                value.typeName());
            }
        }
        check(handle, code);
    }
}

QVariant column_value(sqlite3_stmt* statement, int column) {
    // The type of the value in this row decides, not the declared type of the column, so one
    // column can give a qint64 in one row and a QString in the next. NULL gives an invalid
    // QVariant, which bind turns back into NULL.
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, column));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column)));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                           sqlite3_column_bytes(statement, column)));
        default:
            return QVariant();
    }
}

// Leaves a cached statement reset and unbound however the call ends.
class ResetOnExit {
  public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    ~ResetOnExit() {
        // A statement left halfway would keep its read transaction open and refuse new bindings.
        // Resetting alone keeps the bound values, so they are cleared as well, which frees the
        // copies SQLite made of texts and blobs.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

  private:
    sqlite3_stmt* statement_;
};

// The live data file is changed by its path only: a descriptor of it opened and closed in
// this process would drop the locks that SQLite holds on it.
void make_private_by_path(const QString& path) {
    const platform::TighteningResult result = platform::make_private(path);
    // A failure is only logged, so the data file still opens when its permissions cannot be
    // changed.
    if (result.outcome == platform::Tightening::failed)
        log::warning(QStringLiteral("File not made private: %1 (%2)").arg(path, result.reason));
}

// Online copy of an open database into a new file; the copy is left in rollback-journal mode
// so that it stands alone as one file.
SqliteHandle copy_database(sqlite3* source, const QString& target_path) {
    SqliteHandle target = create_private_sqlite(target_path);
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source, "main");
    // sqlite3_backup_init leaves its error on the target handle, not on the source.
    if (backup == nullptr) check(target.get(), sqlite3_errcode(target.get()));
    // -1 asks for all the pages in a single step.
    sqlite3_backup_step(backup, -1);
    check(target.get(), sqlite3_backup_finish(backup));
    // The copied header carries the source's journal mode, WAL during an upgrade, so the mode is
    // set after the copy is finished.
    check(target.get(),
          sqlite3_exec(target.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr));
    return target;
}

// A check that SQLite stops with an error of its own (damaged pages) fails like a check that
// reports damage.
bool quick_check_passes(sqlite3* handle) {
    Connection connection(handle);
    try {
        const Records result = connection.rows(QStringLiteral("PRAGMA quick_check"));
        // A sound file answers with exactly one row holding "ok"; damage is reported as other
        // text, possibly over several rows.
        return result.size() == 1 && result.front().values().size() == 1 &&
               result.front().values().front().toString() == u"ok";
    } catch (const DatabaseError& error) {
        log::failure(QStringLiteral("Migration snapshot check stopped"), error);
        return false;
    }
}

bool is_damage(const DatabaseError& error) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF gives 11, SQLITE_CORRUPT.
    const int primary = error.code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The chosen backup folder, when the damaged file still gives it away.
QString chosen_backup_folder(const QString& path) {
    // Runs while the error about the damaged file is being put into words. Any further failure
    // here just means that no folder is known, so it cannot replace the message the user is about
    // to get.
    try {
        const SqliteHandle handle = open_sqlite(path, SQLITE_OPEN_READONLY);
        Connection c(handle.get());
        const QString folder =
            c.scalar(QStringLiteral("SELECT value FROM settings WHERE key='backup_dir'"))
                .toString();
        c.clear_cache();
        return folder;
    } catch (const std::exception&) {
        return QString();
    }
}

// Where a user whose data file cannot be read finds the copies to bring back.
QString where_backups_are(const QString& path) {
    const QDir data = QFileInfo(path).absoluteDir();
    QStringList candidates = {chosen_backup_folder(path)};
    for (const char* name : {"Yedekler", "fallback-backups", "safety-backups", "migration-backups"})
        candidates << data.filePath(QString::fromLatin1(name));
    QStringList found;
    // A folder is named when it exists; what it holds is not looked at. The chosen folder comes
    // first, and if it is one of the standard folders under the same path the duplicate is dropped
    // below.
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            found << QDir::toNativeSeparators(folder);
    found.removeDuplicates();
    return found.isEmpty() ? NO_BACKUP_FOLDER
                           : BACKUPS_ARE_IN.arg(found.join(QStringLiteral(", ")));
}

}  // namespace

void SqliteCloser::operator()(sqlite3* handle) const {
    // With statements still unfinalized, sqlite3_close_v2 puts the closing off until the last of
    // them is gone, where sqlite3_close would refuse with SQLITE_BUSY.
    sqlite3_close_v2(handle);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

QString disk_full_sentence() {
    return QStringLiteral(
        "Diskte yeterli boş yer yok; işlem tamamlanamadı. Diskte yer açıp yeniden deneyin.");
}

QString database_failure_sentence(int code) {
    // Extended codes share the sentence of their primary code: SQLITE_CONSTRAINT_UNIQUE is 2067,
    // and 2067 & 0xFF gives 19, SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
        case SQLITE_FULL:
            return disk_full_sentence();
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral(
                "Veri dosyası okunamıyor; dosya bozulmuş olabilir. Son "
                "yedeğinizi geri yüklemeniz gerekebilir.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral(
                "Veri dosyası şu anda başka bir işlem tarafından kullanılıyor; "
                "biraz sonra yeniden deneyin.");
        case SQLITE_READONLY:
            return QStringLiteral(
                "Veri dosyasına yazılamıyor; dosya veya klasör salt okunur olabilir.");
        case SQLITE_IOERR:
            return QStringLiteral(
                "Veri dosyası okunurken veya yazılırken disk hatası oluştu; "
                "disk bağlantısını kontrol edin.");
        case SQLITE_CANTOPEN:
            return QStringLiteral(
                "Veri dosyası açılamadı; klasörün var ve erişilebilir olduğunu "
                "kontrol edin.");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("Veri dosyasına erişim izni yok.");
        case SQLITE_NOMEM:
            return QStringLiteral("Bellek yetersiz; programı yeniden başlatıp tekrar deneyin.");
        case SQLITE_TOOBIG:
            return QStringLiteral("Kaydedilmek istenen veri çok büyük.");
        case SQLITE_CONSTRAINT:
            return QStringLiteral("Kayıt veri dosyasının kurallarına uymadığı için kaydedilmedi.");
        case SQLITE_INTERRUPT:
            return QStringLiteral("İşlem yarıda kesildi.");
        default:
            return QStringLiteral(
                "Veri dosyasında beklenmeyen bir hata oluştu; ayrıntılar günlük "
                "dosyasında.");
    }
}

// Must come right after the call that gave the code, because sqlite3_errmsg describes the latest
// call on the handle. ROW and DONE pass since they are the normal answers of sqlite3_step. Without
// a handle only the general text for the code is available.
void check(sqlite3* handle, int code) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return;
    const char* message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    throw DatabaseError(code, QString::fromUtf8(message));
}

SqliteHandle open_sqlite(const QString& path, int flags) {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // SQLite usually hands out a handle even when opening fails. Taking ownership before the code
    // is looked at closes it on the error path too, after its message has been read.
    SqliteHandle handle(raw);
    if (code != SQLITE_OK) {
        const QString message = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code));
        throw DatabaseError(code, message);
    }
    // From here on codes may carry details above the low byte, so comparisons with a primary code
    // have to mask with 0xFF first.
    sqlite3_extended_result_codes(raw, 1);
    // Every connection knows the order of names, so that any query may sort by it.
    check(raw, collation::register_on(raw));
    return handle;
}

// --- Connection -------------------------------------------------------------------------

Connection::Prepared& Connection::prepared(const QString& sql, const Params& params) {
    // The exact SQL text is the key, so two spellings of one query are two statements. Values
    // belong in the parameters: written into the text, each new value would add another cached
    // entry.
    auto found = cache_.find(sql);
    if (found == cache_.end()) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* raw = nullptr;
        // Only the first statement of the text is compiled, as no tail pointer is asked for;
        // several statements at once go through script. The persistent flag tells SQLite that the
        // statement will be kept for long.
        check(handle_, sqlite3_prepare_v3(handle_, text.constData(), static_cast<int>(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr));
        // SQLite answers blank text or a bare comment with success and no statement. Throwing
        // before the emplace keeps such an entry out of the cache.
        if (raw == nullptr) throw std::invalid_argument("empty SQL statement");
        found = cache_.emplace(sql, Prepared{StatementHandle(raw), nullptr}).first;
    }
    sqlite3_stmt* statement = found->second.statement.get();
    // SQLite re-prepares a statement after a schema change, so the names are checked each time.
    auto& columns = found->second.columns;
    if (!columns || columns->size() != sqlite3_column_count(statement)) {
        // A new list is made instead of changing the old one, because records returned earlier may
        // still refer to it.
        auto names = std::make_shared<QStringList>();
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            names->append(QString::fromUtf8(sqlite3_column_name(statement, i)));
        columns = std::move(names);
    }
    // SQLite would treat a forgotten parameter as NULL, and "WHERE id=?" would then quietly match
    // nothing.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(params.size()))
        throw std::invalid_argument("wrong number of SQL parameters for: " + sql.toStdString());
    bind(handle_, statement, params);
    return found->second;
}

void Connection::exec(const QString& sql, const Params& params) {
    sqlite3_stmt* statement = prepared(sql, params).statement.get();
    ResetOnExit reset(statement);
    int code;
    // Rows that the statement gives are dropped, but it is stepped to its end, so that a statement
    // which returns rows still finishes its work.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    check(handle_, code);
}

// The statement must really add a row. After an INSERT OR IGNORE that skipped its row, SQLite
// still answers with the id of an earlier insert on this connection.
qint64 Connection::insert(const QString& sql, const Params& params) {
    exec(sql, params);
    return sqlite3_last_insert_rowid(handle_);
}

Records Connection::rows(const QString& sql, const Params& params) {
    const Prepared& entry = prepared(sql, params);
    sqlite3_stmt* statement = entry.statement.get();
    ResetOnExit reset(statement);
    const int count = sqlite3_column_count(statement);
    // All rows are copied out before the statement is reset, so the result may be kept after later
    // queries. For large results each_row avoids holding everything in memory.
    Records result;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<QVariant> values;
        values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) values.push_back(column_value(statement, i));
        result.emplace_back(entry.columns, std::move(values));
    }
    // The loop ends on DONE or on an error. The check throws before the reset runs, so SQLite's
    // message still belongs to the failed step.
    check(handle_, code);
    return result;
}

std::optional<Record> Connection::one(const QString& sql, const Params& params) {
    const Prepared& entry = prepared(sql, params);
    sqlite3_stmt* statement = entry.statement.get();
    ResetOnExit reset(statement);
    // One step is enough: further rows are never read, and the reset abandons them.
    const int code = sqlite3_step(statement);
    check(handle_, code);
    if (code != SQLITE_ROW) return std::nullopt;
    const int count = sqlite3_column_count(statement);
    std::vector<QVariant> values;
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(column_value(statement, i));
    return Record(entry.columns, std::move(values));
}

QVariant Connection::scalar(const QString& sql, const Params& params) {
    sqlite3_stmt* statement = prepared(sql, params).statement.get();
    ResetOnExit reset(statement);
    const int code = sqlite3_step(statement);
    check(handle_, code);
    // No row and a NULL in the first column look alike to the caller: both give an invalid
    // QVariant, which reads as 0 or as an empty string.
    return code == SQLITE_ROW ? column_value(statement, 0) : QVariant();
}

void Connection::each_row(const QString& sql, const Params& params,
                          const std::function<void(sqlite3_stmt*)>& visit) {
    // The visitor reads the columns straight from the statement. Text and blob pointers it takes
    // hold only until the next step, so anything to be kept must be copied. It must not run the
    // same SQL text on this connection, since both runs would share one cached statement.
    sqlite3_stmt* statement = prepared(sql, params).statement.get();
    ResetOnExit reset(statement);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) visit(statement);
    check(handle_, code);
}

void Connection::each_row_while(const QString& sql, const Params& params,
                                const std::function<bool(sqlite3_stmt*)>& visit) {
    sqlite3_stmt* statement = prepared(sql, params).statement.get();
    ResetOnExit reset(statement);
    int code;
    // When the visitor answers false the rest is skipped. No error check is needed on that way
    // out, as the last step gave a row; ResetOnExit ends the query.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        if (!visit(statement)) return;
    check(handle_, code);
}

void Connection::script(const QString& sql) {
    // Takes several statements but no parameters, and stops at the first one that fails. A
    // transaction begun earlier in the text then stays open, which migrate has to deal with.
    check(handle_, sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

int Connection::changes() const {
    // Counts the rows of the latest INSERT, UPDATE or DELETE on this connection, so it has to be
    // read before another one runs.
    return sqlite3_changes(handle_);
}

// --- Database ---------------------------------------------------------------------------

Database::Scope::Scope(Database& db) : db_(db) {
    if (db_.in_transaction_) throw std::logic_error("transaction scopes do not nest");
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
    // halfway through the work. The flag is set only afterwards: if BEGIN throws, the destructor
    // never runs and nothing would clear it.
    db_.connection().exec(QStringLiteral("BEGIN IMMEDIATE"));
    db_.in_transaction_ = true;
}

Database::Scope::~Scope() {
    if (done_) return;
    db_.in_transaction_ = false;
    // SQLite ends a transaction by itself after some errors, such as a full disk; autocommit is
    // then on again and there is nothing to roll back. The raw call ignores its result, because a
    // destructor must not throw.
    if (db_.handle_ && !sqlite3_get_autocommit(db_.handle_.get()))
        sqlite3_exec(db_.handle_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Scope::commit() {
    // If COMMIT throws, done_ is still false and the destructor rolls the work back.
    db_.connection().exec(QStringLiteral("COMMIT"));
    done_ = true;
    db_.in_transaction_ = false;
}

Database::Database(const QString& path) : path_(path) {
    open();
}

Database::~Database() {
    close();
}

Connection& Database::connection() {
    if (!connection_) throw std::logic_error("the database is closed");
    return *connection_;
}

void Database::close() {
    // The cached statements belong to the handle, so they go first.
    connection_.reset();
    handle_.reset();
}

int Database::user_version() {
    return static_cast<int>(
        connection().scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
}

void Database::open() {
    platform::create_private_folder(QFileInfo(path_).absolutePath());
    try {
        open_and_upgrade();
    } catch (const DatabaseError& error) {
        // Only damage is put into the user's words here; other database errors reach the caller
        // unchanged.
        if (!is_damage(error)) throw;
        // The file is released first, because where_backups_are opens it again, read-only, to look
        // for the chosen backup folder.
        close();
        log::failure(QStringLiteral("Data file cannot be read: ") + path_, error);
        // Both placeholders are filled by a single arg call, so a "%2" inside the path is not
        // taken for a placeholder.
        throw UserError(
            DAMAGED_FILE.arg(QDir::toNativeSeparators(path_), where_backups_are(path_)));
    }
}

void Database::open_and_upgrade() {
    // Has to be asked before opening, which creates a missing file.
    const bool new_file = !QFileInfo::exists(path_);
    handle_ = open_sqlite(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite creates the file with the usual permissions and gives the file's own to its
    // journals when it makes them, so it is closed before anything is written into it.
    if (new_file) make_private_by_path(path_);
    sqlite3_busy_timeout(handle_.get(), BUSY_TIMEOUT_MS);
    connection_ = std::make_unique<Connection>(handle_.get());
    Connection& c = connection();
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it is set
    // at each opening, before the migrations begin theirs.
    c.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // The version is read before the journal mode is set: switching a newer file to WAL
    // would already change its header.
    const int version = user_version();
    if (version > SCHEMA_VERSION) {
        close();
        throw UserError(NEWER_FILE);
    }
    // SQLite stores user_version as a signed number, so a foreign file may well carry a negative
    // one.
    if (version < 0) {
        close();
        throw UserError(UNKNOWN_VERSION.arg(version));
    }
    c.script(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode FULL syncs the log at each commit; with NORMAL a power cut could take back the
    // latest commits.
    c.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // Whole-company scans read every page of a large file; mapping it spares a copy per page.
    c.script(QStringLiteral("PRAGMA mmap_size=268435456"));
    // A file at 0 has no earlier schema to keep, so no copy is made. A file at 3, below
    // SCHEMA_VERSION, is copied first and then gets steps 4, 5 and so on, each in its own
    // transaction. version keeps the old number throughout, and the backfill conditions below
    // depend on that.
    if (version >= 1 && version < SCHEMA_VERSION) take_snapshot(version);
    for (int target = version + 1; target <= SCHEMA_VERSION; ++target) migrate(target);
    if (version < 5) backfill_collection_reminders();
    // A backfill that failed at an earlier opening (a disk that filled right after the
    // snapshot) left customers that no company shows: it is finished at the next opening.
    if (version < 6 || lacks_default_company()) create_default_company_and_backfill();
}

bool Database::lacks_default_company() {
    return connection()
               .scalar(
                   QStringLiteral("SELECT EXISTS(SELECT 1 FROM customers WHERE company_id IS NULL) "
                                  "OR NOT EXISTS(SELECT 1 FROM companies)"))
               .toLongLong() != 0;
}

void Database::take_snapshot(int old_version) {
    const QDir folder(QFileInfo(path_).absoluteDir().filePath(QStringLiteral("migration-backups")));
    // A folder that cannot be made stops the upgrade while the schema is still unchanged.
    if (!platform::create_private_folder(folder.path()))
        throw DatabaseError(SQLITE_CANTOPEN, QStringLiteral("cannot create ") + folder.path());
    // One reading serves both parts of the name. If the microseconds end in 000042, the padding
    // keeps all six digits, so names from the same version sort by time within a second.
    const qint64 micros = clock::now_microseconds();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    const QString name = QStringLiteral("PRE_UPDATE_%1_%2_%3.backup")
                             .arg(old_version)
                             .arg(at.toString(u"yyyyMMdd_HHmmss"))
                             .arg(micros % 1000000, 6, 10, QChar(u'0'));
    const QString snapshot = folder.filePath(name);
    const SqliteHandle copy = copy_database(handle_.get(), snapshot);
    // Throwing here keeps the migrations from starting, so the schema is never changed without a
    // copy that passed the check.
    if (!quick_check_passes(copy.get())) throw UserError(SNAPSHOT_NOT_VERIFIED);
}

void Database::migrate(int to_version) {
    const QString script = QStringLiteral("BEGIN IMMEDIATE;\n") +
                           MIGRATIONS.at(to_version).join(QStringLiteral(";\n")) +
                           QStringLiteral(";\nPRAGMA user_version=%1;\nCOMMIT;").arg(to_version);
    try {
        connection().script(script);
    } catch (...) {
        // A failing statement stops the script before its COMMIT and leaves the transaction open.
        // If BEGIN itself failed, autocommit is still on and nothing needs undoing.
        if (!sqlite3_get_autocommit(handle_.get()))
            sqlite3_exec(handle_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Database::backfill_collection_reminders() {
    // Looked for anywhere in the folded title and description, also inside longer words, so an
    // entry added here must already be in folded form.
    static const QStringList WORDS = {QStringLiteral("öde"), QStringLiteral("tahsil"),
                                      QStringLiteral("verecek"), QStringLiteral("borç")};
    try {
        QVariantList flagged;
        const Records candidates = rows(
            QStringLiteral("SELECT id, title, description FROM reminders WHERE movement_id IS NULL "
                           "AND deleted_at IS NULL AND COALESCE(expected_amount, 0) > 0"));
        for (const Record& reminder : candidates) {
            // The space keeps the end of the title and the start of the description from forming a
            // word together.
            const QString folded = fold(reminder.text(QStringLiteral("title")) + u' ' +
                                        reminder.text(QStringLiteral("description")));
            if (std::any_of(WORDS.begin(), WORDS.end(),
                            [&](const QString& word) { return folded.contains(word); }))
                flagged.append(reminder[QStringLiteral("id")]);
        }
        if (flagged.isEmpty()) return;
        transaction([&](Connection& c) {
            for (const QVariant& id : flagged)
                c.exec(QStringLiteral("UPDATE reminders SET is_collection=1 WHERE id=?"), {id});
        });
    } catch (const std::exception& error) {
        // A failure is logged and the opening goes on with the reminders unmarked.
        log::failure(QStringLiteral("Tahsilat takip geriye dönük eşleştirme atlandı"), error);
    }
}

// Unlike the reminder backfill, a failure here reaches the caller and stops the opening;
// lacks_default_company lets the next opening try again. A settings key without a row reads as an
// empty string.
void Database::create_default_company_and_backfill() {
    auto setting = [&](const char* key) {
        return connection()
            .scalar(QStringLiteral("SELECT value FROM settings WHERE key=?"),
                    {QString::fromUtf8(key)})
            .toString();
    };
    const QString company = setting("company");
    const QString name =
        company.trimmed().isEmpty() ? QStringLiteral("İşletmeniz") : company.trimmed();
    const Params details = {setting("address"), setting("phone"), setting("email"), setting("tax")};
    transaction([&](Connection& c) {
        // A default company that already exists is reused, so a repeated run adds no second one
        // and only picks up customers still without a company.
        const QVariant existing =
            c.scalar(QStringLiteral("SELECT id FROM companies WHERE is_default=1"));
        const qint64 id =
            !existing.isNull()
                ? existing.toLongLong()
                : c.insert(
                      QStringLiteral("INSERT INTO companies(name, description, company, address, "
                                     "phone, email, tax, active, is_default, created_at) "
                                     "VALUES(?, '', ?, ?, ?, ?, ?, 1, 1, ?)"),
                      {name, name, details[0], details[1], details[2], details[3], now()});
        c.exec(QStringLiteral("UPDATE customers SET company_id=? WHERE company_id IS NULL"), {id});
        const int assigned = c.changes();
        if (assigned > 0)
            log::info(QStringLiteral("Customers given to the default company %1: %2")
                          .arg(id)
                          .arg(assigned));
    });
}

}  // namespace zembra
