// The reports page slot: until the reports are built it holds only the page frame.
#include "ui/main_window/main_window.h"

#include <QVBoxLayout>

namespace zembra {

QWidget* MainWindow::build_reports() {
    auto [widget, layout] = page(QStringLiteral("Raporlar ve ekstreler"),
                                 QStringLiteral("Tarih aralığına göre devir bakiyesi dahil cari "
                                                "hesap ekstresi hazırlayın."));
    layout->addStretch(1);
    return widget;
}

}  // namespace zembra
