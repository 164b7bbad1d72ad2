#pragma once

#include <QString>

#include <cstdint>

namespace zembra::bench {

// The shape of the generated business.
enum class Profile {
    // Payments that cover most of what is owed: a few open dated debits per busy customer.
    Usual,
    // Payments that cover a small part of what is owed: many open dated debits, a long
    // collection list.
    ManyOpen,
};

struct GeneratorOptions {
    QString path;
    std::uint64_t seed = 20240315;
    int customers = 20000;
    int movements = 1000000;
    int years = 5;
    Profile profile = Profile::Usual;
};

// Builds a data file that looks like years of use: movements in time order across customers
// of very different activity, a third of the sales on account dated, payments that cover part
// of what is owed, a few deleted entries, and the automatic reminders of the dated sales.
void generate(const GeneratorOptions& options);

}  // namespace zembra::bench
