// The colour fades of the track and the registration of the track materials at load.
#include "track/TrackLook.h"
#include "track/TrackScene.h"

#include "race/DeviceDetailSettings.h"
#include "render/SceneUtilities.h"

#include "core/Game.h"

#include "IDevice.h"
#include "os.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/EShaderParameterTypes.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <string>

using namespace zorvik;

namespace {

constexpr uint8_t kNoTechnique = 255;
constexpr int kNoSunTrack = 6;
constexpr float kFixedFunctionLift = 0.2f;
constexpr float kAlphaRef = 0.5f;
constexpr int kObjectPrototypes[] = {12, 11, 13};
constexpr u32 kRegisteredTypes[] = {scene::ESNT_BATCH_GRID, scene::ESNT_BATCH, scene::makeSceneNodeType('d', 'a', 'e', 'm'),
                                    scene::makeSceneNodeType('d', 'a', 'e', 's'), scene::ESNT_MESH};
// Render-state bits the colour-combine technique takes over: blending on, the blend equation and
// the two blend factors.
constexpr u32 kCopiedStateBits = video::SRenderState::BlendEnableBit | (0x7u << 8) | 0xFFu;

video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}

bool sunMaterialsInUse() { return g_deviceDetailSettings.sunFlag != 0 && GetCurrentTrackIndex() != kNoSunTrack; }

// The fade's colour parameter of the material: semantic 4 on the fixed-function driver (semantic 6
// when it has none), semantic 6 on the shader driver; InvalidId without one.
u16 colourParameter(const video::CMaterial& material) {
    const video::CMaterialRenderer* renderer = material.getRenderer();
    if (!renderer) return video::CMaterialRenderer::InvalidId;
    if (VideoDriverKind() == 0) {
        const u16 id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE_ENV_COLOR);
        if (id != video::CMaterialRenderer::InvalidId) return id;
    }
    return renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR);
}

// Materials without a renderer are skipped here, which is why the callbacks use getRenderer
// without a check.
template <typename F>
void forEachMaterial(scene::ISceneNode* node, F&& f) {
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        if (boost::intrusive_ptr<video::CMaterial> material = node->getMaterial(i); material && material->getRenderer())
            f(material);
}

bool registeredType(u32 type) {
    for (u32 t : kRegisteredTypes)
        if (t == type) return true;
    return false;
}

// The material's textures counted, and whether one of them is a road texture.
void countTextures(const video::CMaterial& material, int& textures, bool& road) {
    const video::CMaterialRenderer* renderer = material.getRenderer();
    textures = 0;
    road = false;
    // Each search resumes one id past the last hit; restarting from the same id would find that
    // parameter again and never end.
    for (u16 id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE); id != video::CMaterialRenderer::InvalidId;
         id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, static_cast<u16>(id + 1))) {
        boost::intrusive_ptr<video::ITexture> texture;
        if (!material.getParameter(id, 0, texture) || !texture) continue;
        ++textures;
        if (IsRoadTextureName(texture->getName().c_str())) road = true;
    }
}

// Both a missing technique (negative) and an index of 255 or more become 255, as the result has to
// fit a byte whose 255 means none; 254 is the highest usable index.
uint8_t techniqueIndex(const video::CMaterialRenderer* renderer, const char* name) {
    const int32_t index = GetTechniqueIndexByName(renderer, name);
    return index < 0 || index >= kNoTechnique ? kNoTechnique : static_cast<uint8_t>(index);
}

void unpack(uint32_t colour, float out[4]) {
    out[0] = static_cast<float>((colour >> 16) & 0xff) / 255.f;
    out[1] = static_cast<float>((colour >> 8) & 0xff) / 255.f;
    out[2] = static_cast<float>(colour & 0xff) / 255.f;
    out[3] = 1.f;
}

} // namespace

// The keys are counted pointers, so a material stays alive while it is listed, even after its node
// is gone. Attach clears the map before filling it anew.
MaterialInfoMap& GetMaterialInfoMap() {
    static MaterialInfoMap map;
    return map;
}

FadeMaterialSet& GetFixedFadeMaterials() {
    static FadeMaterialSet set;
    return set;
}

bool SunMaterialLists::Contains(const video::CMaterial* material) const {
    for (const auto& m : materials)
        if (m.get() == material) return true;
    return false;
}

void SunMaterialLists::Clear() {
    materials.clear();
    ownTechniques.clear();
    sunTechniques.clear();
}

SunMaterialLists& GetSunMaterialLists() {
    static SunMaterialLists lists;
    return lists;
}

FadeMaterialSet& GetSunCandidates() {
    static FadeMaterialSet set;
    return set;
}

