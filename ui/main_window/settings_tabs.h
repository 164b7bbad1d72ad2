#pragma once

class QWidget;

namespace zembra {

class MainWindow;
struct SettingsPage;

// The tabs of the settings page after its two forms. Each greys out what a user who is not
// an administrator may not change.
namespace settings_tabs {

QWidget* users_tab(MainWindow& window, SettingsPage& page, bool admin);
QWidget* companies_tab(MainWindow& window, SettingsPage& page, bool admin);
QWidget* maintenance_tab(MainWindow& window, bool admin);
QWidget* service_tab(MainWindow& window, SettingsPage& page);
QWidget* about_tab(MainWindow& window);

}  // namespace settings_tabs
}  // namespace zembra
