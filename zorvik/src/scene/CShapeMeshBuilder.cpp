/*
 * Builds cube, sphere, cone, cylinder, arrow and hill plane meshes as 16-bit indexed triangle
 * lists in client memory. The five basic shapes work out their vertex and index counts first, let
 * createShapeBuffer allocate buffers of that size, fill them through CShapeStreams and
 * CShapeIndices, and pass the result to finishMesh, which wraps it in a mesh and computes the
 * bounding box. The two mapping classes sit in inner scopes, so their mappings have ended before
 * finishMesh runs. The attribute mask decides what a vertex holds; writes to an attribute that is
 * absent are dropped, so the builders need not test for it. The arrow is put together from a
 * cylinder and a cone.
 */
#include "scene/CShapeMeshBuilder.h"

#include "os.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace zorvik::scene {

namespace {

constexpr f64 kPi = 3.14159265358979323846;
constexpr u32 kSphereColor = 0x64FFFFFF;
// Shapes index their vertices with 16 bits.
constexpr u32 kMaxShapeVertices = 0x10000;

// The position, TexCoord0, Normal and Color0 streams of a shape buffer, mapped for as long as
// this object lives. A pointer is null when the attribute is not wanted or not present.
class CShapeStreams {
public:
    // The buffer must already have its vertex streams set, since they are dereferenced unchecked.
    // Position is always requested; the flags leave out attributes a builder does not touch, and
    // the matching setters then do nothing. Builders that read values back need an access mode
    // that includes reading.
    CShapeStreams(const CMeshBuffer& buffer, video::E_BUFFER_MAP_ACCESS access, bool texCoords, bool normals,
                  bool colors) {
        const video::CVertexStreams& streams = *buffer.getVertexStreams();
        map(streams, video::EVA_POSITION, access, video::EVAVT_FLOAT, m_position);
        if (texCoords) map(streams, video::EVA_TEXCOORD0, access, video::EVAVT_FLOAT, m_texCoord);
        if (normals) map(streams, video::EVA_NORMAL, access, video::EVAVT_FLOAT, m_normal);
        if (colors) map(streams, video::EVA_COLOR0, access, video::EVAVT_UBYTE, m_color);
    }

    bool hasTexCoords() const { return m_texCoord.Pointer != nullptr; }
    bool hasNormals() const { return m_normal.Pointer != nullptr; }

    core::vector3df getPosition(u32 i) const { return readVector(m_position, i); }
    core::vector3df getNormal(u32 i) const { return readVector(m_normal, i); }
    void setPosition(u32 i, f32 x, f32 y, f32 z) { writeFloats(m_position, i, {x, y, z}); }
    void setPosition(u32 i, const core::vector3df& p) { setPosition(i, p.X, p.Y, p.Z); }
    void setNormal(u32 i, f32 x, f32 y, f32 z) { writeFloats(m_normal, i, {x, y, z}); }
    void setNormal(u32 i, const core::vector3df& n) { setNormal(i, n.X, n.Y, n.Z); }
    void setTexCoord(u32 i, f32 u, f32 v) { writeFloats(m_texCoord, i, {u, v}); }
    // Gives 0 when there is no texture coordinate stream, which is also a valid coordinate, so a
    // caller that must tell the two apart asks hasTexCoords first.
    f32 getTexCoordU(u32 i) const {
        f32 u = 0.f;
        if (m_texCoord.Pointer) std::memcpy(&u, m_texCoord.Pointer + i * m_texCoord.Stride, sizeof u);
        return u;
    }
    // The word's least significant byte first.
    void setColor(u32 i, u32 color) {
        if (!m_color.Pointer) return;
        // Splitting the word by shifts fixes the stored order whatever the byte order of the
        // machine: 0x64FFFFFF is written as FF, FF, FF, 64.
        const u8 bytes[4] = {static_cast<u8>(color), static_cast<u8>(color >> 8), static_cast<u8>(color >> 16),
                             static_cast<u8>(color >> 24)};
        std::memcpy(m_color.Pointer + i * m_color.Stride, bytes, 4);
    }

private:
    // One attribute's window into the vertex buffer. Mapping keeps the memory mapped, and Pointer,
    // which points into it at vertex 0 of the attribute, is valid only as long as Mapping lives.
    struct SStream {
        video::SMappedBuffer Mapping;
        u8* Pointer = nullptr;
        u32 Stride = 0;
        u32 Components = 0;
    };

