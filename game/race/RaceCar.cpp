/*
 * Builds a drivable race car in numbered steps, undoes the build when the car is destroyed, and
 * answers questions about its morphs, nitro and inputs. The constructor loads the model first,
 * then paints it, adds shadow, effects and reflections, and last regroups the nodes, because the
 * later steps work on the nodes, materials and names that loading leaves behind. After each group
 * of steps it reads the abort flag and may stop early, so the destructor has to cope with a car
 * built to any such point. Game state and textures are reached through replaceable hooks, with the
 * game's own objects as the fallback.
 */
#include "race/RaceCar.h"

#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCarRandom.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "net/PlayerInfo.h"
#include "render/GameColladaFactory.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "render/TextureNameResolver.h"
#include "render/Trail.h"
#include "track/Scene.h"
#include "track/TrackList.h"

#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CEmptySceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace zorvik;

bool g_bLoadingOpponent = false;
bool g_bOneCarRace = false;

namespace {

// Paint colours of a car whose catalogue has no paint sets.
constexpr uint8_t kDefaultPaint[9] = {155, 22, 22, 245, 245, 245, 128, 128, 128};
// Replaces the low byte of a window pass's render state flags in ApplyReflectionTechniques; the
// higher bits keep their values.
constexpr uint8_t kWindowPassState = 0x51;

// Indexed by ground type, so the order matters and there must be kReflectionCount entries. Entry
// 13 is the only one with an image of its own.
const char* const kShaderReflections[RaceCar::kReflectionCount] = {
    "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png",
    "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png",
    "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png",
    "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_ForShader.png",
    "Car_Body_Reflection_ForShader.png", "Car_Body_Reflection_Zorireruvi_ForShader.png",
    "Car_Body_Reflection_ForShader.png"};
constexpr const char* kFixedReflection = "Car_Body_Reflection_Fixed.PVRTC4.tga";

// The nodes moved under the body root, in this order.
constexpr int kBodyRootOrder[] = {
    RaceCar::kBoxRes,       RaceCar::kLowRes,        RaceCar::kFullRes,      RaceCar::kHiRes,
    RaceCar::kInterior,     RaceCar::kInteriorBack,  RaceCar::kSeats,        RaceCar::kSeatsBack,
    RaceCar::kDriver,       RaceCar::kGlowHead,      RaceCar::kGlowReverse,  RaceCar::kGlowStop,
    RaceCar::kLightsHeadOn, RaceCar::kGlassLights,   RaceCar::kLightsStopOn, RaceCar::kRimFL,
    RaceCar::kRimFR,        RaceCar::kRimBL,         RaceCar::kRimBR,        RaceCar::kWheelFL,
    RaceCar::kWheelFR,      RaceCar::kWheelBL,       RaceCar::kWheelBR,      RaceCar::kRimHiResFL,
    RaceCar::kRimHiResFR,   RaceCar::kRimHiResBL,    RaceCar::kRimHiResBR,   RaceCar::kWheelHiResFL,
    RaceCar::kWheelHiResFR, RaceCar::kWheelHiResBL,  RaceCar::kWheelHiResBR, RaceCar::kBrakeL,
    RaceCar::kBrakeR,       RaceCar::kParticleFireL, RaceCar::kParticleFireR, RaceCar::kDamageEffect};

bool shaderDriver() { return sDriverType == 1; }

// Every material of the model root (scene-file roots keep them by name).
template <typename F>
void forEachModelMaterial(scene::ISceneNode* root, F&& f) {
    // A null root or a root of another type ends the walk without a call. The list size is read
    // once, so f must not add or remove materials; callers that want to change the list collect
    // what they need first.
    auto* model = dynamic_cast<collada::CRootSceneNode*>(root);
    if (!model) return;
    for (u32 i = 0, n = model->getMaterialListSize(); i < n; ++i)
        if (video::CMaterial* m = model->getMaterialAt(i)) f(m);
}

// An owned node out of the graph and released (its animators detached first when asked); the slot
// becomes null.
void releaseNode(scene::ISceneNode*& slot, bool animators) {
    // The slot is cleared before anything else, so a second release of the same slot does nothing.
    // The slot must own a reference: remove() gives up the parent's, and drop() gives up the
    // car's.
    scene::ISceneNode* node = slot;
    slot = nullptr;
    if (!node) return;
    if (animators) node->removeAnimators();
    node->remove();
    node->drop();
}

// A paint texture slot let go; a texture the car made leaves its texture manager as well.
void releasePaintTexture(video::ITexture*& slot, bool made) {
    video::ITexture* texture = slot;
    slot = nullptr;
    if (!texture) return;
    // Keeps the texture alive past the car's own drop, because its driver and name are still read
    // below.
    boost::intrusive_ptr<video::ITexture> held(texture);
    texture->drop();
    if (!made) return;
    // Forced: the model's materials still hold it until the model goes.
    video::CTextureManager* textures = texture->getDriver() ? texture->getDriver()->getTextureManager() : nullptr;
    const u16 id = textures ? textures->getTextureID(texture->getName().c_str()) : video::CTextureManager::InvalidId;
    // The lookup goes by name, so the pointer is compared as well: if the manager now holds a
    // different texture under that name, that one stays.
    if (id != video::CTextureManager::InvalidId && textures->getTextureByID(id).get() == texture) textures->removeTexture(id, true);
}

// A substring test, so a longer material name that contains the text matches too. A null name
// matches nothing.
bool nameHas(const video::CMaterial* material, const char* text) {
    const char* name = material->getName().c_str();
    return name && std::strstr(name, text);
}

} // namespace

