// The locator's answer over arbitrary bytes: a well-formed answer has a host without a colon and
// is written back as the same host, a colon and a port of 0 to 65535.
#include "OnlineLib/Strovel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string host;
    uint16_t port = 0;
    if (!KVonlineLib::StrovelComponent::ReadAnswer(body, host, port)) return 0;
    if (host.empty() || host.find(':') != std::string::npos) std::abort();
    if (body.compare(0, host.size() + 1, host + ":") != 0) std::abort();
    return 0;
}