int VideoDriverKind() { return sDriverType == 0 ? 0 : 1; }

TrackLookHooks& GetTrackLookHooks() {
    static TrackLookHooks hooks;
    return hooks;
}

std::vector<scene::ISceneNode*> FadeObjectNodes() {
    std::vector<scene::ISceneNode*> nodes;
    const TrackLookHooks& hooks = GetTrackLookHooks();
    if (!hooks.objectNodes) return nodes;
    for (int prototype : kObjectPrototypes)
        for (scene::ISceneNode* node : hooks.objectNodes(prototype))
            if (node) nodes.push_back(node);
    return nodes;
}

// White goes to up to three parameters: the one the fade tints, the one with the diffuse semantic
// and the one named "Diffuse Color"; on the fixed-function driver the first two can differ. A
// material without a fade parameter is passed over whole, and a valid id implies a renderer, since
// colourParameter answers InvalidId without one.
void ResetFadeMaterialColours() {
    const video::SColor white(255, 255, 255, 255);
    for (const auto& [material, info] : GetMaterialInfoMap()) {
        const u16 id = colourParameter(*material);
        if (id == video::CMaterialRenderer::InvalidId) continue;
        const video::CMaterialRenderer* renderer = material->getRenderer();
        material->setParameterCvt(id, 0, white);
        const u16 diffuse = renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR);
        if (diffuse != video::CMaterialRenderer::InvalidId) material->setParameterCvt(diffuse, 0, white);
        const u16 named = renderer->getParameterID("Diffuse Color");
        if (named != video::CMaterialRenderer::InvalidId) material->setParameterCvt(named, 0, white);
    }
}

void CollectFadeMaterials(scene::ISceneNode* node) {
    if (!node) return;
    const bool fixedFunction = VideoDriverKind() == 0;
    forEachMaterial(node, [&](const boost::intrusive_ptr<video::CMaterial>& material) {
        if (fixedFunction) GetFixedFadeMaterials()[material] = true;
        // The assignment puts an existing entry back to its defaults, so this walk has to run
        // before RegisterTrackMaterials; the other way round it would erase the techniques
        // recorded there.
        if (colourParameter(*material) != video::CMaterialRenderer::InvalidId) GetMaterialInfoMap()[material] = MaterialInfo();
    });
    for (scene::ISceneNode* child : node->getChildren()) CollectFadeMaterials(child);
}

// The type test covers only the node's own materials; the children are walked whatever the
// parent's type, so a mesh below another kind of node is still found.
void RegisterTrackMaterials(scene::ISceneNode* node, MaterialInfoMap& infos) {
    if (!node) return;
    if (registeredType(node->getType())) {
        const bool sun = VideoDriverKind() == 1 && sunMaterialsInUse();
        forEachMaterial(node, [&](const boost::intrusive_ptr<video::CMaterial>& material) {
            video::CMaterialRenderer* renderer = material->getRenderer();
            SunMaterialLists& lists = GetSunMaterialLists();
            if (sun) {
                int textures = 0;
                bool road = false;
                countTextures(*material, textures, road);
                // A material shared by several nodes enters once. One still listed from an earlier
                // Attach does not become a candidate again unless the lists are cleared in
                // between.
                if (road && textures >= 2 && !lists.Contains(material.get())) {
                    GetSunCandidates()[material] = true;
                    lists.materials.push_back(material);
                    // Noted before Attach switches the candidates to "road_lm", so this is the
                    // technique the material had without the sun.
                    lists.ownTechniques.push_back(material->getSelectedTechnique());
                    lists.sunTechniques.push_back(techniqueIndex(renderer, "road_lm"));
                }
            }
            const char* name = renderer->getName() ? renderer->getName() : "";
            // Leaves the lambda only, so the walk goes on with the next material. This one gets no
            // pause technique here but stays a sun candidate if it was made one above.
            if (std::strstr(name, "_reflection")) return;
            const uint8_t combine =
                techniqueIndex(renderer, std::strstr(name, "_alphatest") ? "col-tex-comb-alpha" : "col-tex-comb");
            if (combine == kNoTechnique) return;
            const uint8_t previous = material->getSelectedTechnique();
            material->setTechnique(combine);
            const u16 env = renderer->getParameterID("env-color");
            if (env != video::CMaterialRenderer::InvalidId)
                material->setParameterCvt(env, 0, video::SColorf(1.f, 1.f, 1.f, 1.f));
            // The combine pass keeps its own state except for blending, which it takes from the
            // pass in use before, so a blended material stays blended under it. For example, low
            // eleven bits of 0x012 in the target and 0x634 in the source end as 0x634. The result
            // goes to the renderer, not to the material.
            const video::SRenderPass* from = renderer->getPass(previous, 0);
            const video::SRenderPass* to = renderer->getPass(combine, 0);
            if (from && to && from != to) {
                video::SRenderState state = to->RenderState;
                state.Flags = (state.Flags & ~kCopiedStateBits) | (from->RenderState.Flags & kCopiedStateBits);
                state.BlendColor = from->RenderState.BlendColor;
                renderer->setRenderState(combine, 0, state);
            }
            material->setTechnique(previous);
            // Updates a collected entry in place, keeping its base colour, or adds one for a
            // material that CollectFadeMaterials did not record. Attach registers the track
            // objects' nodes without collecting them, so their materials can enter the map here.
            MaterialInfo& info = infos[material];
            info.pauseTechnique = combine;
            info.normalTechnique = previous;
            info.word = -1;
        });
    }
    for (scene::ISceneNode* child : node->getChildren()) RegisterTrackMaterials(child, infos);
}

