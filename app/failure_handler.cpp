#include "app/failure_handler.h"

#include "core/error.h"
#include "core/log.h"

#include <cstdlib>

namespace zembra {
namespace {

Presenter g_presenter;

QString message_of(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return failure_message(error);
    } catch (...) {
    }
    return QStringLiteral("Bilinmeyen hata");
}

}  // namespace

void install_failure_handler(Presenter presenter) {
    g_presenter = std::move(presenter);
    // A failure escaping a thread or a noexcept boundary cannot be survived; it is at least
    // recorded before the process ends.
    std::set_terminate([] {
        log::failure(QStringLiteral("Unhandled exception"), std::current_exception());
        std::abort();
    });
}

void handle_unhandled_failure(std::exception_ptr failure) {
    log::failure(QStringLiteral("Unhandled exception"), failure);
    if (g_presenter.critical)
        g_presenter.critical(QStringLiteral("Beklenmeyen hata: ") + message_of(failure) +
                             QStringLiteral("\nAyrıntı günlük dosyasına kaydedildi."));
}

}  // namespace zembra
