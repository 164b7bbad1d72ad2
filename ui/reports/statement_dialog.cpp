#include "ui/reports/statement_dialog.h"

#include "core/clock.h"
#include "core/error.h"
#include "reports/export.h"
#include "reports/file_name.h"
#include "reports/reports.h"
#include "ui/long_work.h"
#include "ui/reports/report_output.h"
#include "ui/widgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zembra {
namespace {

// Laying out a long table is what makes a long statement slow on screen (about two seconds a
// thousand rows on an office computer, on top of building the document); the files and the
// printout hold every row.
constexpr int VIEWER_ROWS = 1000;

const QString NO_CUSTOMERS =
    QStringLiteral("Henüz cari yok. Cariler ekranından bir kayıt ekleyin.");

}  // namespace

StatementDialog::StatementDialog(QWidget* parent, Service& service,
                                 std::optional<qint64> customer_id)
    : QDialog(parent), s_(service) {
    setWindowTitle(QStringLiteral("Cari hesap ekstresi"));
    resize(1080, 690);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->addWidget(label(QStringLiteral("Cari hesap ekstresi"), QStringLiteral("section")));
    layout->addWidget(build_bar(customer_id));
    viewer_ = new QTextBrowser;
    viewer_->setObjectName(QStringLiteral("statement_viewer"));
    viewer_->setOpenLinks(false);
    viewer_->setOpenExternalLinks(false);
    layout->addWidget(viewer_, 1);
    layout->addWidget(build_buttons());
    guarded(this, [this] { refresh(); });
}

QWidget* StatementDialog::build_bar(std::optional<qint64> customer_id) {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    customer_ = new QComboBox;
    customer_->setObjectName(QStringLiteral("statement_customer"));
    customer_->setMinimumWidth(320);
    for (const CustomerChoice& customer : s_.customer_choices()) {
        customer_->addItem(customer.title + QStringLiteral(" · ") + customer.code, customer.id);
        if (customer_id && *customer_id == customer.id)
            customer_->setCurrentIndex(customer_->count() - 1);
    }
    const QDate today = clock::now().date();
    start_ = date_edit(QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
    start_->setObjectName(QStringLiteral("statement_start"));
    end_ = date_edit(today.toString(Qt::ISODate));
    end_->setObjectName(QStringLiteral("statement_end"));
    layout->addWidget(customer_, 1);
    layout->addWidget(label(QStringLiteral("Başlangıç")));
    layout->addWidget(start_);
    layout->addWidget(label(QStringLiteral("Bitiş")));
    layout->addWidget(end_);
    layout->addWidget(button(
        QStringLiteral("Ekstreyi getir"), [this] { refresh(); }, true));
    return bar;
}

QWidget* StatementDialog::build_buttons() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button(QStringLiteral("PDF oluştur"), [this] { export_file("pdf"); }));
    layout->addWidget(button(QStringLiteral("Excel"), [this] { export_file("xlsx"); }));
    layout->addWidget(button(QStringLiteral("CSV"), [this] { export_file("csv"); }));
    layout->addWidget(button(QStringLiteral("Baskı önizleme"), [this] { print_preview(); }));
    layout->addWidget(button(QStringLiteral("Yazdır"), [this] { print_now(); }));
    layout->addStretch(1);
    layout->addWidget(button(QStringLiteral("Kapat"), [this] { accept(); }));
    return row;
}

Statement StatementDialog::current() {
    if (customer_->currentIndex() < 0)
        throw UserError(QStringLiteral("Rapor için önce bir cari ekleyin."));
    return s_.statement(customer_->currentData().toLongLong(), iso(start_), iso(end_));
}

void StatementDialog::refresh() {
    if (customer_->currentIndex() < 0) {
        viewer_->setPlainText(NO_CUSTOMERS);
        shown_.reset();
        return;
    }
    // Reading and laying out a long statement takes a while; the same choices over an
    // unchanged data file would only give the same text again.
    const Shown wanted{customer_->currentData().toLongLong(), iso(start_), iso(end_),
                       data_stamp(s_.db().connection())};
    if (shown_ == wanted) return;
    const Statement statement = current();
    std::unique_ptr<QTextDocument> document =
        reports::document(statement, s_.settings(), VIEWER_ROWS);
    // Owned by the viewer, which deletes the one it showed before.
    document->setParent(viewer_);
    viewer_->setDocument(document.release());
    shown_ = wanted;
}

void StatementDialog::export_file(const QString& extension) {
    const Statement statement = current();
    const Settings settings = s_.settings();
    const QString proposed =
        QStringLiteral("Ekstre_%1_%2.%3")
            .arg(reports::file_name_part(statement.customer.text(QStringLiteral("code"))),
                 reports::file_name_part(clock::now().date().toString(Qt::ISODate)), extension);
    const QString path =
        reports::save_path(this, QStringLiteral("Ekstreyi kaydet"), proposed, extension);
    if (path.isEmpty()) return;
    if (extension == u"pdf") {
        reports::ProgressWindow window(this, QStringLiteral("PDF hazırlanıyor…"));
        try {
            reports::export_pdf(statement, settings, path, window.progress());
        } catch (const reports::Cancelled&) {
            return;
        }
    } else {
        with_progress(this, QStringLiteral("Ekstre kaydediliyor…"), [&] {
            if (extension == u"xlsx")
                reports::export_excel(statement, settings, path);
            else
                reports::export_csv(statement, settings, path);
        });
    }
    reports::confirm_saved(this, QStringLiteral("Ekstre kaydedildi:"), path);
}

void StatementDialog::print_preview() {
    const Statement statement = current();
    const Settings settings = s_.settings();
    const std::unique_ptr<QPrinter> printer = reports::printer(settings);
    const auto paper = reports::lay_out(this, [&](const reports::Progress& progress) {
        return std::make_unique<reports::Paper>(statement, settings, progress);
    });
    if (!paper || !reports::pages_agreed(this, paper->page_count())) return;
    reports::preview(this, *paper, *printer, QSize(1000, 680));
}

void StatementDialog::print_now() {
    const Statement statement = current();
    const Settings settings = s_.settings();
    const std::unique_ptr<QPrinter> printer = reports::printer(settings);
    const auto paper = reports::lay_out(this, [&](const reports::Progress& progress) {
        return std::make_unique<reports::Paper>(statement, settings, progress);
    });
    if (paper) reports::print(this, *paper, *printer);
}

}  // namespace zembra
