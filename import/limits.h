#pragma once

#include "core/error.h"
#include "import/source.h"

namespace zembra::importer {

// The cells of one source read so far, against `MAX_CELLS`. Every reader charges each table's
// rows and columns as it goes, so memory grows with what is kept, never with what a file
// claims.
class CellBudget {
  public:
    void charge(qint64 cells) {
        used_ += cells;
        if (used_ > MAX_CELLS)
            throw UserError(
                QStringLiteral("Kaynak dosya 5.000.000 hücre (satır × sütun) "
                               "sınırını aşıyor."));
    }

    // Bytes of text copied out of the source. A file within the size limit holds no more than
    // that; only values repeated by the source's schema (a column default) could ask for more.
    void charge_bytes(qint64 bytes) {
        bytes_ += bytes;
        if (bytes_ > LIMIT)
            throw UserError(QStringLiteral("Kaynak dosyanın değerleri 64 MB sınırını aşıyor."));
    }

  private:
    qint64 used_ = 0;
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
