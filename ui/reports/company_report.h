#pragma once

#include "core/data_stamp.h"
#include "core/service.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;

namespace zembra {

// The general turnover and collection report of the active company for a named or custom
// period: the summary of every movement of the period and the detail of the chosen kind.
class CompanyReportDialog : public QDialog {
    Q_OBJECT
  public:
    CompanyReportDialog(QWidget* parent, Service& service);

    // Puts the chosen period's days into the date fields (a custom range keeps the user's),
    // then refreshes.
    void change_period();
    // The report of the chosen dates and kind, read afresh.
    CompanyReport current();
    void refresh();
    // "pdf", "xlsx" or "csv": asks where, then saves a fresh report there.
    void export_file(const QString& extension);
    void print_preview();
    void print_now();

  private:
    QWidget* build_bar();
    QWidget* build_buttons();
    void show_summary(const CompanyReport& report);
    void fill_detail(const CompanyReport& report);

    // What the detail table holds: the report it was read for and the data file's state.
    struct Shown {
        QString start;
        QString end;
        QString kind_filter;
        std::optional<qint64> company_id;
        DataStamp stamp;
        bool operator==(const Shown&) const = default;
    };

    Service& s_;
    QString currency_;
    QComboBox* period_ = nullptr;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* cap_note_ = nullptr;
    QLabel* count_ = nullptr;
    std::optional<Shown> shown_;
};

}  // namespace zembra
