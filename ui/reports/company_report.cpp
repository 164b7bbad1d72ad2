/*
 * Shows the turnover and collections of a period in a dialog, and saves, previews or prints the
 * same report. Choosing a period fills the date fields and refreshes; choosing a kind or pressing
 * the button refreshes directly. A refresh reads one CompanyReport and passes it to the summary
 * and the detail table, which holds a limited number of rows and is rebuilt only when its key in
 * shown_ changes. Export and printing bypass the table: each reads a fresh report and takes its
 * rows from the service.
 */
#include "ui/reports/company_report.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/periods.h"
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
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>

namespace zembra {
namespace {

const QString CUSTOM = QStringLiteral("Özel tarih aralığı");
// The captions double as keys: change_period compares the chosen one with CUSTOM and passes the
// others to period_range, so rewording one here also changes what is asked for. CUSTOM must stay
// defined above this list, which copies it during static initialization.
const QStringList PERIODS = {QStringLiteral("Bugün"), QStringLiteral("Bu hafta"),
                             QStringLiteral("Bu ay"), QStringLiteral("Bu yıl"), CUSTOM};
// The chosen caption goes to Service::company_report as it stands, so these texts are part of the
// query and not only labels.
const QStringList KIND_FILTERS = {QStringLiteral("Tümü"), QStringLiteral("Borçlandır"),
                                  QStringLiteral("Tahsilat"), QStringLiteral("Alacaklandır"),
                                  QStringLiteral("Ödeme")};
const QString SEPARATOR = QStringLiteral("   ·   ");

// Cells with a SortValue carry a raw value beside their text. The date is paired with the row's
// id, so movements of the same moment still have a definite order. The amount travels as a number,
// because as text 1.000 would come before 200.
TableRow table_row(const ReportRow& row, const QString& currency) {
    QString moment = row.occurred_at;
    moment.replace(u'T', u' ');
    return {row.id,
            {SortValue{moment, std::pair(row.occurred_at, row.id)}, row.customer_title, row.kind,
             row.description, SortValue{money(row.amount, currency), row.amount}}};
}

}  // namespace

// The currency is read once, here, and used for the amounts on screen; exports and printing read
// the settings again each time they run.
CompanyReportDialog::CompanyReportDialog(QWidget* parent, Service& service)
    : QDialog(parent),
      s_(service),
      currency_(service.settings().value(QStringLiteral("currency"))) {
    setWindowTitle(QStringLiteral("Genel Ciro ve Tahsilat Raporu • ZEMBRA"));
    resize(1160, 760);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        label(QStringLiteral("Genel Ciro ve Tahsilat Raporu"), QStringLiteral("heading")));
    auto* explanation = label(
        QStringLiteral("Borçlandırılan: müşterilere yazılan işlem hacmi. Tahsilat: alınan ödeme. "
                       "Özet tüm dönem işlemlerini kapsar; işlem türü filtresi yalnız detayları "
                       "daraltır."),
        QStringLiteral("subheading"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    layout->addWidget(build_bar());
    summary_ = label(QString(), QStringLiteral("section"));
    layout->addWidget(summary_);
    table_ =
        keyed_table({QStringLiteral("Tarih / Saat"), QStringLiteral("Cari"),
                     QStringLiteral("İşlem"), QStringLiteral("Açıklama"), QStringLiteral("Tutar")});
    table_->setObjectName(QStringLiteral("report_table"));
    enable_sorting(table_, 0, true);
    // The description takes the room that is left, not the amount at the end.
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(table_, 1);
    cap_note_ = label(QString(), QStringLiteral("subheading"));
    cap_note_->setWordWrap(true);
    cap_note_->hide();
    layout->addWidget(cap_note_);
    count_ = label(QString());
    count_->setObjectName(QStringLiteral("report_count"));
    layout->addWidget(count_);
    layout->addWidget(build_buttons());
    // Must come last: the refresh it ends in writes to summary_, table_, cap_note_ and count_,
    // which are null until the lines above have created them.
    guarded(this, [this] { change_period(); });
}

QWidget* CompanyReportDialog::build_bar() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The combo boxes get their first values before their signals are connected below, so building
    // the bar starts no refresh while the summary and the table do not exist yet.
    period_ = combo(PERIODS, QStringLiteral("Bu ay"));
    period_->setObjectName(QStringLiteral("report_period"));
    // The date fields are connected to nothing here. An edited date is picked up by the next
    // refresh, from the button or a change of kind, or by the next export or printout.
    start_ = date_edit(clock::now().date().toString(Qt::ISODate));
    start_->setObjectName(QStringLiteral("report_start"));
    end_ = date_edit(clock::now().date().toString(Qt::ISODate));
    end_->setObjectName(QStringLiteral("report_end"));
    kind_ = combo(KIND_FILTERS, QStringLiteral("Tümü"));
    kind_->setObjectName(QStringLiteral("report_kind"));
    layout->addWidget(period_);
    layout->addWidget(label(QStringLiteral("Başlangıç")));
    layout->addWidget(start_);
    layout->addWidget(label(QStringLiteral("Bitiş")));
    layout->addWidget(end_);
    layout->addWidget(kind_);
    layout->addWidget(button(
        QStringLiteral("Raporu getir"), [this] { refresh(); }, true));
    layout->addStretch(1);
    // A refused date on an automatic reload is shown like a refused button, not thrown out of
    // the combo box's signal.
    connect(period_, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { change_period(); }); });
    connect(kind_, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { refresh(); }); });
    return bar;
}

