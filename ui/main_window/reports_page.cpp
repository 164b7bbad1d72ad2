// The reports page ("Raporlar"): what the reports hold and the buttons that open them.
#include "ui/reports/company_report.h"
#include "ui/reports/statement_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/report_charts.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {
namespace {

// Joins the lines into a single label, one below the other; word wrap lets long ones break instead
// of forcing the page wider.
QLabel* subheading(const QStringList& lines) {
    auto* text = label(lines.join(u'\n'), QStringLiteral("subheading"));
    text->setWordWrap(true);
    return text;
}

// The layout makes the content a child of the card, so the card deletes it along with itself.
QFrame* card_with(QWidget* content) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(28, 28, 28, 28);
    inner->addWidget(content);
    return card;
}

// The charts come below the reports; the page scrolls once they do not fit.
QScrollArea* scrolling(QWidget* page) {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("reports_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the area, which is what lets its texts wrap; with the
    // horizontal bar switched off, anything wider would be out of reach.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selectors go by the object name set above, so both have to change together. The second
    // one reaches through the viewport to the page, letting the window's background show behind
    // the cards.
    area->setStyleSheet(QStringLiteral("QScrollArea#reports_scroll, "
                                       "QScrollArea#reports_scroll > QWidget > QWidget "
                                       "{ background: transparent; }"));
    // The area takes ownership of the page. Qt wants the page's layout to be in place before this
    // call, so build_reports wraps the page as its last step.
    area->setWidget(page);
    return area;
}

}  // namespace

// Builds two cards, the reports with the reading guide and the charts below, and returns the
// scroll area around the page rather than the page itself.
QWidget* MainWindow::build_reports() {
    auto [widget, layout] = page(QStringLiteral("Raporlar ve ekstreler"),
                                 QStringLiteral("Tarih aralığına göre devir bakiyesi dahil cari "
                                                "hesap ekstresi hazırlayın."));
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(28, 28, 28, 28);

    inner->addWidget(label(QStringLiteral("Cari hesap ekstresi"), QStringLiteral("section")));
    inner->addWidget(subheading({QStringLiteral("Firma ve cari bilgileri, borç / alacak "
                                                "hareketleri, dönem toplamları ve kalan bakiye."),
                                 QStringLiteral("A4 baskı önizleme, PDF, Excel ve Türkçe CSV "
                                                "çıktısı.")}));
    inner->addSpacing(18);
    inner->addWidget(button(
                         QStringLiteral("Ekstre oluştur"),
                         [this] {
                             // The dialog lives just as long as its modal run, and its result is
                             // not used: nothing on this page is refreshed afterwards.
                             StatementDialog dialog(this, s);
                             modal::exec(dialog);
                         },
                         true),
                     0, Qt::AlignLeft);
    inner->addSpacing(14);

    inner->addWidget(
        label(QStringLiteral("Genel Ciro ve Tahsilat Raporu"), QStringLiteral("section")));
    inner->addWidget(
        subheading({QStringLiteral("Tüm cariler için dönem işlem hacmi, tahsilat ve "
                                   "net fark. Borçlandırılan hacim ile tahsilat ayrı "
                                   "gösterilir.")}));
    inner->addWidget(button(
                         QStringLiteral("Genel raporu aç"),
                         [this] {
                             CompanyReportDialog dialog(this, s);
                             modal::exec(dialog);
                         },
                         true),
                     0, Qt::AlignLeft);
    inner->addSpacing(14);

    inner->addWidget(label(QStringLiteral("Hesap okuma rehberi"), QStringLiteral("section")));
    inner->addWidget(subheading(
        {QStringLiteral("Pozitif bakiye: müşterinizin size borcu / sizin alacağınız."),
         QStringLiteral("Negatif bakiye: sizin müşteriye borcunuz."),
         QStringLiteral("Borçlandır ve Ödeme bakiyeyi artırır; Alacaklandır ve Tahsilat azaltır."),
         QStringLiteral("Vade listesi, en eski borçtan başlayan otomatik mahsup sonrası kalan "
                        "tutarı gösterir."),
         QStringLiteral("Devir bakiyesi, seçilen başlangıç tarihinden önceki tüm hareketleri "
                        "içerir.")}));
    layout->addWidget(card);
    // Kept as a member because refresh_reports goes through it without a check, so this page has
    // to be built before its first refresh.
    report_charts_ = new ReportCharts(s, currency);
    layout->addWidget(card_with(report_charts_));
    // Takes up the spare height, so the cards stay at the top at their own size on a tall window.
    layout->addStretch(1);
    return scrolling(widget);
}

// The texts and buttons of the page are fixed; the charts are the one part that reads data.
void MainWindow::refresh_reports() {
    report_charts_->refresh();
}

}  // namespace zembra
