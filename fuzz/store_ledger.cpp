// The delivered-transactions ledger over arbitrary bytes: a file is read only when it is whole
// and well formed, and what is read writes back to the same bytes.
#include "profile/StoreLedger.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    StoreLedger ledger;
    if (!ledger.Decode(data, size)) {
        if (!ledger.Entries().empty()) __builtin_trap();
        return 0;
    }
    if (ledger.Entries().size() > StoreLedger::kMaxEntries) __builtin_trap();
    if (ledger.Encode() != std::vector<uint8_t>(data, data + size)) __builtin_trap();
    return 0;
}
