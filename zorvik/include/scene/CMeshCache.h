// The scene manager's store of loaded and built meshes, kept in ascending name order (bytes
// compared as signed 8-bit values, a prefix first). addMesh lower-cases the letters A to Z of the
// name; lookups lower-case the query; renaming stores the new name as given.
#pragma once

#include "dimension2d.h"
#include "scene/IMeshCache.h"
#include "video/SColor.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {
class CImage;
class CMaterial;
class CMaterialVertexAttributeMap;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::scene {

class CMesh;

class CMeshCache : public IMeshCache {
public:
    // The driver (not counted) is handed to the shape builders.
    explicit CMeshCache(video::IVideoDriver* driver = nullptr) : m_driver(driver) {}
    ~CMeshCache() override;

    void addMesh(const c8* fileName, IAnimatedMesh* mesh) override;
    // Remove the first entry holding the mesh (as frame 0 for the IMesh form); null does nothing.
    virtual void removeMesh(const IAnimatedMesh* mesh);
    virtual void removeMesh(const IMesh* mesh);
    virtual u32 getMeshCount() const { return static_cast<u32>(m_entries.size()); }
    // -1 when absent.
    virtual s32 getMeshIndex(const IAnimatedMesh* mesh) const;
    virtual s32 getMeshIndex(const IMesh* mesh) const;
    // Null past the list; no reference is taken.
    virtual IAnimatedMesh* getMeshByIndex(u32 index) const;
    IAnimatedMesh* findMesh(const c8* fileName) override;
    // Null past the list or when the mesh is not held.
    virtual const c8* getMeshName(u32 index) const;
    virtual const c8* getMeshName(const IAnimatedMesh* mesh) const;
    const c8* getMeshName(const IMesh* mesh) const override;
    // False when the entry does not exist; the list is sorted again.
    virtual bool renameMesh(u32 index, const c8* newName);
    virtual bool renameMesh(const IAnimatedMesh* mesh, const c8* newName);
    virtual bool renameMesh(const IMesh* mesh, const c8* newName);
    virtual bool isMeshLoaded(const c8* fileName) { return findMesh(fileName) != nullptr; }
    virtual void clear() { m_entries.clear(); }
    // Drops every entry whose mesh only the cache holds.
    virtual void removeUnusedMeshes();

    // Shapes built once and found again by name; null for a null name or a failed build.
    virtual IAnimatedMesh* addHillPlaneMesh(u32 mask, const c8* name, const core::dimension2df& tileSize,
                                            const core::dimension2du& tileCount,
                                            const boost::intrusive_ptr<video::CMaterial>& material,
                                            const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap,
                                            f32 hillHeight, const core::dimension2df& hillCount,
                                            const core::dimension2df& textureRepeatCount);
    // The terrain builder builds nothing: only a mesh already cached under the name comes back.
    virtual IAnimatedMesh* addTerrainMesh(const c8* name, video::CImage* heightMap, video::CImage* texture,
                                          const core::dimension2df& stretchSize, f32 maxHeight,
                                          const core::dimension2du& blockSize);
    virtual IAnimatedMesh* addArrowMesh(u32 mask, const c8* name, video::SColor shaftColor, video::SColor headColor,
                                        u32 shaftTessellation, u32 headTessellation, f32 height, f32 shaftHeight,
                                        f32 shaftWidth, f32 headWidth);
    virtual IAnimatedMesh* addSphereMesh(u32 mask, const c8* name, f32 radius, u32 around, u32 poleToPole);

    video::IVideoDriver* getDriver() const { return m_driver; }

private:
    struct SEntry {
        core::stringc Name;
        boost::intrusive_ptr<IAnimatedMesh> Mesh;
    };

    static bool isNameLess(const core::stringc& a, const core::stringc& b);
    void sortEntries();
    // Wraps a built mesh as the single frame of a new animated mesh and caches it.
    IAnimatedMesh* addBuiltMesh(const c8* name, const boost::intrusive_ptr<CMesh>& mesh);
    s32 findFrameOwner(const IMesh* mesh) const;

    core::array<SEntry> m_entries;
    video::IVideoDriver* m_driver;
};

} // namespace zorvik::scene
