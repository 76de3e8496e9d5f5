// Attribute blocks read from arbitrary XML, every value read back, and the container written again.
#include "attribute_fuzz_common.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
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
    const boost::intrusive_ptr<io::CAttributes> attributes = readFuzzAttributes(data, size);
    if (!attributes) return 0;
    readAll(attributes.get(), 0);

    io::CMemoryWriteFile* out = new io::CMemoryWriteFile;
    io::IXMLWriter* writer = io::createXMLWriter(out);
    io::CAttributesXMLWriter(writer, true, nullptr).write(attributes.get());
    writer->drop();
    out->drop();
    return 0;
}
