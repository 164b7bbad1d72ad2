// The backup page ("Yedekleme"): where backups go, their state and files, the manual copies
// and the restore.
#include "ui/main_window/backup_page.h"

#include "core/error.h"
#include "core/service.h"
#include "ui/long_work.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/settings_page.h"
#include "ui/modal.h"
#include "ui/widgets.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zembra {
namespace {

// Fallback texts for the warning line: refresh_backup uses them only when the settings hold no
// warning of their own.
const QString FOLDER_GONE = QStringLiteral(
    "Seçilen disk / klasör bulunamadı. Yedek alırken yerel güvenlik konumu kullanılacak.");
const QString FOLDER_UNREADABLE = QStringLiteral(
    "Yedek klasörü okunamıyor. Disk bağlantısını ve erişim izinlerini kontrol edin.");

// Carries the rounded number beside the text, so that 1000 KB sorts after 900 KB, which plain text
// order would reverse. 1536 bytes are 1.5 and show as 2 KB; a file under 512 bytes shows as 0 KB.
SortValue size_cell(qint64 bytes) {
    const qint64 kilobytes = std::llround(static_cast<double>(bytes) / 1024.0);
    return SortValue{QString::number(kilobytes) + QStringLiteral(" KB"), kilobytes};
}

// A missing folder gives an empty list and so counts as 0, which lets refresh_backup call this
// without checking the folder first.
int count_matching(const QString& folder, const QString& pattern) {
    return static_cast<int>(QDir(folder).entryList({pattern}, QDir::Files).size());
}

// The files of one folder with the extension, newest name first; false when the folder
// cannot be read.
bool list_files(const QString& folder, const QString& extension, QList<TableRow>& rows) {
    const QDir dir(folder);
    // QDir gives an empty list for an unreadable folder too, so without this test it would look
    // like a folder with no backups.
    if (!QFileInfo(folder).isReadable()) return false;
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*") + extension}, QDir::Files);
    // The order comes from the names alone; a file whose modification time changes keeps its
    // place.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() > b.fileName(); });
    // Rows are appended to what the caller already holds, so two calls put the files of one folder
    // below those of another, each part sorted by itself.
    for (const QFileInfo& file : files)
        rows.append(
            {file.absoluteFilePath(),
             {file.fileName(), file.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
              size_cell(file.size())}});
    return true;
}

// The path is the row key that remove_safety_copy reads back, and that method also takes its texts
// from columns 0 and 1, so the column order is shared with it. The date sorts by its ISO form: as
// shown, 02.01.2025 would come before 31.12.2024.
QList<TableRow> safety_rows(const std::vector<SafetyCopy>& copies) {
    QList<TableRow> rows;
    for (const SafetyCopy& copy : copies)
        rows.append({copy.path,
                     {SortValue{copy.written.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                copy.written.toString(Qt::ISODate)},
                      copy.purpose, size_cell(copy.bytes), QFileInfo(copy.path).fileName()}});
    return rows;
}

// The copies taken before bulk changes, with the one action on them.
QWidget* safety_tab(BackupPage& page, bool admin, std::function<void()> remove) {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("Cari silme, içe aktarma, demo temizliği, PIN sıfırlama ve "
                                        "geri yükleme öncesinde alınan kopyalar. 90 günden yeni "
                                        "kopyalar program tarafından hiç silinmez; daha eskileri "
                                        "yalnızca toplam boyut sınırı aşıldığında silinir."),
                         QStringLiteral("subheading")),
                   1);
    QPushButton* button_remove =
        button(QStringLiteral("Güvenlik Yedeğini Sil"), std::move(remove), false, true);
    // The state is set once, when the tab is built; the action behind the button makes its own
    // s.admin() call.
    button_remove->setEnabled(admin);
    top->addWidget(button_remove, 0, Qt::AlignTop);
    layout->addLayout(top);
    page.safety = table({QStringLiteral("Tarih"), QStringLiteral("Ne için alındı"),
                         QStringLiteral("Boyut"), QStringLiteral("Dosya")});
    page.safety->setObjectName(QStringLiteral("safety_copies"));
    layout->addWidget(page.safety, 1);
    return tab;
}

