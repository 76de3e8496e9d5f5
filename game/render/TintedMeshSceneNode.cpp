/*
 * Draws car meshes in a colour kept per node and holds depth testing off in their materials'
 * passes. A tint is only stored when set; render writes it into the material, runs the base draw
 * and writes white again. The passes are shared between nodes, so a process-wide map counts their
 * holders under a mutex, and constructor and destructor must stay paired. Registration files the
 * node by the kinds of buffer it has, and render later translates the game's transparent pass for
 * the base class.
 */
#include "TintedMeshSceneNode.h"

#include "GameSceneManager.h"

#include "scene/IMesh.h"
#include "video/CMaterial.h"
#include "video/EShaderParameterTypes.h"
#include "vector4d.h"

#include <map>
#include <mutex>

using namespace zorvik;

namespace {

// Material 0's "Diffuse Color" parameter set to the colour: four floats for a float4 parameter,
// otherwise the bytes (converted for a float colour). False when the renderer has none.
bool setDiffuseColor(video::CMaterial* material, s32 red, s32 green, s32 blue, s32 alpha) {
    video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
    if (!renderer) return false;
    const u16 id = renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR);
    // An absent parameter shows up as a null description, so the id needs no test of its own.
    const video::SMaterialParameterDesc* desc = renderer->getParameterDesc(id);
    if (!desc) return false;
    // A channel of 51 is written as 0.2 here, while the other branch passes 51 on as it is.
    if (desc->ValueType == video::ESPVT_FLOAT4)
        material->setParameter(id, 0,
                               core::vector4df(static_cast<f32>(red) / 255.f, static_cast<f32>(green) / 255.f,
                                               static_cast<f32>(blue) / 255.f, static_cast<f32>(alpha) / 255.f));
    else
        material->setParameterCvt(id, 0,
                                  video::SColor(static_cast<u32>(red), static_cast<u32>(green),
                                                static_cast<u32>(blue), static_cast<u32>(alpha)));
    return true;
}

// Passes held with depth testing off: how many car mesh nodes hold each, and whether its bit
// was set before the first of them took it.
struct SHeldPass {
    u32 holders = 0;
    bool wasSet = false;
};
// Use the map only with heldPassesLock taken. Its keys are plain addresses; they stay valid
// because each holder also keeps a reference to the pass's renderer.
std::map<video::SRenderPass*, SHeldPass>& heldPasses() {
    static std::map<video::SRenderPass*, SHeldPass> passes;
    return passes;
}
// The garage builds its cars on a worker thread.
std::mutex& heldPassesLock() {
    static std::mutex lock;
    return lock;
}

// Needed after each direct edit of RenderState.Flags, which by itself leaves the pass's change
// mark and hash as they were.
void markChanged(video::SRenderPass& pass) {
    pass.StateChanged = 1;
    pass.HashStale = 1;
}

} // namespace

// ---- TintedMeshSceneNode ----

TintedMeshSceneNode::TintedMeshSceneNode(const boost::intrusive_ptr<scene::IMesh>& mesh, s32 id,
                                         const core::vector3df& position, const core::quaternion& rotation,
                                         const core::vector3df& scale)
    : scene::CMeshSceneNode(mesh, id, position, rotation, scale) {
    // A virtual call in a constructor reaches this class's own version, so an override in a
    // derived class does not run here.
    setColor(255, 255, 255, 255);
}

TintedMeshSceneNode::~TintedMeshSceneNode() = default;

void TintedMeshSceneNode::setColor(s32 red, s32 green, s32 blue, s32 alpha) {
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_alpha = alpha;
}

void TintedMeshSceneNode::render(void* renderData) {
    // The reference is held through the whole draw, so the white at the end goes to the same
    // material that got the tint.
    const boost::intrusive_ptr<video::CMaterial> material = getMaterial(0);
    const bool tinted = setDiffuseColor(material.get(), m_red, m_green, m_blue, m_alpha);

    // The engine's mesh node draws its blended buffers in the engine's transparent pass only;
    // the game's car transparent pass stands for it here.
    scene::CSceneManager* manager = getSceneManager();
    const s32 pass = manager ? manager->CurrentRenderPass : scene::ENP_COUNT;
    if (manager && pass == GameSceneManager::EGP_CAR_TRANSPARENT) manager->CurrentRenderPass = scene::ENP_TRANSPARENT;
    scene::CMeshSceneNode::render(renderData);
    // The manager's pass is shared by all nodes, so it must be put back before the next one draws.
    if (manager) manager->CurrentRenderPass = pass;

    // Without this, another node drawing with the same material would inherit the tint.
    if (tinted) setDiffuseColor(material.get(), 255, 255, 255, 255);
}

