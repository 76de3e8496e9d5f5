// The local store's product list over arbitrary bytes: a list is read whole or refused with a
// reason, and what is read keeps to its limits.
#include "platform/store/LocalStore.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > platform::store::kMaxProductListBytes + 16) return 0;
    platform::store::ProductList list;
    std::string error;
    const bool read = platform::store::parseProductList(std::string(reinterpret_cast<const char*>(data), size), list, error);
    if (!read && (error.empty() || !list.products.empty())) __builtin_trap();
    std::set<std::string> ids;
    for (const auto& p : list.products) {
        if (p.product.id.empty() || p.product.id.size() > platform::store::kMaxProductIdLength) __builtin_trap();
        if (!ids.insert(p.product.id).second) __builtin_trap();
        if (!(p.product.price >= 0 && p.product.price <= 1e7)) __builtin_trap();
    }
    return 0;
}
