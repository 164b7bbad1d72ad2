#pragma once

#include "core/service.h"

#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace zembra {

// The widgets of the settings page ("Ayarlar") and what it holds between a pick and a save.
struct SettingsPage {
    QTabWidget* tabs = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* save_button = nullptr;

    // "Firma": the business identity; company, address, phone, email and tax belong to the
    // active company, the others to the whole data file.
    QWidget* company_form = nullptr;
    QLineEdit* app_name = nullptr;
    QLineEdit* company = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* phone = nullptr;
    QLineEdit* email = nullptr;
    QLineEdit* tax = nullptr;
    QLineEdit* currency = nullptr;
    QLineEdit* logo = nullptr;

    // "Yedekleme"
    QWidget* backup_form = nullptr;
    QLineEdit* backup_dir = nullptr;
    QComboBox* backup_mode = nullptr;
    QComboBox* printer = nullptr;
    QCheckBox* reminder_sound = nullptr;

    QTableWidget* users = nullptr;
    QTableWidget* companies = nullptr;

    // "Teknik Servis Bilgileri": the storage report as plain text.
    QWidget* service_tab = nullptr;
    QPlainTextEdit* diagnostics = nullptr;

    // Image data chosen or cleared since the last save ("logo_data").
    SettingValues pending_images;
    // The company whose own fields the "Firma" tab shows.
    std::optional<qint64> shown_company;
};

}  // namespace zembra