// The file name is tested first because it says the most. A stored date without a file name still
// proves that a backup was made, so it gets a text of its own instead of the one for no backup.
QString last_file_line(const Settings& settings) {
    const QString file = settings.value(QStringLiteral("last_backup_file"));
    if (!file.isEmpty()) return QFileInfo(file).fileName();
    if (!settings.value(QStringLiteral("last_backup")).isEmpty())
        return QStringLiteral("Önceki sürümde dosya adı kaydedilmemiş");
    return QStringLiteral("Henüz yedek yok");
}

}  // namespace

// Creates the widgets once and leaves the changing texts and the table rows empty for
// refresh_backup. The BackupPage has to exist before anything else here, because the widgets are
// stored in it and safety_tab writes its table into it.
QWidget* MainWindow::build_backup() {
    backup_ = std::make_unique<BackupPage>();
    auto [widget, layout] =
        page(QStringLiteral("Yedekleme"), QStringLiteral("Verilerinizi başka bir disk veya USB "
                                                         "klasörüne düzenli olarak yedekleyin."));
    // Read once while the page is built, and false when nobody is signed in. refresh_backup does
    // not look at the role again, so the buttons keep this state for as long as the page exists.
    const bool admin = s.user() && s.user()->text(QStringLiteral("role")) == u"admin";

    auto* location_row = new QHBoxLayout;
    backup_->location = label(QString(), QStringLiteral("section"));
    backup_->location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location_row->addWidget(backup_->location, 1);
    backup_->location_button =
        button(QStringLiteral("Yedek Konumu Seç"), [this] { choose_backup_folder(); });
    backup_->location_button->setEnabled(admin);
    location_row->addWidget(backup_->location_button, 0, Qt::AlignTop);
    layout->addLayout(location_row);

    backup_->database_status = label(QString(), QStringLiteral("subheading"));
    backup_->excel_status = label(QString(), QStringLiteral("subheading"));
    backup_->warning = label(QString());
    backup_->warning->setObjectName(QStringLiteral("backup_warning"));
    backup_->warning->setStyleSheet(QStringLiteral("color: #a07626;"));
    backup_->warning->hide();
    layout->addWidget(backup_->database_status);
    layout->addWidget(backup_->excel_status);
    layout->addWidget(backup_->warning);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* action :
         {button(
              QStringLiteral("Şimdi yedekle"), [this] { backup_now(); }, true),
          button(QStringLiteral("Şimdi Excel Yedeği Al"), [this] { excel_backup_now(); }),
          button(QStringLiteral("Yedeği geri yükle"), [this] { restore_backup(); }),
          button(QStringLiteral("Yedek Klasörünü Aç"), [this] { open_backup_folder(); })}) {
        action->setEnabled(admin);
        buttons->addWidget(action);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    backup_->files =
        table({QStringLiteral("Yedek dosyası"), QStringLiteral("Tarih"), QStringLiteral("Boyut")});
    backup_->files->setObjectName(QStringLiteral("backup_files"));
    backup_->tabs = new QTabWidget;
    backup_->tabs->setObjectName(QStringLiteral("backup_tabs"));
    backup_->tabs->addTab(backup_->files, QStringLiteral("Yedek dosyaları"));
    backup_->tabs->addTab(safety_tab(*backup_, admin, [this] { remove_safety_copy(); }),
                          QStringLiteral("Güvenlik yedekleri"));
    layout->addWidget(backup_->tabs, 1);
    layout->addWidget(label(QStringLiteral("Geri yüklemeden önce bütünlük doğrulanır ve mevcut "
                                           "verilerin güvenlik yedeği alınır. İşlem sonrası "
                                           "yeniden giriş gerekir. Otomatik yedekleme "
                                           "seçenekleri Ayarlar → Yedekleme bölümündedir."),
                            QStringLiteral("subheading")));

    backup_->automatic_progress = new QProgressBar;
    backup_->automatic_progress->setObjectName(QStringLiteral("automatic_backup_progress"));
    // Equal limits of 0 make the bar show ongoing activity instead of a share done, as the length
    // of an automatic backup is not known ahead.
    backup_->automatic_progress->setRange(0, 0);
    backup_->automatic_progress->setMaximumWidth(160);
    backup_->automatic_progress->setTextVisible(false);
    // The bar sits in the window's status bar and not in the page returned here, so it does not
    // depend on this page being the one in view.
    statusBar()->addPermanentWidget(backup_->automatic_progress);
    backup_->automatic_progress->hide();
    return widget;
}

