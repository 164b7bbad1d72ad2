// Renders every kind of widget of the kit, styled by the theme, into one picture, so that the
// look can be checked against the theme at a glance: kit_gallery OUTPUT.png
#include "core/money.h"
#include "tests/ui/kit_test.h"
#include "ui/branding.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace zembra;

namespace {

// A widget under a small grey caption naming its object name or kind.
QWidget* captioned(const QString& caption, QWidget* widget) {
    // The layouts make `cell` the parent of both the caption and `widget`, so a widget passed in
    // without a parent is owned from here on and goes when the page goes.
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    // With no margins a caption sits right above its widget, and the distance between cells comes
    // from the enclosing layout alone.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* name = new QLabel(caption);
    // A style sheet set on the widget itself wins over the one of the application, so captions
    // stay small and grey whatever the theme says about labels.
    name->setStyleSheet(QStringLiteral("color: #9aa6b5; font-size: 8pt;"));
    layout->addWidget(name);
    layout->addWidget(widget);
    return cell;
}

// Stacks the widgets in list order and takes ownership of them through the layout. The stretch at
// the end soaks up spare height; without it the widgets would be spread over the whole column.
QWidget* column(const QList<QWidget*>& widgets) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(10);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    layout->addStretch();
    return box;
}

// One label for each object name that the theme styles, with a sample text. The last entry has an
// empty name, so it shows the look of a label without a rule of its own and is captioned by its
// class; its Turkish letters show that the font has them.
QWidget* labels() {
    QList<QWidget*> cells;
    const QList<std::pair<QString, QString>> named{{"heading", "Müşteriler"},
                                                   {"subheading", "Cari hesaplar ve bakiyeler"},
                                                   {"brand", "ZEMBRA"},
                                                   {"section", "Hareket bilgileri"},
                                                   {"metric", "1.284.500,00 TL"},
                                                   {"metricDanger", "3 gecikmiş"},
                                                   {"cardTitle", "Toplam alacak"},
                                                   {"ledgerSummaryTitle", "Toplam borç"},
                                                   {"ledgerBalanceTitle", "Bakiye"},
                                                   {"", "Sıradan etiket, İĞÜŞÖÇ ığüşöç"}};
    for (const auto& [name, text] : named)
        cells << captioned(name.isEmpty() ? "QLabel" : name, label(text, name));
    // `money` takes hundredths of a lira, so 1250050 reads 12.500,50 TL. The balance label gets a
    // long negative amount to show the sign and a wide value.
    auto* summary = new SummaryMoneyLabel;
    summary->setText(money(1250050));
    auto* balance = new SummaryMoneyLabel(true);
    balance->setText(money(-98765432));
    cells << captioned("ledgerSummaryValue", summary) << captioned("ledgerBalanceValue", balance);
    return column(cells);
}

// The object name is what the theme's rules match. The box has a vertical layout even when
// `inside` is empty, and `frames` relies on that to fill the banner and the sidebar afterwards.
QFrame* frame(const QString& name, const QList<QWidget*>& inside) {
    auto* box = new QFrame;
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    for (QWidget* widget : inside) layout->addWidget(widget);
    return box;
}

