/*
 * Carries an import from a chosen file to a written result through three optional members: the
 * loaded source, the plan computed from it and the report of the last import. Loading a file
 * replaces the source and clears the other two, while a change of company, merge option, role or
 * field clears only the plan and disables the commit button. A preview first copies the selectors
 * back into the source, then computes the plan. Committing takes the plan out of its member, so
 * one preview serves for at most one attempt.
 */
#include "ui/import/import_dialog.h"

#include "core/error.h"
#include "core/log.h"
#include "core/service.h"
#include "ui/long_work.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zembra {
namespace {

using importer::Role;

// The role selector's entries, in its order.
const std::array<std::pair<Role, const char*>, 3> ROLES = {{{Role::customers, "Cari kartları"},
                                                            {Role::movements, "Hareketler"},
                                                            {Role::skip, "Bu tabloyu atla"}}};
// Entry 0 of each field selector, so an index above 0 means that the column is mapped.
const QString SKIP_FIELD = QStringLiteral("Atla");
// Longest sample shown in the grid, in UTF-16 units; a longer value is cut with no sign of it.
constexpr qsizetype SAMPLE_LENGTH = 200;

// Puts FIELDS[i] at entry i + 1, behind the skip entry. `store_mappings` reverses this by
// subtracting one, so the two must change together: entry 3 is FIELDS[2].
QStringList field_labels() {
    QStringList labels{SKIP_FIELD};
    for (const importer::Field& field : importer::FIELDS) labels << field.label.toString();
    return labels;
}

// A key that matches no field gives the skip label, which is how a column without a mapping lands
// on entry 0 of its selector.
QString field_label(const QString& key) {
    for (const importer::Field& field : importer::FIELDS)
        if (field.key == key) return field.label.toString();
    return SKIP_FIELD;
}

// The position in ROLES is also the row in the selector and in its item model; `store_mappings`
// goes the other way by indexing ROLES.
int role_index(Role role) {
    for (size_t i = 0; i < ROLES.size(); ++i)
        if (ROLES[i].first == role) return static_cast<int>(i);
    return 0;
}

}  // namespace

ImportDialog::ImportDialog(QWidget* parent, Service& service) : QDialog(parent), s_(service) {
    // Stands before any widget is built, so a refusal ends the construction at once.
    s_.admin();
    setWindowTitle(QStringLiteral("Veri İçe Aktarma"));
    resize(1060, 760);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        label(QStringLiteral("1. Dosya seçin → 2. Alanları eşleştirin → 3. Önizleyin → 4. Aktarın"),
              QStringLiteral("section")));
    layout->addWidget(label(QStringLiteral(
        "Terkon Veresiye 5 .exa, CSV, Excel .xlsx ve SQLite desteklenir. Tutarlar TL olarak "
        "okunur (1.234,56 veya 1234.56). .xls ve Access şu anda desteklenmiyor.")));

    auto* file_row = new QHBoxLayout;
    file_row->addWidget(
        button(QStringLiteral("Dosya seç"), [this] { guarded(this, [this] { choose_file(); }); }));
    file_name_ = label(QStringLiteral("Dosya seçilmedi"));
    file_name_->setObjectName(QStringLiteral("import_file"));
    file_row->addWidget(file_name_, 1);
    layout->addLayout(file_row);

    auto* target_row = new QHBoxLayout;
    target_row->addWidget(label(QStringLiteral("Hedef Firma / Defter")));
    company_ = new QComboBox;
    company_->setObjectName(QStringLiteral("import_company"));
    for (const Record& company : s_.companies(false)) {
        company_->addItem(company.text(QStringLiteral("name")),
                          company.integer(QStringLiteral("id")));
        // With no active company the comparison is false for every entry and the combo box stays
        // on its first one; the next preview then makes that company the active one.
        if (s_.company_id() == company.integer(QStringLiteral("id")))
            company_->setCurrentIndex(company_->count() - 1);
    }
    company_->setMinimumWidth(320);
    target_row->addWidget(company_);
    target_row->addStretch(1);
    layout->addLayout(target_row);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("import_tabs"));
    layout->addWidget(tabs_, 2);

    merge_ = new QCheckBox(QStringLiteral(
        "Mevcut cariyle ilişkilendir: kart bilgilerini değiştirmeden yeni hareketleri ekle"));
    merge_->setObjectName(QStringLiteral("import_merge"));
    layout->addWidget(merge_);

    output_ = new QPlainTextEdit;
    output_->setObjectName(QStringLiteral("import_output"));
    output_->setReadOnly(true);
    layout->addWidget(output_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Önizlemeyi oluştur / yenile"),
                              [this] { guarded(this, [this] { build_preview(); }); }));
    commit_button_ = button(
        QStringLiteral("Onaylanan kayıtları aktar"),
        [this] { guarded(this, [this] { commit(); }); }, true);
    // Only `build_preview` enables this button, once there is a plan with something to add.
    commit_button_->setEnabled(false);
    buttons->addWidget(commit_button_);
    save_button_ = button(QStringLiteral("Raporu TXT kaydet"),
                          [this] { guarded(this, [this] { save_report(); }); });
    save_button_->setEnabled(false);
    buttons->addWidget(save_button_);
    buttons->addStretch(1);
    buttons->addWidget(button(QStringLiteral("Kapat"), [this] { reject(); }));
    layout->addLayout(buttons);

    // Connected after the list is filled: adding the first company already changes the index, and
    // `discard_plan` uses the commit button, which does not exist at that point.
    connect(company_, &QComboBox::currentIndexChanged, this, [this] { discard_plan(); });
    connect(merge_, &QCheckBox::toggled, this, [this] { discard_plan(); });
}

