// The race car's particle effects and shadows: the twelve wheel emitters (smoke, debris, sparks)
// under the model's wheel anchors, the two nitro fire systems and the nitro flame scenes under the
// brake lights and exhaust anchors, the damage and impact scenes, the emission levels from the
// driving model each frame, and the projected and neon shadows with their floor hits. They read
// the car and write only their nodes and emitters.
#include "race/RaceCar.h"

#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCarRaceHooks.h"
#include "race/RaceCarRandom.h"
#include "race/RaceGlobals.h"

#include "core/Game.h"
#include "render/CarProjectedShadowNode.h"
#include "render/GameRenderHooks.h"
#include "render/GameSceneManager.h"
#include "render/NeonShadowNode.h"
#include "render/SceneUtilities.h"
#include "render/Trail.h"
#include "track/AnimationClips.h"
#include "track/CollisionWorld.h"
#include "track/Scene.h"
#include "track/TrackScene.h"

#include "collada/CMeshSceneNode.h"
#include "collada/IParticleSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "video/CMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;
using zorvik::core::vector3df;

namespace raceenv {
RaceCarRaceHooks& Hooks();
} // namespace raceenv

namespace {

// The order sets the emitter numbering: slot 4 * kind + wheel puts smoke in 0 to 3, debris in 4 to
// 7 and sparks in 8 to 11. The loops below use those ranges as literals, so a reordered entry
// would move an effect under another effect's rules.
constexpr const char* kWheelScenes[3] = {"TireSmoke.bdae", "TireDebris.bdae", "Spark.bdae"};
constexpr const char* kFireScene = "Fire.bdae";
constexpr const char* kNitroIntroScene = "Nitrointro.bdae";
constexpr const char* kNitroStageScenes[3] = {"nitrostage1purple.bdae", "nitrostage2green.bdae",
                                              "nitrostage3blue.bdae"};
constexpr const char* kDamageScene = "Damage_effect_01.bdae";
constexpr const char* kImpactScene = "FX_Impact.bdae";
constexpr int kFirstHighDetailRow = 11;

// Debris colours by the first surface bit set in the order 6, 9, 5, 4 (snow, mud, grass, sand).
struct SurfaceColour {
    // A mask tested with a bitwise and against the flag word, not a bit index.
    uint32_t bit;
    float rgba[4];
};
// The order is a priority, since the search stops at the first match: a car on snow and sand at
// once throws snow-coloured debris.
constexpr SurfaceColour kDebrisColours[] = {
    {DrivingModel::kFlagSnow, {0.8f, 0.8f, 0.85f, 1.f}},
    {DrivingModel::kFlagMud, {0.4f, 0.25f, 0.1f, 1.f}},
    {DrivingModel::kFlagGrass, {0.27f, 0.47f, 0.12f, 1.f}},
    {DrivingModel::kFlagSand, {1.f, 0.9f, 0.7f, 1.f}},
};
// Must name exactly the flags of the table above. UpdateParticles enters its debris step on this
// mask and then reads the colour found, so a flag with no table row would leave that pointer null.
constexpr uint32_t kDebrisSurfaces =
    DrivingModel::kFlagSand | DrivingModel::kFlagGrass | DrivingModel::kFlagSnow | DrivingModel::kFlagMud;

GameSceneManager* sceneManager() { return GetGameSceneManager(); }

// The type is compared before the static cast, so null or a node of another type gives null and
// the property helpers below can be handed either.
collada::IParticleSceneNode* particleNode(scene::ISceneNode* node) {
    return node && node->getType() == collada::particle_system::CParticleSystemSceneNode::Type
               ? static_cast<collada::IParticleSceneNode*>(node)
               : nullptr;
}

// The first 'daep' node of the subtree (the node itself included).
scene::ISceneNode* firstEmitter(scene::ISceneNode* root) {
    return root ? root->getSceneNodeFromType(collada::particle_system::CParticleSystemSceneNode::Type) : nullptr;
}

// The result points at the emitter's own value, so a write through it changes the running effect.
// The table is untyped: the caller must ask for a name that really holds a float.
float* floatProperty(scene::ISceneNode* node, const char* name) {
    collada::IParticleSceneNode* p = particleNode(node);
    return p ? static_cast<float*>(p->getProperty(name)) : nullptr;
}

vector3df* vectorProperty(scene::ISceneNode* node, const char* name) {
    collada::IParticleSceneNode* p = particleNode(node);
    return p ? static_cast<vector3df*>(p->getProperty(name)) : nullptr;
}

void setBirthRate(float* birth, float rate) {
    if (birth) *birth = rate;
}

// A scene file instantiated under parent (the scene manager's root when null) with its lights
// removed; the caller holds the returned reference.
scene::ISceneNode* addScene(scene::ISceneNode* parent, const char* file) {
    GameSceneManager* manager = sceneManager();
    return manager ? manager->AddColladaScene(parent, file, 0, nullptr, nullptr, nullptr, true) : nullptr;
}

// Each spark lights on its own bit, or on a pair from the higher bits. With c = 0x50 (bits 4 and
// 6) only spark 8 lights: 9 and 11 need bit 7, and 10 needs bit 5.
bool sparkContact(uint32_t c, int spark) {
    auto bit = [c](int b) { return (c >> b) & 1u; };
    switch (spark) {
    case 8: return bit(1) || (bit(6) && bit(4));
    case 9: return bit(0) || (bit(7) && bit(4));
    case 10: return bit(2) || (bit(6) && bit(5));
    case 11: return bit(3) || (bit(7) && bit(5));
    default: return false;
    }
}

} // namespace

