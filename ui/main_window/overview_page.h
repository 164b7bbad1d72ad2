#pragma once

namespace zembra {

// The widgets and last-read records of the overview page ("Genel Bakış").
struct OverviewPage {};

}  // namespace zembra
