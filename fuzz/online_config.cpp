// The configuration reader over arbitrary bytes: a second reading of the same reply adds nothing
// and changes no stored value.
#include "OnlineLib/Uzo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> values;
    const bool read = KVonlineLib::UzoComponent::ReadConfiguration(body, values);
    if (!read && !values.empty()) std::abort();
    std::map<std::string, std::string> again = values;
    KVonlineLib::UzoComponent::ReadConfiguration(body, again);
    if (again != values) std::abort();
    return 0;
}
