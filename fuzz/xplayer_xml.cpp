// The XML parser over arbitrary bytes: the tree it leaves (whole or cut by a failure) is walked
// and every text is read, so an over-read or a broken parent link shows.
#include "Online/SlimXml.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past the end is caught.
    std::vector<char> bytes(data, data + size);
    slim::XmlDocument doc;
    doc.loadFromMemory(bytes.data(), bytes.size());
    size_t total = 0;
    std::vector<const slim::XmlNode*> pending{&doc};
    while (!pending.empty()) {
        const slim::XmlNode* node = pending.back();
        pending.pop_back();
        total += node->getName().size() + node->getValue().size();
        for (size_t i = 0; i < node->getAttributeCount(); ++i) total += node->getAttribute(i)->value.size();
        for (size_t i = 0; i < node->getChildCount(); ++i) {
            if (node->getChild(i)->getParent() != node) std::abort();
            pending.push_back(node->getChild(i));
        }
    }
    if (total > size) std::abort();
    return 0;
}
