/*
 * Tells whether a page's last computation still holds, by comparing the remembered company,
 * deadline and data stamp with the present. Before the first mark, or after forget, the answer is
 * no.
 */
#include "ui/main_window/freshness.h"

#include "core/clock.h"
#include "core/service.h"

namespace zembra {

DataStamp Freshness::stamp(Service& service) {
    return data_stamp(service.db().connection());
}

void Freshness::mark(Service& service, const DataStamp& before, const QDateTime& valid_until) {
    stamp_ = before;
    company_ = service.company_id();
    until_ = valid_until;
}

bool Freshness::current(Service& service) const {
    return stamp_ && company_ == service.company_id() && clock::now() < until_ &&
           *stamp_ == stamp(service);
}

}  // namespace zembra
