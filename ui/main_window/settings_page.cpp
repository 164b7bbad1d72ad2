// The settings page ("Ayarlar"): its frame, the "Firma" and "Yedekleme" forms, the pickers and
// the save. The lists, the forms they open and the other tabs live beside it.
#include "ui/main_window/settings_page.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "notify/sound.h"
#include "platform/private_files.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/import/import_dialog.h"
#include "ui/long_work.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/settings_tabs.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {
namespace {

// 10 * 1024 * 1024 bytes. store_logo refuses only a larger file, so a picture of exactly this size
// still passes.
constexpr qint64 MAX_LOGO_BYTES = 10485760;
// These captions are also data: save_settings stores the chosen text itself under "backup_mode",
// and build_settings hands the stored text back to the combo. Rewording an entry therefore changes
// the value that is written and looked for, not just the label.
const QStringList BACKUP_MODES = {QStringLiteral("Kapalı"), QStringLiteral("Her gün"),
                                  QStringLiteral("Program kapanırken"),
                                  QStringLiteral("Her ikisi")};

// A scrolling form with the page's margins; its whole content is one widget, so that it can
// be greyed out at once.
std::pair<QScrollArea*, QFormLayout*> scrolling_form(QWidget*& content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, so the fields widen with the window; without this
    // the form would stay at its preferred size.
    scroll->setWidgetResizable(true);
    content = new QWidget;
    auto* form = new QFormLayout(content);
    form->setContentsMargins(22, 24, 22, 24);
    form->setVerticalSpacing(13);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The scroll area now owns the content. The caller keeps the bare pointer in SettingsPage only
    // to enable or disable it.
    scroll->setWidget(content);
    return {scroll, form};
}

// A caption level with its field's text, as in the entry dialogs.
void add_row(QFormLayout* form, const QString& caption, QWidget* field) {
    // A throwaway field, never shown, that gives the height of one text line. Both it and the real
    // field are polished first, because a size hint taken before the style sheet is applied would
    // miss its fonts and padding.
    QLineEdit one_line;
    one_line.ensurePolished();
    field->ensurePolished();
    auto* text = new QLabel(caption);
    text->setBuddy(field);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The smaller height wins. A field 90 pixels high beside a 30 pixel line gets a 30 pixel
    // caption, so the caption is not stretched to the height of a tall field; a field lower than a
    // line gives its own height.
    text->setMinimumHeight(std::min(field->sizeHint().height(), one_line.sizeHint().height()));
    form->addRow(text, field);
}

// Gives back the field it put into the form, so that build_settings can keep the pointer in
// SettingsPage, where save_settings reads the text and reload_company_fields replaces it.
QLineEdit* text_field(QFormLayout* form, const QString& caption, const QString& value,
                      const QString& name) {
    QLineEdit* field = line(value);
    field->setObjectName(name);
    add_row(form, caption, field);
    return field;
}

// A read-only path with "Seç" and "Temizle" beside it.
QLineEdit* path_field(QFormLayout* form, const QString& caption, const QString& value,
                      const QString& name, std::function<void()> pick,
                      std::function<void()> clear) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLineEdit* field = line(value);
    field->setObjectName(name);
    // The path changes only through the two buttons or code. For the logo this matters: a typed
    // path would have no matching image among the pending ones.
    field->setReadOnly(true);
    layout->addWidget(field, 1);
    layout->addWidget(button(QStringLiteral("Seç"), std::move(pick)));
    layout->addWidget(button(QStringLiteral("Temizle"), std::move(clear)));
    // The form's field is the whole row, so the caption lines up with the path and its buttons
    // together.
    add_row(form, caption, row);
    return field;
}

// The logo's stored copy: "logo_" and the local time to the microsecond, 20 digits.
QString logo_name() {
    // The clock is read once, so the date part and the fraction belong to the same instant.
    const qint64 micro = clock::now_microseconds();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(micro / 1000);
    // Fourteen digits of date and time, then six of microseconds. With micro ending in 5000042 the
    // remainder is 42, written as 000042; the padding keeps the names equally long and in order of
    // time within a second.
    return QStringLiteral("logo_") + at.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("%1").arg(micro % 1000000, 6, 10, QLatin1Char('0')) +
           QStringLiteral(".png");
}