void ImportDialog::choose_file() {
    const QString path = modal::open_file_name(
        this, QStringLiteral("İçe aktarılacak dosya"), QString(),
        QStringLiteral(
            "Veri dosyaları (*.exa *.csv *.xlsx *.db *.sqlite *.sqlite3);;Tüm dosyalar (*)"));
    // A cancelled file choice leaves the present source, plan and selectors as they are.
    if (path.isEmpty()) return;
    // Loaded into a local first, so a file that cannot be read does not disturb the source already
    // on screen.
    std::optional<importer::Source> loaded;
    with_progress(this, QStringLiteral("Dosya okunuyor…"),
                  [&] { loaded = importer::load_source(path); });
    set_source(std::move(*loaded));
}

// The source is stored before the tabs are built because `table_tab` reads its `terkon` flag from
// the member.
void ImportDialog::set_source(importer::Source source) {
    source_ = std::move(source);
    // Both belong to the previous file; a kept report would be appended to a text saved for the
    // new one.
    plan_.reset();
    report_.reset();
    commit_button_->setEnabled(false);
    save_button_->setEnabled(false);
    file_name_->setText(source_->filename);
    tabs_->clear();
    // One entry per table in the same order, since `store_mappings` pairs the two by index. The
    // full size is set before the loop, so the references given to `table_tab` stay valid.
    editors_.assign(source_->tables.size(), {});
    for (size_t i = 0; i < source_->tables.size(); ++i) {
        const importer::Table& table = source_->tables[i];
        tabs_->addTab(table_tab(table, editors_[i]),
                      QStringLiteral("%1 (%2)").arg(table.name).arg(table.rows.size()));
    }
    output_->setPlainText(
        QStringLiteral("Varsayılan: mükerrer cariler ve onlara bağlı hareketler atlanır. Birden "
                       "fazla firma varsa ilgili tablolarda “Bu tabloyu atla” seçebilirsiniz.\n"
                       "Terkon kartındaki özet borç/alacak ve son işlem tarihi hareket veya vade "
                       "olarak aktarılmaz.\n"
                       "Atlanan tablolar: ") +
        source_->ignored.join(QStringLiteral(", ")));
}

