#pragma once

#include "core/record.h"
#include "ui/main_window/page_refresh.h"

#include <unordered_map>

class QComboBox;
class QLabel;
class QTableView;

namespace zembra {

class AgingStrip;
struct CollectionRows;

// The widgets and last-read records of the collections page ("Tahsilat Takip").
struct CollectionsPage {
    QComboBox* filter = nullptr;
    QLabel* total = nullptr;
    QTableView* list = nullptr;
    // The company's open amounts by lateness; its chosen group filters the list as well.
    AgingStrip* aging = nullptr;
    // The items shown by the last refresh, by item id (negative for a payment plan).
    std::unordered_map<qint64, Record> collection_records;
    // Owned by the page's widget.
    PageRefresh<CollectionRows>* refresh = nullptr;
};

}  // namespace zembra