QWidget* frames() {
    // Built by hand because `frame` makes a plain QFrame, while this card is a class of its own;
    // the object name still has to be set for the theme to find it.
    auto* card = new ClickableCard;
    card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->addWidget(label("Vadesi geçen", "cardTitle"));
    card_layout->addWidget(label("12.400,00 TL", "metricDanger"));

    auto* summary_value = new SummaryMoneyLabel;
    summary_value->setText(money(4500000));
    auto* balance_value = new SummaryMoneyLabel(true);
    balance_value->setText(money(2300050));

    auto* banner_image = new QLabel;
    // 186 by 62 is the three-to-one shape of the wordmark, so keeping the aspect ratio leaves no
    // empty edge.
    banner_image->setPixmap(
        QPixmap(WORDMARK).scaled(186, 62, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* banner = frame("banner", {});
    auto* banner_row = new QHBoxLayout;
    banner_row->addWidget(banner_image);
    banner_row->addWidget(label("By Korva", "subheading"));
    banner_row->addStretch();
    // QLayout itself has no `addLayout`, hence the cast, which holds as long as `frame` creates a
    // QVBoxLayout. Adding the row also hands its widgets to the banner.
    static_cast<QVBoxLayout*>(banner->layout())->addLayout(banner_row);

    auto* sidebar = frame("sidebar", {});
    for (const char* page : {"Genel Bakış", "Müşteriler", "Tahsilat Takip"}) {
        auto* nav = new QPushButton(QString::fromUtf8(page));
        nav->setObjectName(QStringLiteral("nav"));
        nav->setCheckable(true);
        // Just one of the three buttons is checked, so both looks appear side by side. The
        // conversion to QString makes this a comparison of text; two bare literals would be
        // compared as pointers.
        nav->setChecked(QString::fromUtf8(page) == "Müşteriler");
        sidebar->layout()->addWidget(nav);
    }
    return column({captioned("card (ClickableCard)", card),
                   captioned("ledgerSummaryCard",
                             frame("ledgerSummaryCard",
                                   {label("Toplam borç", "ledgerSummaryTitle"), summary_value})),
                   captioned("ledgerBalanceCard",
                             frame("ledgerBalanceCard",
                                   {label("Bakiye", "ledgerBalanceTitle"), balance_value})),
                   captioned("banner", banner), captioned("sidebar with nav", sidebar)});
}

// Shows one of each input control and button. The callbacks are empty because nothing is clicked
// before the picture is taken.
QWidget* controls() {
    auto* disabled = button("Pasif", [] {});
    disabled->setEnabled(false);
    auto* disabled_primary = button(
        "Pasif ana", [] {}, true);
    disabled_primary->setEnabled(false);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button("Vazgeç", [] {}));
    row->addWidget(button(
        "Kaydet", [] {}, true));
    row->addWidget(button(
        "Sil", [] {}, false, true));
    row->addWidget(disabled);
    row->addWidget(disabled_primary);

    // Nothing gives this field the focus here: `main` focuses the second QLineEdit it finds in the
    // page. The plain line must therefore stay the first one and this the second, and a new line
    // edit placed ahead of them would move the focus ring elsewhere.
    auto* focused = line("Odaktaki alan");
    auto* spin = new QSpinBox;
    spin->setValue(30);
    auto* text = new QTextEdit("Not alanı");
    // A text edit grows into whatever height is free, so it is pinned to keep the column compact.
    text->setFixedHeight(60);
    auto* check = new QCheckBox("Kara listede");
    check->setChecked(true);
    auto* tabs = new QTabWidget;
    tabs->addTab(label("Sekme içeriği"), "Hareketler");
    tabs->addTab(new QWidget, "Ekstre");
    tabs->setFixedHeight(90);
    auto* status = new QStatusBar;
    status->showMessage("Son yedek: 05.03.2024 14:30");
    return column(
        {captioned("button / primary / danger / disabled", buttons),
         captioned("line", line("Ayşe Kaya")), captioned("line (focus)", focused),
         captioned("line (password)", line("1234", true)),
         captioned("money_line", money_line("1250050,5")), captioned("pin_line", pin_line()),
         captioned("combo", combo({"Düşük", "Normal", "Yüksek"}, "Normal")),
         captioned("date_edit", date_edit("2024-03-05")),
         captioned("datetime_edit", datetime_edit("2024-03-05T14:30:00")),
         captioned("QSpinBox", spin), captioned("QTextEdit", text), captioned("QCheckBox", check),
         captioned("QTabWidget", tabs), captioned("QStatusBar", status)});
}

// A table with rows given out of balance order, so that the picture proves the sorting as well as
// the styling.
QWidget* list() {
    QTableWidget* customers = table({"Müşteri", "Son hareket", "Bakiye", "Durum"});
    enable_sorting(customers, 2, true);
    // Date and balance carry a sort value beside their text. ISO dates order correctly as plain
    // strings, which the displayed form would not, and the id settles equal times. A null `state`
    // becomes an empty cell instead of an empty text.
    const auto row = [](qint64 id, const char* name, const char* when, qint64 balance,
                        const char* state) {
        return TableRow{id,
                        {QString::fromUtf8(name),
                         SortValue{display_date(QString::fromLatin1(when)),
                                   std::pair(QString::fromLatin1(when), id)},
                         SortValue{money(balance), balance},
                         state ? Cell(QString::fromUtf8(state)) : Cell(std::nullopt)}};
    };
    // The colours are keyed by zero-based row number, not by record id; number 2 has no entry and
    // keeps the normal text colour.
    fill_table(customers,
               {row(1, "Ayşe Kaya", "2024-03-05T14:30:00", 1250050, "Gecikmiş"),
                row(2, "Işık Yapı Ltd.", "2024-02-11T09:00:00", 98000000, "Bekliyor"),
                row(3, "ismail Özdemir", "2024-01-02T16:45:00", -50000, nullptr),
                row(4, "Çınar Market", "2024-03-01T10:10:00", 4500, "Tamamlandı"),
                row(5, "Zeynep Aras", "2023-12-28T08:00:00", 0, "Normal")},
               {2}, {{0, "#be504a"}, {1, "#a07626"}, {3, "#2868bc"}, {4, "#245fa8"}});
    // By descending balance the 980.000,00 TL of Işık Yapı comes first, so view row 1 is Ayşe Kaya
    // with 12.500,50 TL.
    customers->selectRow(1);
    customers->setFixedHeight(300);
    return captioned("table, sorted by Bakiye descending (row 2 selected)", customers);
}

// A dialog is a window of its own, so it is shown, grabbed into a pixmap and represented on the
// page by a label. The pixmap is independent of the dialog, which has no parent to delete it and
// is queued for deletion here.
QWidget* form() {
    auto* dialog = new FormDialog(nullptr, "Tahsilat ekle", "Ayşe Kaya — bakiye 12.500,50 TL");
    dialog->field("Tutar", money_line("2500,00"));
    dialog->field("Tarih", date_edit("2024-03-05"));
    dialog->field("Tür", combo({"Tahsilat", "Ödeme"}));
    dialog->field("Açıklama", line("Elden nakit"));
    dialog->resize(610, 420);
    dialog->show();
    auto* picture = new QLabel;
    picture->setPixmap(dialog->grab());
    dialog->hide();
    dialog->deleteLater();
    return captioned("FormDialog with money_line", picture);
}

QWidget* artwork() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(captioned("CorporateLogo", new CorporateLogo));
    auto* wordmark = new QLabel;
    wordmark->setPixmap(QPixmap(WORDMARK).scaledToHeight(80, Qt::SmoothTransformation));
    layout->addWidget(captioned("WORDMARK", wordmark));
    QImageReader icon(ICON);
    for (int i = 0; i < icon.imageCount(); ++i) {
        icon.jumpToImage(i);
        const QImage frame = icon.read();
        // The icon also holds a 256 pixel frame, which would stretch the row; 16, 32 and 48 pass.
        if (frame.width() > 64) continue;
        auto* shown = new QLabel;
        shown->setPixmap(QPixmap::fromImage(frame));
        layout->addWidget(captioned(QString("ICO %1").arg(frame.width()), shown));
    }
    layout->addStretch();
    return row;
}

}  // namespace

// Returns 2 when there is not exactly one argument, 1 when the picture could not be saved and 0
// otherwise. `prepare_kit` works on `qApp`, so it has to follow the application object, and it
// comes before the widgets so that they are built under the theme.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) return 2;
    prepare_kit();

    QDialog page;  // a dialog, so the window background of the theme shows
    // The first three columns span two rows beside the table and the form stacked in the fourth;
    // the artwork runs below all four.
    auto* grid = new QGridLayout(&page);
    grid->addWidget(labels(), 0, 0, 2, 1);
    grid->addWidget(frames(), 0, 1, 2, 1);
    grid->addWidget(controls(), 0, 2, 2, 1);
    grid->addWidget(list(), 0, 3);
    grid->addWidget(form(), 1, 3);
    grid->addWidget(artwork(), 2, 0, 1, 4);
    page.resize(2000, 1300);
    page.show();
    // Focus needs an active window; the offscreen platform activates a shown one.
    page.findChildren<QLineEdit*>().at(1)->setFocus();
    // Lets the pending show, layout and focus events run before the picture is taken.
    QApplication::processEvents();
    return page.grab().save(app.arguments().at(1)) ? 0 : 1;
}
