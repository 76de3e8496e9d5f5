// Support for the mesh tests: a null driver, reading back the interleaved shape vertices and their
// indices, and small meshes made by code.
#pragma once

#include "RenderListTestSupport.h"
#include "scene/CAnimatedMesh.h"
#include "scene/CMesh.h"
#include "scene/CShapeMeshBuilder.h"
#include "video/CNullDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace meshtest {

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;
using rendertest::adopt;

inline boost::intrusive_ptr<CNullDriver> makeNullDriver() {
    return adopt(new CNullDriver(nullptr, core::dimension2di(64, 64)));
}

// One vertex of a shape as the default mask lays it out.
struct SShapeVertex {
    core::vector3df Position;
    f32 U = 0.f, V = 0.f;
    core::vector3df Normal;
    u8 Color[4] = {};
};

// Reads the vertices of a buffer through its stream records (absent attributes stay zero).
inline std::vector<SShapeVertex> readVertices(const IMeshBuffer& buffer) {
    const CVertexStreams& streams = *buffer.getVertexStreams();
    std::vector<SShapeVertex> out(streams.getVertexCount());
    auto read = [&](u32 attribute, u32 bytes, auto&& store) {
        const SVertexStream* s = streams.getStream(attribute);
        if (s == streams.getStreamsEnd() || !s->Buffer) return;
        const u8* base = static_cast<const u8*>(s->Buffer->getData()) + s->Offset;
        for (u32 i = 0; i < out.size(); ++i) store(out[i], base + i * s->Stride, bytes);
    };
    read(EVA_POSITION, 12, [](SShapeVertex& v, const u8* p, u32 n) { std::memcpy(&v.Position, p, n); });
    read(EVA_TEXCOORD0, 8, [](SShapeVertex& v, const u8* p, u32) {
        std::memcpy(&v.U, p, 4);
        std::memcpy(&v.V, p + 4, 4);
    });
    read(EVA_NORMAL, 12, [](SShapeVertex& v, const u8* p, u32 n) { std::memcpy(&v.Normal, p, n); });
    read(EVA_COLOR0, 4, [](SShapeVertex& v, const u8* p, u32 n) { std::memcpy(v.Color, p, n); });
    return out;
}

// The 16- or 32-bit indices of a buffer, widened.
inline std::vector<u32> readIndices(const IMeshBuffer& buffer) {
    const SPrimitiveStream& p = buffer.getPrimitiveStream();
    std::vector<u32> out;
    if (!p.IndexBuffer) return out;
    const u8* data = static_cast<const u8*>(p.IndexBuffer->getData()) + p.IndexOffset;
    for (u32 i = 0; i < p.ElementCount; ++i) {
        if (p.IndexType == EIT_32BIT) {
            u32 v;
            std::memcpy(&v, data + 4 * i, 4);
            out.push_back(v);
        } else {
            u16 v;
            std::memcpy(&v, data + 2 * i, 2);
            out.push_back(v);
        }
    }
    return out;
}

inline ::testing::AssertionResult nearVector(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-5f) {
    if (std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance && std::fabs(a.Z - b.Z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ") expected (" << b.X << ", "
                                         << b.Y << ", " << b.Z << ")";
}

// A mesh of one unit cube buffer.
inline boost::intrusive_ptr<CMesh> makeCube(IVideoDriver* driver, f32 size = 1.f) {
    return CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver, size);
}

// An animated mesh holding the meshes as frames.
inline boost::intrusive_ptr<CAnimatedMesh> makeAnimated(std::initializer_list<boost::intrusive_ptr<IMesh>> frames) {
    boost::intrusive_ptr<CAnimatedMesh> animated = adopt(new CAnimatedMesh());
    for (const auto& frame : frames) animated->addMesh(frame);
    return animated;
}

} // namespace meshtest
