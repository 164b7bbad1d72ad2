/*
 * Turns a failure met while reading an import into a UserError that carries only a Turkish
 * sentence, while the library's own wording goes to the log. sqlite_sentence picks the sentence
 * from a result code, and library_refusal logs it with the detail and returns the error. It does
 * not throw, so the caller has to throw what it gets back.
 */
#include "import/refusal.h"

#include <QDebug>

#include <sqlite3.h>

namespace zembra::importer {

UserError library_refusal(const QString& sentence, const QString& detail) {
    // Qt's warnings go to the program's log.
    qWarning().noquote() << QStringLiteral("İçe aktarma reddedildi: %1 (%2)").arg(sentence, detail);
    return UserError(sentence);
}

QString sqlite_sentence(int code) {
    // Extended result codes keep their primary code in the low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_INTERRUPT:
            return QStringLiteral(
                "SQLite dosyasını okumak izin verilen işlem sınırını aştı; dosya aktarılamıyor.");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
            return QStringLiteral("Dosya bozuk ya da bir SQLite veritabanı değil.");
        case SQLITE_TOOBIG:
            return QStringLiteral(
                "SQLite dosyasında okunamayacak kadar büyük bir değer var; dosya aktarılamıyor.");
        case SQLITE_NOMEM:
            return QStringLiteral("SQLite dosyasını okumaya bellek yetmedi.");
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral(
                "SQLite dosyası açılamadı; dosyanın var olduğunu ve okunabildiğini denetleyin.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral(
                "SQLite dosyası başka bir program tarafından kullanılıyor; o programı kapatıp "
                "yeniden deneyin.");
        default:
            return QStringLiteral(
                "SQLite dosyası okunamadı; dosya bozuk ya da desteklenmeyen bir yapıda.");
    }
}

}  // namespace zembra::importer
