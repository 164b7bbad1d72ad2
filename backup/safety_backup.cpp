/*
 * Finds, lists and removes the backup files written before bulk changes. A file counts as a safety
 * copy by its name alone, which gives its purpose and time. Listing goes through the distinct
 * folders, keeps the names that parse and sorts them newest first. Both ways of removal start from
 * that list: pruning is bound by age and budget, while removal on request passes the admin check
 * and leaves an audit row.
 */
#include "backup/safety_backup.h"

#include "backup/backup.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "core/log.h"
#include "core/service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace zembra {
namespace {

const QString LOCAL_SUFFIX = QStringLiteral("_YEREL");

// What a file name says of a safety copy: its purpose and when it was written; absent for
// any other file, which is never listed or removed as one.
std::optional<std::pair<QString, QDateTime>> read_name(const QString& name) {
    // The first group is lazy, so a _YEREL ending falls to the second:
    // PRE_IMPORT_YEREL_2024-03-05_143000_123456.backup gives PRE_IMPORT, the local mark and
    // 14:30:00 on 5 March 2024. The last six digits must be there but are not used.
    static const QRegularExpression form(
        QStringLiteral("\\A(.+?)(_YEREL)?_(\\d{4}-\\d{2}-\\d{2}_\\d{6})_\\d{6}\\.backup\\z"));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch()) return std::nullopt;
    const QDateTime written =
        QDateTime::fromString(match.captured(3), QStringLiteral("yyyy-MM-dd_HHmmss"));
    // The pattern checks digits only: 2024-02-30 matches it and is turned away here.
    if (!written.isValid()) return std::nullopt;
    for (const auto& [prefix, purpose] : safety_purposes())
        if (match.captured(1) == prefix)
            return std::pair{match.captured(2).isEmpty()
                                 ? purpose
                                 : purpose + QStringLiteral(" (yerel güvenlik klasörü)"),
                             written};
    return std::nullopt;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& safety_purposes() {
    // read_name accepts these prefixes alone, so copies under a prefix missing here are neither
    // listed nor pruned.
    static const std::vector<std::pair<QString, QString>> purposes = {
        {PRE_DELETE_PREFIX, QStringLiteral("Cari silme öncesi")},
        {PRE_IMPORT_PREFIX, QStringLiteral("Veri içe aktarma öncesi")},
        {DEMO_CLEARING_PREFIX, QStringLiteral("Demo temizliği öncesi")},
        {PIN_RECOVERY_PREFIX, QStringLiteral("PIN sıfırlama öncesi")},
        {PRE_RESTORE_PREFIX, QStringLiteral("Geri yükleme öncesi")},
    };
    return purposes;
}

QString safety_backup(Backups& backups, const QString& prefix) {
    const QString written = backups.create(std::nullopt, prefix);
    // The new copy is in place: what follows only makes room and never fails the operation.
    try {
        backups.prune_safety_copies();
    } catch (const std::exception& failure) {
        log::failure(QStringLiteral("Old safety copies could not be pruned"), failure);
    }
    return written;
}

QStringList Backups::safety_folders() {
    QStringList found;
    QStringList folders = {QDir(data_folder()).filePath(QStringLiteral("fallback-backups")),
                           QDir(data_folder()).filePath(QStringLiteral("safety-backups"))};
    try {
        // Without this folder the two local ones are still searched.
        folders.prepend(folder());
    } catch (const UserError& failure) {
        log::warning(
            QStringLiteral("No backup folder for safety copies: %1").arg(failure.message()));
    }
    for (const QString& each : folders) {
        // Links are resolved, and a folder that does not exist gives an empty path. A folder
        // reached by two routes is thus listed once; twice would count its bytes double against
        // the budget.
        const QString canonical = QFileInfo(each).canonicalFilePath();
        if (!canonical.isEmpty() && QFileInfo(canonical).isDir() && !found.contains(canonical))
            found << canonical;
    }
    return found;
}

std::vector<SafetyCopy> Backups::safety_copies() {
    std::vector<SafetyCopy> copies;
    for (const QString& each : safety_folders()) {
        for (const QFileInfo& file :
             QDir(each).entryInfoList({QStringLiteral("*.backup")}, QDir::Files)) {
            const auto read = read_name(file.fileName());
            if (read)
                copies.push_back({file.absoluteFilePath(), read->first, read->second, file.size()});
        }
    }
    // Pruning walks this order backwards and relies on it to stop at the first young copy.
    std::stable_sort(copies.begin(), copies.end(), [](const SafetyCopy& a, const SafetyCopy& b) {
        return a.written > b.written;
    });
    return copies;
}

qint64 Backups::safety_budget() {
    bool ok = false;
    // An empty, non-numeric, overflowing or negative setting gives the default. Zero is accepted
    // and lets every copy past the keeping time go.
    const qint64 budget = stored_setting(SAFETY_BUDGET_KEY).trimmed().toLongLong(&ok);
    return ok && budget >= 0 ? budget : DEFAULT_SAFETY_BUDGET_BYTES;
}

void Backups::prune_safety_copies() {
    std::vector<SafetyCopy> copies = safety_copies();
    qint64 total = 0;
    for (const SafetyCopy& copy : copies) total += copy.bytes;
    const qint64 budget = safety_budget();
    // With a budget of 2 GiB and three copies of 1 GiB, aged 200, 120 and 10 days, the oldest is
    // removed; the remaining 2 GiB is not above the budget, so the loop ends.
    const QDateTime keep_from = clock::now().addDays(-SAFETY_KEEP_DAYS);
    // Oldest first; a copy younger than the keeping time ends the pruning, whatever the total.
    for (auto oldest = copies.rbegin(); oldest != copies.rend() && total > budget; ++oldest) {
        if (oldest->written >= keep_from) return;
        // After a failure the total stays as it was, so the next oldest copy is tried instead.
        if (!QFile::remove(oldest->path)) {
            log::warning(QStringLiteral("Could not remove old safety copy: %1").arg(oldest->path));
            continue;
        }
        total -= oldest->bytes;
        log::info(
            QStringLiteral("Removed old safety copy over the size budget: %1").arg(oldest->path));
    }
}

void Backups::remove_safety_copy(const QString& path) {
    service_.admin();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Matching resolved paths against a fresh list limits removal to what safety_copies finds; age
    // and budget play no part here.
    const std::vector<SafetyCopy> copies = safety_copies();
    const bool listed = !canonical.isEmpty() &&
                        std::any_of(copies.begin(), copies.end(), [&](const SafetyCopy& copy) {
                            return QFileInfo(copy.path).canonicalFilePath() == canonical;
                        });
    if (!listed) throw UserError(QStringLiteral("Güvenlik yedeği bulunamadı: %1").arg(path));
    // The audit row and the removal stand or fall together.
    service_.db().transaction([&](Connection& c) {
        service_.audit(c, QStringLiteral("Güvenlik yedeği silindi"), QStringLiteral("backup"),
                       std::nullopt, Json::object({{"file", canonical}}));
        // Comes after the audit row because a file's removal cannot be rolled back: if writing the
        // row throws, the file is still there.
        if (!QFile::remove(canonical))
            throw UserError(QStringLiteral("Güvenlik yedeği silinemedi: %1").arg(canonical));
    });
    log::info(QStringLiteral("Safety copy removed: %1").arg(canonical));
}

}  // namespace zembra