    // Only streams of the builders' own layout (the attribute's default type) are written.
    static void map(const video::CVertexStreams& streams, u32 attribute, video::E_BUFFER_MAP_ACCESS access,
                    u32 valueType, SStream& out) {
        const video::SVertexStream* record = streams.getStream(attribute);
        // A mismatch in value type is treated like a missing attribute: Pointer stays null and
        // later writes are skipped, so floats never land in a stream that stores another type.
        if (record == streams.getStreamsEnd() || !record->Buffer || record->ValueType != valueType) return;
        out.Mapping = video::SMappedBuffer(record->Buffer, access);
        if (!out.Mapping.Pointer) return;
        // The record's offset is added once here, so vertex i is simply Pointer + i * Stride, for
        // interleaved attributes too.
        out.Pointer = static_cast<u8*>(out.Mapping.Pointer) + record->Offset;
        out.Stride = record->Stride;
        out.Components = record->ComponentCount;
    }
    // Yields the zero vector for an unmapped stream. memcpy is used because an attribute may start
    // at an address that is not aligned for f32.
    static core::vector3df readVector(const SStream& s, u32 i) {
        f32 v[3] = {};
        if (s.Pointer) std::memcpy(v, s.Pointer + i * s.Stride, sizeof v);
        return {v[0], v[1], v[2]};
    }
    static void writeFloats(SStream& s, u32 i, std::initializer_list<f32> values) {
        if (!s.Pointer) return;
        u32 k = 0;
        for (f32 v : values) {
            // Stops at the attribute's own width. Writing three values to a two-component
            // attribute would otherwise spill four bytes into whatever follows it in the
            // interleaved vertex.
            if (k == s.Components) break;
            std::memcpy(s.Pointer + i * s.Stride + k++ * sizeof(f32), &v, sizeof v);
        }
    }

    SStream m_position, m_texCoord, m_normal, m_color;
};

// The 16-bit indices of a shape buffer, mapped for as long as this object lives.
class CShapeIndices {
public:
    // Writing starts at the beginning of the index buffer, which matches the IndexOffset of 0 that
    // createShapeBuffer sets. The primitive stream's ElementCount becomes the capacity, so it must
    // be set before this object is made.
    CShapeIndices(const CMeshBuffer& buffer, video::E_BUFFER_MAP_ACCESS access)
        : m_mapping(buffer.getPrimitiveStream().IndexBuffer, access),
          m_capacity(buffer.getPrimitiveStream().ElementCount) {}
    // Appends one triangle. A triangle that does not fit whole is dropped without notice, so a
    // builder whose index count is too small loses its last triangles instead of writing past the
    // buffer. The casts keep only the low 16 bits, hence the vertex limits the builders apply
    // beforehand.
    void add(u32 a, u32 b, u32 c) {
        if (!m_mapping.Pointer || m_count + 3 > m_capacity) return;
        u16* p = static_cast<u16*>(m_mapping.Pointer) + m_count;
        p[0] = static_cast<u16>(a);
        p[1] = static_cast<u16>(b);
        p[2] = static_cast<u16>(c);
        m_count += 3;
    }
    const u16* data() const { return static_cast<const u16*>(m_mapping.Pointer); }
    u32 count() const { return m_count; }

private:
    video::SMappedBuffer m_mapping;
    u32 m_capacity;
    u32 m_count = 0;
};

// A vector of length zero is returned unchanged, which covers a radius of 0 and triangles without
// area.
core::vector3df normalized(core::vector3df v) {
    if (v.getLength() != 0.f) v.normalize();
    return v;
}

// Call this only after the positions are written and the mappings released, because the bounding
// box is taken from the buffer's contents at this point.
boost::intrusive_ptr<CMesh> finishMesh(const boost::intrusive_ptr<CMeshBuffer>& buffer,
                                       const boost::intrusive_ptr<video::CMaterial>& material = nullptr,
                                       const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& map = nullptr) {
    // The false makes intrusive_ptr adopt the new object without adding a reference of its own.
    boost::intrusive_ptr<CMesh> mesh(new CMesh(), false);
    mesh->addMeshBuffer(buffer, material, map);
    mesh->recalculateBoundingBox();
    return mesh;
}

// One corner of the cube table, with positions for an edge length of 1 centred on the origin.
struct SCubeVertex {
    f32 Position[3];
    f32 Normal[3];
    f32 TexCoord[2];
};

// Returns the table of 24 corners shared by all cubes. It has four corners per face instead of
// eight in total, because a corner needs a different normal and texture coordinate on each of the
// three faces it belongs to. call_once fills it on first use even when several threads build cubes
// at the same time; after that it is only read.
const SCubeVertex* getCubeVertices() {
    static SCubeVertex vertices[24];
    static std::once_flag once;
    std::call_once(once, [] {
        const f32 h = 0.5f;
        // The faces are listed in the same order as the normals below: -Z, +X, +Z, -X, +Y, -Y.
        // Corner k of face f goes to entry f * 4 + k, and buildCube relies on that grouping.
        const f32 faces[6][4][3] = {
            {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}},
            {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}},
            {{h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}},
            {{-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}},
            {{h, h, h}, {h, h, -h}, {-h, h, -h}, {-h, h, h}},
            {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},
        };
        const f32 normals[6][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        const f32 texCoords[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (u32 f = 0; f < 6; ++f)
            for (u32 k = 0; k < 4; ++k) {
                SCubeVertex& v = vertices[f * 4 + k];
                std::memcpy(v.Position, faces[f][k], sizeof v.Position);
                std::memcpy(v.Normal, normals[f], sizeof v.Normal);
                std::memcpy(v.TexCoord, texCoords[k], sizeof v.TexCoord);
            }
    });
    return vertices;
}

} // namespace

