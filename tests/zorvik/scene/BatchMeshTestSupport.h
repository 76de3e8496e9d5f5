// Support for the batch mesh and batch archive tests: batch meshes made by code (every vertex
// carries a unique x so that moved geometry can be traced), dynamic owners, archive bytes in and
// out of memory and member-by-member rebuilding of archives.
#pragma once

#include "CMemoryWriteFile.h"
#include "CZipReader.h"
#include "CZipWriter.h"
#include "IReadFile.h"
#include "RenderListTestSupport.h"
#include "zorvik/io/IoTestSupport.h"
#include "scene/CBatchMesh.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace batchmeshtest {

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;
using rendertest::adopt;

// Moves a segment; its box is what the mesh reads for it.
class CTestOwner : public IBatchSegmentOwner {
public:
    core::aabbox3df Box;
};

struct SSegmentLayout {
    u32 Triangles = 1;
    bool Dynamic = false;
};

struct SBatchLayout {
    bool Transparent = false;
    std::vector<SSegmentLayout> Segments;
};

// The x of every vertex of a segment, by segment id, as built.
using SegmentVertices = std::map<u32, std::vector<f32>>;

class BatchMeshFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = adopt(new CNullDriver(nullptr, core::dimension2di(64, 64)));
        Solid = rendertest::makeSceneRenderer(Driver.get(), "BatchSolid", false);
        Blend = rendertest::makeSceneRenderer(Driver.get(), "BatchBlend", true);
        SolidMaterial = CMaterial::allocate(Solid, "solid");
        BlendMaterial = CMaterial::allocate(Blend, "blend");
    }
    void TearDown() override {
        Owners.clear();
        SolidMaterial = nullptr;
        BlendMaterial = nullptr;
        Solid = nullptr;
        Blend = nullptr;
        Driver = nullptr;
    }

    // A buffer of float positions and a colour with 16-bit indices.
    boost::intrusive_ptr<CMeshBuffer> makeBuffer(const std::vector<batchtest::Vec3>& positions,
                                                 const std::vector<u16>& indices) {
        batchtest::SGeometry g = batchtest::makeGeometry(Driver.get(), positions, 0xFF336699, indices, EPT_TRIANGLES);
        boost::intrusive_ptr<CMeshBuffer> buffer = adopt(new CMeshBuffer());
        buffer->setVertexStreams(g.Streams);
        buffer->getPrimitiveStream() = g.Primitives;
        return buffer;
    }

    // Batches of segments of separate triangles. Vertex x values are unique (a running counter),
    // y is the batch, z the segment id; dynamic segments get an owner with a box far out on z.
    boost::intrusive_ptr<CBatchMesh> build(const std::vector<SBatchLayout>& batches) {
        boost::intrusive_ptr<CBatchMesh> mesh = adopt(new CBatchMesh());
        f32 x = 0.f;
        for (const SBatchLayout& layout : batches) {
            const u32 b = mesh->addBatch();
            std::vector<batchtest::Vec3> positions;
            std::vector<u16> indices;
            for (const SSegmentLayout& s : layout.Segments) {
                const u32 id = mesh->addSegment(static_cast<u16>(3 * s.Triangles), 3 * s.Triangles,
                                                static_cast<s16>(-static_cast<s32>(b)));
                for (u32 v = 0; v < 3 * s.Triangles; ++v) {
                    indices.push_back(static_cast<u16>(positions.size()));
                    positions.push_back({x, static_cast<f32>(b), static_cast<f32>(id)});
                    Built[id].push_back(x);
                    x += 1.f;
                }
                if (s.Dynamic) {
                    Owners.push_back(adopt(new CTestOwner()));
                    CTestOwner& owner = *Owners.back();
                    owner.Box = core::aabbox3df(0.f, 0.f, 100.f + id, 1.f, 1.f, 101.f + id);
                    mesh->setSegmentOwner(id, &owner, &owner.Box);
                }
            }
            mesh->setBatch(b, makeBuffer(positions, indices), layout.Transparent ? BlendMaterial : SolidMaterial);
        }
        return mesh;
    }

    // The node's preparation sequence.
    static u32 prepare(CBatchMesh& mesh) {
        const u32 solid = mesh.prepare();
        mesh.recalculateBoundingBoxes();
        mesh.recalculateSegmentBoundingBoxes();
        mesh.onPrepared();
        return solid;
    }

    // The x of each vertex a segment's indices name, in index order.
    static std::vector<f32> segmentXs(const CBatchMesh& mesh, const CBatchMesh::SSegment& s, u32 batch) {
        const CMeshBuffer& buffer = *mesh.getBatch(batch).MeshBuffer;
        const SVertexStream& position = buffer.getVertexStreams()->getStreams()[0];
        const u8* vertices = static_cast<const u8*>(position.Buffer->getData()) + position.Offset;
        const u16* indices = static_cast<const u16*>(buffer.getPrimitiveStream().IndexBuffer->getData());
        std::vector<f32> out;
        for (u32 i = s.FirstIndex; i < s.EndIndex; ++i) {
            f32 v;
            std::memcpy(&v, vertices + indices[i] * position.Stride, 4);
            out.push_back(v);
        }
        return out;
    }

    qxtest::RecordingLogger Log;
    boost::intrusive_ptr<CNullDriver> Driver;
    boost::intrusive_ptr<CMaterialRenderer> Solid;
    boost::intrusive_ptr<CMaterialRenderer> Blend;
    boost::intrusive_ptr<CMaterial> SolidMaterial;
    boost::intrusive_ptr<CMaterial> BlendMaterial;
    std::deque<boost::intrusive_ptr<CTestOwner>> Owners;
    SegmentVertices Built;
};

