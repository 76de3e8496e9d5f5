/*
 * Turns a heightmap into a square grid of vertices and draws it in patches whose triangles get
 * coarser with distance from the camera. Loading fills a source buffer in grid units; the draw
 * buffer gets the same vertices scaled, moved and turned about a pivot. Transform changes
 * recompute the draw positions from the untouched source, so rounding errors do not add up.
 * Registering the node picks a detail level per patch and rewrites the index buffer, which render
 * then draws. In both buffers vertex (r, c) has index r * GridSize + c.
 */
#include "scene/CTerrainSceneNode.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SViewFrustum.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zorvik::scene {

namespace {

// The optional attributes a caller can ask for; other bits of the mask are dropped, and the
// constructor adds the position in any case.
constexpr u32 TerrainAttributes = video::getVertexAttributeMask(video::EVA_TEXCOORD0) |
                                  video::getVertexAttributeMask(video::EVA_TEXCOORD1) |
                                  video::getVertexAttributeMask(video::EVA_NORMAL) |
                                  video::getVertexAttributeMask(video::EVA_COLOR0);

constexpr f64 DegreesPerRadian = 57.29577951308232;

// Widest grid accepted: a small file must not make the vertex and index storage run to gigabytes.
constexpr u32 MaxGridSize = 4097;

// Largest shift used for a detail step; levels beyond it draw one quad per patch anyway.
constexpr s32 MaxStepShift = 30;

// Distance in grid cells between the vertices drawn at a level: level 3 gives 8. The level must
// not be negative, as such a shift is undefined; callers filter out culled patches, whose level is
// -1.
s32 lodStep(s32 lod) { return 1 << (lod < MaxStepShift ? lod : MaxStepShift); }

// One attribute of a buffer's vertices, mapped for the lifetime of the view. Invalid when the
// stream is missing, of another layout, or too short for the vertex count.
class CAttributeView {
public:
    CAttributeView(const CMeshBuffer* buffer, u32 attribute, u32 vertexCount, bool write, u16 valueType,
                   u16 minComponents) {
        // A failed check returns early with m_data still null, so the view tests false. Callers
        // rely on that to skip attributes the buffer does not have.
        if (!buffer || !buffer->getVertexStreams()) return;
        const video::SVertexStream* stream = buffer->getVertexStreams()->getStream(attribute);
        if (stream == buffer->getVertexStreams()->getStreamsEnd() || !stream->Buffer) return;
        if (stream->ValueType != valueType || stream->ComponentCount < minComponents) return;
        // With a zero stride all vertices would share one element, which is only acceptable for a
        // single vertex.
        if (vertexCount > 1 && stream->Stride == 0) return;
        if (!stream->rangeFits(0, vertexCount, stream->getElementSize())) return;
        // The view holds its own reference, so the buffer outlives the mapping even if the stream
        // lets go of it.
        m_buffer = stream->Buffer;
        void* base = write ? m_buffer->map(video::EBMA_READ_WRITE_CLIENT)
                           : const_cast<void*>(m_buffer->mapConst(video::EBMA_READ_CLIENT));
        if (!base) {
            m_buffer.reset();
            return;
        }
        m_data = static_cast<u8*>(base) + stream->Offset;
        m_stride = stream->Stride;
    }
    ~CAttributeView() {
        // Unmapping happens only after a successful map. The bare blocks around views in the
        // methods below exist to end a mapping before the next step uses the buffer.
        if (m_data) m_buffer->unmap();
    }
    // A copy would unmap the same buffer twice. The helpers below can still return a view by
    // value, because the returned temporary is constructed directly in the caller's variable.
    CAttributeView(const CAttributeView&) = delete;
    CAttributeView& operator=(const CAttributeView&) = delete;

    explicit operator bool() const { return m_data != nullptr; }

    core::vector3df getVec3(u32 v) const {
        f32 f[3];
        // Copying bytes avoids any demand on the alignment of the attribute within the vertex.
        std::memcpy(f, element(v), sizeof(f));
        return core::vector3df(f[0], f[1], f[2]);
    }
    void setVec3(u32 v, const core::vector3df& p) {
        const f32 f[3] = {p.X, p.Y, p.Z};
        std::memcpy(element(v), f, sizeof(f));
    }
    f32 getY(u32 v) const {
        f32 y;
        std::memcpy(&y, element(v) + sizeof(f32), sizeof(y));
        return y;
    }
    void setY(u32 v, f32 y) { std::memcpy(element(v) + sizeof(f32), &y, sizeof(y)); }
    void setVec2(u32 v, f32 a, f32 b) {
        const f32 f[2] = {a, b};
        std::memcpy(element(v), f, sizeof(f));
    }
    void setColor(u32 v, video::SColor c) {
        // The bytes are stored in the order red, green, blue, alpha, whatever the layout of
        // SColor.
        const u8 bytes[4] = {c.r, c.g, c.b, c.a};
        std::memcpy(element(v), bytes, sizeof(bytes));
    }

private:
    // Widening before the multiplication keeps the byte offset of a late vertex from overflowing
    // 32 bits.
    u8* element(u32 v) const { return m_data + static_cast<std::size_t>(v) * m_stride; }

