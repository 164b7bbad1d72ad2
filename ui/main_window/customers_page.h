#pragma once

namespace zembra {

// The widgets and last-read records of the customers page ("Cariler").
struct CustomersPage {};

}  // namespace zembra