// One set for the whole process, created empty on first use. Callers get a reference, so assigning
// a hook takes effect for later calls everywhere.
RaceCarHooks& GetRaceCarHooks() {
    static RaceCarHooks hooks;
    return hooks;
}

const char* RaceCarStateName() {
    const RaceCarHooks& hooks = GetRaceCarHooks();
    // The hook's result goes straight into strcmp in RaceCarInRaceState, so a hook must return a
    // string, "" rather than null.
    if (hooks.stateName) return hooks.stateName();
    Game* game = Game::GetInstance();
    BaseState* state = game ? game->GetCurrentState() : nullptr;
    return state ? state->GetName() : "";
}

bool RaceCarInRaceState() { return std::strcmp(RaceCarStateName(), "GS_Race") == 0; }

// An index outside 0 to 14 gives "", not null, so the result can be joined to other strings. The
// fixed-function driver gets the same image for every valid ground type.
const char* RaceCar::ReflectionTextureName(bool shader, int groundType) {
    if (groundType < 0 || groundType >= kReflectionCount) return "";
    return shader ? kShaderReflections[groundType] : kFixedReflection;
}

// Without a catalogue the car has no features. Morphing is switched on by any non-zero value while
// the others need exactly 1, so a parameter value of 2 sets the morphing bit but none of the
// others.
uint32_t RaceCar::FeatureBitsOf(int carIndex) {
    CarManager* cars = CarManager::FindInstance();
    if (!cars) return 0;
    auto param = [&](int n) { return cars->GetCarParam(carIndex, n); };
    uint32_t bits = 0;
    if (param(carfiles::kParamModelFlag12) == 1) bits |= kFeatureNitroFlames;
    if (param(carfiles::kParamModelFlag15) == 1) bits |= kFeatureNitroClips;
    if (param(carfiles::kParamTwoWheeler) == 1) bits |= kFeatureDriver;
    if (param(carfiles::kParamDriverPoses) == 1) bits |= kFeatureDriverPoses;
    if (param(carfiles::kParamModelFlag17) == 1) bits |= kFeatureInterior;
    if (param(carfiles::kParamMorphing) != 0) bits |= kFeatureMorphing;
    return bits;
}