    boost::intrusive_ptr<video::IBuffer> m_buffer;
    u8* m_data = nullptr;
    u32 m_stride = 0;
};

CAttributeView positions(const CMeshBuffer* buffer, u32 count, bool write) {
    return CAttributeView(buffer, video::EVA_POSITION, count, write, video::EVAVT_FLOAT, 3);
}

CAttributeView texCoords(const CMeshBuffer* buffer, u32 attribute, u32 count) {
    return CAttributeView(buffer, attribute, count, true, video::EVAVT_FLOAT, 2);
}

bool hasStream(const CMeshBuffer* buffer, u32 attribute) {
    return buffer && buffer->getVertexStreams() &&
           (buffer->getVertexStreams()->getAttributeMask() & video::getVertexAttributeMask(attribute));
}

// A mesh buffer with a stream set for the mask, no index buffer and triangle lists.
boost::intrusive_ptr<CMeshBuffer> makeGridBuffer(u32 mask) {
    boost::intrusive_ptr<CMeshBuffer> buffer(new CMeshBuffer(), false);
    buffer->setVertexStreams(video::CVertexStreams::allocate(mask));
    video::SPrimitiveStream& primitives = buffer->getPrimitiveStream();
    primitives.IndexType = video::EIT_NONE;
    primitives.PrimitiveType = video::EPT_TRIANGLES;
    return buffer;
}

// Unit normal of a triangle, or the raw cross product when it has no length.
core::vector3df triangleNormal(const core::vector3df& a, const core::vector3df& b, const core::vector3df& c) {
    return (b - a).crossProduct(c - a).normalize();
}

f32 wrapDegrees(f32 angle) {
    // A single correction is enough because the callers pass values between -180 and 180 degrees:
    // -30 becomes 330.
    if (angle < 0.f) angle += 360.f;
    else if (angle >= 360.f) angle -= 360.f;
    return angle;
}

// Formats whose pixels CImage::getPixel reads; others are converted first.
bool readsPixels(video::E_PIXEL_FORMAT format) {
    switch (format) {
    case video::EPF_A8:
    case video::EPF_R5G6B5:
    case video::EPF_A1R5G5B5:
    case video::EPF_R8G8B8:
    case video::EPF_A8R8G8B8:
    case video::EPF_B8G8R8A8: return true;
    default: return false;
    }
}

video::IVideoDriver* driverOf(const ISceneNode* node) {
    CSceneManager* manager = node->getSceneManager();
    return manager ? manager->CurrentDriver : nullptr;
}

} // namespace

// The transform is kept in members of this class as well as passed to the base, since the terrain
// applies it to the vertices themselves. A patch with 17 vertices per side has 16 quads per side,
// because neighbouring patches share their border vertices.
CTerrainSceneNode::CTerrainSceneNode(const boost::intrusive_ptr<io::IFileSystem>& fileSystem, s32 id, u32 mask,
                                     s32 lodLevels, s32 patchVertices, const core::vector3df& position,
                                     const core::quaternion& rotation, const core::vector3df& scale)
    : ISceneNode(id, position, rotation, scale), Translation(position), Orientation(rotation), Scaling(scale),
      PatchVertices(patchVertices), PatchQuads(patchVertices - 1), LodLevels(lodLevels),
      SourceMesh(new CMesh(), false), FileSystem(fileSystem),
      VertexMask((mask & TerrainAttributes) | video::getVertexAttributeMask(video::EVA_POSITION)) {
    SourceMesh->addMeshBuffer(makeGridBuffer(VertexMask));
    DrawBuffer = makeGridBuffer(VertexMask);
    // Culling is done per patch in selectPatchLods instead of for the whole node.
    setAutomaticCulling(EAC_OFF);
}

CTerrainSceneNode::~CTerrainSceneNode() = default;

CMeshBuffer* CTerrainSceneNode::getSourceBuffer() const {
    if (SourceMesh->getMeshBufferCount() == 0) return nullptr;
    return static_cast<CMeshBuffer*>(SourceMesh->getEntries()[0].Buffer.get());
}

// ---- loading ----

bool CTerrainSceneNode::prepareVertexStorage(CMeshBuffer* buffer, u32 count, video::IVideoDriver* driver,
                                             video::E_BUFFER_USAGE usage) {
    // Makes room for count zeroed vertices. A first call creates the buffer and interleaves the
    // attributes in it; a reload keeps the buffer and its stride and only replaces the contents,
    // so the stream records stay valid.
    video::CVertexStreams* streams = buffer->getVertexStreams().get();
    if (!streams) return false;
    const video::SVertexStream* position = streams->getStream(video::EVA_POSITION);
    boost::intrusive_ptr<video::IBuffer> storage =
        position != streams->getStreamsEnd() ? position->Buffer : boost::intrusive_ptr<video::IBuffer>();
    u16 stride = 0;
    if (!storage) {
        driver->createBuffer(storage, video::EBT_VERTEX, usage, 0, nullptr, true);
        if (!storage) return false;
        stride = streams->setupInterleaved(storage.get(), streams->getAttributeMask());
    } else {
        stride = position->Stride;
    }
    // The size is computed in 64 bits because it can pass the 32-bit limit: 4097 * 4097 vertices
    // of 256 bytes need 4297064704 bytes, and such a request is refused.
    const u64 bytes = static_cast<u64>(stride) * count;
    if (stride == 0 || bytes > std::numeric_limits<u32>::max()) return false;
    void* data = video::IBuffer::allocateClientData(static_cast<u32>(bytes));
    std::memset(data, 0, static_cast<std::size_t>(bytes));
    storage->reset(static_cast<u32>(bytes), data, true);
    streams->setVertexCount(count);
    return true;
}

bool CTerrainSceneNode::loadHeightmap(io::IReadFile* file, video::SColor vertexColor, s32 smoothFactor) {
    // A node outside any scene has no driver, so no image can be created and the load fails.
    return loadHeightmapWith(driverOf(this), file, vertexColor, smoothFactor);
}