// Reads, scales and stores a chosen picture; gives the stored copy's path.
QString store_logo(const QString& source, const QString& assets) {
    const QFileInfo chosen(source);
    // Only a plain file is read: a named pipe or a device would keep the window waiting for
    // data that may never come.
    if (!chosen.isFile()) throw UserError(QStringLiteral("Görsel okunamadı."));
    // Checked before the picture is loaded, so an oversized file is refused without being read
    // into memory and decoded.
    if (chosen.size() > MAX_LOGO_BYTES)
        throw UserError(QStringLiteral("Görsel en fazla 10 MB olabilir."));
    QImage image;
    if (!image.load(source) || image.isNull()) throw UserError(QStringLiteral("Görsel okunamadı."));
    // Fits the picture into 1600 by 800 and keeps its proportions: 4000 x 1000 becomes 1600 x 400.
    // Smaller pictures are enlarged too, so 400 x 400 becomes 800 x 800.
    const QImage scaled = image.scaled(1600, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString failed = QStringLiteral("Görsel kaydedilemedi.");
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is made in memory first and the folder is created only after that worked, so a
    // picture that cannot be encoded leaves nothing on the disk.
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG") ||
        !platform::create_private_folder(assets))
        throw UserError(failed);
    const QString target = QDir(assets).filePath(logo_name());
    files::write_whole(target, png, failed);
    return target;
}

}  // namespace

