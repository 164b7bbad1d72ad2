#pragma once

#include <QString>

#include <cstdint>

namespace zembra::bench {

struct GeneratorOptions {
    QString path;
    std::uint64_t seed = 20240315;
    int customers = 20000;
    int movements = 1000000;
    int years = 5;
};

// Builds a data file that looks like years of use: movements in time order across customers
// of very different activity, a third of the sales on account dated, payments that cover part
// of what is owed, a few deleted entries, and the automatic reminders of the dated sales.
void generate(const GeneratorOptions& options);

}  // namespace zembra::bench