// Replaces the terrain with the heights of an image. A missing file, an unreadable image or an
// unsuitable size returns false before any member changes, so the current terrain stays. From then
// on the order matters: heights, smoothing, normals, copy to the draw buffer, patches, bounds,
// rotation, and last the index storage, which depends on the patch count.
bool CTerrainSceneNode::loadHeightmapWith(video::IVideoDriver* driver, io::IReadFile* file, video::SColor vertexColor,
                                          s32 smoothFactor) {
    if (!file) {
        os::Log::write("Unable to load heightmap.", "no file", 2);
        return false;
    }
    const u32 startTime = os::Timer::getRealTime();

    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    boost::intrusive_ptr<video::CImage> image;
    if (textures) image = boost::intrusive_ptr<video::CImage>(textures->createImageFromFile(file), false);
    if (image && !readsPixels(image->getPixelFormat()))
        image = boost::intrusive_ptr<video::CImage>(new video::CImage(video::EPF_R8G8B8, *image), false);
    if (!image || image->getPixelFormat() == video::EPF_UNKNOWN) {
        os::Log::write("Unable to load heightmap.", 1);
        return false;
    }

    // A grid must hold at least one patch, and its vertex and index storage must be addressable.
    const u32 width = image->getDimension().Width;
    const s32 patchQuads = PatchVertices - 1;
    // Width 129 with 17 vertices per patch passes, as 128 is at least 16. Testing patchQuads first
    // keeps a negative value from turning into a huge unsigned one in the last comparison.
    const bool holdsPatch = width >= 2 && patchQuads >= 1 && static_cast<u64>(width - 1) >= static_cast<u64>(patchQuads);
    // Widening first keeps the product exact for any image width; the limit on the width below
    // makes the later cast to 32 bits lossless.
    const u64 vertexCount = static_cast<u64>(width) * width;
    if (!holdsPatch || width > MaxGridSize) {
        os::Log::write("Heightmap does not fit a terrain grid", file->getFileName(), 2);
        return false;
    }

    CMeshBuffer* source = getSourceBuffer();
    if (!source) {
        os::Log::write("Unable to load heightmap.", "terrain has no mesh buffer", 2);
        return false;
    }

    HeightmapName = file->getFileName();
    GridSize = static_cast<s32>(width);
    PatchQuads = patchQuads;

    // The limit keeps the coarsest level at two quads per patch side. For 17 vertices it is 4, so
    // levels run from 0 to 3 and the largest step is 8 of 16 quads. Other patch sizes keep the
    // requested number of levels.
    s32 lodLimit = 0;
    switch (PatchVertices) {
    case 9: lodLimit = 3; break;
    case 17: lodLimit = 4; break;
    case 33: lodLimit = 5; break;
    case 65: lodLimit = 6; break;
    case 129: lodLimit = 7; break;
    default: break;
    }
    if (lodLimit && LodLevels > lodLimit) LodLevels = lodLimit;

    const u32 count = static_cast<u32>(vertexCount);
    if (!prepareVertexStorage(source, count, driver, video::EBU_CLIENT_ONLY) ||
        !prepareVertexStorage(DrawBuffer.get(), count, driver, video::EBU_DYNAMIC)) {
        os::Log::write("Unable to load heightmap.", "no vertex storage", 2);
        GridSize = 0;
        return false;
    }
    video::SPrimitiveStream& primitives = DrawBuffer->getPrimitiveStream();
    // The index buffer object is created once and reused on reload; its size and index type are
    // set again further down.
    if (!primitives.IndexBuffer) {
        driver->createBuffer(primitives.IndexBuffer, video::EBT_INDEX, video::EBU_DYNAMIC, 0, nullptr, true);
        primitives.IndexType = video::EIT_16BIT;
        primitives.PrimitiveType = video::EPT_TRIANGLES;
        primitives.IndexOffset = 0;
        primitives.ElementCount = 0;
        primitives.FirstVertex = 0;
        primitives.EndVertex = 0;
    }

    {
        // Attributes missing from the mask give invalid views, so each write below is tested on
        // its own.
        CAttributeView position = positions(source, count, true);
        CAttributeView tex0 = texCoords(source, video::EVA_TEXCOORD0, count);
        CAttributeView tex1 = texCoords(source, video::EVA_TEXCOORD1, count);
        CAttributeView normal(source, video::EVA_NORMAL, count, true, video::EVAVT_FLOAT, 3);
        CAttributeView color(source, video::EVA_COLOR0, count, true, video::EVAVT_UBYTE, 4);
        const f32 step = 1.f / static_cast<f32>(GridSize - 1);
        u32 v = 0;
        for (s32 r = 0; r < GridSize; ++r) {
            for (s32 c = 0; c < GridSize; ++c, ++v) {
                // Grid rows run along the image's width from right to left, and grid columns along
                // its height. With a grid of 129, vertex (0, 5) reads pixel (128, 5). The texture
                // coordinate u starts at 1 for the same reason, so a texture laid over the terrain
                // matches the heightmap.
                const video::SColor pixel = image->getPixel(static_cast<u32>(GridSize - 1 - r), static_cast<u32>(c));
                // The height is the pixel's brightness: (100, 200, 50) gives 30 + 118 + 5.5 =
                // 153.5, and white gives 255.
                const f32 luminance = 0.3f * pixel.r + 0.59f * pixel.g + 0.11f * pixel.b;
                // The source keeps plain grid units, with the row as X and the column as Z. Scale
                // and translation must stay out of it, because applyNodeTransform adds them anew
                // each time.
                if (position) position.setVec3(v, core::vector3df(static_cast<f32>(r), luminance, static_cast<f32>(c)));
                const f32 u = 1.f - static_cast<f32>(r) * step;
                const f32 w = static_cast<f32>(c) * step;
                if (tex0) tex0.setVec2(v, u, w);
                if (tex1) tex1.setVec2(v, u, w);
                if (normal) normal.setVec3(v, core::vector3df(0.f, 1.f, 0.f));
                if (color) color.setColor(v, vertexColor);
            }
        }
    }
    image.reset();
    // Smoothing has to come before the normals, which are derived from the heights, and both
    // before the copy, so that the draw buffer receives the final values.
    smoothHeights(source, smoothFactor);
    computeNormals(source);

    {
        // Both buffers are laid out alike: the whole vertex block is copied, then the positions moved.
        const video::SVertexStream& fromRecord = source->getVertexStreams()->getStreams()[0];
        const video::SVertexStream& toRecord = DrawBuffer->getVertexStreams()->getStreams()[0];
        video::SMappedBuffer in(fromRecord.Buffer, video::EBMA_READ_CLIENT);
        video::SMappedBuffer out(toRecord.Buffer, video::EBMA_READ_WRITE_CLIENT);
        // A raw block copy is only meaningful with equal strides, and the smaller size bounds it;
        // otherwise the vertices are copied attribute by attribute.
        if (in.Pointer && out.Pointer && fromRecord.Stride == toRecord.Stride)
            std::memcpy(out.Pointer, in.Pointer, std::min(fromRecord.Buffer->getSize(), toRecord.Buffer->getSize()));
        else
            DrawBuffer->getVertexStreams()->copyVertices(*source->getVertexStreams(), 0, count, 0, video::EVA_ALL_MASK);
    }
    {
        CAttributeView sourcePosition = positions(source, count, false);
        CAttributeView renderPosition = positions(DrawBuffer.get(), count, true);
        if (sourcePosition && renderPosition)
            for (u32 v = 0; v < count; ++v) {
                const core::vector3df p = sourcePosition.getVec3(v);
                // Positions are placed without rotation at first, so that the bounds computed next
                // give the middle of the unturned grid.
                renderPosition.setVec3(v, core::vector3df(p.X * Scaling.X, p.Y * Scaling.Y, p.Z * Scaling.Z) + Translation);
            }
    }

    computeLodThresholds();
    // The patches need the new grid size, and the bounds need both the patches and the placed
    // positions.
    allocatePatches();
    computePatchBounds();
    // The pivot is the middle of the unturned grid, so it must be taken before setRotation turns
    // the vertices about it and computes the bounds again.
    Pivot = Middle;
    setRotation(Orientation);

    // A 255 grid has 65025 vertices and fits 16-bit indices; a 256 grid has 65536 and needs 32-bit
    // ones.
    const bool wide = vertexCount >= 65535;
    // This is the worst case, all patches at full detail with six indices per quad. A 129 grid
    // with 16 quads per patch side has 8 * 8 patches and needs 8 * 8 * 16 * 16 * 6 = 98304
    // indices.
    const u32 indexCount = static_cast<u32>(PatchesPerSide * PatchesPerSide * PatchQuads * PatchQuads * 6);
    const u32 indexBytes = indexCount * (wide ? 4u : 2u);
    if (primitives.IndexBuffer) {
        void* indices = video::IBuffer::allocateClientData(indexBytes);
        // Zeroed indices form triangles without area, so nothing shows until refreshIndices writes
        // real ones.
        std::memset(indices, 0, indexBytes);
        primitives.IndexBuffer->reset(indexBytes, indices, true);
    }
    primitives.IndexType = wide ? video::EIT_32BIT : video::EIT_16BIT;
    primitives.ElementCount = indexCount;
    primitives.FirstVertex = 0;
    primitives.EndVertex = count;
    IndicesWritten = 0;

    const u32 elapsed = os::Timer::getRealTime() - startTime;
    os::Log::writef(1, "Generated terrain data (%dx%d) in %.4f seconds", GridSize, GridSize,
                    static_cast<f64>(static_cast<f32>(elapsed) / 1000.f));
    return true;
}