// ---- creation ----

bool RaceCar::CreateWheelParticles() {
    // 1.
    const bool allowed = CarParticleSwitches[IsLocalPlayer() ? 0 : 1];
    // This path counts as success. Null emitter pointers make the later per-frame calls skip these
    // slots, and the early return also leaves out the damage and impact scenes.
    if (std::strcmp(RaceCarStateName(), "GS_MenuMain") == 0 || !allowed) {
        std::fill(std::begin(m_pParticleRoots), std::end(m_pParticleRoots), nullptr);
        std::fill(std::begin(m_pEmitters), std::end(m_pEmitters), nullptr);
        std::fill(std::begin(m_pEmitterBirthRate), std::end(m_pEmitterBirthRate), nullptr);
        std::fill(std::begin(m_pEmitterDirectionValue), std::end(m_pEmitterDirectionValue), nullptr);
        return true;
    }
    // 2.
    for (int w = 0; w < 4; ++w) {
        scene::ISceneNode* parent = m_pNodes[kParticleWheelFL + w];
        if (!parent) continue;
        // Wheel 2's debris scene, for example, goes to slot 4 * 1 + 2 = 6.
        for (int kind = 0; kind < 3; ++kind) m_pParticleRoots[4 * kind + w] = addScene(parent, kWheelScenes[kind]);
    }
    // 3.
    const bool highDetail = g_deviceDetailSettings.deviceRow >= kFirstHighDetailRow;
    for (int i = 0; i < kEmitterCount; ++i) {
        scene::ISceneNode* emitter = m_pEmitters[i] = firstEmitter(m_pParticleRoots[i]);
        m_emitterLevel[i] = 0.f;
        m_pEmitterBirthRate[i] = nullptr;
        m_pEmitterDirectionValue[i] = nullptr;
        // Also catches a slot whose scene failed to load, as the emitter is then null. The two
        // property pointers were cleared just above, so a rejected slot keeps no stale pointer.
        if (!particleNode(emitter)) {
            m_pEmitters[i] = nullptr;
            continue;
        }
        vector3df* direction = vectorProperty(emitter, "Direction");
        // Looked up as the creation reads it (a name the system does not store is entered).
        (void)floatProperty(emitter, "Speed");
        float* birth = floatProperty(emitter, "BirthRate");
        // A table entry never changes once it exists and the emitter keeps its system, so the
        // frames write through these instead of looking the names up again.
        m_pEmitterBirthRate[i] = birth;
        m_pEmitterDirectionValue[i] = direction;
        // The flip applies to debris only and has to come before the copy below, because
        // ApplyEmitter rebuilds the direction from that copy.
        if (direction && highDetail && i >= 4 && i < 8) direction->Z = -direction->Z;
        // The saved copy is the fixed reference for later frames. Deriving each frame's direction
        // from the live value instead would pile up sign changes.
        const vector3df d = direction ? *direction : vector3df(0.f, 0.f, 0.f);
        m_emitterDirection[i][0] = d.X;
        m_emitterDirection[i][1] = d.Y;
        m_emitterDirection[i][2] = d.Z;
        // The authored rate is kept because the live value is overwritten with a scaled one;
        // scaling the live value again would shrink it frame by frame.
        m_emitterBaseRate[i] = birth ? *birth : 0.f;
    }
    // 4.
    for (int i : {0, 2, 4, 6, 8, 10}) MirrorEmitterDirection(i);
    // 5.
    if (!m_pScene) return true;
    // The anchor itself is made visible and only the scene under it is hidden, so showing the
    // effect later takes just the effect node's own flag.
    if (scene::ISceneNode* anchor = m_pNodes[kDamageEffect]) {
        if ((m_pEffectNodes[0] = addScene(anchor, kDamageScene))) {
            anchor->setVisible(true);
            m_pEffectAnimators[0] = AttachAnimationFromFile(m_pEffectNodes[0], kDamageScene, RaceCarColladaFactory());
            m_pEffectNodes[0]->setVisible(false);
        }
    }
    // With no parent given, this scene hangs from the scene manager's root and does not follow the
    // car by itself.
    if ((m_pEffectNodes[1] = addScene(nullptr, kImpactScene))) {
        m_pEffectAnimators[1] = AttachAnimationFromFile(m_pEffectNodes[1], kImpactScene, RaceCarColladaFactory());
        m_pEffectNodes[1]->setVisible(false);
    }
    return true;
}

