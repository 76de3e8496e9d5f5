// The configuration script's address (the launcher's --multiplayer-config): any text is taken or
// refused with a reason, never a crash; a taken one has a scheme, a plain host, a real port and a
// path of printable characters without a query.
#include "net/COnlineSession.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool ok = online::CheckConfigurationHost(text, error);
    if (!ok && error.empty()) __builtin_trap();
    if (ok) {
        if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) __builtin_trap();
        const std::string rest = text.substr(text.find("//") + 2);
        const std::string host = rest.substr(0, rest.find('/'));
        for (char c : host)
            if (c == '@' || c == ' ' || c == '?' || c == '#' || c == '\0') __builtin_trap();
        for (char c : rest)
            if (c == '?' || c == '#' || static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
                __builtin_trap();
    }
    return 0;
}