void CTerrainSceneNode::smoothHeights(CMeshBuffer* buffer, s32 passes) {
    if (!buffer) {
        os::Log::write("Terrain smoothing skipped: no mesh buffer", 2);
        return;
    }
    // A grid needs at least three vertices per side to have an interior; the border is never
    // smoothed.
    if (passes <= 0 || GridSize < 3) return;
    const u32 count = static_cast<u32>(GridSize * GridSize);
    CAttributeView position = positions(buffer, count, true);
    if (!position) return;
    const auto at = [this](s32 r, s32 c) { return static_cast<u32>(r * GridSize + c); };
    // The heights are changed in place, so a vertex sees neighbours to its left and in the row
    // before it that this pass has already smoothed. Its own old height does not count: neighbours
    // 0, 4, 8 and 4 give 4.
    for (s32 pass = 0; pass < passes; ++pass)
        for (s32 r = 1; r < GridSize - 1; ++r)
            for (s32 c = 1; c < GridSize - 1; ++c) {
                const f32 sum = position.getY(at(r, c - 1)) + position.getY(at(r, c + 1)) +
                                position.getY(at(r - 1, c)) + position.getY(at(r + 1, c));
                position.setY(at(r, c), sum / 4.f);
            }
}

void CTerrainSceneNode::computeNormals(CMeshBuffer* buffer) {
    if (!buffer) {
        os::Log::write("Terrain normals skipped: no mesh buffer", 2);
        return;
    }
    if (!hasStream(buffer, video::EVA_NORMAL) || GridSize <= 0) return;
    const u32 count = static_cast<u32>(GridSize * GridSize);
    CAttributeView position = positions(buffer, count, false);
    CAttributeView normal(buffer, video::EVA_NORMAL, count, true, video::EVAVT_FLOAT, 3);
    if (!position || !normal) return;

    // A vertex touches up to four quads and adds two triangle normals for each, so an interior
    // vertex sums eight and the corner (0, 0) two. Each has unit length, so a large steep triangle
    // weighs no more than a small flat one.
    const s32 last = GridSize - 1;
    const auto P = [&](s32 r, s32 c) { return position.getVec3(static_cast<u32>(r * GridSize + c)); };
    for (s32 r = 0; r < GridSize; ++r)
        for (s32 c = 0; c < GridSize; ++c) {
            core::vector3df sum(0.f, 0.f, 0.f);
            bool any = false;
            if (r > 0 && c > 0) {
                // The corner order decides the sign: on flat ground this one gives (0, 1, 0),
                // pointing up. Swapping two corners would turn the normal downwards and spoil the
                // sum.
                sum += triangleNormal(P(r - 1, c - 1), P(r - 1, c), P(r, c));
                sum += triangleNormal(P(r - 1, c - 1), P(r, c), P(r, c - 1));
                any = true;
            }
            if (r > 0 && c < last) {
                sum += triangleNormal(P(r - 1, c), P(r - 1, c + 1), P(r, c + 1));
                sum += triangleNormal(P(r - 1, c), P(r, c + 1), P(r, c));
                any = true;
            }
            if (r < last && c < last) {
                sum += triangleNormal(P(r, c + 1), P(r + 1, c + 1), P(r, c));
                sum += triangleNormal(P(r, c + 1), P(r + 1, c + 1), P(r + 1, c));
                any = true;
            }
            if (r < last && c > 0) {
                sum += triangleNormal(P(r, c - 1), P(r, c), P(r + 1, c));
                sum += triangleNormal(P(r, c - 1), P(r + 1, c), P(r + 1, c - 1));
                any = true;
            }
            // Only a grid of a single vertex has no quad next to it; its normal points straight
            // up.
            if (!any) sum = core::vector3df(0.f, 1.f, 0.f);
            else sum.normalize();
            normal.setVec3(static_cast<u32>(r * GridSize + c), sum);
        }
}

