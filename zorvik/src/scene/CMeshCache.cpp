/*
 * Caches animated meshes under lower-cased names and builds simple shapes on request. The entries
 * are kept sorted by isNameLess, which the binary searches in addMesh and findMesh rely on, so
 * insertion picks the matching place and renaming sorts again. Indices are positions in that order
 * and can shift after an insertion, removal or rename. The builder methods return an existing mesh
 * of the same name before making a new one, and the cache holds a reference to each mesh it
 * stores.
 */
#include "scene/CMeshCache.h"

#include "scene/CAnimatedMesh.h"
#include "scene/CShapeMeshBuilder.h"

#include <algorithm>

namespace zorvik::scene {

namespace {

// Converts only A to Z, independent of the locale; other bytes stay as they are. A null name
// becomes the empty string.
core::stringc toLower(const c8* name) {
    core::stringc lower(name ? name : "");
    for (c8& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<c8>(c - 'A' + 'a');
    return lower;
}

} // namespace

CMeshCache::~CMeshCache() = default;

// Bytes are compared as signed values on every platform, so 0xE9 counts as -23 and sorts before
// 'a'. When one name is a prefix of the other, the shorter comes first: "box" before "box2".
bool CMeshCache::isNameLess(const core::stringc& a, const core::stringc& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

void CMeshCache::sortEntries() {
    // A stable sort keeps entries of equal name in their previous order.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const SEntry& a, const SEntry& b) { return isNameLess(a.Name, b.Name); });
}

void CMeshCache::addMesh(const c8* fileName, IAnimatedMesh* mesh) {
    SEntry entry{toLower(fileName), boost::intrusive_ptr<IAnimatedMesh>(mesh)};
    // A duplicate name is inserted behind the existing ones. Since findMesh takes the first match,
    // the earlier mesh continues to be the one found.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry,
                               [](const SEntry& a, const SEntry& b) { return isNameLess(a.Name, b.Name); });
    m_entries.insert(at, std::move(entry));
}

s32 CMeshCache::getMeshIndex(const IAnimatedMesh* mesh) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Mesh.get() == mesh) return static_cast<s32>(i);
    return -1;
}

// Finds the animated mesh whose getMesh(0, 255, -1, -1) returns this very object. A mesh reachable
// only with other arguments is not found.
s32 CMeshCache::findFrameOwner(const IMesh* mesh) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        IAnimatedMesh* owner = m_entries[i].Mesh.get();
        if (owner && owner->getMesh(0, 255, -1, -1).get() == mesh) return static_cast<s32>(i);
    }
    return -1;
}

s32 CMeshCache::getMeshIndex(const IMesh* mesh) const { return mesh ? findFrameOwner(mesh) : -1; }

void CMeshCache::removeMesh(const IAnimatedMesh* mesh) {
    if (!mesh) return;
    const s32 index = getMeshIndex(mesh);
    // Erasing releases the cache's reference, so the mesh lives on if someone else holds it. Later
    // entries move down by one index.
    if (index >= 0) m_entries.erase(m_entries.begin() + index);
}

void CMeshCache::removeMesh(const IMesh* mesh) {
    if (!mesh) return;
    const s32 index = findFrameOwner(mesh);
    if (index >= 0) m_entries.erase(m_entries.begin() + index);
}

IAnimatedMesh* CMeshCache::getMeshByIndex(u32 index) const {
    return index < m_entries.size() ? m_entries[index].Mesh.get() : nullptr;
}

IAnimatedMesh* CMeshCache::findMesh(const c8* fileName) {
    const SEntry key{toLower(fileName), nullptr};
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const SEntry& a, const SEntry& b) { return isNameLess(a.Name, b.Name); });
    // The search yields the first name that is not smaller, which may be a neighbour: looking for
    // "box" among "ball" and "cube" lands on "cube", so the name has to be compared. The returned
    // pointer carries no reference for the caller.
    return at != m_entries.end() && at->Name == key.Name ? at->Mesh.get() : nullptr;
}

const c8* CMeshCache::getMeshName(u32 index) const {
    // The text belongs to the entry, so the pointer should not be kept across changes to the
    // cache.
    return index < m_entries.size() ? m_entries[index].Name.c_str() : nullptr;
}

const c8* CMeshCache::getMeshName(const IAnimatedMesh* mesh) const {
    const s32 index = mesh ? getMeshIndex(mesh) : -1;
    return index >= 0 ? m_entries[index].Name.c_str() : nullptr;
}

const c8* CMeshCache::getMeshName(const IMesh* mesh) const {
    const s32 index = mesh ? findFrameOwner(mesh) : -1;
    return index >= 0 ? m_entries[index].Name.c_str() : nullptr;
}

