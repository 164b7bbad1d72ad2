/*
 * Fills a ledger with two customers and a few movements around March 2024, then offers the
 * statement and company report for that month to export tests. The data is complete once the
 * constructor has run, and run_reader turns what an outside Python script reads from an exported
 * file into JSON for comparison.
 */
#pragma once

// A statement and a general report with every user field holding text that a spreadsheet would
// take for a formula, and the readers this project did not write that read the files back.

#include "core/service.h"
#include "support/ledger_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace zembra::testing {

inline const QString DEBIT = QStringLiteral("Borçlandır");
inline const QString CREDITED = QStringLiteral("Alacaklandır");
inline const QString COLLECTED = QStringLiteral("Tahsilat");
inline const QString PAID_OUT = QStringLiteral("Ödeme");
// Holds a semicolon, a line break and quotation marks, each of which a delimited text file must
// quote or escape to keep the field whole.
inline const QString TWO_LINES = QStringLiteral("Fatura; 12\nikinci satır \"tırnak\"");

// The JSON that a Python script prints for the file at `path`.
inline QJsonObject run_reader(const QString& script, const QString& path) {
    QProcess python;
    python.start(QStringLiteral(SYSTEM_PYTHON3), {script, path});
    // A timeout or a non-zero exit code only prints the script's errors. The function still
    // returns, and output that is not a JSON object gives an empty one.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class ExportFixture : public LedgerFixture {
public:
    ExportFixture() {
        settings = {{"company", "=1+1 Ticaret"},
                    {"address", "+90 Cadde"},
                    {"phone", "-5"},
                    {"currency", "@TL"},
                    {"email", "x@y"}};
        sahin = customer("ŞAHİN =Gıda");
        // The code is replaced directly in the table once the customer exists, so that it begins
        // with @.
        db->connection().exec("UPDATE customers SET code='@M/001' WHERE id=?", {sahin});
        other = customer("Öz Kardeşler");
        // Dated before 1 March, so it lies outside the range that march() asks for.
        movement(sahin, DEBIT, 30000, "2024-02-10T08:00:00", "Devreden");
        movement(sahin, DEBIT, 1000025, "2024-03-01T09:30:00", "=1+1");
        // Belongs to the other customer, so the statement for sahin must not list it.
        movement(other, COLLECTED, 2000000, "2024-03-01T15:00:00", "Peşin");
        // The space in front tests a formula sign that is not the first character.
        movement(sahin, COLLECTED, 30000, "2024-03-02T10:00:00", " -5");
        movement(sahin, PAID_OUT, 5000, "2024-03-03T11:00:00", "a=b");
        movement(sahin, CREDITED, 5000, "2024-03-04T12:00:00", TWO_LINES);
    }

    qint64 movement(qint64 customer_id, const QString& kind, qint64 amount, const QString& at,
                    const QString& description) {
        return service->save_movement(customer_id, kind, amount, at, description);
    }

    Statement march() { return service->statement(sahin, "2024-03-01", "2024-03-31"); }
    CompanyReport march_report(const QString& kind = QStringLiteral("Tümü")) {
        return service->company_report("2024-03-01", "2024-03-31", kind);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Only kept here for the tests to pass on; the constructor does not write it to the database.
    Settings settings;
    qint64 sahin = 0;
    qint64 other = 0;
};

}  // namespace zembra::testing