// Negates X and normalises, in both the saved copy and the live value: (3, 0, 4) becomes (-0.6, 0,
// 0.8). A zero vector skips the normalising. A second call would turn the direction back, so it
// runs once per even emitter, after the saved copies are filled.
void RaceCar::MirrorEmitterDirection(int emitter) {
    if (emitter < 0 || emitter >= kEmitterCount) return;
    float* d = m_emitterDirection[emitter];
    vector3df v(-d[0], d[1], d[2]);
    if (v.getLengthSQ() > 0.f) v.normalize();
    d[0] = v.X;
    d[1] = v.Y;
    d[2] = v.Z;
    if (vector3df* direction = m_pEmitters[emitter] ? m_pEmitterDirectionValue[emitter] : nullptr) *direction = v;
}

bool RaceCar::CreateNitroEffects() {
    const bool scene = m_pScene != nullptr;
    // 1.
    for (int s = 0; s < 2; ++s) {
        scene::ISceneNode* brake = m_pNodes[kBrakeL + s];
        if (!brake || !scene) continue;
        // Slots 0 and 1 hold the intro flames; the six stage flames follow from slot 2. Each
        // animator shares the index of its node.
        if ((m_pNitroFlameNodes[s] = addScene(brake, kNitroIntroScene))) {
            m_pNitroFlameAnimators[s] = AttachAnimationFromFile(m_pNitroFlameNodes[s], kNitroIntroScene, RaceCarColladaFactory());
            m_pNitroFlameNodes[s]->setVisible(false);
        }
    }
    // 2.
    for (int k = 0; k < 6; ++k) {
        // Even k is the left anchor and odd k the right, while k / 2 picks the stage. So k = 3 is
        // the second stage on the right and lands in slot 5.
        scene::ISceneNode* parent = m_pNodes[k % 2 == 0 ? kParticleFireL : kParticleFireR];
        if (!parent || !scene) continue;
        const char* file = kNitroStageScenes[k / 2];
        if ((m_pNitroFlameNodes[2 + k] = addScene(parent, file))) {
            m_pNitroFlameAnimators[2 + k] = AttachAnimationFromFile(m_pNitroFlameNodes[2 + k], file, RaceCarColladaFactory());
            m_pNitroFlameNodes[2 + k]->setVisible(false);
        }
    }
    // 3.
    SetNitroFlameColor(GetShownNitroLevel(false));
    // 4.
    for (int s = 0; s < 2; ++s) {
        scene::ISceneNode* parent = m_pNodes[s == 0 ? kParticleFireL : kParticleFireR];
        if (!parent || !scene) continue;
        m_pNitroFireScenes[s] = addScene(parent, kFireScene);
        scene::ISceneNode* fire = firstEmitter(m_pNitroFireScenes[s]);
        // Stays null when the fire scene has no emitter; the property lookup below then gives null
        // and the base rate becomes 0.
        m_pNitroGlowNodes[s] = particleNode(fire) ? fire : nullptr;
        float* birth = floatProperty(m_pNitroGlowNodes[s], "BirthRate");
        m_pNitroGlowBirthRate[s] = birth;
        m_nitroGlowBaseRate[s] = birth ? *birth : 0.f;
    }
    return true;
}

