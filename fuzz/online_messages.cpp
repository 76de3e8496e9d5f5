// The retrieve reply over arbitrary bytes: never more records than the reply has elements, and a
// reply that is not JSON gives none.
#include "OnlineLib/Pellin.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<KVonlineLib::PellinRetrieveMessagesEvent::Message> messages;
    const bool read = KVonlineLib::PellinComponent::ReadMessages(body, messages);
    if (!read && !messages.empty()) std::abort();
    if (messages.size() > size) std::abort();
    for (const auto& m : messages)
        for (const auto& [name, value] : m.extras)
            if (name == "id" || name == "body" || name == "payload") std::abort();
    return 0;
}
