/*
 * Gathers the facts about this installation and turns them into text for people. Gathering and
 * wording are separate steps: one function runs the checks and fills a ServiceFacts, another turns
 * that into report lines without running the checks again. The start-up warning is built from a
 * Report alone. Values that could not be found stay absent in the facts and get their replacement
 * text only when the lines are written.
 */
#include "diagnostics/texts.h"
#include "platform/platform.h"

#include "core/config.h"
#include "core/log.h"
#include "diagnostics/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace zembra::diagnostics {
namespace {

QString local_time(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Takes seconds since the epoch, the unit found_file stores; 1.5 becomes 1500 milliseconds again
// before conversion.
QString local_time(double seconds) {
    return local_time(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0)));
}

QString answer(bool yes) {
    return yes ? QStringLiteral("Evet") : QStringLiteral("Hayır");
}

QString passed(bool ok) {
    return ok ? QStringLiteral("Başarılı") : QStringLiteral("Başarısız");
}

// Appends to the caller's list and relies on its place in the report: the blank lines it adds
// separate its own optional blocks, and the caller adds the ones around it.
void add_storage_lines(QStringList& lines, const ServiceFacts& facts) {
    const QString app = config::APP_NAME;
    const Report& report = facts.report;
    lines << QStringLiteral("Sandbox/Containment şüphesi: ") +
                 (report.sandboxed ? QStringLiteral("Var") : QStringLiteral("Yok"));
    // The answer and the count are independent: the root can be present without holding a copy,
    // and then the line ends after "Evet".
    QString vtroot =
        QStringLiteral("C:\\VTRoot tespit edildi mi: ") + answer(report.vtroot_present);
    if (!report.vtroot_matches.empty())
        vtroot += QStringLiteral(" (eşleşen sanallaştırılmış kopya: %1)")
                      .arg(report.vtroot_matches.size());
    lines << vtroot;
    QString store =
        QStringLiteral("VirtualStore tespit edildi mi: ") + answer(report.virtualstore_present);
    if (!report.virtualstore_matches.isEmpty())
        store += QStringLiteral(" (KORVA/Cari ile ilişkili %1 kayıt)")
                     .arg(report.virtualstore_matches.size());
    lines << store;
    // The candidates are other copies, without the active data file, so a single entry already
    // means more than one data file.
    lines << QStringLiteral("Birden fazla ") + app +
                 QStringLiteral(" veri dosyası tespit edildi mi: ") +
                 answer(!report.candidates.empty());
    if (!report.candidates.empty()) {
        lines << QString() << QStringLiteral("Diğer bulunan veri dosyaları:");
        for (const FoundFile& copy : report.candidates)
            lines << QStringLiteral("  - %1  (%2 bayt, %3)")
                         .arg(copy.path)
                         .arg(copy.size)
                         .arg(local_time(copy.modified));
    }
    // The suspicion means something only after a check that could be made. compare_paths sets the
    // real path together with the checked flag, so the empty fallback is not reached for a result
    // it built.
    if (report.redirection.checked && report.redirection.suspected)
        lines << QString() << QStringLiteral("Beklenen yol: ") + report.redirection.expected_path
              << QStringLiteral("Windows'un gerçekte kullandığı yol: ") +
                     report.redirection.real_path.value_or(QString());
}

}  // namespace

// Each finding adds one paragraph, and the separator appears only between two of them. With no
// finding the join of an empty list gives the empty string, which tells the caller that there is
// nothing to show.
QString startup_warning_text(const Report& report) {
    QStringList paragraphs;
    if (report.sandboxed) paragraphs << SANDBOX_MESSAGE;
    if (!report.candidates.empty()) {
        QStringList listing;
        for (const FoundFile& copy : report.candidates) {
            // Of seven copies the first five are listed, in the order of the report. The service
            // information lists them all, and the closing sentence sends the reader there.
            if (listing.size() == WARNING_LISTED_COPIES) break;
            listing << QStringLiteral("- %1  (%2 bayt)").arg(copy.path).arg(copy.size);
        }
        paragraphs << QStringLiteral("Birden fazla ") + config::APP_NAME +
                          QStringLiteral(" veri alanı tespit edildi:\n\n") + listing.join(u'\n') +
                          QStringLiteral(
                              "\n\nHiçbir dosya değiştirilmedi veya silinmedi. "
                              "Ayrıntılar için giriş yaptıktan sonra Ayarlar / Teknik "
                              "Servis Bilgileri bölümüne bakabilirsiniz.");
    }
    return paragraphs.join(QStringLiteral("\n\n—\n\n"));
}

