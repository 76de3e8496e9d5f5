// Heightmaps made by code for the terrain tests: images written as PNG through the engine's writer
// (into memory or a folder), and reading the grid back from the terrain's mesh buffers.
#pragma once

#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "scene/CTerrainSceneNode.h"
#include "support/TestSupport.h"
#include "video/CImage.h"
#include "video/IImageWriter.h"

#include "../video/TextureFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace terraintest {

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

using PixelFunction = std::function<SColor(u32 x, u32 y)>;

inline SColor grey(u32 v) { return SColor(v, v, v, 255); }

// PNG bytes of a width x height picture; RGBA when withAlpha is set, else RGB.
inline std::string makePng(u32 width, u32 height, const PixelFunction& pixel, bool withAlpha = false) {
    const E_PIXEL_FORMAT format = withAlpha ? EPF_R8G8B8A8 : EPF_R8G8B8;
    boost::intrusive_ptr<CImage> image(new CImage(format, core::dimension2d<u32>(width, height)), false);
    u8* data = static_cast<u8*>(image->getData());
    const u32 bytes = withAlpha ? 4 : 3;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            const SColor c = pixel(x, y);
            u8* p = data + y * image->getPitch() + x * bytes;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (withAlpha) p[3] = c.a;
        }
    boost::intrusive_ptr<io::CMemoryWriteFile> out(new io::CMemoryWriteFile(), false);
    boost::intrusive_ptr<IImageWriter> writer(createPNGWriter(), false);
    EXPECT_TRUE(writer->writeImage(out.get(), image.get()));
    return std::string(reinterpret_cast<const char*>(out->getData()), static_cast<std::size_t>(out->getSize()));
}

// A read file over a copy of the bytes.
using texfiletest::memoryFile;

// An attribute of vertex v of a buffer (the client copy), as T.
template <typename T>
T readVertex(const IMeshBuffer& buffer, u32 attribute, u32 v) {
    const CVertexStreams& streams = *buffer.getVertexStreams();
    const SVertexStream* s = streams.getStream(attribute);
    T out{};
    if (s == streams.getStreamsEnd() || !s->Buffer) {
        ADD_FAILURE() << "no stream " << attribute;
        return out;
    }
    std::memcpy(&out, static_cast<const u8*>(s->Buffer->getData()) + s->Offset + v * s->Stride, sizeof(T));
    return out;
}

inline core::vector3df position(const IMeshBuffer& buffer, u32 v) {
    return readVertex<core::vector3df>(buffer, EVA_POSITION, v);
}

struct STexCoord {
    f32 U, V;
};

inline u32 indexAt(const IMeshBuffer& buffer, u32 i) {
    const SPrimitiveStream& p = buffer.getPrimitiveStream();
    const u8* data = static_cast<const u8*>(p.IndexBuffer->getData());
    if (p.IndexType == EIT_32BIT) {
        u32 v;
        std::memcpy(&v, data + i * 4, 4);
        return v;
    }
    u16 v;
    std::memcpy(&v, data + i * 2, 2);
    return v;
}

} // namespace terraintest
