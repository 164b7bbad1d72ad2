#pragma once

#include <QDialog>

class QPlainTextEdit;
class QTableWidget;

namespace zembra {

class Database;

// The newest thousand audit rows, newest first, with the full detail of the chosen one.
class AuditDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int MAX_ROWS = 1000;

    AuditDialog(QWidget* parent, Database& db);

  private:
    QTableWidget* rows_;
    QPlainTextEdit* detail_;
};

}  // namespace zembra
