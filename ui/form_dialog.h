#pragma once

#include <QDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QString>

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
    QFormLayout* form() const { return form_; }
    // The primary button, for dialogs whose action has a more telling caption than "Kaydet".
    QPushButton* save_button() const { return save_; }

  private:
    void add_row(const QString& caption, QWidget* widget);

    QFormLayout* form_;
    QPushButton* save_ = nullptr;
};

}  // namespace zembra