// Zeroes the stored levels and also writes the zero rates at once, so births stop without waiting
// for the next UpdateParticles. Particles already in the air live on; StopParticles is what
// removes those.
void RaceCar::SwitchOffEmitters() {
    const float factor = g_deviceDetailSettings.particleFactor;
    for (int i = 0; i < kEmitterCount; ++i) {
        m_emitterLevel[i] = 0.f;
        if (m_pEmitters[i]) setBirthRate(m_pEmitterBirthRate[i], m_emitterBaseRate[i] * factor * 0.f * 0.01f);
    }
    for (int s = 0; s < 2; ++s) {
        m_nitroGlow[s] = 0.f;
        if (m_pNitroGlowNodes[s])
            setBirthRate(m_pNitroGlowBirthRate[s], m_nitroGlowBaseRate[s] * factor * 0.f * 0.01f);
    }
}

// ---- per frame ----

void RaceCar::UpdateParticles(int dtMs) {
    // 1.
    if (m_controlMode == kModeFrozen || m_lod < 1 || sDriverType == 0) {
        // Only the levels are cleared here. The loop at the end still runs and turns them into
        // zero birth rates, which is what actually stops the emitters. The spark timers stand
        // still on this path.
        std::fill(std::begin(m_emitterLevel), std::end(m_emitterLevel), 0.f);
    } else {
        // 2.
        float f = m_frontSlip >= 0.25f && m_contactIndex == -1 ? m_frontSlip * 75.f : 0.f;
        // Slip under the threshold gives no smoke, and at 0.25 the level starts at 18.75, not at
        // zero. The front pair has the extra condition on the contact index; the rear does not.
        float r = m_rearSlip >= 0.25f ? m_rearSlip * 75.f : 0.f;
        // 3.
        if (m_specialValue != 0.f) {
            // These draws replace the slip levels completely, even where the slip was under the
            // threshold. A draw of 13107 gives a level of 20.
            f = static_cast<float>(RaceCarRandom::EffectDrawSecond()) / 65535.f * 100.f;
            r = static_cast<float>(RaceCarRandom::EffectDrawSecond()) / 65535.f * 100.f;
        }
        // 4. Below 10 km/h the level comes out negative and the debris emitters birth nothing.
        float d = 0.f;
        if (m_flagWord & kDebrisSurfaces) {
            // The level rises linearly from 0 at 10 km/h to 100 at 100 km/h and is capped there:
            // 55 km/h gives 45 * 100 / 90 = 50. The absolute speed makes reversing count too.
            d = std::min(100.f, (std::fabs(GetSpeed(false)) - 10.f) * 100.f / 90.f);
            const float* colour = nullptr;
            for (const SurfaceColour& c : kDebrisColours)
                if (m_flagWord & c.bit) {
                    colour = c.rgba;
                    break;
                }
            // The table stores red, green, blue, alpha, while the parameter is filled alpha first;
            // snow becomes {1, 0.8, 0.8, 0.85}.
            const float argb[4] = {colour[3], colour[0], colour[1], colour[2]};
            for (int i = 4; i < 8; ++i)
                if (m_pEmitters[i] && m_pEmitters[i]->getMaterialCount())
                    if (boost::intrusive_ptr<video::CMaterial> m = m_pEmitters[i]->getMaterial(0))
                        SetMaterialColorParameter(argb, m.get(), video::ESPT_DIFFUSE_COLOR);
        }
        // 5.
        float f2 = f >= 100.f ? 70.f : f * 0.7f;
        // Smoke tops out at 70: a rear slip of 1.0 gives 75 and then 52.5, while anything from 100
        // upward gives 70.
        float r2 = r >= 100.f ? 70.f : r * 0.7f;
        // Covers smoke and debris only; UpdateSparks makes its own test of the halted state.
        if (m_stateWord & kStateHalted) f2 = r2 = d = 0.f;
        // 6.
        if (!m_bEmitParticles) {
            std::fill(std::begin(m_emitterLevel), std::end(m_emitterLevel), 0.f);
        } else {
            // Cars with this feature emit half as much smoke and debris, so 52.5 becomes 26.25.
            // The spark levels are not halved.
            const float k = (m_featureWord & kFeatureDriver) ? 0.5f : 1.f;
            m_emitterLevel[0] = m_emitterLevel[1] = f2 * k;
            m_emitterLevel[2] = m_emitterLevel[3] = r2 * k;
            for (int i = 4; i < 8; ++i) m_emitterLevel[i] = d * k;
        }
        // Called even when emission is off, so the air time and landing timers keep running; the
        // spark level itself is then 0.
        UpdateSparks(dtMs);
    }
    // 7.
    for (int i = 0; i < kEmitterCount; ++i) ApplyEmitter(i);
    // The nitro fires take their rate from the glow level and its flicker, as the wheels do.
    for (int s = 0; s < 2; ++s)
        if (m_pNitroGlowNodes[s])
            setBirthRate(m_pNitroGlowBirthRate[s], m_nitroGlowBaseRate[s] * CarParticleFactor * m_nitroGlow[s] * 0.01f);
}