// Returning early still leaves a fully constructed object, so its destructor runs later. Members
// filled by steps that were not reached must therefore keep the null values from their
// declarations.
RaceCar::RaceCar(int carId, TrackScene* scene, int raceIndex, bool playerSlot, int controlMode, bool opponent,
                 bool notAi, const int32_t* tuning, int sponsor, const PlayerInfo* netPlayer,
                 const std::atomic<bool>* abortFlag)
    : LogicCar(false, carId, scene, raceIndex, controlMode, tuning, sponsor), m_pAbortFlag(abortFlag) {
    // Steps 2 to 5: the AI driver, the clock and the members are built above.
    m_bOpponent = opponent;
    // Step 6: the race rules of the car's group (group B for AI cars).
    if (Game* game = Game::GetInstance()) {
        const bool ai = controlMode == kModeAI;
        m_ruleValueA = ai ? game->m_nGroupBValue : game->m_nGroupAValue;
        m_ruleValueB = ai ? game->m_nGroupBLimit : game->m_nGroupALimit;
    }
    // Step 7: the car's own files load under their plain names.
    textureNameVariants = false;
    // The two switches stay off for different spans: the first comes back at step 17, before the
    // particle and reflection loads, the second only at step 22, after them. Moving a load across
    // those steps changes the switches it runs under.
    smallScreenTextures = false;
    if (netPlayer) {
        // Copies at most 15 bytes into the 16-byte member and ends it by hand, so a name that
        // fills all 15 is still terminated.
        std::memcpy(m_netPlayerName, netPlayer->m_name, 15);
        m_netPlayerName[15] = '\0';
    }
    m_aiDriver.Init(this);
    if (Aborted(7)) return;
    // Step 8: the factory's player switch (its sphere-map mode; the track scene clears it after).
    const bool playerLoad = !m_bOpponent && (playerSlot || !g_deviceDetailSettings.pvrtc2Textures);
    // An opponent gets mode 0. Any other car gets 1 in the player slot, and outside it only when
    // pvrtc2Textures is off. It has to be set before Load, which builds the model through this
    // factory.
    if (auto* game = dynamic_cast<GameColladaFactory*>(RaceCarColladaFactory())) game->setSphereMapMode(playerLoad ? 1 : 0);
    if (Aborted(8)) return;
    // Step 9.
    Load(carId);
    if (Aborted(9)) return;
    // Step 10.
    SetupPaintTextures(raceIndex);
    PaintWheels(raceIndex);
    // Opens the paint pass that EndPaint closes at step 13. The colours go on first and the decals
    // after them, since decals are composed on top of the painted body.
    BeginPaint();
    (void)GetTextureByteSize(m_pPaintTextures[0]);
    if (Aborted(10)) return;
    // Step 11.
    ChoosePaintColors(netPlayer);
    ApplyPaintColors(m_paintColors);
    if (Aborted(11)) return;
    // Step 12.
    if (notAi) ChooseDecal(netPlayer);
    if (Aborted(12)) return;
    // Step 13.
    EndPaint();
    if (Aborted(13)) return;
    // Steps 14 to 16.
    CreateShadows();
    if (Aborted(16)) return;
    // Step 17.
    textureNameVariants = true;
    if (Aborted(17)) return;
    // Step 18.
    CreateWheelParticles();
    CreateNitroEffects();
    if (Aborted(18)) return;
    // Step 19.
    SwitchOffEmitters();
    if (Aborted(19)) return;
    // Step 20.
    CreateTrails();
    if (Aborted(20)) return;
    // Step 21.
    LoadReflectionTextures();
    if (Aborted(21)) return;
    // Step 22.
    BindReflectionTexture(0);
    smallScreenTextures = g_deviceDetailSettings.smallScreen != 0;
    if (Aborted(22)) return;
    // Step 23.
    BuildBodyRoot();
    if (Aborted(23)) return;
    // Step 24.
    BuildFrontNode();
    if (Aborted(24)) return;
    // Step 25.
    ApplyPlayerDetail();
    if (Aborted(25)) return;
    // Step 26.
    ApplyReflectionTechniques();
    if (Aborted(26)) return;
}