// Allocates a client-side vertex and index buffer and describes them as one 16-bit triangle list.
// The counts are not checked here: callers keep vertexCount within kMaxShapeVertices and pass the
// exact number of indices they will write. Only the vertex block is cleared, so a count set too
// high would leave index entries that no builder filled.
boost::intrusive_ptr<CMeshBuffer> CShapeMeshBuilder::createShapeBuffer(u32 mask, video::IVideoDriver* driver,
                                                                       u32 vertexCount, u32 indexCount) {
    if (!driver) return nullptr;
    const u32 indexBytes = indexCount * 2;
    boost::intrusive_ptr<video::IBuffer> indices;
    driver->createBuffer(indices, video::EBT_INDEX, video::EBU_CLIENT_ONLY, indexBytes,
                         video::IBuffer::allocateClientData(indexBytes), true);

    boost::intrusive_ptr<CMeshBuffer> buffer(new CMeshBuffer(), false);
    buffer->setVertexStreams(video::CVertexStreams::allocate(mask));
    video::SPrimitiveStream& primitives = buffer->getPrimitiveStream();
    primitives.IndexBuffer = indices;
    primitives.IndexOffset = 0;
    primitives.ElementCount = indexCount;
    primitives.FirstVertex = 0;
    primitives.EndVertex = vertexCount;
    primitives.IndexType = video::EIT_16BIT;
    primitives.PrimitiveType = video::EPT_TRIANGLES;

    boost::intrusive_ptr<video::IBuffer> vertices;
    // Created empty because the size of a vertex is not known until setupInterleaved has laid out
    // the attributes of the mask. The reset further down then supplies a block of the right size.
    driver->createBuffer(vertices, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, 0, nullptr, true);
    video::CVertexStreams& streams = *buffer->getVertexStreams();
    const u32 vertexSize = streams.setupInterleaved(vertices.get(), streams.getAttributeMask());
    streams.setVertexCount(vertexCount);
    // Cleared, so that attributes a builder does not write (texture coordinates of a cone) hold
    // zeros rather than stale memory.
    const u32 vertexBytes = vertexCount * vertexSize;
    void* block = video::IBuffer::allocateClientData(vertexBytes);
    if (block) std::memset(block, 0, vertexBytes);
    vertices->reset(vertexBytes, block, true);
    return buffer;
}

boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildCube(u32 mask, video::IVideoDriver* driver, f32 size) {
    boost::intrusive_ptr<CMeshBuffer> buffer = createShapeBuffer(mask, driver, 24, 36);
    if (!buffer) return nullptr;
    {
        CShapeIndices indices(*buffer, video::EBMA_WRITE_CLIENT);
        for (u32 f = 0; f < 6; ++f) {
            // Splits the quad along the diagonal from corner 0 to corner 2. The corner order
            // matters: (p1 - p0) x (p2 - p0) points out of the cube, and reordering the arguments
            // would turn the face inside out.
            indices.add(4 * f, 4 * f + 1, 4 * f + 2);
            indices.add(4 * f, 4 * f + 2, 4 * f + 3);
        }
        CShapeStreams streams(*buffer, video::EBMA_WRITE_CLIENT, true, true, true);
        const SCubeVertex* table = getCubeVertices();
        for (u32 i = 0; i < 24; ++i) {
            const SCubeVertex& v = table[i];
            // The table has an edge length of 1, so multiplying by size gives the edge length
            // directly: with size 4 the corners lie at -2 and 2.
            streams.setPosition(i, v.Position[0] * size, v.Position[1] * size, v.Position[2] * size);
            streams.setNormal(i, v.Normal[0], v.Normal[1], v.Normal[2]);
            streams.setTexCoord(i, v.TexCoord[0], v.TexCoord[1]);
            streams.setColor(i, 0xFFFFFFFF);
        }
    }
    return finishMesh(buffer);
}

