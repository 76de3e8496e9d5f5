// The store server's promotion reply over arbitrary bytes: a document is read whole or refused
// with a reason, and every promotion read has its numbers in range.
#include "profile/StoreReplies.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > kMaxStoreReplyBytes + 16) return 0;
    PromoReply reply;
    std::string error;
    const bool read = ParsePromoReply(reinterpret_cast<const char*>(data), size, reply, &error);
    if (!read && (error.empty() || !reply.promos.empty())) __builtin_trap();
    for (const PromoRecord& p : reply.promos)
        if (p.percent < 0 || p.percent > 100 || p.start.size() > kMaxServerText) __builtin_trap();
    return 0;
}
