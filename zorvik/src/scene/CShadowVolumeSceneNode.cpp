/*
 * Builds stencil shadow volumes for a mesh and draws them in up to two passes. updateShadowVolumes
 * brings the lights into the parent's object space and fills one record for each pair of accepted
 * light and readable mesh buffer, either from the edges of all lit triangles or from the
 * silhouette that SShadowEdgeMesh finds. It has to run before render, which draws the first
 * VolumesUsed records and leaves the stencil state ready for the shadow fill. Records are reused
 * between updates, and one material is shared by all nodes through a user count. The volumes can
 * also be dumped as a binary block.
 */
#include "scene/CShadowVolumeSceneNode.h"

#include "IWriteFile.h"
#include "collada/CColladaDatabase.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/SShadowFill.h"
#include "video/CMaterialRenderer.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace zorvik::scene {

// Filled by the first node that acquires it, together with the technique numbers below, where 255
// stands for none.
boost::intrusive_ptr<video::CMaterial> CShadowVolumeSceneNode::SharedMaterial;
u8 CShadowVolumeSceneNode::DepthPassTechnique[2] = {255, 255};
u8 CShadowVolumeSceneNode::DepthFailTechnique[2] = {255, 255};
u8 CShadowVolumeSceneNode::DrawShadowZoneTechnique = 255;

namespace {

// Counts the nodes that hold SharedMaterial; the release that brings it to zero frees the
// material.
u32 g_sharedMaterialUsers = 0;

// Positions and 16-bit triangle indices of a mesh buffer, checked against each other.
struct SSourceGeometry {
    core::array<core::vector3df> Positions;
    core::array<u16> Indices;
};

// The data is copied, so no buffer stays mapped. After true, every index is below the position
// count and the number of indices is a multiple of three, which the builders rely on without
// checking again. After false the output may be partly filled and is not to be used.
bool readSourceGeometry(const boost::intrusive_ptr<IMeshBuffer>& buffer, SSourceGeometry& out) {
    out.Positions.clear();
    out.Indices.clear();
    if (!buffer || !buffer->getVertexStreams()) return false;
    const video::CVertexStreams& streams = *buffer->getVertexStreams();
    const video::SPrimitiveStream& primitives = buffer->getPrimitiveStream();
    const u32 vertexCount = streams.getVertexCount();
    // A volume holds two vertices for each source vertex and numbers them with 16-bit indices,
    // hence the limit on the source.
    if (vertexCount > CShadowVolumeSceneNode::MaxSourceVertices) {
        os::Log::writef(2, "Shadow volume: a mesh buffer of %u vertices cannot be shadowed (16-bit indices).",
                        vertexCount);
        return false;
    }
    const video::SVertexStream* position = streams.getStream(video::EVA_POSITION);
    // A missing stream is reported as the end pointer, so that test must come before the stream is
    // read. More than three components are accepted, since just the first 12 bytes of each element
    // are used.
    if (position == streams.getStreamsEnd() || position->ValueType != video::EVAVT_FLOAT ||
        position->ComponentCount < 3 || !position->rangeFits(0, vertexCount, 12)) {
        os::Log::write("Shadow volume: the mesh buffer has no readable float positions.", 2);
        return false;
    }
    // The end of the index range is computed in 64 bits, because in 32 bits a large offset or
    // count could wrap and pass the size test.
    if (!primitives.IndexBuffer || primitives.IndexType != video::EIT_16BIT ||
        primitives.PrimitiveType != video::EPT_TRIANGLES ||
        static_cast<u64>(primitives.IndexOffset) + static_cast<u64>(primitives.ElementCount) * 2 >
            primitives.IndexBuffer->getSize()) {
        os::Log::write("Shadow volume: the mesh buffer has no readable 16-bit triangle list.", 2);
        return false;
    }

    // An incomplete last triangle is cut off: 8 elements give 6 indices.
    const u32 count = primitives.ElementCount / 3 * 3;
    if (const u8* data = static_cast<const u8*>(primitives.IndexBuffer->mapConst(video::EBMA_READ_CLIENT))) {
        out.Indices.resize(count);
        if (count) std::memcpy(out.Indices.data(), data + primitives.IndexOffset, count * sizeof(u16));
        primitives.IndexBuffer->unmap();
    } else if (count) {
        return false;
    }
    for (u16 index : out.Indices)
        if (index >= vertexCount) {
            os::Log::write("Shadow volume: a mesh buffer index lies past its vertices.", 2);
            return false;
        }

    out.Positions.resize(vertexCount);
    if (vertexCount) {
        const u8* data = static_cast<const u8*>(position->Buffer->mapConst(video::EBMA_READ_CLIENT));
        if (!data) return false;
        for (u32 k = 0; k < vertexCount; ++k) {
            f32 xyz[3];
            // Copying bytes avoids any need for the floats to be aligned at this offset and
            // stride.
            std::memcpy(xyz, data + position->Offset + static_cast<u64>(k) * position->Stride, sizeof(xyz));
            out.Positions[k].set(xyz[0], xyz[1], xyz[2]);
        }
        position->Buffer->unmap();
    }
    return true;
}

} // namespace

