// Stencil shadow volumes of a mesh, one per casting light and mesh buffer, built in the parent's
// object space and drawn in the shadow pass with the two techniques of a shared material.
#pragma once

#include "scene/IShadowVolumeSceneNode.h"
#include "video/CLight.h"
#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"
#include "zorvikString.h"

#include <memory>
#include <unordered_map>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

struct SShadowEdge {
    u16 Lower = 0;
    u16 Higher = 0;
    u32 Triangles[2] = {0, 0};
    u16 TriangleCount = 0;
};

// Edge table of one mesh buffer: edges in order of first use, welded triangles, the silhouette
// for a light and which triangles face it.
struct SShadowEdgeMesh {
    explicit SShadowEdgeMesh(const boost::intrusive_ptr<IMeshBuffer>& buffer) : MeshBuffer(buffer) {}

    // Reads the buffer's triangles; weld maps equal positions to their first index. False (with a
    // log line) when the buffer cannot be read.
    bool build(bool weld);
    void addEdge(u16 lower, u16 higher, u32 triangle);
    // The edge with exactly these indices (in either order), or null.
    SShadowEdge* findEdge(u16 a, u16 b);
    // lightKind: ELT_DIRECTIONAL, else point-like.
    void computeSilhouette(const core::vector3df& light, u32 lightKind);

    boost::intrusive_ptr<IMeshBuffer> MeshBuffer;
    core::array<SShadowEdge> Edges;
    core::array<u16> Triangles;
    u32 TriangleCount = 0;
    // Pairs of source indices in the winding of their lit triangle.
    core::array<u16> Silhouette;
    core::array<u8> Facing;
    // Source positions of the buffer, read by build.
    core::array<core::vector3df> Positions;

private:
    static u32 edgeKey(u16 lower, u16 higher) { return (static_cast<u32>(lower) << 16) | higher; }
    // Edge list position by key; the list keeps the order.
    std::unordered_map<u32, u32> m_edgeIndex;
};

// One light's volume of one mesh buffer. Entry 2k is source vertex k, 2k + 1 its extrusion.
struct SShadowVolume {
    std::unique_ptr<SShadowEdgeMesh> EdgeMesh;
    core::vector3df CachedLight{0.f, 0.f, 0.f};
    core::array<core::vector3df> Vertices;
    core::array<u16> Indices;
    u32 IndexCount = 0;
    u32 VertexCount = 0;
    boost::intrusive_ptr<video::CVertexStreams> Streams;
    boost::intrusive_ptr<video::IBuffer> VertexBuffer;
    boost::intrusive_ptr<video::IBuffer> IndexBuffer;
    video::SPrimitiveStream Primitives{nullptr, 0, 0, 0, 0, video::EIT_NONE, video::EPT_TRIANGLES};
    u16 SmallestIndex = 0xFFFF;
    u16 RangeEnd = 0;
};

class CShadowVolumeSceneNode : public IShadowVolumeSceneNode {
public:
    struct SClipPlane {
        core::vector3df Normal;
        f32 Distance;
    };

    // Largest source vertex count a volume can take: its indices are 16-bit and doubled.
    static constexpr u32 MaxSourceVertices = 32767;

    // method: bit n selects method n (0x10 depth pass, 0x20 depth fail, see the flags).
    CShadowVolumeSceneNode(video::IVideoDriver* driver, IMesh* shadowMesh, s32 id, u8 method, f32 infinity);
    ~CShadowVolumeSceneNode() override;

    bool onRegisterSceneNode() override;
    // Render data 1 draws the first pass, 2 the second.
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    u32 getType() const override { return makeSceneNodeType('s', 'h', 'd', 'w'); }

    void setShadowMesh(IMesh* mesh) override;
    void updateShadowVolumes() override;
    s32 getReservedShadowValue() override { return 0; }
    s32 writeStsvFile(const c8* fileName, bool write, const core::matrix4* fallback) override;
    // byteOrder 1: every value after the mark byte-reversed.
    virtual s32 writeStsvBlock(io::IWriteFile* file, bool write, const core::matrix4* fallback, s32 byteOrder);

    // Fills the next record for the buffer and light (lightKind: light type).
    void createShadowVolume(const boost::intrusive_ptr<IMeshBuffer>& buffer, const core::vector3df& light,
                            u32 lightKind);
    core::vector3df extrudeVertex(const core::vector3df& x, const core::vector3df& p, u32 lightKind,
                                  bool normalize) const;
    static bool clipExtrusion(const SClipPlane& plane, const core::vector3df& x, const core::vector3df& e,
                              core::vector3df& out);

    u32 getVolumeCount() const { return VolumesUsed; }
    const SShadowVolume& getVolume(u32 i) const { return Volumes[i]; }
    bool isDepthFail() const { return DepthFail; }
    bool isStatic() const { return Static; }
    bool usesEdgeTable() const { return EdgeTable; }
    f32 getInfinity() const { return Infinity; }
    // The node's own lights and clip planes (empty: the driver's dynamic lights, no clipping).
    core::array<boost::intrusive_ptr<video::CLight>>& getLights() { return Lights; }
    core::array<SClipPlane>& getClipPlanes() { return ClipPlanes; }

    static boost::intrusive_ptr<video::CMaterial> SharedMaterial;
    static u8 DepthPassTechnique[2];
    static u8 DepthFailTechnique[2];
    static u8 DrawShadowZoneTechnique;
    static u32 getSharedMaterialUsers();

private:
    static void acquireSharedMaterial(video::IVideoDriver* driver);
    static void releaseSharedMaterial();

    void buildVolumeFromLitFaces(SShadowVolume& volume, const u16* indices, u32 triangleCount,
                                 const core::vector3df& light, u32 lightKind);
    void buildVolumeFromSilhouette(SShadowVolume& volume, const boost::intrusive_ptr<IMeshBuffer>& buffer,
                                   const core::vector3df& light, u32 lightKind);
    void appendIndex(SShadowVolume& volume, u32 index);
    void moveCapVertex(core::vector3df& x, const core::vector3df& p) const;
    void updateBuffers(SShadowVolume& volume, bool grew);

    core::array<SShadowVolume> Volumes;
    core::array<boost::intrusive_ptr<video::CLight>> Lights;
    core::array<SClipPlane> ClipPlanes;
    boost::intrusive_ptr<IMesh> ShadowMesh;
    core::array<u16> EdgeScratch;
    u32 VolumesUsed = 0;
    core::aabbox3df Box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    f32 Infinity;
    bool Static;
    bool Dirty;
    bool DepthFail;
    bool EdgeTable;
    f32 CapOffset = 0.5f;
    video::IVideoDriver* Driver;
};

// Whether a triangle A, B, C faces the light (>= 0 counts as facing).
bool isShadowTriangleLit(const core::vector3df& a, const core::vector3df& b, const core::vector3df& c,
                         const core::vector3df& light, u32 lightKind);

} // namespace zorvik::scene