bool CMeshCache::renameMesh(u32 index, const c8* newName) {
    if (index >= m_entries.size()) return false;
    m_entries[index].Name = newName ? newName : "";
    // The new name may belong elsewhere in the order, so the entry can end up at an index other
    // than the one passed in.
    if (m_entries.size() >= 2) sortEntries();
    return true;
}

bool CMeshCache::renameMesh(const IAnimatedMesh* mesh, const c8* newName) {
    // A null or uncached mesh gives -1, which makes the call return false without changing
    // anything.
    const s32 index = mesh ? getMeshIndex(mesh) : -1;
    return index >= 0 && renameMesh(static_cast<u32>(index), newName);
}

bool CMeshCache::renameMesh(const IMesh* mesh, const c8* newName) {
    const s32 index = mesh ? findFrameOwner(mesh) : -1;
    return index >= 0 && renameMesh(static_cast<u32>(index), newName);
}

void CMeshCache::removeUnusedMeshes() {
    for (std::size_t i = 0; i < m_entries.size();) {
        // A count of 1 means that the cache is the sole holder. After an erase the next entry
        // slides into position i, so i advances only when nothing was removed.
        if (m_entries[i].Mesh && m_entries[i].Mesh->getReferenceCount() == 1)
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Wraps a static mesh in an animated one and caches it. The local reference ends on return,
// leaving the cache's own, so the caller gets a borrowed pointer and must grab it if it has to
// survive removeUnusedMeshes. A null mesh caches nothing, so a later call with that name tries to
// build again.
IAnimatedMesh* CMeshCache::addBuiltMesh(const c8* name, const boost::intrusive_ptr<CMesh>& mesh) {
    if (!mesh) return nullptr;
    boost::intrusive_ptr<CAnimatedMesh> animated(new CAnimatedMesh(0), false);
    animated->recalculateBoundingBox();
    animated->addMesh(mesh);
    // Repeated after addMesh so that the box takes in the mesh just added.
    animated->recalculateBoundingBox();
    addMesh(name, animated.get());
    return animated.get();
}

IAnimatedMesh* CMeshCache::addHillPlaneMesh(u32 mask, const c8* name, const core::dimension2df& tileSize,
                                            const core::dimension2du& tileCount,
                                            const boost::intrusive_ptr<video::CMaterial>& material,
                                            const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap,
                                            f32 hillHeight, const core::dimension2df& hillCount,
                                            const core::dimension2df& textureRepeatCount) {
    if (!name) return nullptr;
    // The name alone decides: an existing mesh is returned even if it was built with other sizes,
    // materials or hill settings.
    if (isMeshLoaded(name)) return findMesh(name);
    return addBuiltMesh(name, CShapeMeshBuilder::buildHillPlane(mask, m_driver, tileSize, tileCount, material,
                                                                attributeMap, hillHeight, hillCount,
                                                                textureRepeatCount));
}

IAnimatedMesh* CMeshCache::addTerrainMesh(const c8* name, video::CImage* heightMap, video::CImage* texture,
                                          const core::dimension2df& stretchSize, f32 maxHeight,
                                          const core::dimension2du& blockSize) {
    if (!name) return nullptr;
    // When the name is already cached, the height map and texture are not looked at.
    if (isMeshLoaded(name)) return findMesh(name);
    return addBuiltMesh(name, CShapeMeshBuilder::buildTerrain(CShapeMeshBuilder::DefaultAttributeMask, m_driver,
                                                              heightMap, texture, stretchSize, maxHeight, blockSize));
}

IAnimatedMesh* CMeshCache::addArrowMesh(u32 mask, const c8* name, video::SColor shaftColor, video::SColor headColor,
                                        u32 shaftTessellation, u32 headTessellation, f32 height, f32 shaftHeight,
                                        f32 shaftWidth, f32 headWidth) {
    if (!name) return nullptr;
    if (isMeshLoaded(name)) return findMesh(name);
    // The builder takes colours as packed RGBA words, hence the conversion of both.
    return addBuiltMesh(name, CShapeMeshBuilder::buildArrow(mask, m_driver, shaftTessellation, headTessellation,
                                                            height, shaftHeight, shaftWidth, headWidth,
                                                            shaftColor.toRGBA(), headColor.toRGBA()));
}

IAnimatedMesh* CMeshCache::addSphereMesh(u32 mask, const c8* name, f32 radius, u32 around, u32 poleToPole) {
    if (!name) return nullptr;
    if (isMeshLoaded(name)) return findMesh(name);
    // The result is null if the builder yields no mesh, as addBuiltMesh passes that on.
    return addBuiltMesh(name, CShapeMeshBuilder::buildSphere(mask, m_driver, radius, around, poleToPole));
}

} // namespace zorvik::scene
