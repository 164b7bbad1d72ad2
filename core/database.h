#pragma once

#include "core/record.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zembra {

inline constexpr int SCHEMA_VERSION = 8;

// Statements of each migration by target version, exactly as they are stored in the file.
extern const std::map<int, QStringList> MIGRATIONS;

struct SqliteCloser {
    void operator()(sqlite3* handle) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens a connection with the given flags or throws DatabaseError.
SqliteHandle open_sqlite(const QString& path, int flags);

// Statement access on one open connection. Prepared statements are kept for reuse; each
// call runs its statement to the end and resets it, so calls never interleave.
class Connection {
public:
    explicit Connection(sqlite3* handle) : handle_(handle) {}

    void exec(const QString& sql, const Params& params = {});
    // Runs an INSERT and gives the new row's id.
    qint64 insert(const QString& sql, const Params& params = {});
    Records rows(const QString& sql, const Params& params = {});
    std::optional<Record> one(const QString& sql, const Params& params = {});
    // First column of the first row, null when there is none.
    QVariant scalar(const QString& sql, const Params& params = {});
    // Calls `visit` with the statement positioned on each result row in turn; for scans where
    // building records would cost more than the work itself.
    void each_row(const QString& sql, const Params& params,
                  const std::function<void(sqlite3_stmt*)>& visit);
    // The same, stopping without reading further rows once `visit` returns false.
    void each_row_while(const QString& sql, const Params& params,
                        const std::function<bool(sqlite3_stmt*)>& visit);
    // Several statements without parameters, as one text.
    void script(const QString& sql);
    int changes() const;

    sqlite3* handle() const { return handle_; }
    void clear_cache() { cache_.clear(); }

private:
    struct Prepared {
        StatementHandle statement;
        std::shared_ptr<const QStringList> columns;  // shared by every row the statement gives
    };
    Prepared& prepared(const QString& sql, const Params& params);

    sqlite3* handle_;
    std::unordered_map<QString, Prepared> cache_;
};

// Throws DatabaseError with the connection's last message when `code` is a failure.
void check(sqlite3* handle, int code);

// The data file: one connection, brought to SCHEMA_VERSION when opened.
class Database {
public:
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }
    bool is_open() const { return handle_ != nullptr; }
    Connection& connection();

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; any failure rolls back and passes on.
    // Scopes do not nest.
    template <class Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        Scope scope(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<Body, Connection&>>) {
            body(connection());
            scope.commit();
        } else {
            auto result = body(connection());
            scope.commit();
            return result;
        }
    }

    Records rows(const QString& sql, const Params& params = {}) {
        return connection().rows(sql, params);
    }
    std::optional<Record> one(const QString& sql, const Params& params = {}) {
        return connection().one(sql, params);
    }

    void close();

private:
    class Scope {
    public:
        explicit Scope(Database& db);
        ~Scope();
        void commit();

    private:
        Database& db_;
        bool done_ = false;
    };

    void open();
    void open_and_upgrade();
    int user_version();
    void take_snapshot(int old_version);
    void migrate(int to_version);
    void backfill_collection_reminders();
    bool lacks_default_company();
    void create_default_company_and_backfill();

    QString path_;
    SqliteHandle handle_;
    std::unique_ptr<Connection> connection_;
    bool in_transaction_ = false;
};

}  // namespace zembra