// Reports the step, then tells the constructor whether to stop. Without a flag the build never
// stops.
bool RaceCar::Aborted(int step) {
    if (const auto& told = GetRaceCarHooks().constructionStep) told(*this, step);
    if (!m_pAbortFlag || !m_pAbortFlag->load(std::memory_order_acquire)) return false;
    m_bAborted = true;
    // The texture-name resolver's switches are process-wide: a stopped build puts back what
    // steps 17 and 22 would have put back.
    if (step < 17) textureNameVariants = true;
    // Only switches the build has not yet put back are restored. Stopping after step 9 restores
    // both, after step 17 just this one, and after step 22 neither.
    if (step < 22) smallScreenTextures = g_deviceDetailSettings.smallScreen != 0;
    return true;
}

// Picks three colours and stores them as nine bytes, R, G, B for each. Later sources win: default
// paint or a catalogue set, then the stored choice for car index 0, then the values sent by a
// network player.
void RaceCar::ChoosePaintColors(const PlayerInfo* netPlayer) {
    CarManager* cars = CarManager::FindInstance();
    const int index = CatalogueIndex();
    const int32_t n = cars ? cars->GetCarParam(index, carfiles::kParamPaintPresetCount) : 0;
    if (n < 1) {
        std::memcpy(m_paintColors, kDefaultPaint, sizeof(m_paintColors));
    } else {
        // The draw is made before the cases below, so a number is used up even where the index is
        // then overwritten. It decides the paint only for a car in a race that is not the local
        // player's, or under a shared view, with the one-car switch off.
        m_paintIndex = static_cast<int32_t>(RaceCarRandom::Draw() % static_cast<uint32_t>(n));
        int first = carfiles::kParamPaintPresets;
        Game* game = Game::GetInstance();
        const bool sharedView = game && game->m_bSharedView;
        if (!RaceCarInRaceState()) {
            m_paintIndex = 0;
        } else if (!IsLocalPlayer() || sharedView) {
            if (g_bOneCarRace) m_paintIndex = m_carIndex;
            // Each set takes three consecutive parameters, one per colour: index 2 starts at
            // offset 6 and uses offsets 6 to 8.
            first = carfiles::kParamPaintPresets + 3 * m_paintIndex;
        } else {
            m_paintIndex = 0;
        }
        if (m_carIndex == 0) {
            m_paintIndex = cars->GetCarParam(index, carfiles::kParamPaintPreset);
            // A chosen set outside the catalogue's ten and the custom colours would read other
            // parameters as colours.
            if (m_paintIndex < 0 || m_paintIndex > carfiles::kCustomPaintIndex) m_paintIndex = 0;
            // The custom colours sit outside the run of preset sets, so the position comes from
            // PaintColourParam, not from the 3 x index rule above.
            first = carfiles::PaintColourParam(m_paintIndex);
        }
        for (int k = 0; k < 3; ++k) {
            const uint32_t rgb = static_cast<uint32_t>(cars->GetCarParam(index, first + k));
            // Colours are packed as 0xRRGGBB: 0xF51680 gives 245, 22, 128. The casts cut off the
            // higher bits.
            m_paintColors[3 * k] = static_cast<uint8_t>(rgb >> 16);
            m_paintColors[3 * k + 1] = static_cast<uint8_t>(rgb >> 8);
            m_paintColors[3 * k + 2] = static_cast<uint8_t>(rgb);
        }
    }
    // Only the colours are replaced; m_paintIndex keeps the value chosen above.
    if (netPlayer)
        for (int k = 0; k < 3; ++k) {
            const uint32_t rgb = static_cast<uint32_t>(netPlayer->m_carValues[k]);
            m_paintColors[3 * k] = static_cast<uint8_t>(rgb >> 16);
            m_paintColors[3 * k + 1] = static_cast<uint8_t>(rgb >> 8);
            m_paintColors[3 * k + 2] = static_cast<uint8_t>(rgb);
        }
}