bool isShadowTriangleLit(const core::vector3df& a, const core::vector3df& b, const core::vector3df& c,
                         const core::vector3df& light, u32 lightKind) {
    // The normal is not normalised because only the sign of the dot product counts. For (0,0,0),
    // (1,0,0), (0,1,0) it is (0,0,1), so a point light at (0,0,5) lights the triangle and one at
    // (0,0,-5) does not. A directional light vector is taken as pointing towards the light. A
    // result of zero, as for an edge-on or collapsed triangle, counts as lit.
    const core::vector3df n = (b - a).crossProduct(c - a);
    if (lightKind == video::ELT_DIRECTIONAL) return n.dotProduct(light) >= 0.f;
    return n.dotProduct(light - a) >= 0.f;
}

// ---- edge table ----

bool SShadowEdgeMesh::build(bool weld) {
    SSourceGeometry source;
    // Everything derived from the old mesh is cleared first, so a failed read leaves an empty
    // table instead of a stale one.
    Edges.clear();
    m_edgeIndex.clear();
    Triangles.clear();
    TriangleCount = 0;
    Silhouette.clear();
    Facing.clear();
    if (!readSourceGeometry(MeshBuffer, source)) {
        Positions.clear();
        return false;
    }
    Positions = std::move(source.Positions);
    core::array<u16>& indices = source.Indices;

    // Meshes often repeat a position for different normals or texture coordinates, and triangles
    // on such a seam share no indices. Welding gives them common numbers, so the seam becomes an
    // inner edge and not a false border of the silhouette.
    if (weld) {
        // Each position is represented by its first index.
        struct SKey {
            f32 X, Y, Z;
            bool operator==(const SKey& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
        };
        struct SHash {
            std::size_t operator()(const SKey& k) const {
                u32 bits[3];
                // The key is three floats without padding, so its bytes fill the three words
                // exactly.
                std::memcpy(bits, &k, sizeof(bits));
                // +0 and -0 compare equal: hash them alike.
                for (u32& b : bits)
                    if ((b & 0x7FFFFFFFu) == 0) b = 0;
                return (bits[0] * 73856093u) ^ (bits[1] * 19349663u) ^ (bits[2] * 83492791u);
            }
        };
        std::unordered_map<SKey, u16, SHash> first;
        for (u16& index : indices) {
            const core::vector3df& p = Positions[index];
            // emplace does not replace an existing entry, so it->second is the first index met at
            // this position, whether or not this call added it.
            const auto [it, added] = first.emplace(SKey{p.X, p.Y, p.Z}, index);
            index = it->second;
        }
    }

    TriangleCount = static_cast<u32>(indices.size() / 3);
    // The triangles carry the welded numbers, but Positions keeps its full length, so each number
    // still addresses the right vertex pair in a volume.
    Triangles = indices;
    if (indices.size() >= 3) {
        // A closed mesh has three edges for every two triangles: the 12 triangles of a cube have
        // 18 edges, and room for 21 is reserved.
        Edges.reserve(TriangleCount * 3 / 2 + 3);
        for (u32 f = 0; f < TriangleCount; ++f) {
            const u16 a = indices[3 * f], b = indices[3 * f + 1], c = indices[3 * f + 2];
            addEdge(std::min(a, b), std::max(a, b), f);
            addEdge(std::min(b, c), std::max(b, c), f);
            addEdge(std::min(c, a), std::max(c, a), f);
        }
    }
    return true;
}

// Callers pass the smaller index first, so both directions of an edge reach the same key. The map
// stores a position in Edges, not a pointer, because the array may move as it grows. A third
// triangle on an edge is reported and not recorded.
void SShadowEdgeMesh::addEdge(u16 lower, u16 higher, u32 triangle) {
    const auto [it, added] = m_edgeIndex.emplace(edgeKey(lower, higher), static_cast<u32>(Edges.size()));
    if (added) {
        SShadowEdge edge;
        edge.Lower = lower;
        edge.Higher = higher;
        edge.Triangles[0] = triangle;
        edge.TriangleCount = 1;
        Edges.push_back(edge);
        return;
    }
    SShadowEdge& edge = Edges[it->second];
    if (edge.TriangleCount < 2) {
        edge.Triangles[edge.TriangleCount++] = triangle;
        return;
    }
    os::Log::write("Edge Warning : An edge have more than 2 faces, it might gives unexpected results.", 3);
}

// Takes the ends in either order. The pointer leads into Edges, so it is valid only until edges
// are added or the table is rebuilt.
SShadowEdge* SShadowEdgeMesh::findEdge(u16 a, u16 b) {
    const auto it = m_edgeIndex.find(edgeKey(std::min(a, b), std::max(a, b)));
    return it == m_edgeIndex.end() ? nullptr : &Edges[it->second];
}

// Facing is rewritten, but Silhouette is appended to, so the caller has to clear it first. The
// result is a flat list of index pairs, one pair for each edge.
void SShadowEdgeMesh::computeSilhouette(const core::vector3df& light, u32 lightKind) {
    Facing.assign(TriangleCount, 0);
    for (u32 f = 0; f < TriangleCount; ++f)
        Facing[f] = isShadowTriangleLit(Positions[Triangles[3 * f]], Positions[Triangles[3 * f + 1]],
                                        Positions[Triangles[3 * f + 2]], light, lightKind)
                        ? 1
                        : 0;

    for (const SShadowEdge& edge : Edges) {
        u32 lit;
        // An edge with one triangle is an open border and belongs to the silhouette when that
        // triangle is lit.
        if (edge.TriangleCount == 1) {
            if (!Facing[edge.Triangles[0]]) continue;
            lit = edge.Triangles[0];
        } else if (edge.TriangleCount == 2) {
            const bool a = Facing[edge.Triangles[0]] != 0, b = Facing[edge.Triangles[1]] != 0;
            // Two lit or two unlit neighbours put the edge inside the lit or the dark part, where
            // it casts no outline.
            if (a == b) continue;
            lit = a ? edge.Triangles[0] : edge.Triangles[1];
        } else {
            continue;
        }
        // Orientation as the lit triangle runs through the edge.
        const u16* t = &Triangles[3 * lit];
        // The direction decides the winding of the side quad. For edge 3-7 and a lit triangle (7,
        // 3, 5) no step runs from 3 to 7, so forward stays false and the pair is stored as 7, 3.
        bool forward = false;
        for (u32 k = 0; k < 3; ++k)
            if (t[k] == edge.Lower && t[(k + 1) % 3] == edge.Higher) forward = true;
        Silhouette.push_back(forward ? edge.Lower : edge.Higher);
        Silhouette.push_back(forward ? edge.Higher : edge.Lower);
    }
}

// ---- node ----

CShadowVolumeSceneNode::CShadowVolumeSceneNode(video::IVideoDriver* driver, IMesh* shadowMesh, s32 id, u8 method,
                                               f32 infinity)
    : IShadowVolumeSceneNode(id), ShadowMesh(shadowMesh), Infinity(infinity), Static((method & 0x0F) != 0),
      Dirty(Static), DepthFail((method & 0xAA) != 0), EdgeTable((method & 0xCC) != 0), Driver(driver) {
    // The bits of method are tested in groups: 0x02 makes the node static and depth-fail without
    // an edge table, while 0x40 makes it dynamic and depth-pass with one. Culling is off because a
    // volume can reach into view while its caster lies outside.
    setAutomaticCulling(EAC_OFF);
    acquireSharedMaterial(driver);
}

CShadowVolumeSceneNode::~CShadowVolumeSceneNode() {
    Volumes.clear();
    releaseSharedMaterial();
}

u32 CShadowVolumeSceneNode::getSharedMaterialUsers() { return g_sharedMaterialUsers; }

// The first node loads the effect and looks up the techniques; later nodes just raise the count.
// Each call must be matched by one releaseSharedMaterial.
void CShadowVolumeSceneNode::acquireSharedMaterial(video::IVideoDriver* driver) {
    if (!SharedMaterial) {
        collada::CColladaDatabase database("ShadowVolume.bdae");
        const boost::intrusive_ptr<video::CMaterialRenderer> renderer = database.constructEffect(driver, "ShadowVolume");
        SharedMaterial = video::CMaterial::allocate(renderer, "ShadowVolume");
        const auto id = [&](const c8* name) -> u8 { return renderer ? renderer->getTechniqueID(name) : 255; };
        DepthPassTechnique[0] = id("DepthPassFirstPass");
        DepthPassTechnique[1] = id("DepthPassSecondPass");
        DepthFailTechnique[0] = id("DepthFailFirstPass");
        DepthFailTechnique[1] = id("DepthFailSecondPass");
        DrawShadowZoneTechnique = id("DrawShadowZone");
        SShadowFill& fill = getShadowFill();
        // The fill keeps a plain pointer that holds no reference, so releaseSharedMaterial has to
        // clear it before the material goes.
        fill.Material = SharedMaterial.get();
        fill.Technique = DrawShadowZoneTechnique;
    }
    ++g_sharedMaterialUsers;
}

void CShadowVolumeSceneNode::releaseSharedMaterial() {
    if (g_sharedMaterialUsers == 0) return;
    if (--g_sharedMaterialUsers == 0) {
        getShadowFill().Material = nullptr;
        SharedMaterial.reset();
    }
}

void CShadowVolumeSceneNode::setShadowMesh(IMesh* mesh) {
    ShadowMesh = mesh;
    // Forces edge tables and cached silhouettes of the old mesh to be rebuilt in the next update.
    Dirty = true;
}

bool CShadowVolumeSceneNode::onRegisterSceneNode() {
    if (CSceneManager* manager = getSceneManager()) {
        static const boost::intrusive_ptr<video::CMaterial> noMaterial;
        // The pointer argument is no address but the pass number, 1 or 2, which render gets back
        // as renderData. The material handle is empty because render picks the material itself.
        manager->registerNodeForRendering(this, noMaterial, reinterpret_cast<void*>(1), ENP_SHADOW, nullptr,
                                          NodeRenderingLayer);
        if (!FirstPassOnly)
            manager->registerNodeForRendering(this, noMaterial, reinterpret_cast<void*>(2), ENP_SHADOW, nullptr,
                                              NodeRenderingLayer);
    }
    return true;
}

void CShadowVolumeSceneNode::updateShadowVolumes() {
    // Only the count is reset; the records keep their arrays and buffers for reuse.
    VolumesUsed = 0;
    if (!ShadowMesh) return;

    // The node works in its parent's object space.
    core::matrix4 toObject;
    core::vector3df parentPosition(0.f, 0.f, 0.f);
    if (Parent) {
        toObject = Parent->getAbsoluteTransformation();
        parentPosition = Parent->getAbsolutePosition();
        if (!toObject.getDefinitelyIdentityMatrix()) {
            core::matrix4 inverse;
            if (toObject.getInverse(inverse)) toObject = inverse;
        }
    }

    core::array<boost::intrusive_ptr<video::CLight>> lights;
    // Lights assigned to the node take precedence; the driver's dynamic lights are used when there
    // are none.
    if (!Lights.empty()) lights = Lights;
    else if (Driver)
        for (u32 i = 0; i < Driver->getDynamicLightCount(); ++i) lights.push_back(Driver->getDynamicLight(i));

    const u32 bufferCount = ShadowMesh->getMeshBufferCount();
    for (const boost::intrusive_ptr<video::CLight>& light : lights) {
        if (!light) continue;
        core::vector3df vector;
        const u32 kind = light->Type;
        if (kind == video::ELT_POINT || kind == video::ELT_SPOT) {
            if (!light->CastShadows) continue;
            const core::vector3df position = light->getTransformation().getTranslation();
            const f32 radius = light->Radius;
            // The squares are compared, which saves a root: a light of radius 10 is skipped once
            // it is more than 20 away from the parent. Both positions are still in world space
            // here.
            if (position.getDistanceFromSQ(parentPosition) > 4.f * radius * radius) continue;
            vector = position;
            toObject.transformVect(vector);
            if (vector.X == 0.f && vector.Y == 0.f && vector.Z == 0.f) continue;
        } else if (kind == video::ELT_DIRECTIONAL) {
            const core::matrix4& m = light->getTransformation();
            // Elements 8 to 10 are the matrix's Z axis. It is a direction, so it is rotated into
            // object space without the translation.
            vector.set(m[8], m[9], m[10]);
            toObject.rotateVect(vector);
            if (vector.X == 0.f && vector.Y == 0.f && vector.Z == 0.f) continue;
        } else {
            continue;
        }
        // Each readable buffer claims the next record, so 2 lights and 3 buffers use 6 records.
        for (u32 i = 0; i < bufferCount; ++i) createShadowVolume(ShadowMesh->getMeshBuffer(i), vector, kind);
    }
    // Cleared after all lights are done, since every record has to see the flag during this
    // update.
    Dirty = false;
}

void CShadowVolumeSceneNode::createShadowVolume(const boost::intrusive_ptr<IMeshBuffer>& buffer,
                                                const core::vector3df& light, u32 lightKind) {
    SSourceGeometry source;
    if (!readSourceGeometry(buffer, source)) return;
    const u32 sourceVertices = static_cast<u32>(source.Positions.size());
    const u32 triangleCount = static_cast<u32>(source.Indices.size() / 3);
    // Source vertex k sits at 2k and its extruded partner at 2k + 1.
    const u32 vertexCount = 2 * sourceVertices;
    // The worst case for one triangle is 6 indices for the two caps and 6 for each of three sides,
    // so 24; 12 triangles reserve 288.
    const u32 indexRoom = 24 * triangleCount;

    bool grew = false;
    if (VolumesUsed < Volumes.size()) {
        SShadowVolume& volume = Volumes[VolumesUsed];
        volume.IndexCount = 0;
        if (volume.VertexCount < vertexCount) {
            volume.VertexCount = vertexCount;
            volume.Vertices.assign(vertexCount, core::vector3df(0.f, 0.f, 0.f));
            // The index array does not shrink here, so a record that moves between buffers keeps
            // the larger size.
            volume.Indices.assign(std::max<u32>(indexRoom, static_cast<u32>(volume.Indices.size())), 0);
            volume.SmallestIndex = 0xFFFF;
            volume.RangeEnd = 0;
            grew = true;
        } else if (volume.Indices.size() < indexRoom) {
            // Another buffer with more triangles than the array was sized for.
            volume.Indices.assign(indexRoom, 0);
            grew = true;
        }
    } else {
        SShadowVolume volume;
        volume.VertexCount = vertexCount;
        volume.Vertices.assign(vertexCount, core::vector3df(0.f, 0.f, 0.f));
        volume.Indices.assign(indexRoom, 0);
        Volumes.push_back(std::move(volume));
        grew = true;
    }
    // Taken after the push_back above, which may move the records and would leave an earlier
    // reference dangling.
    SShadowVolume& volume = Volumes[VolumesUsed++];

    // Building depth-fail caps shifts the even vertices in place, so those volumes need the source
    // positions again in each update. A static depth-pass volume leaves them unchanged and can
    // skip the copy.
    if (!(Static && !DepthFail && !Dirty && !grew))
        for (u32 k = 0; k < sourceVertices; ++k) volume.Vertices[2 * k] = source.Positions[k];

    if (EdgeTable) buildVolumeFromSilhouette(volume, buffer, light, lightKind);
    else buildVolumeFromLitFaces(volume, source.Indices.data(), triangleCount, light, lightKind);

    updateBuffers(volume, grew);
}

void CShadowVolumeSceneNode::updateBuffers(SShadowVolume& volume, bool grew) {
    const u32 vertexBytes = volume.VertexCount * 12;
    const u32 indexBytes = static_cast<u32>(volume.Indices.size() * sizeof(u16));
    // Without streams the buffers do not exist yet. If there is no driver either, they stay
    // missing and render passes over the record.
    if (!volume.Streams) {
        if (!Driver) return;
        const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION);
        volume.Streams = video::CVertexStreams::allocate(mask);
        Driver->createBuffer(volume.VertexBuffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, vertexBytes,
                             volume.Vertices.data(), false);
        if (volume.Streams && volume.VertexBuffer) volume.Streams->setupInterleaved(volume.VertexBuffer.get(), mask);
        if (volume.Streams) volume.Streams->setVertexCount(volume.VertexCount);
        // Sized to the whole index array, which covers everything a build writes.
        Driver->createBuffer(volume.IndexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, indexBytes,
                             volume.Indices.data(), false);
        volume.Primitives = video::SPrimitiveStream(volume.IndexBuffer, 0, volume.IndexCount, volume.SmallestIndex,
                                                    volume.RangeEnd, video::EIT_16BIT, video::EPT_TRIANGLES);
        return;
    }
    if (grew) {
        // New arrays: the buffers must read them.
        if (volume.VertexBuffer) volume.VertexBuffer->reset(vertexBytes, volume.Vertices.data(), false);
        if (volume.IndexBuffer) volume.IndexBuffer->reset(indexBytes, volume.Indices.data(), false);
    }
    // When nothing grew the buffers go on reading the same arrays, so just the counts and the
    // index range need an update.
    if (volume.Streams->getVertexCount() != volume.VertexCount) volume.Streams->setVertexCount(volume.VertexCount);
    volume.Primitives.ElementCount = volume.IndexCount;
    volume.Primitives.FirstVertex = volume.SmallestIndex;
    volume.Primitives.EndVertex = volume.RangeEnd;
}

