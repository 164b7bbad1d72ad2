#pragma once

// Pieces every benchmark program shares: its command line, the generated data file, and the
// bare reads of a company's live movements that the ledger figures are measured against.

#include "bench/generate.h"
#include "core/database.h"
#include "core/service.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zembra::bench {

struct BenchOptions {
    GeneratorOptions data;
    int runs = 3;
};

// Reads [--data FILE] [--customers N] [--movements N] [--runs N] [--profile usual|open]; the
// data file is generated when it does not exist. The profile "open" (many open dated debits)
// has a file name of its own.
BenchOptions bench_options(const QStringList& arguments);

// A copy of `source` inside `work`, so that what a benchmark writes leaves the generated file
// as it was. Empty when the copy fails.
QString working_copy(const QString& source, const QString& work);

// Where most benchmarks start: a working copy of the data file in a temporary folder, and a
// service on it signed in as the first administrator. `ready` is false when the copy failed.
struct Workbench {
    explicit Workbench(const BenchOptions& options);
    bool ready() const { return db != nullptr; }

    QTemporaryDir work;
    QString copy;
    std::unique_ptr<Database> db;
    std::unique_ptr<Service> service;
};

// The live movements of company 1 (id, customer, time, kind, amount, due date), read in the order
// of the customer index as plain SQL reads them. Returns the number of rows.
size_t naive_company_read(Connection& connection);
// The same rows in table order, sorted in memory by customer, time and id.
size_t fastest_company_read(Connection& connection);
// The same read followed by the set-off of each customer's credits against the oldest debits.
// Returns the number of dated debits left open.
size_t fastest_company_settle(Connection& connection);

// A customer of company 1 with as many live movements as a busy account collects in five
// years, each with `description` and its number when a description is given, so that a
// statement has many pages. Returns its id.
inline constexpr int BUSY_MOVEMENTS = 5000;
qint64 add_busy_customer(Database& db, int movements = BUSY_MOVEMENTS,
                         const QString& description = {});

}  // namespace zembra::bench
