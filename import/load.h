#pragma once

#include "import/limits.h"
#include "import/source.h"

namespace zembra::importer {

// The tables of a Terkon backup's bytes: the container, then the currency of its general file,
// then every company file's tables in Terkon mode.
void read_exa(const QByteArray& bytes, Source& source, ReadBudget& budget,
              const Progress& progress = {});

}  // namespace zembra::importer