void CShadowVolumeSceneNode::appendIndex(SShadowVolume& volume, u32 index) {
    // A full array drops the index instead of writing past its end.
    if (volume.IndexCount >= volume.Indices.size()) return;
    volume.Indices[volume.IndexCount++] = static_cast<u16>(index);
    // The range runs from the smallest index to one past the largest: 4, 5 and 9 give 4 and 10.
    // Between resets it only widens, so it may cover more than the current indices but not less.
    if (index < volume.SmallestIndex) volume.SmallestIndex = static_cast<u16>(index);
    if (index + 1 > volume.RangeEnd) volume.RangeEnd = static_cast<u16>(index + 1);
}

void CShadowVolumeSceneNode::moveCapVertex(core::vector3df& x, const core::vector3df& p) const {
    // The vertex moves away from p by CapOffset, so the near cap does not lie exactly in the
    // caster's surface, where the depth test would be unsteady. A vertex at p itself has no
    // direction and stays.
    core::vector3df offset = x - p;
    if (offset.X != 0.f || offset.Y != 0.f || offset.Z != 0.f) offset.normalize();
    x += offset * CapOffset;
}

core::vector3df CShadowVolumeSceneNode::extrudeVertex(const core::vector3df& x, const core::vector3df& p,
                                                      u32 lightKind, bool normalize) const {
    // For a directional light p is already the light vector times Infinity and is simply
    // subtracted. For others the vertex moves away from p: with x at the origin, p at (0, 10, 0)
    // and an Infinity of 100, normalize gives (0, -100, 0), and without it the distance scales
    // too, giving (0, -1000, 0).
    core::vector3df e;
    if (lightKind == video::ELT_DIRECTIONAL) {
        e = x - p;
    } else {
        core::vector3df d = p - x;
        if (normalize && (d.X != 0.f || d.Y != 0.f || d.Z != 0.f)) d.normalize();
        e = x - d * Infinity;
    }
    // Each plane cuts the segment left by the one before, so the planes can only shorten it.
    for (const SClipPlane& plane : ClipPlanes) {
        core::vector3df crossing;
        if (clipExtrusion(plane, x, e, crossing)) e = crossing;
    }
    return e;
}

