#pragma once

#include "app/smoke/step.h"

#include <vector>

namespace zembra::smoke {

// The steps of the acceptance run, grouped by the window they drive, in the order they run.
// A step name appears once; later steps name the earlier ones they need.
std::vector<Step> sign_in_steps_first();  // first-run set-up, sign-out, sign-in
std::vector<Step> settings_steps();       // company details and logo, a new user, a new PIN
std::vector<Step> customer_steps();       // a customer, a sale with a due date, a payment
std::vector<Step> follow_up_steps();      // the collections page, the overview, a reminder
std::vector<Step> notice_steps();         // the notice of a due reminder, answered
std::vector<Step> report_steps();         // a statement as PDF and printed, the report exported
std::vector<Step> import_steps();         // a small CSV and a small XLSX through the import dialog
std::vector<Step> deletion_steps();       // a customer deleted, its safety copy checked
std::vector<Step> backup_steps();   // a backup, its validation, the Excel copy, a restore, the data
std::vector<Step> company_steps();  // a second company, switched to and back
std::vector<Step> sign_out_steps();  // the sign-out that closes the main window
std::vector<Step> tray_steps();      // the tray program announcing while the main window is closed
std::vector<Step>
recovery_steps();  // a forgotten PIN reset with the recovery code, the last sign-out

// All of them, in order.
std::vector<Step> acceptance_steps();

// What both sign-ins do: the sign-in dialog answered with the administrator's PIN, then the
// main window, checked to be open for that user.
void sign_in(Run& run);
// "Oturumu kapat" in the main window; the window must end asking for a new cycle.
void sign_out(Run& run);

}  // namespace zembra::smoke