// Builds the whole page once and fills it from the current settings. The widgets belong to their
// Qt parents; settings_ keeps plain pointers to those that later methods need. build_sidebar calls
// it through its page table and puts the returned widget into the page stack.
QWidget* MainWindow::build_settings() {
    settings_ = std::make_unique<SettingsPage>();
    SettingsPage& p = *settings_;
    auto [widget, layout] =
        page(QStringLiteral("Ayarlar"),
             QStringLiteral("Firma kimliği, yedekleme, kullanıcılar ve uygulama görünümü."));
    // With nobody signed in this is false, so the page then opens with the administrator's parts
    // greyed out.
    const bool admin = s.user() && s.user()->text(QStringLiteral("role")) == u"admin";
    const Settings values = s.settings();

    p.import_button = button(QStringLiteral("Veri İçe Aktarma"),
                             [this] { guarded(this, [this] { open_import(); }); });
    p.import_button->setEnabled(admin);
    auto* import_row = new QHBoxLayout;
    import_row->addWidget(p.import_button);
    import_row->addStretch(1);
    layout->addLayout(import_row);

    p.tabs = new QTabWidget;
    p.tabs->setObjectName(QStringLiteral("settings_tabs"));
    // Fields a user may not change look so, like the kit's disabled buttons.
    p.tabs->setStyleSheet(QStringLiteral(
        "QLineEdit:disabled, QComboBox:disabled { color: #a0aabc; background: #eef1f5; }"));
    {
        auto [scroll, form] = scrolling_form(p.company_form);
        p.app_name =
            text_field(form, QStringLiteral("İşletme görünen adı"),
                       values.value(QStringLiteral("app_name")), QStringLiteral("app_name"));
        p.company = text_field(form, QStringLiteral("Firma adı"),
                               values.value(QStringLiteral("company")), QStringLiteral("company"));
        p.address = text_field(form, QStringLiteral("Adres"),
                               values.value(QStringLiteral("address")), QStringLiteral("address"));
        p.phone = text_field(form, QStringLiteral("Telefon"), values.value(QStringLiteral("phone")),
                             QStringLiteral("phone"));
        p.email = text_field(form, QStringLiteral("E-posta"), values.value(QStringLiteral("email")),
                             QStringLiteral("email"));
        p.tax = text_field(form, QStringLiteral("Vergi bilgileri"),
                           values.value(QStringLiteral("tax")), QStringLiteral("tax"));
        p.currency =
            text_field(form, QStringLiteral("Para birimi"),
                       values.value(QStringLiteral("currency")), QStringLiteral("currency"));
        // Both buttons pass the key "logo" to methods shared with the backup folder. Those methods
        // test for "backup_dir" and treat every other key as the logo, so a third path field would
        // need its own branch there.
        p.logo = path_field(
            form, QStringLiteral("Firma logosu"), values.value(QStringLiteral("logo")),
            QStringLiteral("logo"), [this] { pick_setting(QStringLiteral("logo")); },
            [this] { clear_setting(QStringLiteral("logo")); });
        // Disables the content, not the scroll area around it, so a user without the role can
        // still scroll and read the form. The children, among them the buttons beside the logo,
        // are disabled with it.
        p.company_form->setEnabled(admin);
        p.tabs->addTab(scroll, QStringLiteral("Firma"));
    }
    {
        auto [scroll, form] = scrolling_form(p.backup_form);
        QString in_force;
        // A backup folder that cannot be determined must not keep the settings page from opening.
        // The failure is logged, in_force stays empty, and the administrator can still pick a
        // folder here.
        try {
            in_force = backups.folder();
        } catch (const std::exception& failure) {
            log::failure(QStringLiteral("Backup folder unknown"), failure);
        }
        p.backup_dir = path_field(
            form, QStringLiteral("Yedekleme klasörü"), values.value(QStringLiteral("backup_dir")),
            QStringLiteral("backup_dir"), [this] { pick_setting(QStringLiteral("backup_dir")); },
            [this] { clear_setting(QStringLiteral("backup_dir")); });
        // A placeholder shows only while the field is empty, that is, while no folder of the
        // user's own is set. The text is read once, when the page is built.
        p.backup_dir->setPlaceholderText(in_force);
        p.backup_dir->setToolTip(QStringLiteral("Aktif varsayılan yedek konumu: ") + in_force);
        p.backup_mode = combo(BACKUP_MODES, values.value(QStringLiteral("backup_mode")));
        p.backup_mode->setObjectName(QStringLiteral("backup_mode"));
        add_row(form, QStringLiteral("Otomatik yedekleme"), p.backup_mode);
        // The empty first entry stands for no chosen printer, and it is saved as an empty text.
        p.printer = combo(QStringList{QString()} + QPrinterInfo::availablePrinterNames(),
                          values.value(QStringLiteral("printer")));
        p.printer->setObjectName(QStringLiteral("printer"));
        add_row(form, QStringLiteral("Varsayılan yazıcı"), p.printer);
        auto* sound_row = new QWidget;
        auto* sound_layout = new QHBoxLayout(sound_row);
        sound_layout->setContentsMargins(0, 0, 0, 0);
        p.reminder_sound = new QCheckBox(QStringLiteral("Hatırlatma sesi açık"));
        p.reminder_sound->setObjectName(QStringLiteral("reminder_sound_enabled"));
        // Only the exact text "1" ticks the box; a missing value, "0" or anything else leaves it
        // clear. save_settings writes "1" or "0" to match.
        p.reminder_sound->setChecked(values.value(QStringLiteral("reminder_sound_enabled")) ==
                                     u"1");
        sound_layout->addWidget(p.reminder_sound);
        sound_layout->addWidget(button(QStringLiteral("Sesi Test Et"), [] {
            // The test is where a silent computer is found out: it says why.
            QString reason;
            if (!play_reminder_sound(reminder_sound_path(), &reason))
                throw UserError(QStringLiteral("Ses çalınamadı. ") + reason);
        }));
        sound_layout->addStretch(1);
        form->addRow(sound_row);
        form->addRow(label(QStringLiteral("Günlük yedek: uygulama açıldığında ve açıkken kontrol "
                                          "edilir. Program kapalıyken çalışmaz. Yedekler otomatik "
                                          "silinmez.\nVeritabanı: ") +
                               QFileInfo(s.db().path()).absoluteFilePath(),
                           QStringLiteral("subheading")));
        p.backup_form->setEnabled(admin);
        p.tabs->addTab(scroll, QStringLiteral("Yedekleme"));
    }
    p.tabs->addTab(settings_tabs::users_tab(*this, p, admin), QStringLiteral("Kullanıcılar"));
    p.tabs->addTab(settings_tabs::companies_tab(*this, p, admin),
                   QStringLiteral("Firma / Defter Yönetimi"));
    p.tabs->addTab(settings_tabs::maintenance_tab(*this, admin), QStringLiteral("Bakım / Audit"));
    // The pointer is kept so that the tab can be recognised by its widget. The test below then
    // holds even if tabs are added or reordered.
    p.service_tab = settings_tabs::service_tab(*this, p);
    p.tabs->addTab(p.service_tab, QStringLiteral("Teknik Servis Bilgileri"));
    p.tabs->addTab(settings_tabs::about_tab(*this), QStringLiteral("Hakkında"));
    // The report describes the moment it is read: opening its tab scans again.
    connect(p.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The connection is made after all tabs were added: the first addTab already changes the
        // current index, and that should not reach this handler. An index of -1 gives a null
        // widget, which never equals the service tab.
        if (settings_->tabs->widget(index) == settings_->service_tab)
            guarded(this, [this] { refresh_diagnostics(); });
    });
    layout->addWidget(p.tabs, 1);

    auto* bottom = new QHBoxLayout;
    // Not tied to the administrator role, unlike the save button beside it: each user can change a
    // PIN from here.
    bottom->addWidget(button(QStringLiteral("PIN değiştir"), [this] {
        PasswordDialog dialog(this, s);
        modal::exec(dialog);
    }));
    bottom->addStretch(1);
    p.save_button = button(
        QStringLiteral("Ayarları kaydet"), [this] { save_settings(); }, true);
    p.save_button->setEnabled(admin);
    bottom->addWidget(p.save_button);
    layout->addLayout(bottom);

    // Remembers whose details the fields hold. save_settings compares this with the active company
    // before it writes.
    p.shown_company = s.company_id();
    return widget;
}

