/*
 * Runs the storage checks one after another and gathers their results in a single report. From
 * these it derives whether the program appears to run in a redirected environment, and it logs a
 * warning for that and for a failed write test.
 */
#include "core/log.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/paths.h"
#include "platform/storage.h"

namespace zembra::diagnostics {

// The extern declaration in diagnostics.h gives this constant external linkage; a const at
// namespace scope would otherwise be visible in this source file alone.
const QString SANDBOX_MESSAGE = QStringLiteral(
    "ZEMBRA güvenlik yazılımı tarafından izole veya sanallaştırılmış bir ortamda çalıştırılıyor "
    "olabilir.\n\n"
    "Bu durum verilerinizin Windows'ta görünen klasörden farklı bir alana kaydedilmesine neden "
    "olabilir.\n\n"
    "Lütfen ZEMBRA'yu kullandığınız güvenlik yazılımında güvenilir uygulama olarak işaretleyin "
    "veya teknik servis ile iletişime geçin.\n\n"
    "Verilerinize herhangi bir otomatik müdahale yapılmadı.");

Report collect(const QString& db_path, const QString& data_dir) {
    Report report;
    report.redirection = detect_redirection(db_path);
    // vtroot_mirrors expects a canonical path, so the conversion happens here, while the other
    // checks receive db_path as given.
    const Mirrors mirrors =
        vtroot_mirrors(paths::canonical(db_path), platform::sandbox_mirror_root());
    report.vtroot_present = mirrors.present;
    report.vtroot_matches = mirrors.matches;
    const StoreSignal store = virtualstore_signal(platform::redirection_store());
    report.virtualstore_present = store.found;
    report.virtualstore_matches = store.matches;
    report.candidates = find_candidate_databases(db_path);
    report.data_write_ok = write_read_test(data_dir);
    // A failed write test is logged and reported but doesn't by itself mark the environment as
    // sandboxed.
    if (!report.data_write_ok)
        log::warning(QStringLiteral("DATA_PATH_WRITE_TEST_FAILED: %1").arg(paths::shown(data_dir)));

    // The mere presence of the mirror root or of the store says nothing about this program.
    report.sandboxed = report.redirection.suspected || !report.vtroot_matches.empty() ||
                       report.virtualstore_present;
    if (report.sandboxed)
        log::warning(QStringLiteral("SANDBOX_OR_VIRTUALIZATION_DETECTED: expected=%1 real=%2 "
                                    "vtroot_matches=%3 virtualstore_matches=%4")
                         .arg(report.redirection.expected_path,
                              report.redirection.real_path.value_or(QStringLiteral("unknown")))
                         .arg(report.vtroot_matches.size())
                         .arg(report.virtualstore_matches.size()));
    return report;
}

}  // namespace zembra::diagnostics
