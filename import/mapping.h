#pragma once

#include "import/source.h"

namespace zembra::importer {

// A table is a movements table when one of its columns is mapped onto `customer_ref`.
Role role_by_mapping(const Mapping& mapping);

}  // namespace zembra::importer
