// A greyscale heightmap turned into a square vertex grid, drawn as patches whose level of detail
// follows the active camera. The source buffer keeps the untransformed grid; the draw buffer
// holds it with the node's position, rotation and scale baked in, so the node draws with an
// identity world matrix. Indices are rewritten each frame, snapping patch borders to coarser
// neighbours so that no cracks open.
#pragma once

#include "IFileSystem.h"
#include "IReadFile.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneNode.h"
#include "video/EBufferTypes.h"
#include "video/SColor.h"

#include <memory>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

constexpr u32 ESNT_TERRAIN = makeSceneNodeType('t', 'e', 'r', 'r');

struct STerrainPatch {
    // -1: not drawn.
    s32 Lod = -1;
    core::aabbox3df Box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    core::vector3df Middle{0.f, 0.f, 0.f};
    STerrainPatch* Up = nullptr;
    STerrainPatch* Down = nullptr;
    STerrainPatch* Right = nullptr;
    STerrainPatch* Left = nullptr;
};

class CTerrainSceneNode : public ISceneNode {
public:
    // mask selects the vertex attributes besides the position (TexCoord0, TexCoord1, Normal,
    // Color0). patchVertices is normally 9, 17, 33, 65 or 129.
    CTerrainSceneNode(const boost::intrusive_ptr<io::IFileSystem>& fileSystem, s32 id, u32 mask, s32 lodLevels,
                      s32 patchVertices, const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f),
                      const core::quaternion& rotation = core::quaternion(),
                      const core::vector3df& scale = core::vector3df(1.f, 1.f, 1.f));
    ~CTerrainSceneNode() override;

    // Base attributes, then "Heightmap", "TextureScale1" and "TextureScale2".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // Loads a heightmap of a new name, applies the texture scales, then the base attributes.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    // With an active camera: registration, LOD pass and index generation.
    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override;
    u32 getMaterialCount() const override;
    const core::vector3df& getScale() const override { return Scaling; }
    void setScale(const core::vector3df& scale) override;
    const core::quaternion& getRotation() const override { return Orientation; }
    void setRotation(const core::quaternion& rotation) override;
    const core::vector3df& getPosition() const override { return Translation; }
    void setPosition(const core::vector3df& position) override;
    using ISceneNode::setPosition;
    u32 getType() const override { return ESNT_TERRAIN; }
    using ISceneNode::clone;
    // A terrain loaded from the same heightmap with this node's transform, materials and base
    // members; added to newParent (or this node's parent) when there is one. newManager is unused.
    virtual CTerrainSceneNode* clone(ISceneNode* newParent, CSceneManager* newManager);
    virtual boost::intrusive_ptr<CMeshBuffer> getDrawBuffer() const { return DrawBuffer; }

    // Builds the grid, patches and thresholds from an image file; false (nothing changed) when
    // the file is null, no image can be read from it, or the grid would hold no patch.
    bool loadHeightmap(io::IReadFile* file, video::SColor vertexColor = video::SColor(255, 255, 255, 255),
                       s32 smoothFactor = 0);
    // Texture repetitions over the grid for TexCoord0 and TexCoord1 of the draw buffer; a zero
    // second scale copies the first coordinates.
    void setTextureScales(f32 resolution, f32 resolution2);

    // Heights of the inner vertices become the mean of their four neighbours, passes times.
    void smoothHeights(CMeshBuffer* buffer, s32 passes);
    void computeNormals(CMeshBuffer* buffer);
    void computeLodThresholds();
    void allocatePatches();
    void computePatchBounds();
    // Render positions from the source grid, scaling, translation and rotation about Pivot.
    void applyNodeTransform();
    // Registers the node and picks each patch's level; false when the camera stayed still.
    bool selectPatchLods();
    void refreshIndices();
    // Indices of the drawn patches at their levels, at most capacity; returns IndicesWritten.
    u32 writePatchIndices(u16* indices, u32 capacity);
    u32 writePatchIndices(u32* indices, u32 capacity);
    // The grid vertex of patch-local (x, z), border vertices snapped to coarser neighbours.
    s32 patchVertexIndex(s32 patchColumn, s32 patchRow, s32 patchNumber, s32 x, s32 z) const;

    // Height of the render surface at world (x, z) in an unrotated terrain, interpolated over
    // the grid triangle below it; false outside the grid.
    bool getHeight(f32 x, f32 z, f32& height) const;

    s32 getGridSize() const { return GridSize; }
    s32 getPatchVertices() const { return PatchVertices; }
    s32 getPatchQuads() const { return PatchQuads; }
    s32 getPatchesPerSide() const { return PatchesPerSide; }
    s32 getLodLevels() const { return LodLevels; }
    const core::vector3df& getPivot() const { return Pivot; }
    const core::vector3df& getMiddle() const { return Middle; }
    const core::array<f64>& getLodThresholds() const { return LodThresholds; }
    // Fixed thresholds are kept as given (no recomputation).
    void setLodThresholds(const core::array<f64>& thresholds, bool fixed);
    STerrainPatch* getPatches() const { return Patches.get(); }
    u32 getPatchCount() const { return static_cast<u32>(PatchesPerSide * PatchesPerSide); }
    const boost::intrusive_ptr<CMesh>& getSourceMesh() const { return SourceMesh; }
    u32 getIndicesWritten() const { return IndicesWritten; }
    bool getPivotFollowsMiddle() const { return PivotFollowsMiddle; }
    void setPivotFollowsMiddle(bool on) { PivotFollowsMiddle = on; }
    bool getForceLodPass() const { return ForceLodPass; }
    void setForceLodPass(bool on) { ForceLodPass = on; }
    void setTolerances(f32 move, f32 turn, f32 fov) {
        MoveTolerance = move;
        TurnTolerance = turn;
        FovTolerance = fov;
    }
    f32 getTextureScale1() const { return TextureScale1; }
    f32 getTextureScale2() const { return TextureScale2; }
    const core::stringc& getHeightmapName() const { return HeightmapName; }
    const boost::intrusive_ptr<io::IFileSystem>& getFileSystem() const { return FileSystem; }