// Puts a choice into the page without saving the setting; that happens in save_settings. A logo is
// nevertheless copied into the assets folder right away, and its image data waits in
// pending_images.
void MainWindow::pick_setting(const QString& key) {
    if (key == u"backup_dir") {
        const QString chosen = modal::existing_folder(this, QStringLiteral("Yedekleme klasörü seç"),
                                                      settings_->backup_dir->text());
        // A cancelled dialog gives an empty text and leaves the field as it was. Qt's forward
        // slashes are turned into the platform's own, so on Windows D:/Yedek is shown as D:\Yedek.
        if (!chosen.isEmpty()) settings_->backup_dir->setText(QDir::toNativeSeparators(chosen));
        return;
    }
    const QString source =
        modal::open_file_name(this, QStringLiteral("Yerel görsel seç"), QString(),
                              QStringLiteral("Görseller (*.png *.jpg *.jpeg *.bmp)"));
    if (source.isEmpty()) return;
    // The copies live beside the database: for /data/firma.db the folder is /data/assets.
    const QString assets = QFileInfo(s.db().path()).dir().filePath(QStringLiteral("assets"));
    QString stored;
    // Decoding and scaling a large photograph takes a moment.
    with_progress(this, QStringLiteral("Görsel hazırlanıyor…"),
                  [&] { stored = store_logo(source, assets); });
    // Reads the stored copy back, so the encoded data is the scaled PNG and not the file the user
    // chose.
    QFile file(stored);
    if (!file.open(QIODevice::ReadOnly)) throw UserError(QStringLiteral("Görsel kaydedilemedi."));
    const QString encoded = QString::fromLatin1(file.readAll().toBase64());
    // Keeps at most one "logo_data" entry. Picking one logo and then another before saving leaves
    // only the second.
    std::erase_if(settings_->pending_images,
                  [](const auto& entry) { return entry.first == u"logo_data"; });
    settings_->pending_images.emplace_back(QStringLiteral("logo_data"), encoded);
    // Set after the steps that can throw, so a failed pick leaves the earlier path on the page.
    settings_->logo->setText(stored);
}

// Empties the field on the page only; the change takes effect with the next save. Stored logo
// files are not deleted here.
void MainWindow::clear_setting(const QString& key) {
    if (key == u"backup_dir") {
        settings_->backup_dir->clear();
        return;
    }
    settings_->logo->clear();
    std::erase_if(settings_->pending_images,
                  [](const auto& entry) { return entry.first == u"logo_data"; });
    // An empty entry is needed, not just the removal of the old one: without it the save would
    // carry no "logo_data" at all and could not blank the image already stored.
    settings_->pending_images.emplace_back(QStringLiteral("logo_data"), QString());
}

