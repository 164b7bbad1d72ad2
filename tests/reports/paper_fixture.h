/*
 * Builds fixed data with no database behind it. The statement builders fill rows and totals in one
 * loop, so the debit sum, credit sum and closing balance agree with the rows whatever the count.
 * The general report carries constant totals that do not follow its rows, which come from a
 * separate row source. Amounts are integers in hundredths of the currency.
 */
#pragma once

// Statements and general reports built in memory, for the tests of the printed document.

#include "core/record.h"
#include "core/report_rows.h"
#include "core/service.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

namespace zembra::testing {

inline Settings paper_settings() {
    return {{"company", "ŞĞİÖÇÜ ışğ Ticaret"},
            {"address", "Atatürk Cad. No: 5 Çankaya"},
            {"phone", "0312 555 11 22"},
            {"email", "info@ornek.com.tr"},
            {"tax", "Çankaya VD 1234567890"},
            {"logo", ""},
            {"currency", "TL"},
            {"printer", ""},
            {"app_name", "ZEMBRA"}};
}

inline Record customer_record() {
    static const QStringList columns = {"id",       "code",  "title",      "address",   "city",
                                        "district", "phone", "tax_office", "tax_number"};
    // The nine values stand in the order of the nine column names; a column added to one list
    // needs its place in the other.
    return Record(std::make_shared<QStringList>(columns),
                  {1, "C-001", "ÇİĞDEM ŞAHİN Gıda", "Kızılay Mah. 3. Sokak", "Ankara", "Çankaya",
                   "0532 000 00 00", "Kavaklıdere", "9876543210"});
}

// A statement of `count` movements, one a day from 1 January 2024, alternating debits and
// collections; the description of each is given by `describe`.
template <typename Describe>
Statement statement_with(int count, Describe describe, qint64 opening = 123456) {
    // One list of names is shared by the rows of all statements built with the same type of
    // `describe`.
    static const auto columns = std::make_shared<QStringList>(QStringList{
        "id", "occurred_at", "kind", "description", "amount", "debit", "credit", "balance"});
    Statement statement;
    statement.customer = customer_record();
    statement.start = "2024-01-01";
    statement.end = "2024-12-31";
    statement.opening = opening;
    qint64 balance = opening;
    // Rows are 600 seconds apart: rows 0 to 83 fall on 1 January, from 10:00 to 23:50, and row 84
    // starts 2 January.
    const QDateTime first(QDate(2024, 1, 1), QTime(10, 0));
    for (int i = 0; i < count; ++i) {
        const bool debit = i % 2 == 0;
        // Each amount differs by one, so a swapped or lost row shows. From the default opening
        // 123456 the balance runs 133456, 123455, 133457.
        const qint64 amount = 10000 + i;
        balance += debit ? amount : -amount;
        statement.debit += debit ? amount : 0;
        statement.credit += debit ? 0 : amount;
        statement.rows.emplace_back(
            columns,
            std::vector<QVariant>{i + 1, first.addSecs(qint64(i) * 600).toString(Qt::ISODate),
                                  debit ? "Borçlandır" : "Tahsilat", describe(i), amount,
                                  debit ? amount : 0, debit ? 0 : amount, balance});
    }
    statement.balance = balance;
    return statement;
}

inline Statement statement_of(int count) {
    return statement_with(
        count, [](int i) { return QStringLiteral("Satır %1").arg(i, 4, 10, QLatin1Char('0')); });
}

inline CompanyReport report_of(const QString& kind_filter = "Tümü") {
    CompanyReport report;
    report.start = "2024-01-01";
    report.end = "2024-12-31";
    report.kind_filter = kind_filter;
    // The net agrees with the summary below: 1000000 - 1300000 - 50000 + 100000 = -250000.
    report.net = -250000;
    report.summary = {{"Toplam borçlandırılan", 1000000},
                      {"Toplam tahsilat", 1300000},
                      {"Toplam alacaklandırma", 50000},
                      {"Toplam ödeme", 100000},
                      {"Net dönem farkı", -250000}};
    return report;
}

// `count` general report rows from the start of a year, read again on every call; `reads`
// counts the calls.
inline RowSource report_rows_of(int count, std::shared_ptr<int> reads = std::make_shared<int>()) {
    // The lambda holds its own copy of the pointer, so it can outlive this call while a caller who
    // kept `reads` sees the count grow.
    return [count, reads](const RowVisitor& visit) {
        ++*reads;
        const QDateTime first(QDate(2024, 1, 1), QTime(9, 30));
        for (int i = 0; i < count; ++i) {
            const ReportRow row{i + 1,
                                first.addSecs(qint64(i) * 60).toString(Qt::ISODate),
                                QStringLiteral("Müşteri %1").arg(i % 7),
                                QStringLiteral("M-%1").arg(i % 7),
                                i % 3 == 0 ? "Tahsilat" : "Borçlandır",
                                QStringLiteral("Kayıt %1").arg(i, 5, 10, QLatin1Char('0')),
                                5000 + i};
            // A visitor stops the pass by returning false; the pass has been counted by then.
            if (!visit(row)) return;
        }
    };
}

}  // namespace zembra::testing