ServiceFacts gather_service_facts(const QString& data_file,
                                  const std::function<QString()>& backup_folder) {
    ServiceFacts facts;
    facts.version = config::VERSION;
    facts.platform = platform_description();
    facts.executable = paths::shown(QCoreApplication::applicationFilePath());
    // Made absolute but not canonical, so a link in the path is shown as it was given and not as
    // its target.
    facts.data_file = paths::shown(QFileInfo(data_file).absoluteFilePath());
    facts.report = collect(data_file, QFileInfo(data_file).absolutePath());
    // Only the backup folder may fail without ending the whole report. The callback and the write
    // test share one try block, so a throw from either leads to the same undetermined state.
    try {
        const QString folder = backup_folder();
        facts.backup_folder = folder;
        // Not a passive look: when the folder exists, a probe file is written into it, read back
        // and removed.
        facts.backup_write_ok = check_backup_folder(folder);
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Backup folder undetermined"), failure);
        // The folder may already be set when the write test throws, so it is cleared to keep the
        // facts in agreement with the failed result.
        facts.backup_folder.reset();
        facts.backup_write_ok = false;
    }
    const QFileInfo file(data_file);
    // Size and time are set together or not at all; a missing data file leaves both absent, and
    // the report shows dashes.
    if (file.isFile()) {
        facts.data_size = file.size();
        facts.data_modified = file.lastModified();
    }
    facts.conflict = detect_multiple_install_locations();
    return facts;
}

QStringList service_lines(const ServiceFacts& facts) {
    const QString app = config::APP_NAME;
    QStringList lines;
    // Empty strings in the list are blank lines between the blocks of the report, so the order of
    // these statements is the layout.
    lines << app + QStringLiteral(" sürümü: ") + facts.version
          << platform::system_name() + QStringLiteral(" sürümü: ") + facts.platform
          << QStringLiteral("Uygulama dosyası: ") + facts.executable << QString();
    // One MB is 1048576 bytes here, with two decimals: 1572864 bytes give "1.50 MB".
    lines << QStringLiteral("Aktif Veri Dosyası: ") + facts.data_file
          << QStringLiteral("Veritabanı Boyutu: ") +
                 (facts.data_size
                      ? QString::number(static_cast<double>(*facts.data_size) / 1048576.0, 'f', 2) +
                            QStringLiteral(" MB")
                      : QStringLiteral("—"))
          << QStringLiteral("Son Değişiklik: ") + (facts.data_modified && facts.data_size
                                                       ? local_time(*facts.data_modified)
                                                       : QStringLiteral("—"))
          << QStringLiteral("Aktif Yedek Klasörü: ") + (facts.backup_folder
                                                            ? paths::shown(*facts.backup_folder)
                                                            : QStringLiteral("belirlenemedi"))
          << QString();
    lines << QStringLiteral("Veri klasörü yazma testi: ") + passed(facts.report.data_write_ok)
          << QStringLiteral("Yedek klasörü yazma testi: ") + passed(facts.backup_write_ok)
          << QString();
    add_storage_lines(lines, facts);
    // The conflict details follow the yes or no line and appear only when the running and the
    // registered folder are known to differ.
    lines << QString()
          << QStringLiteral("Birden fazla ") + app +
                 QStringLiteral(" kurulum klasörü tespit edildi mi: ") +
                 answer(facts.conflict.has_value());
    if (facts.conflict)
        lines << QStringLiteral("  - Şu an çalışan kopya: ") + facts.conflict->running_from
              << QStringLiteral("  - Güncel kayıtlı kurulum: ") + facts.conflict->registered_as
              << QStringLiteral("  - Bu bilgisayarda eski bir ") + app +
                     QStringLiteral(
                         " kopyası hâlâ çalışıyor olabilir. Görev Yöneticisi'nden "
                         "ZEMBRA.exe / KORVA_Cari_Reminder.exe işlemlerini kapatıp "
                         "bilgisayarı yeniden başlatmanız veya teknik servis ile "
                         "iletişime geçmeniz önerilir.");
    return lines;
}

QString platform_description() {
    // The arg call with several strings fills all markers in one pass, so a percent sign inside a
    // value is not taken for another marker.
    return QStringLiteral("%1-%2-%3 (%4)")
        .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture(),
             QSysInfo::prettyProductName());
}

}  // namespace zembra::diagnostics