inline std::string saveToBytes(CBatchMesh& mesh, u32 byteOrder, bool streaming) {
    io::CMemoryWriteFile out;
    EXPECT_TRUE(mesh.saveArchive(&out, byteOrder, streaming));
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
}

inline boost::intrusive_ptr<io::IReadFile> memoryFile(const std::string& bytes, const char* name = "batch.zip") {
    return qxtest::io::memoryFile(bytes, name);
}

// Names of the members in the order their local headers stand (stored members only).
inline std::vector<std::string> memberOrder(const std::string& archive) {
    std::vector<std::string> out;
    size_t at = 0;
    auto u16At = [&](size_t p) { return static_cast<u32>(static_cast<u8>(archive[p]) | static_cast<u8>(archive[p + 1]) << 8); };
    while (at + 30 <= archive.size() && archive.compare(at, 4, "PK\x03\x04") == 0) {
        const u32 size = u16At(at + 18) | u16At(at + 20) << 16;
        const u32 nameLength = u16At(at + 26);
        const u32 extraLength = u16At(at + 28);
        out.push_back(archive.substr(at + 30, nameLength));
        at += 30 + nameLength + extraLength + size;
    }
    return out;
}

// Members by name (the zip reader's order).
inline std::vector<std::pair<std::string, std::string>> readMembers(const std::string& archive) {
    std::vector<std::pair<std::string, std::string>> out;
    boost::intrusive_ptr<io::IReadFile> file = memoryFile(archive);
    boost::intrusive_ptr<io::CZipReader> zip(new io::CZipReader(file.get(), false, false, 0), false);
    for (s32 i = 0; i < zip->getFileCount(); ++i) {
        boost::intrusive_ptr<io::IReadFile> member(zip->openFileByIndex(i), false);
        out.emplace_back(zip->getEntry(i).fullName.c_str(), qxtest::io::readAll(member));
    }
    return out;
}

inline std::string writeMembers(const std::vector<std::pair<std::string, std::string>>& members) {
    io::CMemoryWriteFile out;
    {
        io::CZipWriter zip(&out);
        for (const auto& [name, data] : members) zip.addFile(name.c_str(), data.data(), static_cast<u32>(data.size()));
        zip.finish();
    }
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
}

inline std::string member(const std::string& archive, const std::string& name) {
    for (const auto& [n, data] : readMembers(archive))
        if (n == name) return data;
    return {};
}

// Stores v at offset in the bytes, big-endian when asked.
inline void putU32(std::string& bytes, size_t offset, u32 v, bool bigEndian = false) {
    for (u32 i = 0; i < 4; ++i) {
        const u32 shift = bigEndian ? 8 * (3 - i) : 8 * i;
        bytes[offset + i] = static_cast<char>((v >> shift) & 0xFF);
    }
}

inline void putU16(std::string& bytes, size_t offset, u16 v) {
    bytes[offset] = static_cast<char>(v & 0xFF);
    bytes[offset + 1] = static_cast<char>(v >> 8);
}

} // namespace batchmeshtest
