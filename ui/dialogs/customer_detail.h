#pragma once

#include "core/record.h"

#include <QDialog>

#include <map>

class QComboBox;
class QLabel;
class QTableView;

namespace zembra {

class BalanceChart;
class Service;
class SummaryMoneyLabel;

// The customer card ("Cari hesabı"): summary, totals and the movements with running balance.
class CustomerDetail : public QDialog {
    Q_OBJECT
  public:
    CustomerDetail(QWidget* parent, Service& service, qint64 customer_id);

    // Reads the customer, its movements and totals again.
    void refresh();

  private:
    QWidget* build_actions();
    QWidget* build_summary();
    QWidget* build_filter_bar();
    QWidget* build_footer();
    void add_movement(const QString& kind);
    void edit_customer();
    void open_reminder();
    void delete_customer();
    void edit_movement();
    void delete_movement();
    void refresh_heading(const Record& customer);
    void refresh_movements();
    void refresh_aging();

    Service& s_;
    qint64 customer_id_;
    QString currency_;
    QLabel* title_ = nullptr;
    QLabel* summary_ = nullptr;
    // The customer's open amounts by lateness, one line under the summary cards.
    QLabel* aging_ = nullptr;
    // The balance at the end of each day with movements, hidden while there are none.
    BalanceChart* balance_chart_ = nullptr;
    // The five totals: one per kind and "balance".
    std::map<QString, SummaryMoneyLabel*> totals_;
    QComboBox* filter_ = nullptr;
    QTableView* table_ = nullptr;
    // The movements as read at the last refresh: what an edit starts from.
    Records movements_;
};

// Deletes a customer after its preview, a confirmation and the safety backup; true when the
// customer was deleted, false when the user declined.
bool delete_customer_with_confirmation(QWidget* parent, Service& service, qint64 customer_id);

}  // namespace zembra
