/*
 * Hands the fuzzer's bytes to the CSV reader; exceptions other than UserError escape and count as
 * findings.
 */
#include "fuzz/fuzz_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zembra::fuzzing::read_with(
        zembra::fuzzing::Reader::csv,
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