// Places y rings of x segments, plus one vertex for each pole. Counts below 2 are raised to 2, and
// counts that are too large are reduced instead of refused, so the mesh may be coarser than
// requested.
boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildSphere(u32 mask, video::IVideoDriver* driver, f32 radius,
                                                           u32 around, u32 poleToPole) {
    u32 x = around < 2 ? 2 : around;
    u32 y = poleToPole < 2 ? 2 : poleToPole;
    // Keeps x * y within 32767, which leaves room for the seam and pole vertices in 16 bits. The
    // larger count is cut first: 256 by 256 becomes 256 by 32767 / 257 = 127, a product of 32512.
    // If both are huge, as with 40000 by 40000, y drops to 2, the product is still 80000, and the
    // second test cuts x to 16382.
    if (static_cast<u64>(x) * y > 32767) {
        // Neither count may fall below 2 (32767 / y - 1 would wrap for y above 32767), and when
        // one sits at that floor the other gives way.
        if (y < x) x = y <= 32767 / 3 ? 32767 / y - 1 : 2;
        else y = 32767 / (static_cast<u64>(x) + 1) >= 2 ? static_cast<u32>(32767 / (static_cast<u64>(x) + 1)) : 2;
        if (static_cast<u64>(x) * y > 32767) {
            if (x == 2) y = 32767 / 3;
            else x = 32767 / 2 - 1;
        }
    }
    // Each ring stores one vertex more than it has segments, for the texture seam, and the poles
    // follow after the last ring. With x = 8 and y = 4 the pitch is 9, the last ring starts at 27,
    // the poles are 36 and 37, and there are 38 vertices. The three bands give 48 triangles and
    // the poles 16, together the 64 * 3 = 192 indices of x * y * 6.
    const u32 pitch = x + 1;
    const u32 topPole = pitch * y;
    const u32 bottomPole = topPole + 1;
    const u32 lastRing = (y - 1) * pitch;
    boost::intrusive_ptr<CMeshBuffer> buffer = createShapeBuffer(mask, driver, pitch * y + 2, x * y * 6);
    if (!buffer) return nullptr;
    {
        CShapeIndices indices(*buffer, video::EBMA_WRITE);
        for (u32 r = 0; r + 1 < y; ++r) {
            const u32 b = r * pitch;
            for (u32 c = 0; c + 1 < x; ++c) {
                const u32 v = b + c;
                indices.add(v + pitch, v, v + 1);
                indices.add(v + pitch, v + 1, v + 1 + pitch);
            }
            // The last quad of a band ends on the seam vertex b + x, not on b. Both share a
            // position, but the seam has u = 1, so the texture does not run backwards across this
            // quad.
            indices.add(b + x - 1 + pitch, b + x - 1, b + x);
            indices.add(b + x - 1 + pitch, b + x, b + x + pitch);
        }
        for (u32 c = 0; c + 1 < x; ++c) {
            // The pole fans take their ring vertices in opposite directions, so that both keep the
            // same winding as the bands.
            indices.add(topPole, c + 1, c);
            indices.add(lastRing + c, lastRing + c + 1, bottomPole);
        }
        indices.add(topPole, x, x - 1);
        indices.add(lastRing + x - 1, lastRing, bottomPole);
    }
    {
        // Reading is needed as well as writing: the seam copies the ring's first vertex, and rings
        // after the first take u from the ring above.
        CShapeStreams streams(*buffer, video::EBMA_READ_WRITE_CLIENT, true, true, true);
        const f64 ringStep = static_cast<f32>(kPi / y);
        const f64 segmentStep = static_cast<f32>(2.0 * kPi / x);
        f64 a = 0.0;
        u32 i = 0;
        for (u32 r = 0; r < y; ++r) {
            // Advanced before use, so the first ring lies one step below the top pole, which has
            // its own vertex.
            a += ringStep;
            const f64 sinA = std::sin(a);
            const f64 cosA = std::cos(a);
            f64 s = 0.0;
            const u32 ringStart = i;
            for (u32 c = 0; c < x; ++c, ++i) {
                const f64 px = radius * std::cos(s) * sinA;
                const f64 py = radius * cosA;
                const f64 pz = radius * std::sin(s) * sinA;
                const f64 length = std::sqrt(px * px + py * py + pz * pz);
                f64 nx = px, ny = py, nz = pz;
                if (length != 0.0) {
                    nx /= length;
                    ny /= length;
                    nz /= length;
                }
                streams.setPosition(i, static_cast<f32>(px), static_cast<f32>(py), static_cast<f32>(pz));
                streams.setNormal(i, static_cast<f32>(nx), static_cast<f32>(ny), static_cast<f32>(nz));
                streams.setColor(i, kSphereColor);
                f64 u;
                if (r == 0) {
                    if (ny == 1.0 || ny == -1.0) {
                        u = 0.5;
                    } else {
                        // Dividing by sinA undoes the narrowing of the ring and leaves the cosine
                        // of the segment angle. The clamp matters because rounding can push the
                        // quotient slightly past 1, where acos returns NaN.
                        f64 q = nx / sinA;
                        q = q < -1.0 ? -1.0 : (q > 1.0 ? 1.0 : q);
                        u = std::acos(q) * 0.5 / kPi;
                        // acos covers only half a turn, so the half with negative z is mirrored.
                        // With x = 4, segment 3 sits at 270 degrees: acos(0) gives u = 0.25, which
                        // becomes 0.75.
                        if (nz < 0.0) u = 1.0 - u;
                    }
                } else {
                    // i - pitch is the same segment one ring up, since each ring holds pitch
                    // vertices, so a column keeps one u all the way down. Without texture
                    // coordinates the 0.5 is only a filler that setTexCoord discards.
                    u = streams.hasTexCoords() ? streams.getTexCoordU(i - pitch) : 0.5;
                }
                streams.setTexCoord(i, static_cast<f32>(u), static_cast<f32>(a / kPi));
                s += segmentStep;
            }
            // Seam: segment 0 again, with u = 1.
            streams.setPosition(i, streams.getPosition(ringStart));
            streams.setNormal(i, streams.getNormal(ringStart));
            streams.setColor(i, kSphereColor);
            streams.setTexCoord(i, 1.f, static_cast<f32>(a / kPi));
            ++i;
        }
        streams.setPosition(topPole, 0.f, radius, 0.f);
        streams.setNormal(topPole, 0.f, 1.f, 0.f);
        streams.setTexCoord(topPole, 0.5f, 0.f);
        streams.setColor(topPole, kSphereColor);
        streams.setPosition(bottomPole, 0.f, -radius, 0.f);
        streams.setNormal(bottomPole, 0.f, -1.f, 0.f);
        streams.setTexCoord(bottomPole, 0.5f, 1.f);
        streams.setColor(bottomPole, kSphereColor);
    }
    return finishMesh(buffer);
}