SceneColorFade::SceneColorFade() {
    for (int i = 0; i < 4; ++i) m_colourA[i] = m_colourB[i] = m_colourC[i] = 255.f;
}

// A fade in progress restarts from time 0 with the new colours, so a tint already reached is
// dropped and not blended into the new one.
void SceneColorFade::Start(int32_t fadeInMs, int32_t fadeOutMs, uint32_t colourA, uint32_t colourB, uint32_t colourC) {
    if (m_bActive || m_timeMs > 0) {
        m_endTimeMs = fadeInMs;
        m_timeMs = 0;
    }
    m_bActive = true;
    if (m_fadeInMs != fadeInMs) m_endTimeMs = fadeInMs;
    m_fadeInMs = fadeInMs;
    m_fadeOutMs = fadeOutMs;
    unpack(colourA, m_colourA);
    unpack(colourB, m_colourB);
    unpack(colourC, m_colourC);
}

// Two resting points return before any material is touched: idle at time 0, and fully faded in,
// where the tint stays until Stop or a new Start. With 200 ms in and 1400 ms out, reaching 200
// sets both times to 1400, so the ratio stays 1 and the way out takes 1400 ms. Stopped at 100 of
// 200, the fade runs back to 0 in 100 ms.
void SceneColorFade::Step(int32_t dtMs, bool apply) {
    if ((!m_bActive && m_timeMs == 0) || (m_bActive && m_timeMs == m_endTimeMs)) return;
    // Update resets as well, but the end of a fade-out returns before reaching it; this call is
    // what leaves the materials white then.
    if (apply) ResetFadeMaterialColours();
    if (!m_bActive) {
        m_timeMs -= dtMs;
        if (m_timeMs <= 0) {
            m_timeMs = 0;
            m_endTimeMs = m_fadeInMs;
            return;
        }
    } else {
        m_timeMs += dtMs;
        if (m_timeMs >= m_fadeInMs) {
            m_endTimeMs = m_fadeOutMs;
            m_timeMs = m_fadeOutMs;
        }
    }
    if (apply) Update();
}

void SceneColorFade::GetMultipliers(float out[12]) const {
    // A fade of no length is at its end.
    const float ratio = m_endTimeMs != 0 ? static_cast<float>(m_timeMs) / static_cast<float>(m_endTimeMs) : 1.f;
    const float lift = VideoDriverKind() == 0 ? kFixedFunctionLift : 0.f;
    const float* colours[3] = {m_colourA, m_colourB, m_colourC};
    // Moves from 1 at ratio 0 to the colour at ratio 1: a channel of 0.5 at half time gives (0.5 -
    // 1) * 0.5 + 1 = 0.75, or 0.95 with the lift. The result is not clamped, so it can pass 1.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) out[c * 4 + i] = (colours[c][i] - 1.f) * ratio + 1.f + lift;
}

void SceneColorFade::Update() {
    ResetFadeMaterialColours();
    float m[12];
    GetMultipliers(m);
    ApplyMultipliers(m, true);
}

// A material reached from more than one node keeps the last tint written, as ApplyFadeColour
// overwrites; the track objects come last.
void SceneColorFade::ApplyMultipliers(const float m[12], bool objects) {
    const float* a = m;
    const float* b = m + 4;
    const float* c = m + 8;
    const float* colours[kNodeCount] = {a, c, b, a, a};
    for (int n = 0; n < kNodeCount; ++n)
        if (m_nodes[n]) ApplyFadeColour(m_nodes[n], colours[n][0], colours[n][1], colours[n][2], colours[n][3]);
    if (objects)
        for (scene::ISceneNode* node : FadeObjectNodes()) ApplyFadeColour(node, a[0], a[1], a[2], a[3]);
}