// Reads the settings, folders and safety copies afresh and rewrites both tables and the changing
// texts. It keeps no state between calls, so the actions below call it after they write or delete
// a backup or change the folder.
void MainWindow::refresh_backup() {
    const Settings settings = s.settings();
    const QString folder = backups.folder();
    // The stored choice and the folder in use are kept apart: an empty choice changes the button's
    // caption and also silences the warning about a missing folder.
    const QString chosen = settings.value(QStringLiteral("backup_dir"));
    backup_->location->setText(QStringLiteral("Aktif yedek konumu:\n") + folder);
    backup_->location_button->setText(chosen.isEmpty() ? QStringLiteral("Yedek Konumu Seç")
                                                       : QStringLiteral("Konumu Değiştir"));

    const QString excel = backups.excel_folder();
    // The count covers only names with the automatic prefix in the folder now in use. Other
    // .backup files there appear in the table below but do not add to the number shown against the
    // maximum.
    backup_->database_status->setText(QStringList{
        QStringLiteral("Son otomatik DB yedeği: ") +
            display_date(settings.value(QStringLiteral("last_backup"))),
        QStringLiteral("Son yedek dosyası: ") + last_file_line(settings),
        QStringLiteral("Otomatik yedekleme: ") + settings.value(QStringLiteral("backup_mode")),
        QStringLiteral("Otomatik DB: %1 / %2")
            .arg(count_matching(folder, AUTO_DB_PREFIX + QStringLiteral("_*.backup")))
            .arg(MAX_AUTO_DB_BACKUPS)}
                                          .join(u'\n'));
    const QString last_excel = settings.value(QStringLiteral("last_excel_backup"));
    backup_->excel_status->setText(QStringList{
        QStringLiteral("Son haftalık Excel yedeği: ") +
            (last_excel.isEmpty() ? QStringLiteral("Henüz yedek yok") : display_date(last_excel)),
        QStringLiteral("Haftalık Excel: %1 / %2")
            .arg(count_matching(excel, AUTO_EXCEL_PREFIX + QStringLiteral("_*.xlsx")))
            .arg(MAX_AUTO_EXCEL_BACKUPS)}
                                       .join(u'\n'));

    // A stored warning comes first, then the missing folder, then the unreadable one; each later
    // text is used only while the line is still empty.
    QString warning = settings.value(QStringLiteral("backup_warning"));
    const bool exists = QFileInfo(folder).isDir();
    if (!exists && !chosen.isEmpty() && warning.isEmpty()) warning = FOLDER_GONE;
    QList<TableRow> rows;
    if (exists) {
        bool readable = list_files(folder, QStringLiteral(".backup"), rows);
        // A missing workbook folder is no failure: the table then holds the database copies alone.
        // If the workbook folder exists but cannot be read, the database rows already gathered are
        // still shown together with the warning.
        if (readable && QFileInfo(excel).isDir())
            readable = list_files(excel, QStringLiteral(".xlsx"), rows);
        if (!readable && warning.isEmpty()) warning = FOLDER_UNREADABLE;
    }
    backup_->warning->setText(warning);
    backup_->warning->setVisible(!warning.isEmpty());
    fill_table(backup_->files, rows, {2});
    // The names differ only at their end, in the time of writing.
    backup_->files->resizeColumnToContents(0);
    const std::vector<SafetyCopy> safety = backups.safety_copies();
    fill_table(backup_->safety, safety_rows(safety), {2});
    // Index 1 is the tab that build_backup adds second; a tab inserted before it would receive
    // this title instead.
    backup_->tabs->setTabText(1, QStringLiteral("Güvenlik yedekleri (%1)").arg(safety.size()));
}

void MainWindow::choose_backup_folder() {
    const QString chosen =
        modal::existing_folder(this, QStringLiteral("Yedek Konumu Seç"), backups.folder());
    // An empty path means the dialog was cancelled, and the folder stays as it was.
    if (chosen.isEmpty()) return;
    backups.set_folder(chosen);
    // Read back from the settings instead of reusing the chosen path, so that the settings page
    // shows the value as stored. That page or its field may not exist yet, hence the test on the
    // next line.
    const QString stored = s.settings().value(QStringLiteral("backup_dir"));
    if (settings_ && settings_->backup_dir) settings_->backup_dir->setText(stored);
    refresh_backup();
}

