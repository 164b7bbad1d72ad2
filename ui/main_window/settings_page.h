#pragma once

namespace zembra {

// The widgets and last-read records of the settings page ("Ayarlar").
struct SettingsPage {};

}  // namespace zembra
