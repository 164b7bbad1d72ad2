/*
 * Joins the groups into one list in running order; later groups build on the data and the Facts
 * that earlier ones leave behind.
 */
#include "app/smoke/steps.h"

namespace zembra::smoke {

std::vector<Step> acceptance_steps() {
    std::vector<Step> steps;
    for (auto&& group :
         {sign_in_steps_first(), settings_steps(), customer_steps(), follow_up_steps(),
          notice_steps(), report_steps(), import_steps(), deletion_steps(), backup_steps(),
          company_steps(), sign_out_steps(), tray_steps(), recovery_steps()})
        steps.insert(steps.end(), group.begin(), group.end());
    return steps;
}

}  // namespace zembra::smoke
