#pragma once

#include "core/error.h"
#include "import/source.h"

namespace zembra::importer {

// What the rows of one source keep in memory, against `MAX_KEPT_BYTES`, and the text copied
// out of an SQLite source, against `LIMIT`. Every reader charges each row as it keeps it, so
// memory grows with what is kept, never with what a file claims.
class ReadBudget {
  public:
    void keep(const Row& row) { keep_bytes(row.kept_bytes()); }
    void keep_bytes(qint64 bytes) {
        kept_ += bytes;
        if (kept_ > MAX_KEPT_BYTES)
            throw UserError(
                QStringLiteral("Kaynak dosyanın satırları belleğe alınamayacak kadar yer tutuyor "
                               "(256 MB sınırı); dosyayı birkaç parçaya bölerek aktarın."));
    }

    // Bytes of text copied out of the source. A file within the size limit holds no more than
    // that; only values repeated by the source's schema (a column default) could ask for more.
    void charge_bytes(qint64 bytes) {
        bytes_ += bytes;
        if (bytes_ > LIMIT)
            throw UserError(QStringLiteral("Kaynak dosyanın değerleri 64 MB sınırını aşıyor."));
    }

  private:
    qint64 kept_ = 0;
    qint64 bytes_ = 0;
};

inline void check_columns(qsizetype columns) {
    if (columns > MAX_COLUMNS)
        throw UserError(QStringLiteral("Tablo 1.000 sütun sınırını aşıyor."));
}

inline UserError too_many_rows() {
    return UserError(QStringLiteral("Satır sınırı aşıldı"));
}

}  // namespace zembra::importer