bool CShadowVolumeSceneNode::clipExtrusion(const SClipPlane& plane, const core::vector3df& x,
                                           const core::vector3df& e, core::vector3df& out) {
    // Solves for the point where the segment from x to e meets the plane. From (0, 10, 0) to (0,
    // -90, 0) with normal (0, 1, 0) and Distance 0, m is -100 and t is 0.1, so the crossing is the
    // origin.
    const core::vector3df segment = e - x;
    const f32 m = plane.Normal.dotProduct(segment);
    // A segment parallel to the plane, or of zero length, has no single crossing and would divide
    // by zero.
    if (m == 0.f) return false;
    const f32 t = -(plane.Normal.dotProduct(x) + plane.Distance) / m;
    const core::vector3df crossing = x + segment * t;
    const f32 lengthSQ = segment.getLengthSQ();
    // The crossing lies within the segment only if it is no farther from either end than the
    // segment is long. Otherwise out is left untouched.
    if ((crossing - x).getLengthSQ() <= lengthSQ && lengthSQ >= (crossing - e).getLengthSQ()) {
        out = crossing;
        return true;
    }
    return false;
}

void CShadowVolumeSceneNode::buildVolumeFromLitFaces(SShadowVolume& volume, const u16* indices, u32 triangleCount,
                                                     const core::vector3df& light, u32 lightKind) {
    // Six entries for each triangle, two for each edge. The scratch array grows to the largest
    // buffer and is then reused.
    if (EdgeScratch.size() < 6u * triangleCount) EdgeScratch.resize(6u * triangleCount);
    // A directional light has no position, so a far point along its vector serves as one for the
    // extrusion and the cap shift.
    const core::vector3df p = lightKind == video::ELT_DIRECTIONAL ? light * Infinity : light;
    core::vector3df* v = volume.Vertices.data();

    u32 edgeEntries = 0;
    for (u32 f = 0; f < triangleCount; ++f) {
        // Indices are doubled to reach the source vertices: a triangle 3, 4, 5 uses 6, 8, 10 here
        // and 7, 9, 11 for the extruded ones.
        const u32 a = 2u * indices[3 * f], b = 2u * indices[3 * f + 1], c = 2u * indices[3 * f + 2];
        if (!isShadowTriangleLit(v[a], v[b], v[c], light, lightKind)) continue;
        const u16 edges[6] = {static_cast<u16>(a), static_cast<u16>(b), static_cast<u16>(b),
                              static_cast<u16>(c), static_cast<u16>(c), static_cast<u16>(a)};
        std::memcpy(&EdgeScratch[edgeEntries], edges, sizeof(edges));
        edgeEntries += 6;
        if (DepthFail) {
            v[a + 1] = extrudeVertex(v[a], p, lightKind, true);
            v[b + 1] = extrudeVertex(v[b], p, lightKind, true);
            v[c + 1] = extrudeVertex(v[c], p, lightKind, true);
            moveCapVertex(v[a], p);
            moveCapVertex(v[b], p);
            moveCapVertex(v[c], p);
            // The far cap lists its corners in reverse order, so that both caps face out of the
            // volume.
            for (u32 i : {a, b, c, a + 1, c + 1, b + 1}) appendIndex(volume, i);
        }
    }
    // Every edge of a lit triangle gets a side, even one between two lit triangles. Such an edge
    // appears once in each direction, and its two opposite sides cancel in the stencil count. The
    // loop comes after the caps so that the sides start from the shifted vertices.
    for (u32 e = 0; e < edgeEntries; e += 2) {
        const u32 pi = EdgeScratch[e], qi = EdgeScratch[e + 1];
        v[pi + 1] = extrudeVertex(v[pi], p, lightKind, DepthFail);
        v[qi + 1] = extrudeVertex(v[qi], p, lightKind, DepthFail);
        for (u32 i : {pi, pi + 1, qi, qi, pi + 1, qi + 1}) appendIndex(volume, i);
    }
}

