// The game's clustered build: a bake that starts from empty render lists in every viewport and,
// when the road light-map switch is off or the track is number 6, leaves one material per sort
// key on the baked meshes.
#include "GameSceneManager.h"
#include "MaterialCallback.h"

#include "scene/CBatchSceneNode.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "video/CMaterialRenderer.h"

#include <cfloat>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

constexpr u32 kSharedMaterialTypes[] = {ESNT_BATCH_GRID, ESNT_BATCH, makeSceneNodeType('d', 'a', 'e', 'm'),
                                        makeSceneNodeType('d', 'a', 'e', 's'), makeSceneNodeType('m', 'e', 's', 'h')};

bool takesSharedMaterials(u32 type) {
    for (u32 t : kSharedMaterialTypes)
        if (t == type) return true;
    return false;
}

// Swaps the buffer's material for the shared one, with an attribute map of the shared material's
// renderer over the buffer's streams.
void setSharedMaterial(IMesh& mesh, u32 index, const boost::intrusive_ptr<video::CMaterial>& shared) {
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map;
    const boost::intrusive_ptr<IMeshBuffer> buffer = mesh.getMeshBuffer(index);
    if (buffer && buffer->getVertexStreams())
        map = video::createMaterialVertexAttributeMap(boost::intrusive_ptr<video::CMaterialRenderer>(shared->getRenderer()),
                                                      buffer->getVertexStreams());
    mesh.setMaterial(index, shared, map);
}

} // namespace

const core::vector3df GameSceneManager::kTrackCellSize(12000.f, FLT_MAX, 12000.f);

void MaterialCallback::onMaterial(const boost::intrusive_ptr<video::CMaterial>& kept,
                                  const boost::intrusive_ptr<video::CMaterial>& keyed) {
    if (!kept || !keyed) return;
    m_materials.emplace(keyed->getSortKey(), kept);
}

bool GameSceneManager::isMaterialSharingOn() const {
    return !m_values->detail.roadLightMap || m_values->currentTrack == kSharedMaterialTrack;
}

CBatchSceneNode* GameSceneManager::bakeSceneNodes(const core::array<ISceneNode*>& roots, CBatchSceneNode* node,
                                                  bool skipCaches, IBakeSegmentCallback* segmentCallback,
                                                  video::IDrawListener* splitFilter, const core::vector3df& cellSize) {
    return clusteredBuild([&] {
        return CSceneManager::bakeSceneNodes(roots, node, skipCaches, segmentCallback, splitFilter, cellSize);
    });
}

CBatchSceneNode* GameSceneManager::bakeSceneNodes(ISceneNode* root, CBatchSceneNode* node, bool skipCaches,
                                                  IBakeSegmentCallback* segmentCallback,
                                                  video::IDrawListener* splitFilter, const core::vector3df& cellSize) {
    return clusteredBuild([&] {
        return CSceneManager::bakeSceneNodes(root, node, skipCaches, segmentCallback, splitFilter, cellSize);
    });
}

template <class Bake>
CBatchSceneNode* GameSceneManager::clusteredBuild(Bake&& bake) {
    // All fourteen: the three lists the frame render never draws would otherwise be drawn into the
    // baked mesh by the standard passes.
    for (SViewportLists& lists : m_lists) emptyRebuiltLists(lists);
    MaterialCallback callback;
    const bool sharing = isMaterialSharingOn();
    video::CSpatialClusteringDriver* clusterer = getClusteringDriver();
    if (sharing && clusterer) clusterer->setBatchMaterialCallback(&callback);
    CBatchSceneNode* result = bake();
    if (sharing && clusterer) {
        clusterer->setBatchMaterialCallback(nullptr);
        applySharedMaterials(result, callback.materials());
    }
    return result;
}

void GameSceneManager::applySharedMaterials(ISceneNode* node, const MaterialCallback::Map& materials) {
    if (!node) return;
    if (takesSharedMaterials(node->getType())) {
        auto* meshNode = dynamic_cast<IMeshSceneNode*>(node);
        const boost::intrusive_ptr<IMesh> mesh = meshNode ? meshNode->getMesh() : nullptr;
        const u32 count = node->getMaterialCount();
        for (u32 i = 0; mesh && i < count && i < mesh->getMeshBufferCount(); ++i) {
            const boost::intrusive_ptr<video::CMaterial> material = node->getMaterial(i);
            if (!material) continue;
            const auto found = materials.find(material->getSortKey());
            if (found == materials.end() || found->second == material) continue;
            // Equal keys from different states (the key is a hash) keep their own material.
            video::CMaterial& shared = *found->second;
            if (!shared.isTechniqueStateEqual(shared.getTechnique(), *material, material->getTechnique())) continue;
            setSharedMaterial(*mesh, i, found->second);
        }
    }
    for (ISceneNode* child : node->getChildren()) applySharedMaterials(child, materials);
}