// Builds a cone with its base centred on the origin and its apex at height length, shifted along X
// by oblique. The rim has 2 * n points, because each of the n steps also gets a point halfway.
// With n = 4 that is 8 rim vertices 45 degrees apart, apex 8 and base centre 9, and 16 triangles
// or 48 indices.
boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildCone(u32 mask, video::IVideoDriver* driver, f32 radius,
                                                         f32 length, u32 n, u32 topColor, u32 bottomColor,
                                                         f32 oblique) {
    // n may be at most 32767. The product is formed in 64 bits, so a very large n is refused
    // instead of wrapping round to a small count.
    if (n == 0 || 2 * static_cast<u64>(n) + 2 > kMaxShapeVertices) {
        os::Log::write("Cone tessellation out of range, no mesh built", 2);
        return nullptr;
    }
    boost::intrusive_ptr<CMeshBuffer> buffer = createShapeBuffer(mask, driver, 2 * n + 2, 12 * n);
    if (!buffer) return nullptr;
    {
        CShapeStreams streams(*buffer, video::EBMA_READ_WRITE_CLIENT, false, true, true);
        const f32 step = static_cast<f32>(2.0 * kPi / n);
        for (u32 i = 0; i < n; ++i) {
            const f32 angles[2] = {i * step, i * step + step / 2.f};
            for (u32 k = 0; k < 2; ++k) {
                const core::vector3df p(radius * std::cos(angles[k]), 0.f, radius * std::sin(angles[k]));
                streams.setPosition(2 * i + k, p);
                streams.setNormal(2 * i + k, normalized(p));
                // The side and the base share the rim vertices, so the rim has topColor on both
                // and bottomColor is held by the base centre alone.
                streams.setColor(2 * i + k, topColor);
            }
        }
        streams.setPosition(2 * n, oblique, length, 0.f);
        streams.setNormal(2 * n, 0.f, 1.f, 0.f);
        streams.setColor(2 * n, topColor);
        streams.setPosition(2 * n + 1, 0.f, 0.f, 0.f);
        streams.setNormal(2 * n + 1, 0.f, -1.f, 0.f);
        streams.setColor(2 * n + 1, bottomColor);

        CShapeIndices indices(*buffer, video::EBMA_READ_WRITE_CLIENT);
        const u32 apex = 2 * n;
        const u32 centre = 2 * n + 1;
        // The loop joins neighbouring rim points and the line after it closes the circle from the
        // last point back to 0. The base fan below is closed in the same way.
        for (u32 k = 0; k + 1 < 2 * n; ++k) indices.add(k, apex, k + 1);
        indices.add(2 * n - 1, apex, 0);
        for (u32 k = 0; k + 1 < 2 * n; ++k) indices.add(centre, k, k + 1);
        indices.add(centre, 2 * n - 1, 0);
    }
    return finishMesh(buffer);
}