void CShadowVolumeSceneNode::buildVolumeFromSilhouette(SShadowVolume& volume,
                                                       const boost::intrusive_ptr<IMeshBuffer>& buffer,
                                                       const core::vector3df& light, u32 lightKind) {
    bool fresh = false;
    // A record that serves another buffer gets a table for it.
    if (!volume.EdgeMesh || volume.EdgeMesh->MeshBuffer != buffer) {
        volume.EdgeMesh = std::make_unique<SShadowEdgeMesh>(buffer);
        // Welding is reserved for static nodes. A failed build leaves this record without indices
        // for the update.
        if (!volume.EdgeMesh->build(Static)) return;
        fresh = true;
    } else if (Dirty) {
        // Positions changed: the welding and the cached silhouette are stale.
        volume.EdgeMesh->build(Static);
        fresh = true;
    }
    SShadowEdgeMesh& table = *volume.EdgeMesh;
    // Silhouette and Facing from the last update are reused just for a static node with an
    // unchanged light vector; the caps below read Facing as well.
    if (fresh || !(light == volume.CachedLight && !Dirty && Static)) {
        table.Silhouette.clear();
        table.computeSilhouette(light, lightKind);
        volume.CachedLight = light;
    }

    const core::vector3df p = lightKind == video::ELT_DIRECTIONAL ? light * Infinity : light;
    core::vector3df* v = volume.Vertices.data();
    // Depth-pass counting needs no caps, so only depth-fail volumes are closed at both ends.
    if (DepthFail && table.TriangleCount) {
        for (u32 f = 0; f < table.TriangleCount; ++f) {
            if (!table.Facing[f]) continue;
            const u32 a = 2u * table.Triangles[3 * f], b = 2u * table.Triangles[3 * f + 1],
                      c = 2u * table.Triangles[3 * f + 2];
            v[a + 1] = extrudeVertex(v[a], p, lightKind, true);
            v[b + 1] = extrudeVertex(v[b], p, lightKind, true);
            v[c + 1] = extrudeVertex(v[c], p, lightKind, true);
            moveCapVertex(v[a], p);
            moveCapVertex(v[b], p);
            moveCapVertex(v[c], p);
            for (u32 i : {a, b, c, a + 1, c + 1, b + 1}) appendIndex(volume, i);
        }
    }
    // Only silhouette edges get sides here, one quad of two triangles for each stored pair. The
    // stored direction gives the quad the winding of the lit triangle.
    for (u32 s = 0; s + 1 < table.Silhouette.size(); s += 2) {
        const u32 a = 2u * table.Silhouette[s], b = 2u * table.Silhouette[s + 1];
        v[a + 1] = extrudeVertex(v[a], p, lightKind, DepthFail);
        v[b + 1] = extrudeVertex(v[b], p, lightKind, DepthFail);
        for (u32 i : {a, a + 1, b, b, a + 1, b + 1}) appendIndex(volume, i);
    }
}

