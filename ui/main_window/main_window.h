#pragma once

#include "backup/backup.h"
#include "core/record.h"
#include "ui/banner.h"
#include "ui/main_window/exit_code.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace zembra {

class Service;
class ReportCharts;
struct OverviewPage;
struct CustomersPage;
struct CollectionsPage;
struct RemindersPage;
struct DueNotifications;
struct BackupPage;
struct SettingsPage;

// The one window after sign-in: sidebar, the seven pages, banner strip, status bar and the
// timers that drive the periodic work. How it closes decides how the program goes on:
// RESTART_CODE (sign in again on a freshly opened data file) or 0 (end the program).
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int PAGE_COUNT = 7;
    static constexpr int RETRY_MINUTES = 30;

    // Takes a failure that nothing else handles (the program's handler for the unexpected).
    using FailureHandler = std::function<void(std::exception_ptr)>;

    // Without a handler such a failure is logged and shown like a failed user action.
    explicit MainWindow(Service& service, FailureHandler on_unexpected_failure = {});
    ~MainWindow() override;

    // The common frame of every page: heading and subheading, then the page's own content.
    static std::pair<QWidget*, QVBoxLayout*> page(const QString& title, const QString& subtitle);

    void navigate(int index);
    void refresh();
    void refresh_company_switcher();
    void change_active_company(int index);
    QString fmt(qint64 value) const;
    void update_banner();
    void open_banner();
    void open_corporate_link(const QString& address);
    void open_zembra_site();
    void open_pending_reminder();
    void tick();
    void logout();

    // --- overview page ---
    void open_blacklist();

    // --- customers page and customer card ---
    void new_customer();
    void edit_customer();
    void delete_selected_customer();
    void open_customer(qint64 customer_id);
    // Ctrl+K: finds a customer of the active company by title, code or phone and opens its
    // card.
    void open_quick_search();

    // --- collections page ---
    // The item of the chosen line; refuses with "Önce listeden bir kayıt seçin." without one.
    Record collection_record() const;
    void collect();
    // "Arandı", "Not" or "Ertele" on the chosen item, each after its prompt.
    void collection_update(const QString& action);
    void collection_complete();
    void collection_history();

    // --- reminders page and due-reminder notice ---
    void new_reminder();
    void edit_reminder();
    void delete_reminder();
    void complete_reminder();
    // Counted from now: hours or days ahead, or, when custom, a time the user chooses.
    void snooze_reminder(int hours, int days, bool custom = false);
    // The chosen line's reminder; refuses with "Önce listeden bir kayıt seçin.".
    Record reminder_record();
    const DueNotifications& due_notifications();
    // Plays the reminder sound once; a test puts a counter here instead.
    std::function<bool()> reminder_sound;

    // --- backup page ---
    void choose_backup_folder();
    void backup_now();
    void excel_backup_now();
    void restore_backup();
    void open_backup_folder();
    void remove_safety_copy();
    // The tick's automatic backups run beside the window; these start one run when a copy is
    // due, report a finished run, and wait for a run under way (closing, a restore, tests).
    void start_automatic_backups();
    void report_automatic_backups();
    void finish_automatic_backups();
    bool automatic_backups_running() const;

    // --- settings page ---
    void pick_setting(const QString& key);
    void clear_setting(const QString& key);
    void save_settings();
    void new_user();
    void edit_user();
    void new_company();
    void edit_company();
    void audit_view();
    void seed();
    void clear_demo();
    // Refills the company's own fields of the "Firma" tab from the active company, so that a
    // save after a company switch never writes one company's details into another.
    void reload_company_fields();
    // The import dialog; afterwards the window shows the company and the data the import left
    // active, since the dialog may switch the company for its preview.
    void open_import();

    // --- service information tab of the settings page ---
    // Runs the storage diagnostics again and shows their report; nothing before the settings
    // page is built.
    void refresh_diagnostics();
    // A fresh report onto the clipboard, exactly as the tab shows it.
    void copy_diagnostics();
    void open_data_folder();

    int current_page() const;
    // The code the window ended with; absent while it is open.
    std::optional<int> exit_code() const { return exit_code_; }

  signals:
    // Emitted once the window has closed; whoever runs the event loop ends it with the code.
    void ended(int exit_code);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* build_sidebar();
    QWidget* build_company_switcher();
    QWidget* build_user_area();
    QWidget* build_workspace();
    QWidget* build_banner();
    void build_shortcuts();
    void start_timers();
    void show_standing_status();
    void refresh_on_tick();
    void show_due_notice();
    void open_link(const QString& address);
    void take_daily_backup();
    void take_weekly_excel_backup();
    bool take_closing_backup();
    void warn(const QString& title, const QString& text);

    QWidget* build_dashboard();
    QWidget* build_customers();
    QWidget* build_collections();
    QWidget* build_reminders();
    QWidget* build_reports();
    QWidget* build_backup();
    QWidget* build_settings();
    void refresh_dashboard();
    void refresh_customers();
    void refresh_collections();
    void refresh_reminders();
    void refresh_reports();
    void refresh_backup();
    void refresh_users();
    void refresh_companies();
    QStringList _diagnostics_lines();

  public:
    Service& s;
    Backups backups;
    QString currency;
    // Set by a restore that replaced the data file: no closing backup, no more ticks.
    bool restored = false;
    bool logging_out = false;
    QPointer<QDialog> notice;
    // Absent: no wait. The retry times are set 30 minutes ahead after a failed backup.
    std::optional<QDateTime> notice_until;
    QSet<QString> seen_notifications;
    std::optional<QDateTime> backup_retry;
    std::optional<QDateTime> excel_backup_retry;
    Banner banner;

  private:
    QStackedWidget* pages_ = nullptr;
    std::vector<QPushButton*> nav_;
    QWidget* company_box_ = nullptr;
    QComboBox* company_combo_ = nullptr;
    QWidget* banner_strip_ = nullptr;
    QLabel* banner_picture_ = nullptr;
    QLabel* banner_text_ = nullptr;
    QPushButton* banner_button_ = nullptr;
    QTimer* tick_timer_ = nullptr;
    QTimer* first_tick_ = nullptr;
    std::optional<int> exit_code_;
    FailureHandler on_unexpected_failure_;
    // The time stamp of an agent's marker that could not be deleted and was already acted on.
    std::optional<QDateTime> undeletable_marker_;

    // Each page keeps its widgets and last-read records in its own state, defined beside it.
    std::unique_ptr<OverviewPage> overview_;

    std::unique_ptr<CustomersPage> customers_;

    std::unique_ptr<CollectionsPage> collections_;

    std::unique_ptr<RemindersPage> reminders_;

    // Owned by the reports page.
    ReportCharts* report_charts_ = nullptr;

    std::unique_ptr<BackupPage> backup_;

    std::unique_ptr<SettingsPage> settings_;
};

}  // namespace zembra