// Builds a cylinder standing on the origin whose top ring is shifted along X by oblique. The side
// has 2 * n columns, two for each step of n. The bottom is always closed, the top only when
// closeTop is set.
boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildCylinder(u32 mask, video::IVideoDriver* driver, f32 radius,
                                                             f32 length, u32 n, u32 color, bool closeTop,
                                                             f32 oblique) {
    // The limit counts the top centre even when the top stays open, so n may be at most 16383 in
    // both cases.
    if (n == 0 || 4 * static_cast<u64>(n) + 2 > kMaxShapeVertices) {
        os::Log::write("Cylinder tessellation out of range, no mesh built", 2);
        return nullptr;
    }
    const u32 vertexCount = closeTop ? 4 * n + 2 : 4 * n + 1;
    // The side takes 2 * n quads, or 12 * n indices, and each cap 2 * n triangles, or 6 * n
    // indices.
    const u32 indexCount = closeTop ? 24 * n : 18 * n;
    boost::intrusive_ptr<CMeshBuffer> buffer = createShapeBuffer(mask, driver, vertexCount, indexCount);
    if (!buffer) return nullptr;
    {
        CShapeStreams streams(*buffer, video::EBMA_READ_WRITE_CLIENT, true, true, true);
        const f32 step = 1.f / static_cast<f32>(n);
        const f32 twoPi = static_cast<f32>(2.0 * kPi);
        const f32 pi = static_cast<f32>(kPi);
        f32 t = 0.f;
        for (u32 i = 0; i < n; ++i) {
            const f32 angles[2] = {static_cast<f32>(i) * step * twoPi, static_cast<f32>(i) * step * twoPi + step * pi};
            const f32 columns[2] = {t, t + step / 2.f};
            for (u32 k = 0; k < 2; ++k) {
                const f32 cx = radius * std::cos(angles[k]);
                const f32 cz = radius * std::sin(angles[k]);
                const core::vector3df bottom(cx, 0.f, cz);
                const core::vector3df top(cx + oblique, length, cz);
                // Column c stores its bottom vertex at 2 * c and its top vertex at 2 * c + 1. The
                // index loops depend on this: they step k by 2, and k + 1 is the top vertex above
                // k.
                const u32 v = 4 * i + 2 * k;
                streams.setPosition(v, bottom);
                streams.setNormal(v, normalized(bottom));
                streams.setTexCoord(v, columns[k], 0.f);
                streams.setColor(v, color);
                streams.setPosition(v + 1, top);
                streams.setNormal(v + 1, normalized(top));
                streams.setTexCoord(v + 1, columns[k], 1.f);
                streams.setColor(v + 1, color);
            }
            t += step;
        }
        streams.setPosition(4 * n, 0.f, 0.f, 0.f);
        streams.setNormal(4 * n, 0.f, -1.f, 0.f);
        streams.setTexCoord(4 * n, 1.f, 1.f);
        streams.setColor(4 * n, color);
        if (closeTop) {
            streams.setPosition(4 * n + 1, oblique, length, 0.f);
            streams.setNormal(4 * n + 1, 0.f, 1.f, 0.f);
            streams.setTexCoord(4 * n + 1, 0.f, 0.f);
            streams.setColor(4 * n + 1, color);
        }

        CShapeIndices indices(*buffer, video::EBMA_READ_WRITE_CLIENT);
        // Joins column k / 2 to the next one and stops before the last column, which the two
        // triangles after the loop connect to column 0. With n = 4, k runs from 0 to 12 for seven
        // quads, and the eighth joins vertices 14 and 15 to 0 and 1.
        for (u32 k = 0; k + 4 <= 4 * n; k += 2) {
            indices.add(k + 2, k, k + 1);
            indices.add(k + 2, k + 1, k + 3);
        }
        indices.add(0, 4 * n - 2, 4 * n - 1);
        indices.add(0, 4 * n - 1, 1);
        for (u32 k = 0; k + 4 <= 4 * n; k += 2) indices.add(4 * n, k, k + 2);
        indices.add(4 * n, 4 * n - 2, 0);
        if (closeTop) {
            for (u32 k = 0; k + 4 <= 4 * n; k += 2) indices.add(k + 1, 4 * n + 1, k + 3);
            indices.add(4 * n - 1, 4 * n + 1, 1);
        }
    }
    return finishMesh(buffer);
}