// ---- patches and detail levels ----

void CTerrainSceneNode::computeLodThresholds() {
    // This runs on each transform change, so thresholds set as fixed have to be protected here.
    if (FixedThresholds) return;
    LodThresholds.clear();
    const f32 size = static_cast<f32>(PatchVertices * PatchVertices) * Scaling.X * Scaling.Z;
    for (s32 i = 0; i < LodLevels; ++i) {
        // Integer division makes k run 1, 2, 4, 5. With 17 vertices per patch and scale 1 the size
        // is 289, so the thresholds are 289, 1156, 4624 and 7225. They are squared distances,
        // standing for 17, 34, 68 and 85 units.
        const s32 k = (i + 1) + i / 2;
        LodThresholds.push_back(static_cast<f64>(size) * static_cast<f64>(k) * static_cast<f64>(k));
    }
}

// Without the fixed flag the values last only until the next load or transform change recomputes
// them. Forcing a pass makes them take effect even if the camera stands still.
void CTerrainSceneNode::setLodThresholds(const core::array<f64>& thresholds, bool fixed) {
    LodThresholds = thresholds;
    FixedThresholds = fixed;
    ForceLodPass = true;
}

void CTerrainSceneNode::allocatePatches() {
    // The division drops any remainder: a 130 grid with 16 quads per patch side gives 8 patches,
    // and its last row and column of quads belong to no patch and are not drawn.
    PatchesPerSide = (PatchQuads > 0 && GridSize > 1) ? (GridSize - 1) / PatchQuads : 0;
    const u32 count = getPatchCount();
    // The new patches replace the old array and with it the neighbour pointers, so
    // computePatchBounds must follow to link them.
    Patches.reset(count ? new STerrainPatch[count] : nullptr);
}

void CTerrainSceneNode::computePatchBounds() {
    // The box starts inside out, so the first patch box added replaces all its limits.
    Box = core::aabbox3df(999999.9f, 999999.9f, 999999.9f, -999999.9f, -999999.9f, -999999.9f);
    const u32 count = GridSize > 0 ? static_cast<u32>(GridSize * GridSize) : 0;
    CAttributeView position = positions(DrawBuffer.get(), count, false);
    if (Patches && position) {
        for (s32 pr = 0; pr < PatchesPerSide; ++pr)
            for (s32 pc = 0; pc < PatchesPerSide; ++pc) {
                STerrainPatch& patch = Patches[pr * PatchesPerSide + pc];
                patch.Lod = 0;
                patch.Box = core::aabbox3df(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
                // The inclusive end takes in the border vertices shared with the next patch, so
                // neighbouring boxes meet without a gap. Patch row 1 of 16 quads covers grid rows
                // 16 to 32.
                for (s32 r = pr * PatchQuads; r <= (pr + 1) * PatchQuads; ++r)
                    for (s32 c = pc * PatchQuads; c <= (pc + 1) * PatchQuads; ++c)
                        patch.Box.addInternalPoint(position.getVec3(static_cast<u32>(r * GridSize + c)));
                Box.addInternalBox(patch.Box);
                patch.Middle = patch.Box.getCenter();
                // Neighbour pointers let patchVertexIndex compare detail levels across a shared
                // edge. They are null at the rim of the terrain and point into Patches, so they
                // are valid until the next allocation.
                patch.Up = pr > 0 ? &Patches[(pr - 1) * PatchesPerSide + pc] : nullptr;
                patch.Down = pr < PatchesPerSide - 1 ? &Patches[(pr + 1) * PatchesPerSide + pc] : nullptr;
                patch.Left = pc > 0 ? &Patches[pr * PatchesPerSide + pc - 1] : nullptr;
                patch.Right = pc < PatchesPerSide - 1 ? &Patches[pr * PatchesPerSide + pc + 1] : nullptr;
            }
    }
    Middle = Box.getCenter();
    if (PivotFollowsMiddle) Pivot = Middle;
}

// Recomputes the draw positions from the source by scaling, translating and then turning about the
// pivot. The normals are not touched.
void CTerrainSceneNode::applyNodeTransform() {
    CMeshBuffer* source = getSourceBuffer();
    if (!source) return;
    core::matrix4 rotation;
    Orientation.getMatrix(rotation);
    const u32 count = GridSize > 0 ? static_cast<u32>(GridSize * GridSize) : 0;
    {
        CAttributeView sourcePosition = positions(source, count, false);
        CAttributeView renderPosition = positions(DrawBuffer.get(), count, true);
        const auto placed = [&](u32 v) {
            const core::vector3df p = sourcePosition.getVec3(v);
            return core::vector3df(p.X * Scaling.X, p.Y * Scaling.Y, p.Z * Scaling.Z) + Translation;
        };
        if (sourcePosition && renderPosition && count) {
            // A following pivot is the middle of the grid as placed before turning; the middle of
            // the last turned grid would carry the translation through the rotation, and the
            // terrain would drift with every call.
            if (PivotFollowsMiddle) {
                core::aabbox3df placedBox(placed(0));
                for (u32 v = 1; v < count; ++v) placedBox.addInternalPoint(placed(v));
                Pivot = placedBox.getCenter();
            }
            for (u32 v = 0; v < count; ++v) {
                // The rotation turns about the origin, so the pivot is subtracted before it and
                // added back after it.
                core::vector3df q = placed(v) - Pivot;
                rotation.rotateVect(q);
                renderPosition.setVec3(v, q + Pivot);
            }
        }
        // Remembers the pivot the vertices were really turned about. computePatchBounds may move
        // Pivot right after this, and getHeight has to undo the turn with the one that was used.
        AppliedPivot = Pivot;
    }
    // The thresholds depend on the scale, and the patch boxes on the positions just written, so
    // both are renewed here.
    computeLodThresholds();
    computePatchBounds();
}

bool CTerrainSceneNode::selectPatchLods() {
    CSceneManager* manager = getSceneManager();
    ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!camera) return false;
    // Registration comes before the movement test, so the terrain is still drawn in frames that
    // keep their detail levels. The render data only has to be non-null for render to draw.
    manager->registerNodeForRendering(this, SourceMesh->getMaterial(0), reinterpret_cast<void*>(1), ENP_AUTOMATIC,
                                      nullptr, NodeRenderingLayer);

    const core::vector3df position = camera->getAbsolutePosition();
    const core::vector3df d = camera->getTarget() - position;
    const f32 rotationY = wrapDegrees(static_cast<f32>(std::atan2(d.X, d.Z) * DegreesPerRadian));
    // The pitch is 0 for a level view, 90 looking straight down and 270 looking straight up.
    const f32 rotationX = wrapDegrees(
        static_cast<f32>(std::atan2(std::sqrt(d.X * d.X + d.Z * d.Z), d.Y) * DegreesPerRadian - 90.0));
    const f32 fov = camera->getFOV();

    // The comparison is with the camera of the last completed pass, not of the last frame, so slow
    // movement adds up until it exceeds a tolerance.
    if (!ForceLodPass && std::fabs(rotationX - LastCameraAngles.X) < TurnTolerance &&
        std::fabs(rotationY - LastCameraAngles.Y) < TurnTolerance &&
        std::fabs(position.X - LastCameraPosition.X) < MoveTolerance &&
        std::fabs(position.Y - LastCameraPosition.Y) < MoveTolerance &&
        std::fabs(position.Z - LastCameraPosition.Z) < MoveTolerance && std::fabs(fov - LastCameraFov) < FovTolerance)
        return false;

    LastCameraPosition = position;
    LastCameraAngles = core::vector3df(rotationX, rotationY, 0.f);
    LastCameraFov = fov;

    const SViewFrustum* frustum = camera->getViewFrustum();
    // A list set from outside may be shorter than LodLevels, and the smaller count keeps the
    // search below within it.
    const s32 levels = std::min(LodLevels, static_cast<s32>(LodThresholds.size()));
    for (u32 i = 0; i < getPatchCount(); ++i) {
        STerrainPatch& patch = Patches[i];
        if (frustum && frustum->isBoxOutsideBoundingBox(patch.Box)) {
            // Level -1 marks a patch outside the view; writeIndices leaves it out.
            patch.Lod = -1;
            continue;
        }
        const f32 distance = (position - patch.Middle).getLengthSQ();
        patch.Lod = 0;
        // The search runs from the coarsest level down and takes the first threshold reached. With
        // 289, 1156 and 4624, a squared distance of 2000 gives level 1. Anything nearer than the
        // first threshold keeps level 0.
        for (s32 level = levels - 1; level >= 0; --level)
            if (static_cast<f64>(distance) >= LodThresholds[static_cast<u32>(level)]) {
                patch.Lod = level;
                break;
            }
    }
    return true;
}

