#pragma once

#include "core/data_stamp.h"
#include "core/service.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;
class QTabWidget;
class QTextBrowser;

namespace zembra {

// One customer's account statement for a date range: on screen, and as PDF, XLSX, CSV, print
// preview or print.
class StatementDialog : public QDialog {
    Q_OBJECT
  public:
    // Without a customer id the first customer of the list is chosen.
    StatementDialog(QWidget* parent, Service& service,
                    std::optional<qint64> customer_id = std::nullopt);

    // The statement of the chosen customer and dates, read afresh.
    Statement current();
    // Shows the statement of the current choices.
    void refresh();
    // "pdf", "xlsx" or "csv": asks where, then saves a fresh statement there.
    void export_file(const QString& extension);
    void print_preview();
    void print_now();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* build_bar(std::optional<qint64> customer_id);
    QWidget* build_buttons();
    QWidget* build_rows();
    void show_rows(const Statement& statement);

    // What the viewer shows: the choices and the data file's state it was read with.
    struct Shown {
        qint64 customer_id = 0;
        QString start;
        QString end;
        DataStamp stamp;
        bool operator==(const Shown&) const = default;
    };

    Service& s_;
    QComboBox* customer_ = nullptr;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
    QTabWidget* views_ = nullptr;
    // Every movement of the period, the latest at the end and in sight.
    QTableView* rows_ = nullptr;
    QLabel* totals_ = nullptr;
    // The printable look, its table bounded: laying out rich text costs seconds a thousand rows.
    QTextBrowser* viewer_ = nullptr;
    std::optional<Shown> shown_;
};

}  // namespace zembra
