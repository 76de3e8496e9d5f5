// Writes the seed corpus of the batch archive fuzz target: batch meshes of a few layouts (float and
// quantised positions, 8-, 16- and 32-bit indices, no indices, dynamic segments, an empty mesh)
// saved little- and big-endian, with and without streaming offsets, and a mesh whose batches load
// their materials from the archive's "materials.bdae".
//   batchseeds <corpus dir>
#include "AttributeSeeds.h"
#include "BatchArchiveWriter.h"
#include "CMemoryWriteFile.h"
#include "ToolSupport.h"
#include "scene/CBatchMesh.h"
#include "video/CNullDriver.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zorvik;

namespace {

using qxtools::adopt;

// Owner for the dynamic segments. setSegmentOwner gets the address of Box besides the owner
// itself, so an object must outlive the saving of its mesh; writeSeeds therefore keeps the owners
// in a list and drops them after the last layout.
class CSeedOwner : public scene::IBatchSegmentOwner {
public:
    core::aabbox3df Box{0.f, 0.f, 0.f, 1.f, 1.f, 1.f};
};

// Copies the bytes into memory from IBuffer's own allocator and hands that pointer to the driver;
// nothing here frees it. Empty input skips the allocation and the copy and passes a null pointer,
// size 0 and false as the last argument.
boost::intrusive_ptr<video::IBuffer> makeBuffer(video::IVideoDriver& driver, video::E_BUFFER_TYPE type,
                                                const std::vector<u8>& bytes) {
    const u32 size = static_cast<u32>(bytes.size());
    void* data = size ? video::IBuffer::allocateClientData(size) : nullptr;
    if (size) std::memcpy(data, bytes.data(), size);
    boost::intrusive_ptr<video::IBuffer> buffer;
    driver.createBuffer(buffer, type, video::EBU_CLIENT_ONLY, size, data, size != 0);
    return buffer;
}

// n vertices of float or 16-bit positions and a byte colour; triangles of separate vertices.
boost::intrusive_ptr<scene::CMeshBuffer> makeBatchBuffer(video::IVideoDriver& driver, u32 n, bool quantised,
                                                         u16 indexType) {
    // Three 16-bit values take 6 bytes and three floats 12; the stride adds 4 colour bytes, giving
    // 10 or 16.
    const u32 positionBytes = quantised ? 6 : 12;
    const u32 stride = quantised ? 10 : 16;
    std::vector<u8> vertices(n * stride);
    for (u32 v = 0; v < n; ++v) {
        u8* at = vertices.data() + v * stride;
        if (quantised) {
            const u16 p[3] = {static_cast<u16>(v), static_cast<u16>(v * 2), static_cast<u16>(v % 3)};
            std::memcpy(at, p, 6);
        } else {
            // The division is done on integers before the cast, so the three vertices of a
            // triangle share one z: vertices 3, 4 and 5 become (3, 1, 1), (4, 0, 1) and (5, 1, 1).
            const f32 p[3] = {static_cast<f32>(v), static_cast<f32>(v % 2), static_cast<f32>(v / 3)};
            std::memcpy(at, p, 12);
        }
        const u8 color[4] = {static_cast<u8>(v), 0x80, 0x40, 0xFF};
        std::memcpy(at + positionBytes, color, 4);
    }
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(
        video::getVertexAttributeMask(video::EVA_POSITION) | video::getVertexAttributeMask(video::EVA_COLOR0));
    boost::intrusive_ptr<video::IBuffer> vb = makeBuffer(driver, video::EBT_VERTEX, vertices);
    // Both attributes read the same interleaved buffer with the same stride and differ in offset:
    // in the float layout vertex 2 starts at byte 32 and its colour at byte 44. The entries go
    // position first, then colour, as in the mask above.
    video::SVertexStreamDescription d[2];
    d[0] = {vb.get(), 0, quantised ? video::EVAVT_USHORT : video::EVAVT_FLOAT, 3, static_cast<u16>(stride)};
    d[1] = {vb.get(), positionBytes, video::EVAVT_UBYTE, 4, static_cast<u16>(stride)};
    streams->setStreams(d, streams->getAttributeMask(), false);
    streams->setVertexCount(n);
    if (quantised) {
        streams->setFlags(static_cast<u16>(streams->getFlags() | video::EVSF_QUANTIZED_POSITION));
        video::SVertexDequantization& block = streams->getDequantizationBlocks()[0];
        block = {{0.5f, 0.5f, 0.5f}, {-1.f, 0.f, 1.f}};
    }

    boost::intrusive_ptr<scene::CMeshBuffer> buffer = adopt(new scene::CMeshBuffer());
    buffer->setVertexStreams(streams);
    const u32 indexSize = scene::getIndexTypeSize(indexType);
    // Stays null when the index type has no size, and the primitive stream below is then built
    // without an index buffer.
    boost::intrusive_ptr<video::IBuffer> ib;
    if (indexSize) {
        std::vector<u8> indices(n * indexSize);
        // Index i is simply i, as triangles share no vertices. The first indexSize bytes of i are
        // its low bytes on a little-endian host, which this copy relies on: 5 gives 05 00 for
        // 16-bit indices. The indices must also fit the type; the largest batch here has 9
        // vertices.
        for (u32 i = 0; i < n; ++i) std::memcpy(indices.data() + i * indexSize, &i, indexSize);
        ib = makeBuffer(driver, video::EBT_INDEX, indices);
    }
    buffer->getPrimitiveStream() =
        video::SPrimitiveStream(ib, 0, n, 0, n, indexType, video::EPT_TRIANGLES);
    return buffer;
}

// One mesh shape to save. Batches of {{false, true, false}, {true}} means two batches, the first
// with three segments of which the middle one is dynamic, so buffers of 9 and 3 vertices.
struct SLayout {
    const char* Name;
    std::vector<std::vector<bool>> Batches; // per batch, per segment (one triangle each): dynamic
    bool Quantised;
    u16 IndexType;
};

bool writeSeeds(const std::filesystem::path& dir) {
    // The null driver renders nothing and needs no window; it is here because the vertex and index
    // buffers are created through a driver.
    boost::intrusive_ptr<video::CNullDriver> driver = adopt(new video::CNullDriver(nullptr, core::dimension2di(16, 16)));

    const SLayout layouts[] = {
        {"empty", {}, false, video::EIT_16BIT},
        {"float16", {{false, false}, {false}}, false, video::EIT_16BIT},
        {"quantised8", {{false, false, false}}, true, 0},
        {"float32", {{false}, {false, false}}, false, video::EIT_32BIT},
        {"noindex", {{false, false}}, false, video::EIT_NONE},
        {"dynamic", {{false, true, false}, {true}}, false, video::EIT_16BIT},
    };
    // Holds the reference from each new CSeedOwner, so a return placed before the drop loop below
    // has to drop them first, as the failed save does.
    std::vector<CSeedOwner*> owners;
    int written = 0;
    for (const SLayout& layout : layouts) {
        boost::intrusive_ptr<scene::CBatchMesh> mesh = adopt(new scene::CBatchMesh());
        for (const std::vector<bool>& segments : layout.Batches) {
            // The batch comes first because its segments name it by this number; its buffer
            // follows once the segments are added.
            const u32 b = mesh->addBatch();
            for (bool dynamic : segments) {
                // One triangle per segment, so these counts summed over a batch must match the
                // size of its buffer: two segments, 6 vertices.
                const u32 id = mesh->addSegment(3, 3, static_cast<s16>(b));
                if (dynamic) {
                    owners.push_back(new CSeedOwner());
                    mesh->setSegmentOwner(id, owners.back(), &owners.back()->Box);
                }
            }
            mesh->setBatch(b, makeBatchBuffer(*driver, 3 * static_cast<u32>(segments.size()), layout.Quantised,
                                              layout.IndexType),
                           nullptr);
        }
        mesh->prepare();
        mesh->recalculateBoundingBoxes();
        mesh->recalculateSegmentBoundingBoxes();
        // Order 0 is saved as _le and 1 as _be, each with streaming off and on, so a layout gives
        // four files, such as float16_be_streaming.zip.
        for (u32 order = 0; order < 2; ++order) {
            for (int streaming = 0; streaming < 2; ++streaming) {
                io::CMemoryWriteFile out;
                if (!mesh->saveArchive(&out, order, streaming != 0)) {
                    std::fprintf(stderr, "batchseeds: could not save %s\n", layout.Name);
                    for (CSeedOwner* owner : owners) owner->drop();
                    return false;
                }
                const std::string name = std::string(layout.Name) + (order ? "_be" : "_le") +
                                         (streaming ? "_streaming" : "") + ".zip";
                std::ofstream file(dir / name, std::ios::binary);
                file.write(reinterpret_cast<const char*>(out.getData()), out.getSize());
                ++written;
            }
        }
    }
    for (CSeedOwner* owner : owners) owner->drop();

    // An opaque and a blended batch with materials of one inline effect.
    const char* withMaterials = R"json({
      "materials": {
        "effects": {"effects": [
          {"name": "Seed Colour", "techniques": [{"name": "Default", "passes": [{
            "glsl": {"vertex": {"name": "seed.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nvarying vec4 v;\nvoid main() { v = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }"},
                     "fragment": {"name": "seed.fsh", "source": "precision mediump float;\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }"}}}]}]},
          {"name": "Seed Glass", "techniques": [{"name": "Default", "passes": [{
            "renderState": {"blend": true, "blendSrc": "Source Alpha", "blendDst": "1 - Source Alpha", "depthWrite": false},
            "glsl": {"vertex": {"name": "seed.vsh", "source": "attribute vec4 Vertex;\nattribute vec4 Color;\nuniform mat4 WorldViewProjectionMatrix;\nvarying vec4 v;\nvoid main() { v = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }"},
                     "fragment": {"name": "seed.fsh", "source": "precision mediump float;\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }"}}}]}]}]},
        "list": [{"name": "Ground", "effect": "Seed Colour"}, {"name": "Glass", "effect": "Seed Glass"}]},
      "batches": [
        {"material": 0, "quads": [{"origin": [0, 0, 0], "size": [2, 2], "color": "FF808080"},
                                  {"origin": [3, 0, 0], "size": [2, 2], "color": "FF406080"}]},
        {"material": 1, "quads": [{"origin": [0, 1, 3], "size": [4, 1], "color": "80FFFFFF"}]}]})json";
    Json::Value source;
    std::string archive, error;
    // Parsing must succeed before building starts, as || stops at the first failure; both steps
    // report through the same error text.
    if (!platform::json::ParseJson(withMaterials, source, &error, qxtools::descriptionJsonRules()) ||
        !qxtools::buildBatchArchive(source, ".", archive, &error)) {
        std::fprintf(stderr, "batchseeds: materials seed: %s\n", error.c_str());
        return false;
    }
    std::ofstream(dir / "materials_le.zip", std::ios::binary).write(archive.data(), static_cast<std::streamsize>(archive.size()));
    // Six layouts of four files and this one make 25 in the message below.
    ++written;
    std::printf("batchseeds: %d seeds in %s\n", written, dir.string().c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "batchseeds", writeSeeds); }