// Stands the arrow on the origin along Y, with the shaft up to shaftHeight and the head filling
// the rest: a height of 1 and a shaftHeight of 0.6 give a cone 0.4 long. The shaft's top is left
// open because the base of the cone sits there. If the shaft cannot be built the result is null;
// if only the head fails, the shaft is returned alone.
boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildArrow(u32 mask, video::IVideoDriver* driver,
                                                          u32 shaftTessellation, u32 headTessellation, f32 height,
                                                          f32 shaftHeight, f32 shaftWidth, f32 headWidth,
                                                          u32 shaftColor, u32 headColor) {
    boost::intrusive_ptr<CMesh> shaft =
        buildCylinder(mask, driver, shaftWidth, shaftHeight, shaftTessellation, shaftColor, false, 0.f);
    if (!shaft) return nullptr;
    boost::intrusive_ptr<CMesh> head =
        buildCone(mask, driver, headWidth, height - shaftHeight, headTessellation, headColor, shaftColor, 0.f);
    if (!head) return shaft;
    for (u32 b = 0; b < head->getMeshBufferCount(); ++b) {
        boost::intrusive_ptr<IMeshBuffer> buffer = head->getMeshBuffer(b);
        {
            // The cast holds because the head comes from buildCone, whose single buffer is a
            // CMeshBuffer. The cone was built from y = 0, so its vertices are read, raised by
            // shaftHeight and written back. The mapping ends before the buffer is added to the
            // shaft.
            CShapeStreams streams(static_cast<const CMeshBuffer&>(*buffer), video::EBMA_READ_WRITE, false, false,
                                  false);
            const u32 count = buffer->getVertexStreams()->getVertexCount();
            for (u32 i = 0; i < count; ++i) {
                core::vector3df p = streams.getPosition(i);
                p.Y += shaftHeight;
                streams.setPosition(i, p);
            }
        }
        shaft->addMeshBuffer(buffer);
    }
    // The box covers the head as well, so that culling never drops a visible head.
    shaft->recalculateBoundingBox();
    return shaft;
}

