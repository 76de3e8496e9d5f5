// Segmented batch archive over arbitrary bytes: load it; when it loads, prepare the mesh, compute
// its boxes and save it again in both byte orders. The same bytes are also read as one segment
// geometry record in both byte orders.
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "scene/CBatchMesh.h"
#include "scene/SBatchSegment.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

namespace {

video::CNullDriver* driver() {
    static video::CNullDriver* d = new video::CNullDriver(nullptr, core::dimension2di(16, 16));
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    const void* bytes = size ? static_cast<const void*>(data) : "";

    io::IReadFile* file = io::createMemoryReadFile(bytes, static_cast<s32>(size), "fuzz.zip", false);
    auto* mesh = new scene::CBatchMesh();
    if (mesh->loadArchive(file, driver(), nullptr, nullptr)) {
        mesh->prepare();
        mesh->recalculateBoundingBoxes();
        mesh->recalculateSegmentBoundingBoxes();
        (void)mesh->getBoundingBox();
        for (u32 order = 0; order < 2; ++order) {
            io::CMemoryWriteFile out;
            mesh->saveArchive(&out, order, order == 1);
        }
    }
    mesh->drop();
    file->drop();

    for (int bigEndian = 0; bigEndian < 2; ++bigEndian) {
        io::IReadFile* record = io::createMemoryReadFile(bytes, static_cast<s32>(size), "fuzz.bin", false);
        boost::intrusive_ptr<scene::SBatchSegmentData> segment;
        if (scene::readSegmentData(segment, record, bigEndian != 0, driver())) {
            io::CMemoryWriteFile out;
            u32 vertexOffset = 0, headerSize = 0;
            scene::writeSegmentData(*segment, &out, bigEndian != 0, vertexOffset, headerSize);
        }
        record->drop();
    }
    return 0;
}