void RaceCar::ChooseDecal(const PlayerInfo* netPlayer) {
    LoadDecals();
    CarManager* cars = CarManager::FindInstance();
    int32_t d = netPlayer ? netPlayer->m_carExtra : cars ? cars->GetCarParam(CatalogueIndex(), carfiles::kParamDecal) : 0;
    const int32_t frames = static_cast<int32_t>(m_decalFrames.size());
    // -1 is a valid choice and passes through. Any other index out of range falls back to frame 0,
    // or to -1 when no frames were loaded: with 8 frames, 8 becomes 0 and -1 stays -1. LoadDecals
    // must run first, because it supplies the count.
    if (d >= frames || d < -1) d = frames > 0 ? 0 : -1;
    m_decalIndex = d;
    // Placements 1 on are prepared; the scratch arrays and the image set go.
    PrepareChosenDecal();
}

// Fills one slot per ground type. In a race the most specific image name is tried first and the
// plain one last; elsewhere every slot gets the garage image. A slot whose names all fail ends up
// null.
void RaceCar::LoadReflectionTextures() {
    const RaceCarHooks& hooks = GetRaceCarHooks();
    auto find = [&](const char* name) -> boost::intrusive_ptr<video::ITexture> {
        if (hooks.findTexture) return hooks.findTexture(name);
        GameSceneManager* manager = GetGameSceneManager();
        video::IVideoDriver* driver = manager ? manager->Driver : nullptr;
        video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
        return textures ? textures->getTexture(name) : nullptr;
    };
    const bool shader = shaderDriver();
    const bool race = RaceCarInRaceState();
    core::stringc track, carName = m_modelName;
    if (race) {
        if (hooks.trackBaseName) {
            track = hooks.trackBaseName();
        } else if (TrackList* list = TrackList::FindInstance()) {
            Game* game = Game::GetInstance();
            track = list->GetTrackBaseName(game ? game->m_nCurrentTrack : -1);
        }
        // A car other than the local player's searches under the model name of the scene's car 0,
        // not its own. Without such a car the name is empty, and the track-only and plain names
        // can still match.
        if (!IsLocalPlayer()) {
            Game* game = Game::GetInstance();
            Scene* current = game ? game->GetScene() : nullptr;
            RaceCar* first = current ? current->GetRaceCar(0) : nullptr;
            carName = first ? first->m_modelName : core::stringc();
        }
    }
    for (int i = 0; i < kReflectionCount; ++i) {
        boost::intrusive_ptr<video::ITexture> texture;
        if (!race) {
            texture = find(shader ? kGarageReflectionShader : kGarageReflectionFixed);
        } else {
            const core::stringc entry = ReflectionTextureName(shader, i);
            const core::stringc names[4] = {carName + "_" + track + "_" + entry, carName + "_" + entry,
                                            track + "_" + entry, entry};
            for (const core::stringc& name : names)
                if ((texture = find(name.c_str()))) break;
        }
        // The local pointer already holds the new texture, so dropping the old reference is
        // harmless even when both are the same texture. The slot then takes a reference of its
        // own, which the destructor drops.
        if (m_pReflectionTextures[i]) m_pReflectionTextures[i]->drop();
        m_pReflectionTextures[i] = texture.get();
        if (texture) texture->grab();
    }
}