void CShadowVolumeSceneNode::render(void* renderData) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (VolumesUsed == 0 || !driver) return;

    // The volumes were built in the parent's object space, so its transformation brings them into
    // the world.
    driver->setTransform(video::ETS_WORLD, Parent ? Parent->getAbsoluteTransformation() : core::matrix4());
    const uintptr_t pass = reinterpret_cast<uintptr_t>(renderData);
    const u8* techniques = DepthFail ? DepthFailTechnique : DepthPassTechnique;
    // The pass check also keeps pass - 1 within the two technique entries.
    if (SharedMaterial && (pass == 1 || pass == 2)) SharedMaterial->setTechnique(techniques[pass - 1]);
    driver->setMaterial(SharedMaterial, SharedMaterial ? SharedMaterial->getTechnique() : 255, nullptr);

    // The first pass adds the faces its technique keeps, the second subtracts them. Counts run
    // from the stencil clear value, which also marks the unshadowed pixels for the fill.
    driver->setStencilTestEnable(true);
    driver->setStencilFunc(video::ECMP_ALWAYS);
    // While the volumes are drawn every pixel passes the stencil test; the reference matters for
    // the comparison set after the loop.
    driver->setStencilRef(driver->getClearStencil());
    driver->setStencilFuncMask(0xFF);
    driver->setStencilWriteMask(0xFF);
    // The wrapping forms let a count pass through 0 or 255 and come back, where clamped ones would
    // lose steps and leave a wrong total.
    const video::E_STENCIL_OP change = pass == 2 ? video::ESO_DECREMENT_WRAP : video::ESO_INCREMENT_WRAP;
    driver->setStencilFailOp(video::ESO_KEEP);
    // Depth-pass counts faces in front of the visible surface, depth-fail those behind it. In the
    // first case a surface inside one volume has its front face counted and its back face not, so
    // it ends one above the clear value; a surface beyond the volume gets both and ends at the
    // clear value.
    driver->setStencilDepthFailOp(DepthFail ? change : video::ESO_KEEP);
    driver->setStencilPassOp(DepthFail ? video::ESO_KEEP : change);

    for (u32 i = 0; i < VolumesUsed; ++i)
        if (Volumes[i].Streams) driver->drawMeshBuffer(Volumes[i].Streams, Volumes[i].Primitives);

    // The shadow fill that follows the pass covers the marked pixels only.
    driver->setStencilFunc(video::ECMP_NOT_EQUAL);
    // With both operations back at keep, later draws test the counts without changing them. The
    // stencil test itself stays enabled on return.
    driver->setStencilDepthFailOp(video::ESO_KEEP);
    driver->setStencilPassOp(video::ESO_KEEP);
}