QWidget* CompanyReportDialog::build_buttons() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button(QStringLiteral("PDF"), [this] { export_file("pdf"); }));
    layout->addWidget(button(QStringLiteral("Excel / XLSX"), [this] { export_file("xlsx"); }));
    layout->addWidget(button(QStringLiteral("CSV"), [this] { export_file("csv"); }));
    layout->addWidget(button(QStringLiteral("Baskı önizleme"), [this] { print_preview(); }));
    layout->addWidget(button(QStringLiteral("Yazdır"), [this] { print_now(); }));
    layout->addWidget(button(QStringLiteral("Kapat"), [this] { accept(); }));
    return row;
}

void CompanyReportDialog::change_period() {
    const bool custom = period_->currentText() == CUSTOM;
    start_->setEnabled(custom);
    end_->setEnabled(custom);
    // current() takes its range from the date fields alone, so a named period is written into them
    // even though they are disabled. Switching to the custom range leaves the previous period's
    // days in place as a starting point. The range is worked out only here; a plain refresh does
    // not move it on to a new day.
    if (!custom) {
        const auto [first, last] = period_range(period_->currentText(), clock::now().date());
        start_->setDate(first);
        end_->setDate(last);
    }
    refresh();
}

CompanyReport CompanyReportDialog::current() {
    return s_.company_report(iso(start_), iso(end_), kind_->currentText());
}

void CompanyReportDialog::refresh() {
    // One report feeds both parts, so the summary and the row count below the table come from the
    // same reading.
    const CompanyReport report = current();
    show_summary(report);
    fill_detail(report);
}

void CompanyReportDialog::show_summary(const CompanyReport& report) {
    QStringList pairs;
    for (const auto& [title, amount] : report.summary)
        pairs << title + QStringLiteral(": ") + money(amount, currency_);
    QStringList lines;
    // Puts two pairs on a line. mid() stops at the end of the list, so five pairs give lines of
    // two, two and one.
    for (qsizetype i = 0; i < pairs.size(); i += 2) lines << pairs.mid(i, 2).join(SEPARATOR);
    summary_->setText(lines.join(u'\n'));
}