// The work fills a local variable by reference, which holds because with_progress returns only
// after its thread has ended. A failure is rethrown here, so neither the refresh nor a message
// follows a failed backup.
void MainWindow::backup_now() {
    s.admin();
    QString written;
    with_progress(this, QStringLiteral("Veritabanı yedeği alınıyor…"),
                  [&] { written = backups.create(); });
    // Refreshed before the message opens, so the new file is already listed behind it.
    refresh_backup();
    // A warning from the backup takes the place of the success message, so the user sees one
    // message and not both.
    if (!backups.last_warning().isEmpty())
        warn(QStringLiteral("Yerel güvenlik yedeği alındı"), backups.last_warning());
    else
        info(this, QStringLiteral("Yedek başarıyla oluşturuldu:\n") + written);
}

void MainWindow::excel_backup_now() {
    s.admin();
    QString written;
    with_progress(this, QStringLiteral("Excel yedeği hazırlanıyor…"),
                  [&] { written = backups.create_excel(false); });
    refresh_backup();
    info(this, QStringLiteral("Excel yedeği başarıyla oluşturuldu:\n") + written);
}

// The steps run from harmless to final: choose, validate, ask, wait for automatic copies, restore,
// sign out, close. Leaving before the restore, by cancelling or by a failed validation, keeps the
// session and the window as they are.
void MainWindow::restore_backup() {
    s.admin();
    const QString source =
        modal::open_file_name(this, QStringLiteral("Yedek seç"), backups.folder(),
                              QStringLiteral("ZEMBRA yedeği (*.backup);;SQLite (*.sqlite3)"));
    if (source.isEmpty()) return;
    // Validated before the question, so the user is not asked to confirm a file that is then
    // refused. The failure is rethrown from here and ends the method.
    with_progress(this, QStringLiteral("Yedek doğrulanıyor…"), [&] { backups.validate(source); });
    if (!confirm(this, QStringLiteral("Seçilen yedek mevcut verilerin yerini alacak. Önce mevcut "
                                      "veriler için güvenlik yedeği oluşturulacak. Devam "
                                      "edilsin mi?")))
        return;
    // An automatic copy under way reads the file that is about to be replaced.
    finish_automatic_backups();
    QString safety;
    with_progress(this, QStringLiteral("Yedek geri yükleniyor…"),
                  [&] { safety = backups.restore(source); });
    // Reached only when the restore did not throw. The flag is set before close(), so it already
    // holds while the window handles its closing.
    restored = true;
    // The accounts now come from the restored data, so the session of the earlier user cannot go
    // on.
    s.sign_out();
    info(this, QStringLiteral("Geri yükleme tamamlandı. Yedekteki kullanıcı hesabınızla yeniden "
                              "giriş yapın.\nGüvenlik yedeği: ") +
                   safety);
    close();
}

void MainWindow::remove_safety_copy() {
    s.admin();
    // The cell lookups below need a current row, since item() gives null for row -1; they rely on
    // selected having refused when none is chosen.
    const QString path = selected(backup_->safety).toString();
    const int row = backup_->safety->currentRow();
    // The path and these texts are taken before the question opens, so the file removed is the one
    // described even if the table is refilled in the meantime.
    const QString described =
        QStringList{backup_->safety->item(row, 1)->text(), backup_->safety->item(row, 0)->text(),
                    QFileInfo(path).fileName()}
            .join(u'\n');
    if (!confirm(this, QStringLiteral("Seçilen güvenlik yedeği kalıcı olarak silinecek:\n") +
                           described +
                           QStringLiteral("\nBu işlem geri alınamaz. Devam edilsin mi?")))
        return;
    backups.remove_safety_copy(path);
    refresh_backup();
}

void MainWindow::open_backup_folder() {
    const QString folder = backups.folder();
    // Tested first so that a missing folder gets advice the user can act on; openUrl reports only
    // whether it succeeded.
    if (!QFileInfo(folder).isDir())
        throw UserError(QStringLiteral(
            "Yedek klasörü bulunamadı. Disk bağlantısını kontrol edin veya yeni konum seçin."));
    // fromLocalFile makes a proper file URL of the path; parsed as a plain URL, the drive letter
    // in C:/Yedek would be taken for a scheme.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        throw UserError(QStringLiteral("Yedek klasörü açılamadı."));
}

}  // namespace zembra
