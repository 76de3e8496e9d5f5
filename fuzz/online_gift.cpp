// The gift reader over arbitrary message bodies: a gift to credit always has a type and an
// amount of at least 1.
#include "net/QuellariumManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    QuellariumManager::Gift gift;
    if (QuellariumManager::ReadGift(body, gift) && (gift.type.empty() || gift.amount < 1)) std::abort();
    return 0;
}
