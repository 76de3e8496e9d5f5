// Attribute blocks read from arbitrary XML, every value read back, and the container written again.
#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

namespace {

// Reads every value of the current group in every form, then the child groups.
void readAll(io::IAttributes* a, int depth) {
    for (s32 i = 0; i < a->getAttributeCount(); ++i) {
        (void)a->getStringAt(i);
        (void)a->getStringWAt(i);
        (void)a->getIntAt(i);
        (void)a->getFloatAt(i);
        (void)a->getBoolAt(i);
        (void)a->getColorAt(i);
        (void)a->getMatrixAt(i);
        (void)a->getQuaternionAt(i);
        (void)a->getRectAt(i);
        (void)a->getPlaneAt(i);
        (void)a->getArrayAt(i);
        (void)a->getEnumAt(i);
        u8 bytes[8];
        a->getBinaryAt(i, bytes, sizeof(bytes));
    }
    if (depth > 64) return;
    for (s32 j = 0; j < a->getGroupCount(); ++j) {
        a->enterGroupAt(j);
        readAll(a, depth + 1);
        a->endGroup();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Written indentation grows with the square of the depth; keep inputs small.
    if (size > (1u << 16)) return 0;
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.xml", false);
    if (!file) return 0;
    io::IXMLReader* reader = io::createXMLReader(file);
    file->drop();
    if (!reader) return 0;

    io::CAttributes* attributes = new io::CAttributes(nullptr);
    io::CAttributesXMLReader(reader, false, nullptr).read(attributes);
    reader->drop();
    while (!attributes->getGroupName().empty()) attributes->endGroup();
    readAll(attributes, 0);

    io::CMemoryWriteFile* out = new io::CMemoryWriteFile;
    io::IXMLWriter* writer = io::createXMLWriter(out);
    io::CAttributesXMLWriter(writer, true, nullptr).write(attributes);
    writer->drop();
    out->drop();
    attributes->drop();
    return 0;
}
