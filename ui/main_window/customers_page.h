#pragma once

#include "core/customer_search.h"
#include "core/record.h"
#include "ui/main_window/page_refresh.h"

#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace zembra {

struct CustomerRows;

// The widgets and last-read records of the customers page ("Cariler").
struct CustomersPage {
    // The search narrows the rows already read; it waits this long after the last keystroke.
    static constexpr int SEARCH_DELAY_MS = 250;

    QLineEdit* search = nullptr;
    QComboBox* filter = nullptr;
    QTableView* table = nullptr;
    QLabel* count = nullptr;
    QTimer* search_delay = nullptr;

    // The customers of the current filter as last read from the service, in table-list order,
    // with what each is found by.
    Records rows;
    std::vector<CustomerSearchText> search_texts;
    // Owned by the page's widget.
    PageRefresh<CustomerRows>* refresh = nullptr;
};

}  // namespace zembra
