// The peer-info parser on any display name: a parsed session's text builds back to a text that
// parses to the same host id and slots.
#include "net/BluetoothPeerInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CLanSession::FoundSession found;
    bool session = ParsePeerInfoText(text, found);
    if (session != (found.hostId > 0)) std::abort();
    if (found.name.size() > 255) std::abort();
    if (!session) return 0;
    CLanSession::FoundSession again;
    if (!ParsePeerInfoText(BuildPeerInfoText(found.hostId, found.name, found.room), again)) std::abort();
    if (again.hostId != found.hostId) std::abort();
    for (int n = 1; n <= 7; ++n)
        if (again.room.IsSlotUsed(n) != found.room.IsSlotUsed(n) ||
            (found.room.IsSlotUsed(n) && again.room.GetSlot(n) != found.room.GetSlot(n)))
            std::abort();
    return 0;
}