void RaceCar::UpdateSparks(int dtMs) {
    // For other race kinds neither the spark levels nor the air and landing timers are touched.
    if (carenv::RaceKind() != 2) return;
    // 1. The spark roots hang below the wheel anchors of the model root: the car's orientation
    // reaches them through it, the body tilt is theirs.
    for (int i = 8; i < 12; ++i) m_emitterLevel[i] = 0.f;
    if (m_featureWord & kFeatureDriver) {
        core::quaternion tilt;
        GetBodyOrientationRotation(&tilt, true, true);
        for (int i = 8; i < 12; ++i)
            if (m_pParticleRoots[i]) m_pParticleRoots[i]->setRotation(tilt);
    }
    // 2.
    float p = 0.f;
    // The top speed test also guards the division. The level is the share of top speed, so 90
    // against a top speed of 180 gives 50.
    if (m_bEmitParticles && !(m_stateWord & kStateHalted) && m_topSpeed > 0)
        p = std::fabs(GetSpeed(false)) / static_cast<float>(m_topSpeed) * 100.f;
    // Speeds beyond the top speed would pass 100 and drive the emitters above their authored rate,
    // hence the clamp.
    const float level = std::clamp(p, 0.f, 100.f);
    // 3. The contact word with the side flags of this frame's car contacts (own, then other << 4).
    const uint32_t c = m_contactWord | (m_contactFlags & 0xFFu);
    for (int spark = 8; spark < 12; ++spark)
        if (sparkContact(c, spark)) m_emitterLevel[spark] = level;
    // 4.
    if ((c & 0x1000u) && m_contactHeight < 300.f) {
        // Corner numbers must follow the wheel order of the spark slots: corner 2 lights emitter
        // 10. A result outside 0 to 3 lights nothing.
        const int k = m_box.GetNearestCorner(m_impactPosition);
        if (k >= 0 && k < 4) m_emitterLevel[8 + k] = level;
    }
    // 5.
    if (m_flagWord & kFlagLanding) {
        // The air time read here was summed in earlier frames, as the adding is done last in this
        // method. A hop shorter than half a second starts no sparks but still resets the count.
        if (m_airTimeSec >= 0.5f) m_landingSparkSec = 0.2f;
        m_airTimeSec = 0.f;
    }
    if (m_landingSparkSec > 0.f) {
        // Slots 10 and 11 light whatever the contact bits say, yet at the level of the current
        // speed, so a car that lands without speed shows none.
        m_emitterLevel[10] = m_emitterLevel[11] = level;
        // The countdown begins in the landing frame itself. At 16 ms a frame, 0.2 s lasts 13
        // frames: 0.008 s is left after the twelfth and the thirteenth ends it.
        m_landingSparkSec -= static_cast<float>(dtMs) * 0.001f;
        if (m_landingSparkSec <= 0.f) m_landingSparkSec = 0.f;
    }
    // 6.
    if (m_flagWord & kFlagAirborne) m_airTimeSec += static_cast<float>(dtMs) * 0.001f;
}