void MainWindow::open_import() {
    ImportDialog dialog(this, s);
    modal::exec(dialog);
    // The dialog's own answer decides, not the result of exec, so changes made before it was
    // cancelled or closed are picked up too.
    if (!dialog.changed_company_or_data()) return;
    refresh_company_switcher();
    currency = s.settings().value(QStringLiteral("currency"));
    // Also moves shown_company to the active company, so the next save is not turned away because
    // of the import.
    reload_company_fields();
    refresh();
}

// Replaces the five fields that belong to the active company, along with any unsaved typing in
// them. The display name, currency, logo and backup fields keep what the user entered.
void MainWindow::reload_company_fields() {
    const Settings values = s.settings();
    settings_->company->setText(values.value(QStringLiteral("company")));
    settings_->address->setText(values.value(QStringLiteral("address")));
    settings_->phone->setText(values.value(QStringLiteral("phone")));
    settings_->email->setText(values.value(QStringLiteral("email")));
    settings_->tax->setText(values.value(QStringLiteral("tax")));
    settings_->shown_company = s.company_id();
}

// Collects the fields, checks them, adds the pending images and writes everything in one call.
// Each check throws before that call, so refused input changes no setting.
void MainWindow::save_settings() {
    SettingsPage& p = *settings_;
    // The fields show another company than the one a save would write into: show the active
    // one's details first.
    if (p.shown_company != s.company_id()) {
        // Say the fields were filled for company 1 and the user then switched to company 2. The
        // first press loads company 2's details and stops with a message; the second press finds
        // both ids equal and saves.
        reload_company_fields();
        throw UserError(
            QStringLiteral("Aktif firma değişti; firma bilgileri yeniden yüklendi. "
                           "Kontrol edip yeniden kaydedin."));
    }
    SettingValues values;
    for (const auto& [key, field] :
         std::initializer_list<std::pair<const char*, QLineEdit*>>{{"app_name", p.app_name},
                                                                   {"company", p.company},
                                                                   {"address", p.address},
                                                                   {"phone", p.phone},
                                                                   {"email", p.email},
                                                                   {"tax", p.tax},
                                                                   {"currency", p.currency},
                                                                   {"logo", p.logo},
                                                                   {"backup_dir", p.backup_dir}})
        values.emplace_back(QString::fromUtf8(key), field->text().trimmed());
    values.emplace_back(QStringLiteral("backup_mode"), p.backup_mode->currentText());
    values.emplace_back(QStringLiteral("printer"), p.printer->currentText());
    values.emplace_back(QStringLiteral("reminder_sound_enabled"),
                        p.reminder_sound->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Looks a key up among the collected, already trimmed values; an unknown key gives an empty
    // text. It refers to the list itself and so also works after the images are appended.
    const auto value = [&values](const QString& key) {
        for (const auto& [name, text] : values)
            if (name == key) return text;
        return QString();
    };
    // The values are trimmed by now, so a field holding only spaces counts as empty.
    if (value(QStringLiteral("app_name")).isEmpty() || value(QStringLiteral("company")).isEmpty() ||
        value(QStringLiteral("currency")).isEmpty())
        throw UserError(
            QStringLiteral("İşletme görünen adı, firma adı ve para birimi boş olamaz."));
    // Six characters still pass and seven are refused.
    if (value(QStringLiteral("currency")).size() > 6)
        throw UserError(QStringLiteral("Para birimi en fazla 6 karakter olmalı."));
    // If the logo was neither picked nor cleared this adds nothing, and the save does not mention
    // "logo_data".
    values.insert(values.end(), p.pending_images.begin(), p.pending_images.end());
    s.save_settings(values);

    // Comes after the save on purpose: if that throws, the image stays pending and the next
    // attempt sends it again.
    p.pending_images.clear();
    currency = value(QStringLiteral("currency"));
    update_banner();
    info(this, QStringLiteral("Ayarlar kaydedildi."));
}

}  // namespace zembra
