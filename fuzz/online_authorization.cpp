// The authorization reply over arbitrary bytes: the token changes only when the reply brings one.
#include "OnlineLib/Tavon.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string token = "previous";
    bool hasToken = true;
    const bool read = KVonlineLib::TavonComponent::ReadAuthorization(body, token, hasToken);
    if (!hasToken && token != "previous") std::abort();
    if (!read && hasToken) std::abort();
    return 0;
}