// Builds the page of one table and records its selectors in `editors`, from which `store_mappings`
// later reads them; the page itself keeps no other state of the choices.
QWidget* ImportDialog::table_tab(const importer::Table& table, Editors& editors) {
    const bool fixed = source_->terkon;
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* role_row = new QHBoxLayout;
    editors.role = new QComboBox;
    editors.role->setObjectName(QStringLiteral("import_role"));
    for (const auto& [role, caption] : ROLES) editors.role->addItem(QString::fromUtf8(caption));
    // The position found by `role_index` also serves as the model row below. In a fixed customers
    // table row 0 stays usable, row 1 (movements) is disabled and row 2 (skip) remains.
    editors.role->setCurrentIndex(role_index(table.role));
    // A Terkon card table stays a card table and its movements stay movements; either may be
    // left out.
    if (fixed)
        if (auto* model = qobject_cast<QStandardItemModel*>(editors.role->model()))
            for (const auto& [role, caption] : ROLES)
                if (role != Role::skip && role != table.role)
                    model->item(role_index(role))->setEnabled(false);
    connect(editors.role, &QComboBox::currentIndexChanged, this, [this] { discard_plan(); });
    role_row->addWidget(editors.role);
    role_row->addStretch(1);
    layout->addLayout(role_row);

    QTableWidget* grid =
        zembra::table({QStringLiteral("Kaynak alan"), QStringLiteral("ZEMBRA alanı"),
                       QStringLiteral("Örnek değer")});
    grid->setObjectName(QStringLiteral("import_columns"));
    grid->setRowCount(static_cast<int>(table.columns.size()));
    grid->verticalHeader()->setDefaultSectionSize(44);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const QStringList labels = field_labels();
    for (qsizetype column = 0; column < table.columns.size(); ++column) {
        const int row = static_cast<int>(column);
        const QString title = table.columns[column];
        grid->setItem(row, 0, new QTableWidgetItem(title));
        // The mapping is keyed by the column's title, not by its position.
        const QString chosen = field_label(table.mapping.value(title));
        auto* field = new QComboBox;
        field->addItems(labels);
        // On a selector that cannot be edited this picks the entry with exactly this text. The
        // label comes from the same FIELDS as the entries, so there is one to pick.
        field->setCurrentText(chosen);
        field->setEnabled(!fixed);
        // Added for fixed columns too, so that position n here is column n of the table.
        editors.fields.push_back(field);
        if (fixed) {
            // The selector stays, out of sight, so that the mapping is read alike for every
            // source; the grid shows the label as text.
            field->setParent(tab);
            field->hide();
            grid->setItem(row, 1, new QTableWidgetItem(chosen));
        } else {
            // The grid takes ownership of the selector. Only these selectors are connected, as the
            // fixed ones are disabled and hidden.
            grid->setCellWidget(row, 1, field);
            connect(field, &QComboBox::currentIndexChanged, this, [this] { discard_plan(); });
        }
        // Only the first row is sampled; a table without rows shows an empty cell.
        const QString sample =
            table.rows.empty() ? QString() : table.rows.front().cell(column).plain();
        grid->setItem(row, 2, new QTableWidgetItem(sample.left(SAMPLE_LENGTH)));
    }
    layout->addWidget(grid, 1);
    return tab;
}

// Called on every change of a choice that a plan depends on, so a plan cannot outlive the choices
// it was built from. The source, the report and the text on screen stay.
void ImportDialog::discard_plan() {
    plan_.reset();
    commit_button_->setEnabled(false);
}

void ImportDialog::apply_target_company() {
    const QVariant chosen = company_->currentData();
    // The data is invalid when the list holds no company; there is then nothing to switch to.
    if (!chosen.isValid() || chosen.toLongLong() == s_.company_id()) return;
    s_.set_active_company(chosen.toLongLong());
    // Set at once and not taken back: the company stays active even if the preview then fails or
    // the user declines the import.
    changed_ = true;
}

// Writes the selectors back into the source's tables, the form in which `importer::preview`
// receives the choices. Needs a source whose tables match `editors_` one to one.
void ImportDialog::store_mappings() {
    for (size_t i = 0; i < editors_.size(); ++i) {
        importer::Table& table = source_->tables[i];
        const Editors& editors = editors_[i];
        // A selector without a current entry has index -1 and is read as the first role.
        table.role = ROLES[static_cast<size_t>(std::max(0, editors.role->currentIndex()))].first;
        // Emptied first, so a column now set to skip loses its earlier mapping.
        table.mapping.clear();
        for (size_t column = 0; column < editors.fields.size(); ++column) {
            const int index = editors.fields[column]->currentIndex();
            // Index 0 is the skip entry and -1 means no entry; both leave the column out. Index 1
            // stands for FIELDS[0].
            if (index > 0)
                table.mapping.insert(
                    table.columns[static_cast<qsizetype>(column)],
                    importer::FIELDS[static_cast<size_t>(index - 1)].key.toString());
        }
    }
}

