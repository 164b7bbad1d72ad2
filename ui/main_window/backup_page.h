#pragma once

namespace zembra {

// The widgets and last-read records of the backup page ("Yedekleme").
struct BackupPage {};

}  // namespace zembra