// Converts a position inside a patch to a vertex index in the whole grid, where z counts along
// grid rows and x along columns. On an edge shared with a coarser patch the vertex is pulled onto
// one that the neighbour also uses; otherwise the edges would not meet and cracks would show.
s32 CTerrainSceneNode::patchVertexIndex(s32 patchColumn, s32 patchRow, s32 patchNumber, s32 x, s32 z) const {
    const STerrainPatch& patch = Patches[patchNumber];
    const auto snap = [&patch](const STerrainPatch* neighbour, s32& value) {
        // Only the finer side adjusts. A culled neighbour has level -1 and so never causes a snap.
        if (!neighbour || patch.Lod >= neighbour->Lod) return;
        const s32 step = lodStep(neighbour->Lod);
        // Rounds down to the neighbour's step: with step 4, position 6 becomes 4.
        value -= value % step;
    };
    if (z == 0) snap(patch.Up, x);
    else if (z == PatchQuads) snap(patch.Down, x);
    if (x == 0) snap(patch.Left, z);
    else if (x == PatchQuads) snap(patch.Right, z);
    // A step that does not divide the patch evenly can overshoot its far edge: with 10 quads and
    // step 4, position 12 is pulled back to 10.
    if (z >= PatchVertices) z = PatchQuads;
    if (x >= PatchVertices) x = PatchQuads;
    // With a 129 grid and 16 quads per patch side, patch row 1, patch column 2, x 3 and z 4 give
    // (4 + 16) * 129 + (3 + 32) = 2615.
    return (z + PatchQuads * patchRow) * GridSize + (x + PatchQuads * patchColumn);
}

// Writes two triangles per quad for each visible patch at its own step and returns the number of
// indices written. The detail levels must have been chosen first, since snapping also reads those
// of the neighbours.
template <typename T> u32 CTerrainSceneNode::writeIndices(T* indices, u32 capacity) {
    IndicesWritten = 0;
    for (s32 pr = 0; pr < PatchesPerSide; ++pr)
        for (s32 pc = 0; pc < PatchesPerSide; ++pc) {
            const s32 n = pr * PatchesPerSide + pc;
            if (Patches[n].Lod < 0) continue;
            const s32 step = lodStep(Patches[n].Lod);
            s32 x = 0, z = 0;
            while (z < PatchQuads) {
                // Stops before a quad that would not fit whole, so the buffer never ends in a
                // partial triangle.
                if (IndicesWritten + 6 > capacity) return IndicesWritten;
                const T i11 = static_cast<T>(patchVertexIndex(pc, pr, n, x, z));
                const T i21 = static_cast<T>(patchVertexIndex(pc, pr, n, x + step, z));
                const T i12 = static_cast<T>(patchVertexIndex(pc, pr, n, x, z + step));
                const T i22 = static_cast<T>(patchVertexIndex(pc, pr, n, x + step, z + step));
                T* out = indices + IndicesWritten;
                // Both triangles share the diagonal from i11 to i22, the one getHeight assumes.
                // For the first quad of a 129 grid at step 1 and without snapping the indices are
                // 129, 0, 130 and 130, 0, 1.
                out[0] = i12;
                out[1] = i11;
                out[2] = i22;
                out[3] = i22;
                out[4] = i11;
                out[5] = i21;
                IndicesWritten += 6;
                x += step;
                if (x >= PatchQuads) {
                    x = 0;
                    z += step;
                }
            }
        }
    return IndicesWritten;
}