void ImportDialog::build_preview() {
    if (!source_) throw UserError(QStringLiteral("Önce dosya seçin"));
    // The importer is given the service but no company, so the target has to be the active one
    // before the preview is computed.
    apply_target_company();
    // Dropped before the work starts, so a preview that fails leaves no older plan to commit.
    discard_plan();
    store_mappings();
    std::optional<importer::Plan> plan;
    const bool merge = merge_->isChecked();
    with_progress(this, QStringLiteral("Önizleme hazırlanıyor…"),
                  [&] { plan = importer::preview(s_, *source_, merge); });
    // Stored before the text is made, because `preview_text` reads the member.
    plan_ = std::move(plan);
    output_->setPlainText(preview_text());
    // A plan that holds nothing but skipped rows cannot be committed, yet its list can still be
    // saved as a report.
    commit_button_->setEnabled(!plan_->customers.empty() || !plan_->movements.empty());
    save_button_->setEnabled(true);
}

void ImportDialog::commit() {
    // The button is disabled without a plan, but this method is public and can be called directly.
    if (!plan_) throw UserError(QStringLiteral("Önizlemeyi yenileyin"));
    // The selected company is still the one of the preview, since changing it would have dropped
    // the plan. This makes it active again if another became active in between.
    apply_target_company();
    if (!confirm(this, QStringLiteral("Önizlemedeki kayıtlar mevcut veritabanına eklenecek. Önce "
                                      "otomatik güvenlik yedeği alınacak. Aktarılsın mı?")))
        return;
    commit_button_->setEnabled(false);
    // The plan leaves the member before the import runs, so a failed attempt cannot be repeated
    // without a new preview.
    const importer::Plan reviewed = std::move(*plan_);
    // Moving from the contents does not empty the optional; without the reset it would still count
    // as a plan.
    plan_.reset();
    const bool merge = merge_->isChecked();
    std::optional<importer::ImportReport> report;
    with_progress(this, QStringLiteral("Aktarılıyor…"),
                  [&] { report = importer::commit_import(s_, *source_, reviewed, merge); });
    report_ = std::move(report);
    // Reached only when the import returned without an exception, as is the message below with its
    // fixed count of zero errors.
    changed_ = true;
    output_->appendPlainText(QStringLiteral("\nAKTARIM TAMAMLANDI\n") + report_text());
    // The outcome in sight rather than the top of the preview above it.
    output_->moveCursor(QTextCursor::End);
    // Searching backward from the end finds the heading just appended, even if text from the file
    // above contains the same words.
    output_->find(QStringLiteral("AKTARIM TAMAMLANDI"), QTextDocument::FindBackward);
    // Also clears the selection that the search put on the heading.
    output_->moveCursor(QTextCursor::StartOfLine);
    info(this, QStringLiteral("Aktarıldı: %1 cari, %2 hareket. Hata: 0.\nYedek: %3")
                   .arg(report_->summary.aktarilan_cari)
                   .arg(report_->summary.aktarilan_hareket)
                   .arg(report_->yedek));
}

// Saves the text as it stands on screen, so it works after a preview alone as well as after an
// import.
void ImportDialog::save_report() {
    // The dialog proposes the folder of the database file.
    const QString folder = QFileInfo(s_.db().path()).absolutePath();
    const QString path = modal::save_file_name(this, QStringLiteral("Aktarım raporunu kaydet"),
                                               folder + QStringLiteral("/AKTARIM_RAPORU.txt"),
                                               QStringLiteral("Metin (*.txt)"));
    if (path.isEmpty()) return;
    QString text = output_->toPlainText();
    // The technical form for the service desk, with the skipped rows in the file's order.
    if (report_)
        text += QStringLiteral("\n\nTEKNİK AYRINTI (teknik servis için)\n") +
                report_->json().dump_indented(2);
    // The file is opened without text mode, so no further translation of line ends takes place.
    text.replace(u'\n', QStringLiteral("\r\n"));
    // Writes to a temporary file that replaces the chosen one only in `commit`, so a failed save
    // leaves an existing report untouched.
    QSaveFile file(path);
    // The steps run from left to right and stop at the first failure. The three bytes are the
    // UTF-8 byte order mark, by which editors recognise the encoding of the Turkish text.
    if (!file.open(QIODevice::WriteOnly) || file.write("\xEF\xBB\xBF") != 3 ||
        file.write(text.toUtf8()) < 0 || !file.commit()) {
        // The system's own words are English; the user reads what to check.
        log::warning(
            QStringLiteral("Aktarım raporu kaydedilemedi: %1: %2").arg(path, file.errorString()));
        throw UserError(
            QStringLiteral("Rapor kaydedilemedi; seçilen klasöre yazma izniniz olduğunu ve diskte "
                           "yer bulunduğunu denetleyin."));
    }
}

}  // namespace zembra