private:
    CMeshBuffer* getSourceBuffer() const;
    bool loadHeightmapWith(video::IVideoDriver* driver, io::IReadFile* file, video::SColor vertexColor,
                           s32 smoothFactor);
    // Gives a buffer an interleaved vertex buffer when it has none, and storage for count vertices.
    bool prepareVertexStorage(CMeshBuffer* buffer, u32 count, video::IVideoDriver* driver,
                              video::E_BUFFER_USAGE usage);
    template <typename T> u32 writeIndices(T* indices, u32 capacity);

    s32 GridSize = 0;
    core::vector3df Translation;
    core::quaternion Orientation;
    core::vector3df Pivot{0.f, 0.f, 0.f};
    core::vector3df Scaling;
    core::vector3df Middle{0.f, 0.f, 0.f};
    s32 PatchVertices;
    s32 PatchQuads;
    s32 PatchesPerSide = 0;
    s32 LodLevels;
    core::aabbox3df Box{99999.9f, 99999.9f, 99999.9f, -99999.9f, -99999.9f, -99999.9f};
    core::array<f64> LodThresholds;
    std::unique_ptr<STerrainPatch[]> Patches;
    boost::intrusive_ptr<CMesh> SourceMesh;
    boost::intrusive_ptr<CMeshBuffer> DrawBuffer;
    u32 IndicesWritten = 0;
    bool FixedThresholds = false;
    bool PivotFollowsMiddle = true;
    bool ForceLodPass = false;
    core::vector3df LastCameraPosition{-99999.9f, -99999.9f, -99999.9f};
    core::vector3df LastCameraAngles{-99999.9f, -99999.9f, -99999.9f};
    f32 LastCameraFov = 0.f;
    f32 MoveTolerance = 10.f;
    f32 TurnTolerance = 1.f;
    f32 FovTolerance = 0.1f;
    f32 TextureScale1 = 1.f;
    f32 TextureScale2 = 1.f;
    core::stringc HeightmapName;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    u32 VertexMask;
    // The pivot the render vertices were last turned about.
    core::vector3df AppliedPivot{0.f, 0.f, 0.f};
};

} // namespace zorvik::scene