void RaceCar::BindReflectionTexture(int index) {
    if (index < 0 || index >= kReflectionCount) return;
    boost::intrusive_ptr<video::ITexture> reflection(m_pReflectionTextures[index]);
    forEachModelMaterial(m_pRootNode, [&](video::CMaterial* material) {
        video::CMaterialRenderer* renderer = material->getRenderer();
        if (!renderer) return;
        const u16 diffuse = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
        if (diffuse == 0xFFFF) return;
        // The search resumes just past the first texture parameter, so it finds the second and
        // leaves the diffuse texture alone. 0xFFFF means none was found, and such a material is
        // skipped.
        const u16 second = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, static_cast<u16>(diffuse + 1));
        if (second != 0xFFFF) material->setParameter(second, 0, reflection);
    });
}

void RaceCar::BuildBodyRoot() {
    if (!m_pRootNode) return;
    auto* body = new scene::CEmptySceneNode(-1);
    body->setName("m_BodyRootNode");
    m_pRootNode->addChild(body);
    // The graph now holds the only reference. m_BodyRootNode is a borrowed pointer, which is why
    // the destructor removes this node without dropping it.
    body->drop();
    m_BodyRootNode = body;
    // Missing nodes are skipped. The shadow plane, the wheel particle nodes and the rank node are
    // not in the list, so they stay where they are and do not follow the body root.
    for (int index : kBodyRootOrder) {
        scene::ISceneNode* node = m_pNodes[index];
        if (!node) continue;
        // Held across the move: removing it from its parent drops the parent's reference.
        node->grab();
        node->remove();
        body->addChild(node);
        node->drop();
    }
}

// Places a node 100 above and 50 further along z than the midpoint of the front wheels. Wheels at
// (-80, 30, 120) and (80, 30, 120) give (0, 130, 170). Runs after BuildBodyRoot, as it needs the
// body root as its parent.
void RaceCar::BuildFrontNode() {
    if (!m_BodyRootNode) return;
    core::vector3df mid;
    scene::ISceneNode* left = m_pNodes[kWheelFL];
    scene::ISceneNode* right = m_pNodes[kWheelFR];
    if (left && right) mid = (left->getPosition() + right->getPosition()) * 0.5f;
    auto* front = new scene::CEmptySceneNode(-1);
    front->setPosition(core::vector3df(mid.X, mid.Y + 100.f, mid.Z + 50.f));
    m_BodyRootNode->addChild(front);
    m_pFrontNode = front; // the creation reference stays the car's
    m_bodyHeight = m_BodyRootNode->getPosition().Y;
}

void RaceCar::ApplyPlayerDetail() {
    const RaceCarHooks& hooks = GetRaceCarHooks();
    const bool high = hooks.highDetailLevel ? hooks.highDetailLevel(IsLocalPlayer()) : IsHighDetailLevel(IsLocalPlayer());
    if (!high || !RaceCarInRaceState() || g_deviceDetailSettings.simplePlayerCar) return;
    if (m_pNodes[kHiRes]) {
        boost::intrusive_ptr<video::CMaterial> window, body;
        forEachModelMaterial(m_pRootNode, [&](video::CMaterial* material) {
            // The walk cannot be stopped early, so the test on the pointer keeps the first match.
            // The material is exchanged after the walk, with both held by references.
            if (!window && nameHas(material, "Window_Refl")) window = material;
            if (!body && nameHas(material, "Body_Refl")) body = material;
        });
        if (window && body) ReplaceNodeMaterial(m_pNodes[kHiRes], body, window.get());
    }
    for (int index : {kInterior, kInteriorBack, kSeats, kSeatsBack})
        if (m_pNodes[index]) m_pNodes[index]->setVisible(false);
    // The driver stays visible on cars with the driver feature, which FeatureBitsOf sets from the
    // two-wheeler parameter.
    if (m_pNodes[kDriver] && !(m_featureWord & kFeatureDriver)) m_pNodes[kDriver]->setVisible(false);
}