u32 CTerrainSceneNode::writePatchIndices(u16* indices, u32 capacity) { return writeIndices(indices, capacity); }
u32 CTerrainSceneNode::writePatchIndices(u32* indices, u32 capacity) { return writeIndices(indices, capacity); }

void CTerrainSceneNode::refreshIndices() {
    video::SPrimitiveStream& primitives = DrawBuffer->getPrimitiveStream();
    if (!primitives.IndexBuffer) return;
    // The index width was chosen at load time from the vertex count, so the casts in writeIndices
    // lose nothing as long as type and grid match.
    const u32 indexSize = primitives.IndexType == video::EIT_32BIT ? 4u : 2u;
    const u32 capacity = primitives.IndexBuffer->getSize() / indexSize;
    void* data = primitives.IndexBuffer->map(video::EBMA_WRITE_CLIENT);
    if (!data) return;
    if (primitives.IndexType == video::EIT_32BIT) writePatchIndices(static_cast<u32*>(data), capacity);
    else writePatchIndices(static_cast<u16*>(data), capacity);
    primitives.IndexBuffer->unmap();
    // The count shrinks to what was written, so old indices further back in the buffer are not
    // drawn.
    primitives.ElementCount = IndicesWritten;
}

bool CTerrainSceneNode::onRegisterSceneNode() {
    CSceneManager* manager = getSceneManager();
    if (!manager || !manager->getActiveCamera()) return true;
    selectPatchLods();
    // The indices are written on every registration, even when selectPatchLods keeps the current
    // levels.
    refreshIndices();
    // The flag is cleared only here, after the pass it was meant to force; without an active
    // camera the early return leaves it set.
    ForceLodPass = false;
    return true;
}

void CTerrainSceneNode::render(void* renderData) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!isVisible() || !driver || !manager->getActiveCamera() || SourceMesh->getMeshBufferCount() == 0) return;
    // The vertices already hold world positions, so a node transform here would apply the
    // placement twice.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    if (!renderData) return;
    // The material and its attribute map belong to the source mesh, while the geometry drawn comes
    // from DrawBuffer.
    const boost::intrusive_ptr<video::CMaterial> material = SourceMesh->getMaterial(0);
    if (!material) return;
    const u8 technique = material->getTechnique();
    const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map = SourceMesh->getMaterialVertexAttributeMap(0);
    driver->setMaterial(material, technique, map ? &map->get(technique, 0) : nullptr);
    driver->drawMeshBuffer(DrawBuffer->getVertexStreams(), DrawBuffer->getPrimitiveStream());
}

// ---- transform ----

void CTerrainSceneNode::setScale(const core::vector3df& scale) {
    Scaling = scale;
    // A transform change rewrites all draw vertices, so its cost grows with the grid. The patch
    // boxes move with them, and the detail levels must be chosen again even for a still camera.
    applyNodeTransform();
    ForceLodPass = true;
}

void CTerrainSceneNode::setRotation(const core::quaternion& rotation) {
    Orientation = rotation;
    applyNodeTransform();
    ForceLodPass = true;
}

void CTerrainSceneNode::setPosition(const core::vector3df& position) {
    Translation = position;
    applyNodeTransform();
    ForceLodPass = true;
}

boost::intrusive_ptr<video::CMaterial> CTerrainSceneNode::getMaterial(u32 index) {
    return SourceMesh->getMaterial(index);
}

u32 CTerrainSceneNode::getMaterialCount() const { return SourceMesh->getMeshBufferCount(); }

// Finds the terrain height at a world position by undoing the transform, interpolating in the
// source grid and transforming the result forward again. It returns false and leaves height alone
// when there is no grid, a horizontal scale is zero or the point lies outside.
bool CTerrainSceneNode::getHeight(f32 x, f32 z, f32& height) const {
    CMeshBuffer* source = getSourceBuffer();
    if (!source || GridSize < 2 || Scaling.X == 0.f || Scaling.Z == 0.f) return false;
    // Back to grid space: the inverse rotation (of the conjugate) about the pivot, then
    // translation and scale.
    core::matrix4 inverseRotation;
    core::quaternion(-Orientation.X, -Orientation.Y, -Orientation.Z, Orientation.W).getMatrix(inverseRotation);
    // The height is not known yet, so 0 is used; for a rotation about the Y axis alone it has no
    // influence on row and column.
    core::vector3df local(x - AppliedPivot.X, 0.f, z - AppliedPivot.Z);
    inverseRotation.rotateVect(local);
    // Without rotation the pivot cancels out: x 25 with translation 5 and scale 2 gives row 10.
    f32 row = (local.X + AppliedPivot.X - Translation.X) / Scaling.X;
    f32 column = (local.Z + AppliedPivot.Z - Translation.Z) / Scaling.Z;
    // Points on the border may land a rounding step outside it.
    constexpr f32 Slack = 1e-3f;
    const f32 last = static_cast<f32>(GridSize - 1);
    // Written as a negated range test so that a row or column that is not a number is rejected
    // too.
    if (!(row >= -Slack && row <= last + Slack && column >= -Slack && column <= last + Slack)) return false;
    row = std::clamp(row, 0.f, last);
    column = std::clamp(column, 0.f, last);

    const u32 count = static_cast<u32>(GridSize * GridSize);
    CAttributeView position = positions(source, count, false);
    if (!position) return false;
    // The cell index stops one short of the last vertex so that r0 + 1 stays on the grid. In a 129
    // grid row 128 becomes cell 127 with fraction 1.
    const s32 r0 = std::min(static_cast<s32>(row), GridSize - 2);
    const s32 c0 = std::min(static_cast<s32>(column), GridSize - 2);
    const f32 fr = row - static_cast<f32>(r0), fc = column - static_cast<f32>(c0);
    const auto h = [&](s32 r, s32 c) { return position.getY(static_cast<u32>(r * GridSize + c)); };
    // Each cell is split along the diagonal from (r, c) to (r + 1, c + 1), as the indices draw it.
    f32 y;
    // Each triangle is a plane, followed along one edge and then the other. With corner heights 0
    // at (r0, c0), 10 at (r0 + 1, c0) and 20 at (r0 + 1, c0 + 1), fr 0.5 and fc 0.25 give 5 + 2.5
    // = 7.5.
    if (fr >= fc) y = h(r0, c0) + fr * (h(r0 + 1, c0) - h(r0, c0)) + fc * (h(r0 + 1, c0 + 1) - h(r0 + 1, c0));
    else y = h(r0, c0) + fc * (h(r0, c0 + 1) - h(r0, c0)) + fr * (h(r0 + 1, c0 + 1) - h(r0, c0 + 1));

    // The same steps as in applyNodeTransform, with the pivot used there, so the result lies on
    // the drawn surface.
    core::vector3df q =
        core::vector3df(row * Scaling.X, y * Scaling.Y, column * Scaling.Z) + Translation - AppliedPivot;
    core::matrix4 rotation;
    Orientation.getMatrix(rotation);
    rotation.rotateVect(q);
    height = q.Y + AppliedPivot.Y;
    return true;
}