// ---- CarMeshSceneNode ----

CarMeshSceneNode::CarMeshSceneNode(const boost::intrusive_ptr<scene::IMesh>& mesh, s32 id,
                                   const core::vector3df& position, const core::quaternion& rotation,
                                   const core::vector3df& scale)
    : TintedMeshSceneNode(mesh, id, position, rotation, scale) {
    if (!Mesh) return;
    // One lock spans the loop, so that a holder count and its depth-test bit change together as
    // seen from other threads.
    std::lock_guard<std::mutex> guard(heldPassesLock());
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i) {
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
        video::SRenderPass* pass = renderer ? renderer->getPass(material->getTechnique(), 0) : nullptr;
        if (!pass) continue;
        bool mine = false;
        // Buffers can share a pass; the check makes holders count nodes, not buffers.
        for (const auto& held : m_heldPasses) mine = mine || held.second == pass;
        if (mine) continue;
        m_heldPasses.emplace_back(renderer, pass);
        SHeldPass& entry = heldPasses()[pass];
        // Only the first holder may sample the bit. If A clears it and B then takes the same pass,
        // B finds it already off; recording that would lose the true state and the bit would never
        // come back.
        if (entry.holders++ == 0) {
            entry.wasSet = (pass->RenderState.Flags & video::SRenderState::DepthTestBit) != 0;
            if (entry.wasSet) {
                pass->RenderState.Flags &= ~video::SRenderState::DepthTestBit;
                markChanged(*pass);
            }
        }
    }
}

CarMeshSceneNode::~CarMeshSceneNode() {
    std::lock_guard<std::mutex> guard(heldPassesLock());
    auto& passes = heldPasses();
    // The renderer references are members and are released after this body, so the passes are
    // still alive here.
    for (const auto& held : m_heldPasses) {
        auto it = passes.find(held.second);
        if (it == passes.end()) continue;
        // With A and B holding a pass, the first to go leaves a count of 1 and changes nothing;
        // the second reaches 0 and restores the bit.
        if (--it->second.holders > 0) continue;
        video::SRenderPass* pass = held.second;
        if (it->second.wasSet && !(pass->RenderState.Flags & video::SRenderState::DepthTestBit)) {
            pass->RenderState.Flags |= video::SRenderState::DepthTestBit;
            markChanged(*pass);
        }
        // The entry must go, so that the next holder samples the bit afresh and no address
        // outlives its renderer.
        passes.erase(it);
    }
}

bool CarMeshSceneNode::onRegisterSceneNode() {
    scene::CSceneManager* manager = getSceneManager();
    if (!Mesh || !manager) return true;
    RenderCount = 0;

    bool solid = false;
    bool transparent = false;
    // The scan stops once both kinds are found, as further buffers cannot change the outcome.
    for (u32 i = 0; i < Mesh->getMeshBufferCount() && !(solid && transparent); ++i) {
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
        const video::SRenderPass* pass = renderer ? renderer->getPass(material->getTechnique(), 0) : nullptr;
        // A buffer without a material or pass counts as solid (it is not drawn).
        if (pass && (pass->RenderState.Flags & video::SRenderState::BlendEnableBit))
            transparent = true;
        else
            solid = true;
    }

    // A mesh without buffers leaves both flags false, so nothing is registered and the null
    // material is never passed.
    const boost::intrusive_ptr<video::CMaterial> first = Mesh->getMeshBufferCount() ? Mesh->getMaterial(0) : nullptr;
    if (solid) manager->registerNodeForRendering(this, first, nullptr, kSolidPass, nullptr, kLayer);
    // Two solid buffers and one blended one give two entries, not three. render recognises this
    // pass as EGP_CAR_TRANSPARENT, so kTransparentPass has to agree with that value.
    if (transparent) manager->registerNodeForRendering(this, first, nullptr, kTransparentPass, nullptr, kLayer);
    return true;
}