void RaceCar::ApplyReflectionTechniques() {
    if (!shaderDriver()) return;
    // With an external display during a network game the techniques stay as they are.
    const bool keep = carenv::ExternalDisplay() && carenv::NetworkGame();
    const bool race = RaceCarInRaceState();
    forEachModelMaterial(m_pRootNode, [&](video::CMaterial* material) {
        // A name containing both texts counts as body, so a material is treated as one kind only.
        const bool body = nameHas(material, "Body_Refl");
        const bool window = !body && nameHas(material, "Window_Refl");
        if (!body && !window) return;
        video::CMaterialRenderer* renderer = material->getRenderer();
        if (!renderer) return;
        if (!keep) {
            const char* name = body ? (race ? "customspheremap_opaque" : "customspheremap_opaque_menu")
                                    : (race ? "customspheremap_trans" : "customspheremap_trans_menu");
            const int32_t technique = GetTechniqueIndexByName(renderer, name);
            // A technique the renderer lacks falls back to number 0.
            material->setTechnique(static_cast<u8>(technique < 0 ? 0 : technique));
        }
        const u16 minReflection = renderer->getParameterID("minReflection");
        if (minReflection != 0xFFFF) material->setParameter(minReflection, 0, 0.0f);
        if (!window) return;
        // Reads the technique after it may have been changed above, so the flags land on the pass
        // that will be used. For example, 0x12AB becomes 0x1251; the pass is marked as changed
        // only when its flags really differ.
        if (video::SRenderPass* pass = renderer->getPass(material->getTechnique(), 0)) {
            const u32 flags = (pass->RenderState.Flags & ~0xFFu) | kWindowPassState;
            if (flags != pass->RenderState.Flags) {
                pass->RenderState.Flags = flags;
                pass->StateChanged = 1;
            }
        }
    });
}

// Works on a car built to any step, since null slots are skipped. Owned references are dropped,
// while borrowed pointers are only cleared or taken out of the graph.
RaceCar::~RaceCar() {
    // 1.
    releaseNode(m_pFrontNode, false);
    // 2.
    for (video::ITexture*& texture : m_pReflectionTextures) {
        video::ITexture* t = texture;
        texture = nullptr;
        if (t) t->drop();
    }
    // 3. A texture the car made for itself also leaves the texture manager.
    releasePaintTexture(m_pPaintTextures[0], m_bOwnsBodyTexture);
    // 4. A ribbon leaves its trail list as it goes.
    for (TrailSceneNode*& trail : m_pTrails) {
        // A TrailSceneNode* slot cannot bind to releaseNode's ISceneNode*& parameter, so a
        // base-class copy is passed and the slot is cleared by hand.
        scene::ISceneNode* node = trail;
        trail = nullptr;
        releaseNode(node, false);
    }
    // 5. The car's reference to each animator goes first, then the animator leaves its node.
    auto releaseAnimated = [](scene::ISceneNode*& node, collada::CSceneNodeAnimator*& animator) {
        if (animator) animator->drop();
        animator = nullptr;
        releaseNode(node, true);
    };
    for (int i = 0; i < kNitroFlameCount; ++i) releaseAnimated(m_pNitroFlameNodes[i], m_pNitroFlameAnimators[i]);
    for (int i = 0; i < 2; ++i) releaseAnimated(m_pEffectNodes[i], m_pEffectAnimators[i]);
    // 6.
    std::fill(std::begin(m_pNodes), std::end(m_pNodes), nullptr);
    for (scene::ISceneNode*& root : m_pParticleRoots) releaseNode(root, false);
    for (scene::ISceneNode*& fire : m_pNitroFireScenes) releaseNode(fire, false);
    // 7.
    releaseNode(m_pMorphShadowNode ? m_pMorphShadowNode : m_pShadowNode, false);
    m_pMorphShadowNode = m_pShadowNode = nullptr;
    releaseNode(m_pReflectionPlane, false);
    releaseNode(m_pNeonShadowNode, false);
    if (m_BodyRootNode) {
        m_BodyRootNode->remove();
        m_BodyRootNode = nullptr;
    }
    // 8.
    for (uint8_t*& buffer : m_pPaintBuffers) {
        delete[] buffer;
        buffer = nullptr;
    }
    m_pSpecialMaterial = nullptr;
    for (uint8_t*& scratch : m_pDecalScratch) {
        delete[] scratch;
        scratch = nullptr;
    }
    // 9. The decal records, the model name and the image loader go with the members; the decal
    // frames first, as they point into the modules.
    m_decalFrames.clear();
    releasePaintTexture(m_pPaintTextures[1], m_bOwnsRimTexture);
    // 10. The AI driver, then LogicCar (DrivingModel, then CarModel, which releases the model).
}

