// The track's look at run time: the colour fades that tint every track material towards a colour,
// the materials registered at load with the techniques the pause look and the sun switch to, and
// what the fades ask of areas that install their part later (track objects, sounds).
// docs/track-world.md.
#pragma once

#include "vector3d.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
}
namespace zorvik::video {
class CMaterial;
}

// A registered track material: its base colour (byte 0 red ... byte 3 alpha), the technique the
// pause look switches it to and the one it goes back to (255: none), and a word kept at -1.
struct MaterialInfo {
    uint32_t baseColour = 0xFFFFFFFFu;
    uint8_t pauseTechnique = 255;
    uint8_t normalTechnique = 255;
    int32_t word = -1;
};

using MaterialInfoMap = std::map<boost::intrusive_ptr<zorvik::video::CMaterial>, MaterialInfo>;
using FadeMaterialSet = std::map<boost::intrusive_ptr<zorvik::video::CMaterial>, bool>;

// The process-wide maps: the registered materials, and the fade materials of the fixed-function
// driver.
MaterialInfoMap& GetMaterialInfoMap();
FadeMaterialSet& GetFixedFadeMaterials();

// The road materials that the sun lights: the material, its own technique and its sun technique
// (255: none), three lists of one length.
struct SunMaterialLists {
    std::vector<boost::intrusive_ptr<zorvik::video::CMaterial>> materials;
    std::vector<uint8_t> ownTechniques;
    std::vector<uint8_t> sunTechniques;
    bool Contains(const zorvik::video::CMaterial* material) const;
    void Clear();
};
SunMaterialLists& GetSunMaterialLists();
// The sun candidates met by the registration walk, emptied by each fade set-up.
FadeMaterialSet& GetSunCandidates();

// 0 the fixed-function driver, 1 the shader driver (the game's driver type).
int VideoDriverKind();

// What the look asks of areas that install their part later; each hook left unset does nothing
// (or answers "none").
struct TrackLookHooks {
    // The scene nodes of the instances of a track-object prototype, in index order.
    std::function<std::vector<zorvik::scene::ISceneNode*>(int prototype)> objectNodes;
    // A sound played once at a position with a volume (0 to 1), and a sound stopped with a fade.
    std::function<void(int soundId, const zorvik::core::vector3df& position, float volume)> playSound;
    std::function<void(int soundId, int fadeMs)> stopSound;
};
TrackLookHooks& GetTrackLookHooks();

// The scene nodes of prototypes 12, 11 and 13, in that order.
std::vector<zorvik::scene::ISceneNode*> FadeObjectNodes();

// Every registered material with a colour parameter back to white.
void ResetFadeMaterialColours();
// Records the materials of the subtree that carry a colour parameter (and, on the fixed-function
// driver, every material in the fade material set).
void CollectFadeMaterials(zorvik::scene::ISceneNode* node);
// Registers the materials of the subtree's mesh nodes: the sun candidates and the technique each
// switches to under the pause look.
void RegisterTrackMaterials(zorvik::scene::ISceneNode* node, MaterialInfoMap& infos);

// One colour fade of the track's materials. Node 1 takes colour A, node 2 colour C, node 3 colour
// B, nodes 4 and 5 colour A.
class SceneColorFade {
public:
    static constexpr int kNodeCount = 5;

    SceneColorFade();

    // Colours packed as 0x00RRGGBB.
    void Start(int32_t fadeInMs, int32_t fadeOutMs, uint32_t colourA, uint32_t colourB, uint32_t colourC);
    // Fades back out from the current time.
    void Stop() { m_bActive = false; }
    // Advances the time; apply: the materials are reset and tinted.
    void Step(int32_t dtMs, bool apply);
    // The materials reset, then tinted with the colours at the current time.
    void Update();
    // Binds the fade to its five nodes (second scene root, main scene root, render node A, render
    // node B, extra root) and registers their materials.
    void Attach(zorvik::scene::ISceneNode* secondRoot, zorvik::scene::ISceneNode* mainRoot,
                zorvik::scene::ISceneNode* renderNodeA, zorvik::scene::ISceneNode* renderNodeB,
                zorvik::scene::ISceneNode* extraRoot);
    // Tints the registered materials of the subtree by their base colour times (r, g, b, a).
    void ApplyFadeColour(zorvik::scene::ISceneNode* node, float r, float g, float b, float a);

    // The twelve multipliers at the current time (A, B, C; red, green, blue, alpha each), 0.2
    // brighter on the fixed-function driver.
    void GetMultipliers(float out[12]) const;
    bool IsIdle() const { return !m_bActive && m_timeMs == 0; }

    float m_colourA[4];
    float m_colourB[4];
    float m_colourC[4];
    int32_t m_fadeInMs = 200;
    int32_t m_fadeOutMs = 1400;
    int32_t m_endTimeMs = 200;
    int32_t m_timeMs = 0;
    zorvik::scene::ISceneNode* m_nodes[kNodeCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    bool m_bActive = false;

private:
    // Applies the multipliers to the five nodes (and, with objects, the track objects' nodes).
    void ApplyMultipliers(const float m[12], bool objects);
};
