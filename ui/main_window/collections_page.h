#pragma once

namespace zembra {

// The widgets and last-read records of the collections page ("Tahsilat Takip").
struct CollectionsPage {};

}  // namespace zembra
