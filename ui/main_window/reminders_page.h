#pragma once

namespace zembra {

// The widgets and last-read records of the reminders page ("Hatırlatmalar").
struct RemindersPage {};

}  // namespace zembra