void RaceCar::ApplyEmitter(int emitter) {
    // The level is a percentage of the authored rate: base 40, factor 0.5 and level 50 give 40 *
    // 0.5 * 50 * 0.01 = 10. Slots without an emitter are passed over.
    if (emitter < 0 || emitter >= kEmitterCount || !m_pEmitters[emitter]) return;
    // 1.
    setBirthRate(m_pEmitterBirthRate[emitter], m_emitterBaseRate[emitter] * CarParticleFactor * m_emitterLevel[emitter] * 0.01f);
    // 2.
    const int row = g_deviceDetailSettings.deviceRow;
    // On other device rows the direction keeps the value it was given at creation.
    if (row != 11 && row != 12) return;
    // Reversing mirrors Z so the spray follows the direction of travel; standing still counts as
    // forward. The sign is applied to the saved direction, so repeated frames do not flip it back
    // and forth.
    const float s = GetSpeed(false) < 0.f ? -1.f : 1.f;
    if (vector3df* direction = m_pEmitterDirectionValue[emitter])
        direction->set(m_emitterDirection[emitter][0], m_emitterDirection[emitter][1], m_emitterDirection[emitter][2] * s);
}

void RaceCar::ResetEffects() {
    for (int i = 0; i < kTrailCount; ++i) {
        m_trailIntensity[i] = 0.f;
        if (TrailSceneNode* trail = m_pTrails[i]) {
            // The stored trail is emptied as well as hidden, so showing it again does not bring
            // back the old path.
            trail->Reset();
            trail->setVisible(false);
        }
    }
    m_nitroGlow[0] = m_nitroGlow[1] = 0.f;
    m_airTimeSec = m_landingSparkSec = 0.f;
    SwitchOffEmitters();
    // The flag spares the clip change when neither effect was shown, and is cleared only after
    // both scenes are idle and hidden.
    if (m_bCrashEffectShown) {
        for (int i = 0; i < 2; ++i) {
            PlayRaceCarClip(m_pEffectAnimators[i], "idle", false);
            if (m_pEffectNodes[i]) m_pEffectNodes[i]->setVisible(false);
        }
        m_bCrashEffectShown = false;
    }
}

// Removes the live particles at once but leaves the birth rates alone, so an emitter with a rate
// above zero fills up again. It covers the twelve wheel emitters, not the nitro fires.
void RaceCar::StopParticles() {
    for (scene::ISceneNode* node : m_pEmitters) {
        // The cast goes to the concrete class because the particle list is reached through its
        // system; the type check makes the static cast valid.
        auto* daep = node && node->getType() == collada::particle_system::CParticleSystemSceneNode::Type
                         ? static_cast<collada::particle_system::CParticleSystemSceneNode*>(node)
                         : nullptr;
        if (daep && daep->getSystem()) daep->getSystem()->Particles.clear();
    }
}

// ---- shadows ----

