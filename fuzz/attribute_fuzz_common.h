// Arbitrary bytes read as attribute XML into a fresh container, back at its top group.
#pragma once

#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "IReadFile.h"
#include "IXMLReader.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>

// Null for inputs over 64 KiB (written indentation grows with the square of the depth) or when no
// reader can be made.
inline boost::intrusive_ptr<zorvik::io::CAttributes> readFuzzAttributes(const std::uint8_t* data, std::size_t size) {
    using namespace zorvik;
    if (size > (1u << 16)) return nullptr;
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.xml", false);
    if (!file) return nullptr;
    io::IXMLReader* reader = io::createXMLReader(file);
    file->drop();
    if (!reader) return nullptr;
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(nullptr), false);
    io::CAttributesXMLReader(reader, false, nullptr).read(attributes.get());
    reader->drop();
    while (!attributes->getGroupName().empty()) attributes->endGroup();
    return attributes;
}