// ---- dump ----

s32 CShadowVolumeSceneNode::writeStsvFile(const c8* fileName, bool write, const core::matrix4* fallback) {
    // Returns the number of bytes written, or 0 if there is no name, the file cannot be opened or
    // the block is refused.
    io::IWriteFile* file = fileName ? io::createWriteFile(fileName, false) : nullptr;
    if (!file) return 0;
    const s32 written = writeStsvBlock(file, write, fallback, 0);
    file->drop();
    return written;
}

s32 CShadowVolumeSceneNode::writeStsvBlock(io::IWriteFile* file, bool write, const core::matrix4* fallback,
                                           s32 byteOrder) {
    if (!write || !file) return 0;
    // The dump rebuilds the volumes itself, so it needs no earlier update.
    updateShadowVolumes();

    const bool swap = byteOrder == 1;
    const auto u16v = [swap](u16 v) -> u16 { return swap ? static_cast<u16>((v >> 8) | (v << 8)) : v; };
    const auto u32v = [swap](u32 v) -> u32 { return swap ? __builtin_bswap32(v) : v; };
    const auto f32v = [&](f32 f) -> u32 {
        u32 bits;
        // The float is swapped as an integer, because a swapped pattern held in a float could be
        // altered on the way.
        std::memcpy(&bits, &f, 4);
        return u32v(bits);
    };

    // Collect first: a block that does not fit 16-bit numbers is refused whole.
    core::matrix4 m;
    // Vertices are written transformed by the parent's matrix, or by the fallback for a node
    // without a parent.
    if (Parent) m = Parent->getAbsoluteTransformation();
    else if (fallback) m = *fallback;
    u32 combined = 0, indexTotal = 0;
    for (u32 i = 0; i < VolumesUsed; ++i) {
        combined += Volumes[i].VertexCount;
        indexTotal += Volumes[i].IndexCount;
    }
    // Maps each vertex of all volumes to its number in the output, with 0xFFFF for one not used
    // yet. The limit below keeps real numbers under that mark, and the mark reads the same in both
    // byte orders.
    core::array<u16> remap(combined, 0xFFFF);
    core::array<u32> vertexWords;
    core::array<u16> indexWords;
    indexWords.reserve(indexTotal);
    u32 vertexCount = 0;
    u32 base = 0;
    for (u32 i = 0; i < VolumesUsed; ++i) {
        const SShadowVolume& volume = Volumes[i];
        for (u32 k = 0; k < volume.IndexCount; ++k) {
            // base shifts the local index past the earlier volumes: after one of 16 vertices,
            // local index 3 becomes 19.
            const u32 n = base + volume.Indices[k];
            if (remap[n] == 0xFFFF) {
                if (vertexCount >= 0xFFFF) {
                    os::Log::write("Shadow volume dump: more than 65535 vertices, nothing written.", 3);
                    return 0;
                }
                core::vector3df p = volume.Vertices[volume.Indices[k]];
                m.transformVect(p);
                vertexWords.push_back(f32v(p.X));
                vertexWords.push_back(f32v(p.Y));
                vertexWords.push_back(f32v(p.Z));
                // The number is stored already in output byte order, so the index list can copy it
                // as it is.
                remap[n] = u16v(static_cast<u16>(vertexCount++));
            }
            indexWords.push_back(remap[n]);
        }
        base += volume.VertexCount;
    }
    // Nothing has reached the file yet, so refusing here leaves no half block behind.
    if (indexTotal > 0x10000) {
        os::Log::write("Shadow volume dump: more than 65536 indices, nothing written.", 3);
        return 0;
    }

    s32 total = 0;
    // Adds up what the file reports as written. A full block has 43 bytes, plus 12 for each vertex
    // and 2 for each index.
    const auto put = [&](const void* data, u32 size) {
        if (size) total += file->write(data, size);
    };
    put("STSV", 4);
    // The constant is already swapped, so it is written without u16v; a reader can tell the byte
    // order from it.
    const u16 mark = swap ? 0x3412 : 0x1234;
    put(&mark, 2);
    const u8 depthFail = DepthFail ? 1 : 0;
    put(&depthFail, 1);
    const u32 box[6] = {f32v(Box.MinEdge.X), f32v(Box.MinEdge.Y), f32v(Box.MinEdge.Z),
                        f32v(Box.MaxEdge.X), f32v(Box.MaxEdge.Y), f32v(Box.MaxEdge.Z)};
    put(box, sizeof(box));
    const u32 v = u32v(vertexCount);
    put(&v, 4);
    put(vertexWords.data(), static_cast<u32>(vertexWords.size() * 4));
    const u32 n = u32v(indexTotal);
    put(&n, 4);
    put(indexWords.data(), static_cast<u32>(indexWords.size() * 2));
    const u16 trailer[2] = {0, u16v(static_cast<u16>(vertexCount))};
    put(trailer, sizeof(trailer));
    return total;
}

} // namespace zorvik::scene
