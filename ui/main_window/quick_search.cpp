/*
 * A dialog that finds a customer by typed text and keeps the id of the chosen one. The constructor
 * loads the index, and each change of the text runs search(), which refills the table and the
 * count line from it. Enter or a double click ends in choose(), which stores the id and accepts
 * the dialog. The focus stays in the text field, so eventFilter() hands the keys that move the
 * choice over to the table.
 */
#include "ui/main_window/quick_search.h"

#include "core/service.h"
#include "ui/keyed_table.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace zembra {
namespace {

// The order must match the cells search() puts in a row and the resize modes set by column number
// in the constructor.
const QStringList COLUMNS = {QStringLiteral("Ünvan"), QStringLiteral("Cari kod"),
                             QStringLiteral("Telefon")};

// The separator appears only between two numbers: "111" and "222" give "111 / 222", while a single
// one stands alone and none gives an empty cell.
QString phones(const CustomerHit& hit) {
    if (hit.phone2.isEmpty()) return hit.phone;
    if (hit.phone.isEmpty()) return hit.phone2;
    return hit.phone + QStringLiteral(" / ") + hit.phone2;
}

QString count_text(const QString& search, const CustomerHits& found) {
    if (search.isEmpty()) return QStringLiteral("Aramak için ünvan, cari kodu veya telefon yazın.");
    if (found.total == 0) return QStringLiteral("Eşleşen cari yok.");
    const auto shown = static_cast<qint64>(found.hits.size());
    // The total may exceed the hits handed back: 50 hits of 120 matches read "İlk 50 … (toplam
    // 120)", while 50 of 50 take the plain count below.
    if (found.total > shown)
        return QStringLiteral("İlk %1 cari gösteriliyor (toplam %2); aramayı daraltın.")
            .arg(shown)
            .arg(found.total);
    return QStringLiteral("%1 cari bulundu").arg(found.total);
}

// Left, Right, Home and End are left out, so they still move the cursor in the text.
bool moves_choice(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

}  // namespace

QuickSearch::QuickSearch(QWidget* parent, Service& service) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hızlı cari arama"));
    setObjectName(QStringLiteral("quick_search"));
    resize(640, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);

    text_ = line();
    text_->setObjectName(QStringLiteral("quick_search_text"));
    text_->setPlaceholderText(QStringLiteral("Ünvan, cari kodu veya telefon ara…"));
    text_->installEventFilter(this);
    layout->addWidget(text_);

    table_ = keyed_table(COLUMNS);
    table_->setObjectName(QStringLiteral("quick_search_table"));
    // The focus stays in the text; the arrow keys reach the list through it.
    table_->setFocusPolicy(Qt::NoFocus);
    // The title takes the width the code and phones leave, so the list never scrolls sideways.
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(table_, 1);

    auto* footer = new QHBoxLayout;
    count_ = label(QString());
    count_->setObjectName(QStringLiteral("quick_search_count"));
    footer->addWidget(count_, 1);
    QLabel* keys = label(QStringLiteral("↑ ↓ seçer  ·  Enter kartı açar  ·  Esc kapatır"),
                         QStringLiteral("cardTitle"));
    keys->setWordWrap(false);
    footer->addWidget(keys);
    layout->addLayout(footer);

    connect(text_, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { search(); }); });
    connect(text_, &QLineEdit::returnPressed, this, [this] { choose(); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // choose() reads the table's current row, so the clicked one is made current first.
        table_->setCurrentIndex(index);
        choose();
    });
    guarded(this, [this, &service] {
        // The index must be in place before search() reads it. This first search, with the text
        // still empty, puts the prompt in the count line.
        index_ = service.customer_index();
        search();
    });
    text_->setFocus();
}

// The first line is chosen, so that Enter opens the best match straight away.
void QuickSearch::search() {
    const QString typed = text_->text();
    const CustomerHits found = index_.find(typed, LIMIT);
    QList<TableRow> rows;
    rows.reserve(static_cast<qsizetype>(found.hits.size()));
    // The customer's id becomes the row's key, which choose() reads back.
    for (const CustomerHit& hit : found.hits)
        rows.append({hit.id, {hit.title, hit.code, phones(hit)}});
    fill_table(table_, rows);
    // Each new text moves the choice back to the first row; without hits there is no row to point
    // at.
    if (!rows.isEmpty()) table_->setCurrentIndex(table_->model()->index(0, 0));
    count_->setText(count_text(typed, found));
}

void QuickSearch::choose() {
    // Without a chosen row Enter does nothing and the dialog stays open.
    if (!table_->currentIndex().isValid()) return;
    // The id is stored before accept(), so it is there for whoever reacts to the acceptance.
    chosen_ = model_of(table_)->key(table_->currentIndex().row()).toLongLong();
    accept();
}

bool QuickSearch::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which is valid only for key events.
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        moves_choice(static_cast<QKeyEvent*>(event)->key())) {
        // sendEvent() delivers directly to the table, although it can never hold the focus;
        // returning true then keeps the text field from handling the same key.
        QApplication::sendEvent(table_, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zembra
