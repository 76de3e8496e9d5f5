// The store's two files over arbitrary bytes (byte 0 even: SecurityItems.info, odd:
// Transaction.info): a file is read only when its lengths cover it exactly, and what is read
// writes back to the same bytes.
#include "profile/StoreFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const uint8_t* bytes = data + 1;
    const std::size_t n = size - 1;
    if (data[0] % 2 == 0) {
        SecurityItems items;
        if (DecodeSecurityItems(bytes, n, items)) {
            const std::vector<uint8_t> again = EncodeSecurityItems(items.deviceId, items.receipt);
            if (again != std::vector<uint8_t>(bytes, bytes + n)) __builtin_trap();
        }
    } else {
        TransactionRecord record;
        if (DecodeTransactionInfo(bytes, n, record)) {
            const std::vector<uint8_t> again = EncodeTransactionInfo(record.deviceId, record.productId);
            if (again != std::vector<uint8_t>(bytes, bytes + n)) __builtin_trap();
        }
    }
    return 0;
}
