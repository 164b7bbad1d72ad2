#pragma once

#include <QDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QString>

class QDialogButtonBox;
class QShowEvent;

namespace zembra {

// The frame of every entry dialog: title, optional subtitle, a scrolling form and the buttons
// "Kaydet" and "Vazgeç". A concrete dialog adds its rows with `field` and replaces `submit`
// with its checks and save; a failure there is shown and the dialog stays open with its input.
class FormDialog : public QDialog {
    Q_OBJECT
  public:
    FormDialog(QWidget* parent, const QString& title, const QString& subtitle = {},
               int width = 610);

    template <typename Widget>
    Widget* field(const QString& caption, Widget* widget) {
        add_row(caption, widget);
        return widget;
    }

  protected:
    virtual void submit();
    // Puts the keys in the order of the form: the first field has the focus when the dialog
    // opens (unless the dialog focused one itself), and Tab goes down the rows, then to the
    // buttons from left to right.
    void showEvent(QShowEvent* event) override;
    QFormLayout* form() const { return form_; }
    // The primary button, for dialogs whose action has a more telling caption than "Kaydet".
    QPushButton* save_button() const { return save_; }

  private:
    void add_row(const QString& caption, QWidget* widget);
    void arrange_focus();

    QFormLayout* form_;
    QPushButton* save_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace zembra
