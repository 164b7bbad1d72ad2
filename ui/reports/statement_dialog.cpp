/*
 * Shows one customer's account movements between two dates, as a sortable list and as a printable
 * page, and saves, previews or prints the same statement. The constructor builds the choice bar,
 * list and viewer first, because the refresh that ends it reads and fills those widgets. A refresh
 * remembers in shown_ which choices and which state of the data file are on screen, and does
 * nothing while they still match. Saving and printing do not reuse what is on screen: they call
 * current, which reads the statement again from the chosen values, so a choice changed since the
 * last refresh already counts there.
 */
#include "ui/reports/statement_dialog.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/money.h"
#include "reports/export.h"
#include "reports/file_name.h"
#include "reports/reports.h"
#include "ui/keyed_table.h"
#include "ui/long_work.h"
#include "ui/reports/report_output.h"
#include "ui/widgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPrinter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zembra {
namespace {

// Laying out a long table is what makes a long statement slow on screen (about two seconds a
// thousand rows on an office computer, on top of building the document); the list of movements,
// the files and the printout hold every row.
constexpr int VIEWER_ROWS = 1000;
// Column positions as in the header list of build_rows and the cells appended by show_rows; all
// three must change together. Columns 3, 4 and 5 are debit, credit and balance.
constexpr int DATE_COLUMN = 0;
const QList<int> AMOUNT_COLUMNS = {3, 4, 5};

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
    // With links off, a click on one cannot replace the statement in the viewer with another page.
    viewer_->setOpenLinks(false);
    viewer_->setOpenExternalLinks(false);
    views_ = new QTabWidget;
    views_->addTab(build_rows(), QStringLiteral("Hareketler"));
    views_->addTab(viewer_, QStringLiteral("Ekstre görünümü"));
    layout->addWidget(views_, 1);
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
    // QComboBox makes the first item added to an empty box current, so an id that matches no entry
    // leaves the first customer chosen. With no customers the index stays at -1, which current and
    // refresh test for.
    for (const CustomerChoice& customer : s_.customer_choices()) {
        customer_->addItem(customer.title + QStringLiteral(" · ") + customer.code, customer.id);
        if (customer_id && *customer_id == customer.id)
            customer_->setCurrentIndex(customer_->count() - 1);
    }
    // The clock is read once, so both ends of the range come from the same day even around
    // midnight. Opened on the 17th, the range runs from the 1st to the 17th; opened on the 1st,
    // both dates are equal.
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

QWidget* StatementDialog::build_rows() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 0);
    rows_ =
        keyed_table({QStringLiteral("Tarih"), QStringLiteral("İşlem"), QStringLiteral("Açıklama"),
                     QStringLiteral("Borç"), QStringLiteral("Alacak"), QStringLiteral("Bakiye")});
    rows_->setObjectName(QStringLiteral("statement_rows"));
    KeyedTableModel* model = model_of(rows_);
    // Dates and amounts are formatted for the rows in sight only.
    model->set_column_format(DATE_COLUMN, [](const SortKey& key) {
        // A key of another kind makes get_if answer null, and the cell then formats an empty date
        // instead of failing.
        const auto* moment = std::get_if<std::pair<QString, qint64>>(&key);
        return display_date(moment ? moment->first : QString());
    });
    // The formatters stay with the model after this method returns, so each keeps its own copy of
    // the currency instead of a reference to this local.
    const QString currency = s_.settings().value(QStringLiteral("currency"));
    for (const int column : AMOUNT_COLUMNS)
        model->set_column_format(column, [currency](const SortKey& key) {
            const qint64* amount = std::get_if<qint64>(&key);
            return amount ? money(*amount, currency) : QString();
        });
    // The description in column 2 takes the spare width; otherwise the balance at the end could be
    // stretched.
    rows_->horizontalHeader()->setStretchLastSection(false);
    rows_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(rows_, 1);
    totals_ = label(QString());
    totals_->setObjectName(QStringLiteral("statement_totals"));
    totals_->setWordWrap(true);
    layout->addWidget(totals_);
    return box;
}

void StatementDialog::show_rows(const Statement& statement) {
    QList<TableRow> rows;
    rows.reserve(static_cast<qsizetype>(statement.rows.size()));
    for (const Record& row : statement.rows) {
        const qint64 id = row.integer(QStringLiteral("id"));
        // Dates and amounts leave their display text empty because the column formats from
        // build_rows make it from the key. Pairing the time with the id settles ties: of two
        // movements at the same moment, id 7 comes before id 12 in ascending order.
        rows.append({id,
                     {SortValue{QString(), std::pair(row.text(QStringLiteral("occurred_at")), id)},
                      row.text(QStringLiteral("kind")), row.text(QStringLiteral("description")),
                      SortValue{QString(), row.integer(QStringLiteral("debit"))},
                      SortValue{QString(), row.integer(QStringLiteral("credit"))},
                      SortValue{QString(), row.integer(QStringLiteral("balance"))}}});
    }
    fill_table(rows_, rows, AMOUNT_COLUMNS);
    const QString currency = s_.settings().value(QStringLiteral("currency"));
    // The totals are the statement's own figures, not sums over the rows listed here, so the
    // opening balance needs no row of its own.
    totals_->setText(QStringLiteral("%1 hareket   ·   Devir bakiyesi: %2   ·   Dönem toplam borç: "
                                    "%3   ·   Dönem toplam alacak: %4   ·   Kalan bakiye (devir "
                                    "dahil): %5")
                         .arg(QLocale().toString(qint64(statement.rows.size())),
                              money(statement.opening, currency), money(statement.debit, currency),
                              money(statement.credit, currency),
                              money(statement.balance, currency)));
    // The latest movements are the ones asked about.
    rows_->scrollToBottom();
}

void StatementDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Until shown, the list has no height to scroll in.
    rows_->scrollToBottom();
}

QWidget* StatementDialog::build_buttons() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The extension passed here chooses the writer in export_file and also ends the proposed file
    // name.
    layout->addWidget(button(QStringLiteral("PDF oluştur"), [this] { export_file("pdf"); }));
    layout->addWidget(button(QStringLiteral("Excel"), [this] { export_file("xlsx"); }));
    layout->addWidget(button(QStringLiteral("CSV"), [this] { export_file("csv"); }));
    layout->addWidget(button(QStringLiteral("Baskı önizleme"), [this] { print_preview(); }));
    layout->addWidget(button(QStringLiteral("Yazdır"), [this] { print_now(); }));
    layout->addStretch(1);
    layout->addWidget(button(QStringLiteral("Kapat"), [this] { accept(); }));
    return row;
}

// Throws a UserError when no customer is chosen. refresh tests for that beforehand and shows a
// message in the dialog instead, so the error concerns saving, previewing and printing.
Statement StatementDialog::current() {
    if (customer_->currentIndex() < 0)
        throw UserError(QStringLiteral("Rapor için önce bir cari ekleyin."));
    return s_.statement(customer_->currentData().toLongLong(), iso(start_), iso(end_));
}

void StatementDialog::refresh() {
    if (customer_->currentIndex() < 0) {
        viewer_->setPlainText(NO_CUSTOMERS);
        fill_table(rows_, {});
        totals_->setText(NO_CUSTOMERS);
        // Forgetting what was shown makes the next refresh with a customer load again, whatever
        // was chosen before.
        shown_.reset();
        return;
    }
    // Reading and laying out a long statement takes a while; the same choices over an
    // unchanged data file would only give the same text again.
    const Shown wanted{customer_->currentData().toLongLong(), iso(start_), iso(end_),
                       data_stamp(s_.db().connection())};
    // An empty shown_ equals no value, so the first refresh always loads. The stamp in wanted was
    // taken before the read below; a change to the data after that moment gives a different stamp
    // next time and causes a fresh read.
    if (shown_ == wanted) return;
    const Statement statement = current();
    show_rows(statement);
    std::unique_ptr<QTextDocument> document =
        reports::document(statement, s_.settings(), VIEWER_ROWS);
    // Owned by the viewer, which deletes the one it showed before.
    document->setParent(viewer_);
    // The viewer is already the parent, so the unique_ptr has to let go here; otherwise it would
    // delete the document on screen when this method ends.
    viewer_->setDocument(document.release());
    // Set last, so that choices whose loading threw are not recorded as shown and can be tried
    // again.
    shown_ = wanted;
}

void StatementDialog::export_file(const QString& extension) {
    // Read before the save dialog opens: the file holds the data as of the click, however long the
    // dialog stays open, and a missing customer is refused before a path is asked for.
    const Statement statement = current();
    const Settings settings = s_.settings();
    // One arg call with all three texts fills the markers in a single pass, so a "%2" inside a
    // customer code is not taken for a marker.
    const QString proposed =
        QStringLiteral("Ekstre_%1_%2.%3")
            .arg(reports::file_name_part(statement.customer.text(QStringLiteral("code"))),
                 reports::file_name_part(clock::now().date().toString(Qt::ISODate)), extension);
    const QString path =
        reports::save_path(this, QStringLiteral("Ekstreyi kaydet"), proposed, extension);
    if (path.isEmpty()) return;
    if (extension == u"pdf") {
        // The window lives only in this branch, so it is gone before confirm_saved shows its
        // message.
        reports::ProgressWindow window(this, QStringLiteral("PDF hazırlanıyor…"));
        try {
            reports::export_pdf(statement, settings, path, window.progress());
        } catch (const reports::Cancelled&) {
            // Leaves without the confirmation, since the user stopped the work; other exceptions
            // pass on to the caller.
            return;
        }
    } else {
        // The lambda borrows the statement, settings and path, so it must not run after this
        // method has returned. An extension other than "pdf" and "xlsx" is written as CSV.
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
    // The null test must come first, as a cancelled layout has no pages to count. With the default
    // limit, 200 pages go straight to the preview and 201 bring up the question.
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
    // No pages_agreed here, unlike in print_preview: print takes the page limit itself and asks
    // its question after the print dialog, when the chosen range is known.
    if (paper) reports::print(this, *paper, *printer);
}

}  // namespace zembra