// Writes the weight to each detail level that has a morpher and a target for the channel, so the
// shape stays the same when the level changes.
void RaceCar::SetMorphWeight(int channel, float weight) {
    if (!g_deviceDetailSettings.carMorphing || !(m_featureWord & kFeatureMorphing)) return;
    if (channel < 0 || channel > 1) return;
    for (int level = 0; level < 4; ++level) {
        collada::SNamedEntry* morpher = m_pLodMorphers[level];
        // Targets are stored one higher than their element index, with 0 for none: a stored 3
        // means element 2, and 0 becomes -1 and is skipped.
        const int32_t target = m_lodMorphTargets[level][channel] - 1;
        if (!morpher || target < 0 || target >= static_cast<int32_t>(morpher->Elements.size())) continue;
        if (morpher->Elements[target].Weight != weight) morpher->Elements[target].Weight = weight;
    }
    m_morphWeights[channel] = weight;
}

// Returns the weight of the first detail level that has the target, read from the morpher itself
// and not from m_morphWeights. Gives 0 when morphing is off or no level has it.
float RaceCar::GetMorphWeight(int channel) {
    if (!g_deviceDetailSettings.carMorphing || !(m_featureWord & kFeatureMorphing)) return 0.f;
    if (channel < 0 || channel > 1) return 0.f;
    for (int level = 0; level < 4; ++level) {
        collada::SNamedEntry* morpher = m_pLodMorphers[level];
        const int32_t target = m_lodMorphTargets[level][channel] - 1;
        if (morpher && target >= 0 && target < static_cast<int32_t>(morpher->Elements.size()))
            return morpher->Elements[target].Weight;
    }
    return 0.f;
}

// With flag set, nitro is hidden for the first 5000 ms of m_stateTimeMs. After that it shows when
// the AI wants over 15 more than the current speed (200 wanted at 180 does, 190 does not), or
// while the idle time is at most 4000 ms. That time starts at 4001, so a new car does not pass the
// last test.
bool RaceCar::IsNitroShown(bool flag) const {
    if (!flag) return DrivingModel::IsNitroShown(false);
    if (m_stateTimeMs < 5000) return false;
    if (static_cast<float>(m_aiDriver.m_wantedSpeed) - GetSpeed(false) > 15.f) return true;
    return m_idleTimeMs <= 4000;
}

void RaceCar::DrawDebug(int mode) {
    if (mode == 4) m_aiDriver.DrawDebugRow();
}

int RaceCar::GetShownNitroLevel(bool flag) const {
    if (m_controlMode == kModeAI && flag && m_idleTimeMs <= 4000) return m_nitroLevel;
    // The base class is named on purpose: this class's GetNitroLevel calls
    // GetShownNitroLevel(false), so an unqualified call would recurse without end.
    return DrivingModel::GetNitroLevel();
}

// Passes the input to the driving model, then mirrors inputs 0 and 1 as held flags. Zero and
// negative values clear the flag; other inputs leave the flags alone.
void RaceCar::SetControlInput(int i, float value) {
    DrivingModel::SetControlInput(i, value);
    const uint32_t bit = i == 0 ? kFlagInput0Held : i == 1 ? kFlagInput1Held : 0u;
    if (!bit) return;
    if (value > 0.f) m_flags |= bit;
    else m_flags &= ~bit;
}
