// The lists of the settings page (users and companies) with their forms, the audit view and
// the demo data buttons.
#include "backup/backup.h"
#include "backup/safety_backup.h"
#include "core/error.h"
#include "core/service.h"
#include "ui/dialogs/audit_dialog.h"
#include "ui/dialogs/company_dialog.h"
#include "ui/dialogs/user_dialog.h"
#include "ui/long_work.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/settings_page.h"
#include "ui/modal.h"
#include "ui/widgets.h"

namespace zembra {
namespace {

// The user is tested first, so with nobody logged in the answer is false and no role is read.
bool is_admin(const Service& s) {
    return s.user() && s.user()->text(QStringLiteral("role")) == u"admin";
}

}  // namespace

// Does nothing until the settings page exists, and for a user who is not an administrator it
// leaves the list as it is.
void MainWindow::refresh_users() {
    if (!settings_ || !is_admin(s)) return;
    QList<TableRow> rows;
    // TR is not one of SQLite's own collations, so it has to be registered on this connection for
    // the query to run. The id settles the order of names that compare equal.
    for (const Record& user :
         s.db().rows(QStringLiteral("SELECT id, username, role, active, must_change FROM users "
                                    "ORDER BY username COLLATE TR, id"))) {
        // The id is the row's key, which edit_user gets back from the selection.
        rows.append({user.integer(QStringLiteral("id")),
                     {user.text(QStringLiteral("username")),
                      user.text(QStringLiteral("role")) == u"admin" ? QStringLiteral("Yönetici")
                                                                    : QStringLiteral("Kullanıcı"),
                      user.integer(QStringLiteral("active")) == 1 ? QStringLiteral("Etkin")
                                                                  : QStringLiteral("Pasif"),
                      user.integer(QStringLiteral("must_change")) == 1
                          ? QStringLiteral("İlk girişte zorunlu")
                          : QStringLiteral("—")}});
    }
    fill_table(settings_->users, rows);
}

// The list is read again however the dialog was closed, as its result is not looked at.
void MainWindow::new_user() {
    UserDialog dialog(this, s);
    modal::exec(dialog);
    refresh_users();
}

// The row gives no more than the id; the user is read again in full, so the dialog opens on
// current data. A user no longer in the table ends in the error instead of an empty form.
void MainWindow::edit_user() {
    const qint64 id = selected(settings_->users).toLongLong();
    const std::optional<Record> user =
        s.db().one(QStringLiteral("SELECT * FROM users WHERE id=?"), {id});
    if (!user) throw UserError(QStringLiteral("Kullanıcı bulunamadı."));
    UserDialog dialog(this, s, user);
    modal::exec(dialog);
    refresh_users();
}

// The "Firma" fields follow the active company: a switch made elsewhere is caught up here,
// since this runs whenever the page is shown and after every switch while it is on show.
void MainWindow::refresh_companies() {
    if (!settings_) return;
    // Stands before the administrator check, so the company fields catch up for ordinary users
    // too, while the list below is for administrators.
    if (settings_->shown_company != s.company_id()) reload_company_fields();
    if (!is_admin(s)) return;
    QList<TableRow> rows;
    for (const Record& company : s.companies(true)) {
        const bool main_book = company.integer(QStringLiteral("is_default")) == 1;
        rows.append({company.integer(QStringLiteral("id")),
                     {company.text(QStringLiteral("name")) +
                          (main_book ? QStringLiteral(" (Ana)") : QString()),
                      company.text(QStringLiteral("description")),
                      company.integer(QStringLiteral("active")) == 1 ? QStringLiteral("Aktif")
                                                                     : QStringLiteral("Pasif")}});
    }
    fill_table(settings_->companies, rows);
}

// The switcher is refreshed along with the list, since a company added in the dialog concerns
// both.
void MainWindow::new_company() {
    CompanyDialog dialog(this, s);
    modal::exec(dialog);
    refresh_companies();
    refresh_company_switcher();
}

// Reads the company anew by the id of the chosen row, as edit_user does for users, and refreshes
// both list and switcher because a name may have changed.
void MainWindow::edit_company() {
    const qint64 id = selected(settings_->companies).toLongLong();
    const std::optional<Record> company =
        s.db().one(QStringLiteral("SELECT * FROM companies WHERE id=?"), {id});
    if (!company) throw UserError(QStringLiteral("Firma/defter bulunamadı."));
    CompanyDialog dialog(this, s, company);
    modal::exec(dialog);
    refresh_companies();
    refresh_company_switcher();
}

void MainWindow::audit_view() {
    // Comes before the dialog is made, so an error thrown here leaves the audit view unopened.
    s.admin();
    AuditDialog dialog(this, s.db());
    modal::exec(dialog);
}

void MainWindow::seed() {
    // The message below appears once this has returned; an error from it skips the message.
    s.seed_demo();
    info(this, QStringLiteral("3 demo cari, vadeli borçlar ve zamanı gelmiş hatırlatmalar "
                              "oluşturuldu. Genel Bakış ekranından inceleyebilirsiniz."));
}

// Asks, backs up, then clears, in that order. Declining the question returns before the backup is
// taken, so nothing is written at all.
void MainWindow::clear_demo() {
    if (!confirm(this, QStringLiteral("DEMO işaretli carilerin tüm hareket ve hatırlatmaları "
                                      "silinecek. Önce otomatik güvenlik yedeği alınacak. Devam "
                                      "edilsin mi?")))
        return;
    // The backup has to come before the clearing, or it would no longer hold the records about to
    // be deleted.
    with_progress(this, QStringLiteral("Güvenlik yedeği alınıyor…"),
                  [this] { safety_backup(backups, DEMO_CLEARING_PREFIX); });
    s.clear_demo();
    info(this, QStringLiteral("Demo kayıtları temizlendi."));
}

}  // namespace zembra