void RaceCar::CreateShadows() {
    GameSceneManager* manager = sceneManager();
    if (!manager || !m_pRootNode) return;
    // 14.
    const bool local = IsLocalPlayer();
    // An installed hook decides alone; the game's own flag is read only without one, and with no
    // game instance the answer is false.
    const bool shared = raceenv::Hooks().sharedView ? raceenv::Hooks().sharedView()
                                                     : (Game::GetInstance() && Game::GetInstance()->m_bSharedView);
    const bool settingOn = g_deviceDetailSettings.carShadows != 0;
    // The local car needs only the setting. Remote and host-driven cars get a shadow in the shared
    // view alone, and other cars get none here.
    const bool wanted = m_pScene && ((local && settingOn) ||
                                     ((m_controlMode == kModeRemote || m_controlMode == kModeHostAI) && shared && settingOn));
    if (wanted) {
        // 15.
        vector3df light(80000.f, 5000.f, 80000.f);
        // The position above remains the light when there is no game or no scene yet.
        if (Scene* scene = Game::GetInstance() ? Game::GetInstance()->GetScene() : nullptr) light = scene->GetSunPosition();
        // 16. The morph variant over the level-1 morpher's mesh, else the body variant over LowRes.
        const core::quaternion identity;
        const vector3df origin(0.f, 0.f, 0.f), unit(1.f, 1.f, 1.f);
        scene::ISceneNode* morphMesh = m_pNodes[kLowRes] ? FindMeshSceneNode(m_pNodes[kLowRes]) : nullptr;
        // All four conditions must hold. Failing any of them leaves the morph pointer null, which
        // is what sends the code on to the body variant.
        if (g_deviceDetailSettings.carMorphing && (m_featureWord & kFeatureMorphing) && m_pLodMorphers[1] && morphMesh) {
            auto* node = dynamic_cast<collada::CMeshSceneNode*>(morphMesh);
            if (node && node->getMesh()) {
                auto* shadow = new CarProjectedShadowNode(manager->Driver, node->getMesh(), morphMesh, light, nullptr,
                                                          -1, origin, identity, unit);
                // The shadow hangs from the scene root, not from the car, so it does not inherit
                // the car's transform; the mesh node passed to it is its link to the car.
                manager->getRootSceneNode()->addChild(shadow);
                m_pMorphShadowNode = shadow;
            }
        }
        // Tests the result rather than the settings, so a failed morph variant also falls back to
        // this one and the car does not cast two shadows.
        if (!m_pMorphShadowNode && morphMesh) {
            boost::intrusive_ptr<scene::IMesh> mesh;
            if (auto* node = dynamic_cast<collada::CMeshSceneNode*>(morphMesh)) mesh = node->getMesh();
            if (mesh) {
                auto* shadow = new CarBodyProjectedShadowNode(manager->Driver, mesh, morphMesh, light, -1, origin,
                                                              identity, unit);
                manager->getRootSceneNode()->addChild(shadow);
                m_pShadowNode = shadow;
            }
        }
    }
    // The neon patch under the car, sized on its body mesh.
    if (g_deviceDetailSettings.carReflection && sDriverType == 1 && !(m_featureWord & kFeatureDriver) && m_pScene) {
        float x = 0.f, z = 0.f;
        scene::ISceneNode* body = m_pNodes[kFullRes] ? m_pNodes[kFullRes] : m_pNodes[kLowRes];
        if (body) GetMeshExtentXZ(body, x, z);
        // A missing body or a mesh without extent leaves a zero here, and no patch of zero size is
        // built.
        if (x > 0.f && z > 0.f) {
            // Each extent is doubled and divided by 1.2: an extent of 0.9 gives a side of 1.5.
            auto* neon = new NeonShadowNode(manager->Driver, x * 2.f / 1.2f, z * 2.f / 1.2f);
            // Unlike the projected shadows, the patch is a child of the car's root node and moves
            // with it.
            m_pRootNode->addChild(neon);
            m_pNeonShadowNode = neon;
            // The shadow plane, opaque and drawn after the patch, may hide the middle of it.
            neon->setInnerCover(m_pNodes[kShadowPlane]);
        }
    }
}

// Passes the floor triangle under the car to whichever projected shadow exists, asking for the
// morph variant first.
void RaceCar::HandShadowFloorHit() {
    scene::ISceneNode* shadow = m_pMorphShadowNode ? m_pMorphShadowNode : m_pShadowNode;
    CollisionWorld* world = CollisionWorld::GetInstance();
    if (!shadow || !world) return;
    // The search works on a copy, so the car's position stays as it was whatever the search does
    // with its argument.
    vector3df hit = m_position;
    TriangleSection floor;
    // When no floor is found the shadow keeps the triangle from its last successful search.
    if (!world->FindFloorNear(hit, 5000.f, 5000.f, true, &floor, true)) return;
    const core::triangle3df& t = floor.triangle;
    // Both shadow kinds are stored as plain scene nodes, so the cast finds out which one this is;
    // each class has its own setter taking the nine coordinates.
    if (auto* morph = dynamic_cast<CarProjectedShadowNode*>(shadow))
        morph->setGroundTriangle(t.pointA.X, t.pointA.Y, t.pointA.Z, t.pointB.X, t.pointB.Y, t.pointB.Z, t.pointC.X,
                                 t.pointC.Y, t.pointC.Z);
    else if (auto* body = dynamic_cast<CarBodyProjectedShadowNode*>(shadow))
        body->setGroundTriangle(t.pointA.X, t.pointA.Y, t.pointA.Z, t.pointB.X, t.pointB.Y, t.pointB.Z, t.pointC.X,
                                t.pointC.Y, t.pointC.Z);
}