// Builds a grid of tiles in the XZ plane, centred on the origin, with optional hills. Positions,
// indices and normals are filled in three separate passes, in that order, because the normals are
// computed by reading back the other two.
boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildHillPlane(
    u32 mask, video::IVideoDriver* driver, const core::dimension2df& tileSize, const core::dimension2du& tileCount,
    const boost::intrusive_ptr<video::CMaterial>& material,
    const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap, f32 hillHeight,
    const core::dimension2df& hillCount, const core::dimension2df& textureRepeatCount) {
    const u32 w = tileCount.Width;
    const u32 h = tileCount.Height;
    // Neighbouring tiles share vertices, so a plane needs one more row and column of vertices than
    // of tiles. A grid of 255 by 255 uses exactly 65536 and is the largest square accepted.
    if (w == 0 || h == 0 || (static_cast<u64>(w) + 1) * (static_cast<u64>(h) + 1) > kMaxShapeVertices) {
        os::Log::write("Hill plane tile count out of range, no mesh built", 2);
        return nullptr;
    }
    core::dimension2df hills = hillCount;
    // Without this a hill count of 0 would make the sine 0 everywhere and flatten the plane
    // whatever hillHeight is. Negative counts also become 1.
    if (hills.Width < 0.01f) hills.Width = 1.f;
    if (hills.Height < 0.01f) hills.Height = 1.f;

    boost::intrusive_ptr<CMeshBuffer> buffer = createShapeBuffer(mask, driver, (w + 1) * (h + 1), 6 * w * h);
    if (!buffer) return nullptr;
    const f32 pi = static_cast<f32>(kPi);
    {
        CShapeStreams streams(*buffer, video::EBMA_WRITE_CLIENT, true, false, true);
        const f32 cx = tileSize.Width * static_cast<f32>(w) * 0.5f;
        const f32 cz = tileSize.Height * static_cast<f32>(h) * 0.5f;
        // Spreads the repeats over the tiles: 2 repeats over 4 tiles advance u by 0.5 per tile, so
        // it reaches 2 at the far edge.
        const f32 tu = textureRepeatCount.Width / static_cast<f32>(w);
        const f32 tv = textureRepeatCount.Height / static_cast<f32>(h);
        f32 sx = 0.f;
        f32 u = 0.f;
        for (u32 x = 0; x <= w; ++x) {
            f32 sz = 0.f;
            f32 v = 0.f;
            for (u32 z = 0; z <= h; ++z) {
                // Vertices are stored column by column with z running fastest, so v + 1 is the
                // neighbour in z and v + h + 1 the neighbour in x. The index pass uses the same
                // numbering.
                const u32 i = x * (h + 1) + z;
                f32 y = 0.f;
                // Divided by cx, the offset from the centre runs from -1 to 1, so hills.Width is
                // the number of full sine waves across the plane. With one hill, a point halfway
                // between the left edge and the centre has sin(-pi / 2) = -1, and on the middle
                // line in z, where the cosine is 1, its height is -hillHeight.
                if (hillHeight != 0.f)
                    y = std::sin(hills.Width * (sx - cx) * pi / cx) * std::cos(hills.Height * (sz - cz) * pi / cz) *
                        hillHeight;
                streams.setPosition(i, sx - cx, y, sz - cz);
                streams.setTexCoord(i, u, 1.f - v);
                streams.setColor(i, 0xFFFFFFFF);
                sz += tileSize.Height;
                v += tv;
            }
            sx += tileSize.Width;
            u += tu;
        }
    }
    {
        CShapeIndices indices(*buffer, video::EBMA_WRITE);
        for (u32 x = 0; x < w; ++x)
            for (u32 z = 0; z < h; ++z) {
                const u32 v = x * (h + 1) + z;
                // Two triangles per tile, sharing the diagonal from v + 1 to v + h + 1. With h =
                // 2, the first tile gives 0, 1, 3 and 1, 4, 3.
                indices.add(v, v + 1, v + h + 1);
                indices.add(v + 1, v + h + 2, v + h + 1);
            }
    }
    if (buffer->getVertexStreams()->getAttributeMask() & (1u << video::EVA_NORMAL)) {
        CShapeStreams streams(*buffer, video::EBMA_READ_WRITE, false, true, false);
        video::SMappedBuffer mapped(buffer->getPrimitiveStream().IndexBuffer, video::EBMA_READ_CLIENT);
        const u16* idx = static_cast<const u16*>(mapped.Pointer);
        // If the indices cannot be mapped the count is 0, the loop is skipped and the normals keep
        // the zeros from createShapeBuffer.
        const u32 count = idx ? buffer->getPrimitiveStream().ElementCount : 0;
        for (u32 k = 0; k + 3 <= count; k += 3) {
            const core::vector3df p0 = streams.getPosition(idx[k]);
            const core::vector3df p1 = streams.getPosition(idx[k + 1]);
            const core::vector3df p2 = streams.getPosition(idx[k + 2]);
            const core::vector3df n = normalized((p2 - p0).crossProduct(p1 - p0));
            // Each write replaces the one before, so a shared vertex ends up with the normal of
            // the last triangle that uses it, with no averaging. On a single tile, vertex 0 keeps
            // the first triangle's normal and vertices 1 to 3 have the second's.
            for (u32 j = 0; j < 3; ++j) streams.setNormal(idx[k + j], n);
        }
    }
    return finishMesh(buffer, material, attributeMap);
}

boost::intrusive_ptr<CMesh> CShapeMeshBuilder::buildTerrain(u32, video::IVideoDriver*, video::CImage*,
                                                            video::CImage*, const core::dimension2df&, f32,
                                                            const core::dimension2du&) {
    return nullptr;
}

} // namespace zorvik::scene
