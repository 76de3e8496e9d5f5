// The store server's product-list reply over arbitrary bytes: only complete records within the
// count are read, every number in its range, every id fits the pending item id.
#include "profile/StoreReplies.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > kMaxStoreReplyBytes + 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ProductListReply r = ParseProductListReply(text.c_str());
    if (r.kind != ProductListReply::kProducts && !r.products.empty()) __builtin_trap();
    if (r.products.size() > static_cast<size_t>(r.announced)) __builtin_trap();
    for (const KV_PRODUCT& p : r.products) {
        if (p.id.empty() || p.id.size() > kMaxServerProductId || p.id.find(',') != std::string::npos) __builtin_trap();
        if (p.amount < 0 || p.amount > kMaxPackAmount || p.promo < 0 || p.promo > kMaxPackAmount) __builtin_trap();
        if (!(p.price >= 0 && p.price <= kMaxPackPrice)) __builtin_trap();
    }
    return 0;
}