// ---- texture coordinates ----

void CTerrainSceneNode::setTextureScales(f32 resolution, f32 resolution2) {
    const video::CVertexStreams* streams = DrawBuffer->getVertexStreams().get();
    // Without texture coordinates the new scales are not even stored. Without a grid they are
    // stored but nothing is written.
    if (!streams || !(streams->getAttributeMask() & video::EVA_TEXCOORD_MASK)) return;
    TextureScale1 = resolution;
    TextureScale2 = resolution2;
    if (GridSize < 2) return;
    const u32 count = static_cast<u32>(GridSize * GridSize);
    // The scale is the number of times the texture repeats across the terrain. With 4 on a 129
    // grid s1 is 0.03125, so u runs from 1 at row 0 to -3 at row 128.
    const f32 s1 = resolution / static_cast<f32>(GridSize - 1);
    const f32 s2 = resolution2 / static_cast<f32>(GridSize - 1);
    CAttributeView tex0 = texCoords(DrawBuffer.get(), video::EVA_TEXCOORD0, count);
    CAttributeView tex1 = texCoords(DrawBuffer.get(), video::EVA_TEXCOORD1, count);
    u32 v = 0;
    for (s32 r = 0; r < GridSize; ++r)
        for (s32 c = 0; c < GridSize; ++c, ++v) {
            const f32 fr = static_cast<f32>(r), fc = static_cast<f32>(c);
            if (tex0) tex0.setVec2(v, 1.f - fr * s1, fc * s1);
            if (tex1) {
                // A second scale of 0 makes the second set repeat the first.
                if (resolution2 == 0.f) tex1.setVec2(v, 1.f - fr * s1, fc * s1);
                else tex1.setVec2(v, 1.f - fr * s2, fc * s2);
            }
        }
}

// ---- attributes and copies ----

void CTerrainSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    // Only the file name is saved, not the heights, so restoring the terrain needs the file again.
    out->addString("Heightmap", HeightmapName.c_str());
    out->addFloat("TextureScale1", TextureScale1);
    out->addFloat("TextureScale2", TextureScale2);
}

void CTerrainSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    const core::stringc name = in->getString("Heightmap");
    f32 scale1 = in->getFloat("TextureScale1");
    f32 scale2 = in->getFloat("TextureScale2");

    // An empty or unchanged name keeps the current grid and avoids a costly reload. A reload from
    // here uses white vertices and no smoothing.
    if (!name.empty() && name != HeightmapName) {
        io::IReadFile* file = FileSystem ? FileSystem->createAndOpenFile(name.c_str()) : nullptr;
        if (file) {
            loadHeightmap(file, video::SColor(255, 255, 255, 255), 0);
            file->drop();
        } else {
            os::Log::write("could not open heightmap", name.c_str(), 1);
        }
    }

    // A scale of 0 would map the whole terrain to one point of the texture, so it is replaced by
    // 1.
    if (std::fabs(scale1) <= 1e-6f) scale1 = 1.f;
    if (std::fabs(scale2) <= 1e-6f) scale2 = 1.f;
    if (std::fabs(scale1 - TextureScale1) > 1e-6f || std::fabs(scale2 - TextureScale2) > 1e-6f)
        setTextureScales(scale1, scale2);

    ISceneNode::deserializeAttributes(in, options);
}

// Builds the copy by reading the heightmap file again, without smoothing, instead of copying
// vertices. If the file cannot be opened, the copy has no grid. The materials are shared with this
// node.
CTerrainSceneNode* CTerrainSceneNode::clone(ISceneNode* newParent, CSceneManager*) {
    ISceneNode* parent = newParent ? newParent : Parent;
    const video::CVertexStreams* streams = DrawBuffer->getVertexStreams().get();
    CTerrainSceneNode* copy = new CTerrainSceneNode(FileSystem, ID, streams ? streams->getAttributeMask() : VertexMask,
                                                    LodLevels, PatchVertices, Translation, Orientation, Scaling);
    copy->cloneMembers(this);

    io::IReadFile* file = FileSystem && !HeightmapName.empty() ? FileSystem->createAndOpenFile(HeightmapName.c_str())
                                                               : nullptr;
    if (file) {
        // This node's driver is used because the copy has not been added to a parent yet.
        copy->loadHeightmapWith(driverOf(this), file, video::SColor(255, 255, 255, 255), 0);
        file->drop();
    }
    // Loading writes unscaled texture coordinates, so the scales have to be applied after it.
    copy->setTextureScales(TextureScale1, TextureScale2);

    const u32 buffers = std::min(SourceMesh->getMeshBufferCount(), copy->SourceMesh->getMeshBufferCount());
    for (u32 i = 0; i < buffers; ++i)
        copy->SourceMesh->setMaterial(i, SourceMesh->getMaterial(i), SourceMesh->getMaterialVertexAttributeMap(i));

    if (parent) {
        parent->addChild(copy);
        // The creation reference is given up once the parent has the child; without a parent the
        // caller receives it and must drop it.
        copy->drop();
    }
    return copy;
}

} // namespace zorvik::scene
