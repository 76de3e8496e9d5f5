// Both XML readers over arbitrary bytes: every node, every attribute lookup.
#include "IReadFile.h"
#include "IXMLReader.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

namespace {

// Takes over the reader and drops it at the end; a null reader is simply skipped. The guard bounds
// the number of nodes visited.
template <typename Reader, typename CharT>
void walk(Reader* reader, const CharT* probeName) {
    if (!reader) return;
    unsigned guard = 0;
    while (reader->read() && ++guard < 1000000) {
        (void)reader->getNodeType();
        (void)reader->getNodeName();
        (void)reader->isEmptyElement();
        const u32 count = reader->getAttributeCount();
        // Runs one past the last attribute on purpose, so the index lookups must also cope with an
        // index equal to the count.
        for (u32 i = 0; i <= count; ++i) {
            const s32 idx = static_cast<s32>(i);
            const CharT* name = reader->getAttributeName(idx);
            (void)reader->getAttributeValue(idx);
            (void)reader->getAttributeValueAsFloat(idx);
            (void)reader->getAttributeValueAsInt(idx);
            // Looks the attribute up again by the name just returned, which takes the path by name
            // instead of by index.
            if (name) {
                (void)reader->getAttributeValue(name);
                (void)reader->getAttributeValueAsFloat(name);
                (void)reader->getAttributeValueAsInt(name);
            }
        }
        (void)reader->getAttributeValueSafe(probeName);
    }
    reader->drop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.xml", false);
    if (!file) return 0;
    walk(io::createXMLReader(file), L"name");
    // The first reader has consumed the file, so the second needs it rewound to see the same
    // bytes.
    file->seek(0);
    walk(io::createXMLReaderUTF8(file), "name");
    file->drop();
    return 0;
}
