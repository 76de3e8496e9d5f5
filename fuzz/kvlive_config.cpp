// The portal's configuration file over arbitrary bytes: never more than the bounds, and the host
// and path always taken from the URL.
#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/KVXPlayerWebComponent.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        kvlive::PortSetPrintSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kvlive::KVXPlayerConfig c = kvlive::ParseConfigText(text);
    if (c.url.size() > 255 || c.version.size() > 255 || c.gameVersion.size() > 255) std::abort();
    if (!c.host.empty() && c.url.find("//" + c.host) == std::string::npos) std::abort();
    if (!c.path.empty() && (c.path[0] != '/' || c.url.compare(c.url.size() - c.path.size(), c.path.size(), c.path) != 0))
        std::abort();
    return 0;
}