void CompanyReportDialog::fill_detail(const CompanyReport& report) {
    // A year of a busy shop is hundreds of thousands of rows: the table keeps the newest ones
    // and is filled again only when the report or the data file changed.
    const Shown wanted{report.start, report.end, report.kind_filter, s_.company_id(),
                       data_stamp(s_.db().connection())};
    // The company and the data stamp belong to the key, so asking again for the same dates after a
    // change in the data still reads the rows. shown_ starts empty and differs from any key, which
    // makes the first call fill the table.
    if (shown_ != wanted) {
        // The rows come oldest first; those before the newest are passed over without a copy.
        const qint64 older = std::max<qint64>(0, report.row_count - reports::SCREEN_ROWS);
        std::deque<ReportRow> newest;
        // Counts the rows passed over. With a limit of 5 and 8 rows in the report, older is 3: the
        // first three are skipped and the last five are copied.
        qint64 seen = 0;
        s_.each_report_row(report, [&](const ReportRow& row) {
            if (seen++ < older) return true;
            newest.push_back(row);
            // Holds the limit even if more rows arrive than row_count announced: the oldest copy
            // goes and the newest stay.
            if (newest.size() > static_cast<size_t>(reports::SCREEN_ROWS)) newest.pop_front();
            return true;
        });
        QList<TableRow> rows;
        rows.reserve(static_cast<qsizetype>(newest.size()));
        for (const ReportRow& row : newest) rows.append(table_row(row, currency_));
        fill_table(table_, rows, {4});
        // Set only once the table is filled. If reading the rows throws, the old key remains and
        // the next refresh tries again.
        shown_ = wanted;
    }
    const QLocale locale;
    // Exactly SCREEN_ROWS rows still fit, so the note appears only from one more. The labels are
    // updated outside the branch above, also when the table was kept.
    cap_note_->setVisible(report.row_count > reports::SCREEN_ROWS);
    cap_note_->setText(
        QStringLiteral("Ekranda en yeni %1 hareket gösteriliyor; PDF, Excel, CSV "
                       "ve yazdırma dönemin tüm %2 hareketini içerir.")
            .arg(locale.toString(reports::SCREEN_ROWS), locale.toString(report.row_count)));
    // The values go into a single arg() call, which does not search inserted text for further
    // place markers as chained calls would.
    count_->setText(
        QStringLiteral("%1 — %2 | Detay filtresi: %3 | %4 hareket")
            .arg(report.start, report.end, report.kind_filter, locale.toString(report.row_count)));
}

void CompanyReportDialog::export_file(const QString& extension) {
    // Read before the file dialog opens, because the report's dates go into the proposed name. If
    // the reading throws, the user is not asked for a path.
    const CompanyReport report = current();
    const Settings settings = s_.settings();
    const QString proposed = QStringLiteral("Genel_Rapor_%1_%2.%3")
                                 .arg(reports::file_name_part(report.start),
                                      reports::file_name_part(report.end), extension);
    const QString path =
        reports::save_path(this, QStringLiteral("Genel raporu kaydet"), proposed, extension);
    if (path.isEmpty()) return;
    const RowSource rows = s_.report_rows(report);
    if (extension == u"pdf") {
        // PDF gets a window whose progress function can stop the work. A cancelled export returns
        // from the catch below and so skips the message that the report was saved.
        reports::ProgressWindow window(this, QStringLiteral("PDF hazırlanıyor…"));
        try {
            reports::export_pdf(report, rows, settings, path, window.progress());
        } catch (const reports::Cancelled&) {
            return;
        }
    } else {
        with_progress(this, QStringLiteral("Rapor kaydediliyor…"), [&] {
            if (extension == u"xlsx") {
                // Only the XLSX file gets the aging lines. They are dated today, whatever period
                // the report covers.
                const reports::AgingSheet aging{clock::now().date().toString(Qt::ISODate),
                                                s_.aging_lines()};
                reports::export_excel(report, rows, settings, path, &aging);
            } else {
                reports::export_csv(report, rows, settings, path);
            }
        });
    }
    reports::confirm_saved(this, QStringLiteral("Rapor kaydedildi:"), path);
}

void CompanyReportDialog::print_preview() {
    const CompanyReport report = current();
    const Settings settings = s_.settings();
    const std::unique_ptr<QPrinter> printer = reports::printer(settings);
    const auto paper = reports::lay_out(this, [&](const reports::Progress& progress) {
        return std::make_unique<reports::Paper>(report, s_.report_rows(report), settings, progress);
    });
    // lay_out returns null when the user cancels, so paper is tested before its page count is
    // read. The question about length can only follow the layout, since the number of pages is not
    // known earlier.
    if (!paper || !reports::pages_agreed(this, paper->page_count())) return;
    // paper and printer are locals that the preview uses by reference; this works because the call
    // returns only after the preview has closed.
    reports::preview(this, *paper, *printer);
}

void CompanyReportDialog::print_now() {
    const CompanyReport report = current();
    const Settings settings = s_.settings();
    const std::unique_ptr<QPrinter> printer = reports::printer(settings);
    const auto paper = reports::lay_out(this, [&](const reports::Progress& progress) {
        return std::make_unique<reports::Paper>(report, s_.report_rows(report), settings, progress);
    });
    // No question about length here, unlike in the preview: reports::print asks it after the user
    // has picked the pages, so four pages out of a long report count as four.
    if (paper) reports::print(this, *paper, *printer);
}

}  // namespace zembra
