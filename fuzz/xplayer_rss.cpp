// The feed reader over whatever the XML parser makes of arbitrary bytes.
#include "Online/RssFeed.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    slim::XmlDocument doc;
    doc.loadFromMemory(bytes.data(), bytes.size());
    std::list<RssChannel> channels;
    if (const slim::XmlNode* rss = doc.findChild("rss")) rss::read(channels, rss);
    size_t items = 0;
    for (const RssChannel& channel : channels) items += channel.items.size();
    if (items > size) std::abort();
    return 0;
}
