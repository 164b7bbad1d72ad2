#pragma once

#include "import/commit.h"
#include "import/plan.h"
#include "import/source.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zembra {

class Service;

// The wizard through which an administrator imports customers and movements from another
// program's file: choose the file, check how its tables and columns are read, build the
// preview, then commit exactly that preview. The commit button is enabled only while the plan
// on screen is the current one.
class ImportDialog : public QDialog {
    Q_OBJECT
  public:
    // Refuses anyone but an administrator.
    ImportDialog(QWidget* parent, Service& service);

    // Whether the dialog made another company the active one or wrote an import, so that the
    // main window shows the company and the data as they now are.
    bool changed_company_or_data() const { return changed_; }

    // The steps behind the buttons, each through `guarded`.
    void choose_file();
    void build_preview();
    void commit();
    void save_report();

  private:
    // The role selector and one field selector per column of one source table.
    struct Editors {
        QComboBox* role = nullptr;
        std::vector<QComboBox*> fields;
    };

    void set_source(importer::Source source);
    QWidget* table_tab(const importer::Table& table, Editors& editors);
    void discard_plan();
    void apply_target_company();
    void store_mappings();
    QString preview_text() const;
    // The last report as a person reads it; the technical form stays in the saved report.
    QString report_text() const;
    QString customer_title(qint64 id) const;

    Service& s_;
    std::optional<importer::Source> source_;
    std::optional<importer::Plan> plan_;
    std::optional<importer::ImportReport> report_;
    std::vector<Editors> editors_;
    bool changed_ = false;

    QLabel* file_name_ = nullptr;
    QComboBox* company_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QCheckBox* merge_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QPushButton* commit_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
};

}  // namespace zembra