// Computes from the base colour and not from the value now set, so repeated calls do not compound.
// Red is the lowest byte of the base, unlike in the 0x00RRGGBB fade colours; the default base of
// 0xFFFFFFFF passes the factors through unchanged.
void SceneColorFade::ApplyFadeColour(scene::ISceneNode* node, float r, float g, float b, float a) {
    if (!node) return;
    const MaterialInfoMap& infos = GetMaterialInfoMap();
    forEachMaterial(node, [&](const boost::intrusive_ptr<video::CMaterial>& material) {
        const u16 id = colourParameter(*material);
        if (id == video::CMaterialRenderer::InvalidId) return;
        const auto it = infos.find(material);
        if (it == infos.end()) return;
        const uint32_t base = it->second.baseColour;
        material->setParameterCvt(id, 0,
                                  video::SColorf(static_cast<float>(base & 0xff) / 255.f * r,
                                                 static_cast<float>((base >> 8) & 0xff) / 255.f * g,
                                                 static_cast<float>((base >> 16) & 0xff) / 255.f * b,
                                                 static_cast<float>((base >> 24) & 0xff) / 255.f * a));
    });
    for (scene::ISceneNode* child : node->getChildren()) ApplyFadeColour(child, r, g, b, a);
}

// The order matters: the old map is cleared, the five subtrees are collected, techniques are
// registered on top, and only then are the sun candidates switched, so the recorded techniques are
// those from before the switch. The walks skip a null node.
void SceneColorFade::Attach(scene::ISceneNode* secondRoot, scene::ISceneNode* mainRoot, scene::ISceneNode* renderNodeA,
                            scene::ISceneNode* renderNodeB, scene::ISceneNode* extraRoot) {
    scene::ISceneNode* nodes[kNodeCount] = {secondRoot, mainRoot, renderNodeA, renderNodeB, extraRoot};
    for (int n = 0; n < kNodeCount; ++n) m_nodes[n] = nodes[n];

    MaterialInfoMap& infos = GetMaterialInfoMap();
    infos.clear();
    GetFixedFadeMaterials().clear();
    for (scene::ISceneNode* node : nodes) CollectFadeMaterials(node);
    RegisterTrackMaterials(extraRoot, infos);
    RegisterTrackMaterials(renderNodeB, infos);
    RegisterTrackMaterials(renderNodeA, infos);
    for (scene::ISceneNode* node : FadeObjectNodes()) RegisterTrackMaterials(node, infos);

    const bool fixedFunction = VideoDriverKind() == 0;
    if (fixedFunction) {
        for (const auto& [material, used] : GetFixedFadeMaterials()) {
            (void)used;
            const u16 id = material->getRenderer()->getParameterIDBySemantic(video::ESPT_ALPHA_REF);
            if (id != video::CMaterialRenderer::InvalidId) material->setParameterCvt(id, 0, kAlphaRef);
        }
    }

    const int row = g_deviceDetailSettings.deviceRow;
    // These rows get their tint at once, without waiting for Step. A newly made fade is at time 0,
    // so the factors are 1, or 1.2 on the fixed-function driver; the track objects are left out.
    if (row >= 11 && row <= 13) {
        float m[12];
        GetMultipliers(m);
        ApplyMultipliers(m, false);
    }

    // Returning here leaves no candidates behind, since the registration adds them only when this
    // same test holds.
    if (!sunMaterialsInUse()) return;
    if (!fixedFunction) {
        video::IVideoDriver* driver = gameDriver();
        video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
        // Without a driver or the texture the candidates still change technique; only the noise
        // sampler is left unset.
        boost::intrusive_ptr<video::ITexture> noise = textures ? textures->getTexture("fakespec.tga") : nullptr;
        int count = 0;
        for (const auto& [material, value] : GetSunCandidates()) {
            (void)value;
            video::CMaterialRenderer* renderer = material->getRenderer();
            for (u8 t = 0; t < renderer->getTechniqueCount(); ++t)
                os::Log::writef(0, "tech name: %s\n", renderer->getTechnique(t)->Name.c_str());
            const uint8_t sun = techniqueIndex(renderer, "road_lm");
            if (sun == kNoTechnique) continue;
            material->setTechnique(sun);
            const u16 sampler = renderer->getParameterID("noise-sampler");
            if (sampler != video::CMaterialRenderer::InvalidId && noise) material->setParameter(sampler, 0, noise);
            ++count;
        }
        os::Log::writef(0, "number of sets: %d\n", count);
    }
    // Drops the candidates' references; the sun lists still hold the road materials.
    GetSunCandidates().clear();
}
