/*
 * Runs groups of placed track objects as animated models: it builds a node per instance, moves
 * each through a four-state clip cycle when a car comes near, and shows or hides it by camera.
 * Instances and items are matched by index, but an item may be null or lie past the end of the
 * list when its model did not load. LoadInstances has to run before the updates have anything to
 * work on. UpdateVisibility sets the culled flag that Update then uses to skip items, and Clear
 * frees both lists. Game state is reached through a table of replaceable services, with the
 * running game as the usual fallback.
 */
#include "track/SceneObject.h"

#include "race/CarRaceHooks.h"
#include "race/LogicCar.h"
#include "race/RaceCar.h"
#include "render/GameColladaFactory.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "track/CollisionWorld.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"
#include "track/TriangleSection.h"

#include "core/Game.h"

#include "collada/CSceneNodeAnimator.h"
#include "net/CNetworkClock.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/SViewFrustum.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using zorvik::core::aabbox3df;
using zorvik::core::quaternion;
using zorvik::core::vector3df;
using zorvik::scene::ICameraSceneNode;
using zorvik::scene::ISceneNode;

// One table is shared by the whole program and created on first use. It is returned by mutable
// reference so that hooks can be filled in; the functions below test a hook before calling it.
SceneObjectServices& GetSceneObjectServices() {
    static SceneObjectServices services;
    return services;
}

namespace {

constexpr float kDefaultVisibleRangeSq = 225000000.f; // 15000 squared
constexpr float kFloorRange = 5000.f;
constexpr float kDebugRadius = 10.f;
constexpr float kPi = 3.14159265358979f;

// Names are compared exactly with the output of ModelFileName, so an entry must be lower case and
// carry no folder.
const char* const kSpecialModels[] = {
    "turnarrows.bdae",   "turnarrows_short.bdae", "turnarrows_small.bdae",  "ice_geizer.bdae",
    "newor_firework2.bdae", "ice_lavaflow.bdae",  "bah_waterfall01.bdae",   "anim_crowd.bdae",
};

GameSceneManager* gameSceneManager() {
    Game* game = Game::GetInstance();
    return dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
}

// The texture matrix define is a setting on the shared factory, so it is switched on just for this
// build and off again straight after. Left on, it would carry over to models built later. Without
// a GameColladaFactory the model is still built, just without the define.
ISceneNode* defaultBuildScene(const char* file, const vector3df& position, const quaternion& rotation,
                              const vector3df& scale, bool special) {
    GameSceneManager* manager = gameSceneManager();
    if (!manager) return nullptr;
    auto* factory = dynamic_cast<GameColladaFactory*>(manager->getColladaFactory());
    if (special && factory) factory->setTextureMatrixDefine(true);
    ISceneNode* node = manager->AddColladaScene(nullptr, file, 0, &position, &rotation, &scale, true);
    if (special && factory) factory->setTextureMatrixDefine(false);
    return node;
}

void defaultRemoveNode(ISceneNode* node) {
    if (GameSceneManager* manager = gameSceneManager()) {
        manager->RemoveSceneNode(node, node->getParent());
        return;
    }
    // remove() has to come before drop(), since giving up the reference may destroy the node.
    node->remove();
    node->drop();
}

// A negative index means the active camera; 0 and up pick a camera slot.
ICameraSceneNode* defaultCamera(int i) {
    Game* game = Game::GetInstance();
    if (!game) return nullptr;
    SceneCamera* camera = i < 0 ? game->GetActiveCamera() : game->GetCamera(i);
    return camera ? camera->GetCameraNode() : nullptr;
}

bool defaultDropOnFloor(vector3df& point) {
    CollisionWorld* world = CollisionWorld::GetInstance();
    if (!world) return false;
    TriangleSection triangle;
    return world->FindFloorNear(point, kFloorRange, kFloorRange, true, &triangle, true);
}

} // namespace

namespace sceneobj {

// This and the following queries share one rule: an installed service wins outright, and the game
// is asked only when the hook is empty.
int NetworkMode() {
    const SceneObjectServices& s = GetSceneObjectServices();
    return s.networkMode ? s.networkMode() : carenv::RaceKind();
}

bool MultiplayerRace() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.multiplayerRace) return s.multiplayerRace();
    Game* game = Game::GetInstance();
    return game && game->m_bMultiplayerRace;
}

// Without a service this falls back to the same field as ViewCount, so the two differ only if
// their hooks do. With no game the answer is 1.
int PlayerCount() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.playerCount) return s.playerCount();
    Game* game = Game::GetInstance();
    return game ? game->m_nViewCount : 1;
}

int ViewCount() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.viewCount) return s.viewCount();
    Game* game = Game::GetInstance();
    return game ? game->m_nViewCount : 1;
}

int RaceType() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.raceType) return s.raceType();
    Game* game = Game::GetInstance();
    return game ? game->m_nRaceType : 0;
}

int DeviceModel() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.deviceModel) return s.deviceModel();
    Game* game = Game::GetInstance();
    return game ? game->m_nDeviceModel : -1;
}

bool NetworkGameActive() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.networkGameActive) return s.networkGameActive();
    const CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}

RaceCar* RaceCarAt(int i) {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.raceCar) return s.raceCar(i);
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    return scene ? scene->GetRaceCar(i) : nullptr;
}

// Only a TrackScene can give this count, so any other scene reports 0 cars.
int RaceCarCount() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.raceCarCount) return s.raceCarCount();
    Game* game = Game::GetInstance();
    auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
    return scene ? scene->GetRaceCarCount() : 0;
}

int ActiveCameraIndex() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.activeCameraIndex) return s.activeCameraIndex();
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    return scene ? scene->GetActiveCameraIndex() : 0;
}

int LapCount() {
    const SceneObjectServices& s = GetSceneObjectServices();
    return s.lapCount ? s.lapCount() : carenv::LapCount();
}

int32_t GameTime() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.gameTime) return s.gameTime();
    Game* game = Game::GetInstance();
    return game ? game->GetGameTime() : 0;
}

// The pointer leads into the Game object itself, so it must not outlive it. Settings follows the
// same rule.
RaceHudFields* RaceHud() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.raceHud) return s.raceHud();
    Game* game = Game::GetInstance();
    return game ? &game->m_raceHud : nullptr;
}

RaceSettings* Settings() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.raceSettings) return s.raceSettings();
    Game* game = Game::GetInstance();
    return game ? &game->m_raceSettings : nullptr;
}

// A service receives the raw integers, while the game gets flags: an argument of 2 and one of 1
// look the same to it.
void ChangeState(int state, int argument, int force) {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.changeState) {
        s.changeState(state, argument, force);
        return;
    }
    if (Game* game = Game::GetInstance()) game->ChangeState(state, argument != 0, force != 0);
}

float CarSpeed(const LogicCar* car) { return car ? car->GetSpeed(false) : 0.f; }

// A linear congruential step that relies on unsigned wrap-around. The result is the upper 16 bits,
// so it lies in 0 to 65535: a state of 0 becomes 1196435762 and returns 18256. The caller owns the
// state, and equal starting states repeat the same sequence.
uint32_t NextGameRandom(uint32_t& state) {
    state = state * 389569705u + 1196435762u;
    return state >> 16;
}

// Null names, empty names and a missing service all give -1, the id that Update and HandleContacts
// treat as no sound.
int32_t FindSoundId(const char* name) {
    const SceneObjectServices& s = GetSceneObjectServices();
    return name && *name && s.findSoundId ? s.findSoundId(name) : -1;
}

std::vector<RaceCar*> SortRacePositions(int* playerRank) {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.sortRacePositions) return s.sortRacePositions(playerRank);
    Game* game = Game::GetInstance();
    auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
    if (!scene) {
        // The rank is optional, but when asked for it is written even if there is no track scene,
        // so the caller never reads a stale value.
        if (playerRank) *playerRank = 0;
        return {};
    }
    return scene->SortRacePositions(playerRank);
}

} // namespace sceneobj

// Frees what the item holds but not the item itself, which Clear deletes. Null is accepted, and a
// second call returns at once because the node was cleared by the first.
void sAnimatedObjectItem::Release(sAnimatedObjectItem* item) {
    if (!item || !item->node) return;
    if (item->animator) {
        // The animator is detached while its node still exists, and its reference is dropped only
        // afterwards.
        RemoveAnimator(item->animator, item->node);
        item->animator->drop();
        item->animator = nullptr;
    }
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.removeNode)
        s.removeNode(item->node);
    else
        defaultRemoveNode(item->node);
    item->node = nullptr;
}

SceneObject::SceneObject() = default;

SceneObject::~SceneObject() = default;

// The kind check is what makes the static casts in the getters below valid. An attribute of the
// wrong kind counts as missing, as do a negative k and an instance index out of range.
const Attribute* SceneObject::FindAttribute(int i, int k, Attribute::EKind kind) const {
    if (k < 0 || i < 0 || i >= GetInstanceCount()) return nullptr;
    const Attribute* attribute = instances[static_cast<size_t>(i)]->GetAttribute(k);
    return attribute && attribute->GetKind() == kind ? attribute : nullptr;
}

bool SceneObject::GetInstanceBool(int i, int k) const {
    const auto* a = static_cast<const AttributeBool*>(FindAttribute(i, k, Attribute::KIND_BOOL));
    return a && a->m_value != 0;
}

// The -1 for a missing attribute carries meaning further on: as a range it means no trigger, as a
// reset delay it means never reset.
int32_t SceneObject::GetInstanceInt(int i, int k) const {
    const auto* a = static_cast<const AttributeInt*>(FindAttribute(i, k, Attribute::KIND_INT));
    return a ? a->m_value : -1;
}

// The text belongs to the attribute, so the pointer is good only while that attribute lives
// unchanged.
const char* SceneObject::GetInstanceString(int i, int k) const {
    const auto* a = static_cast<const AttributeString*>(FindAttribute(i, k, Attribute::KIND_STRING));
    return a ? a->m_value.c_str() : nullptr;
}

// These three throw std::out_of_range on a bad index, and a negative one becomes a huge size_t and
// throws too. GetItem and GetInstance return null instead.
vector3df SceneObject::GetInstancePosition(int i) const { return instances.at(static_cast<size_t>(i))->m_position; }
vector3df SceneObject::GetInstanceRotation(int i) const { return instances.at(static_cast<size_t>(i))->m_rotation; }
vector3df SceneObject::GetInstanceScale(int i) const { return instances.at(static_cast<size_t>(i))->m_scale; }

sAnimatedObjectItem* SceneObject::GetItem(int i) const {
    return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : nullptr;
}

const TrackObject* SceneObject::GetInstance(int i) const {
    return i >= 0 && i < GetInstanceCount() ? instances[static_cast<size_t>(i)] : nullptr;
}

bool SceneObject::IsSpecialModel(const char* lowerName) {
    if (!lowerName) return false;
    for (const char* name : kSpecialModels)
        if (std::strcmp(name, lowerName) == 0) return true;
    return false;
}

// Drops everything up to the last backslash and lowers the rest: "Objects\Anim_Crowd.BDAE" becomes
// "anim_crowd.bdae", which IsSpecialModel then finds. Null gives an empty string.
std::string SceneObject::ModelFileName(const char* attribute) {
    std::string name = attribute ? attribute : "";
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

const char* SceneObject::GetClipName(int instance, int state) const {
    return GetInstanceString(instance, GetClipParam(state));
}

bool SceneObject::IsInstanceActive(int) const { return true; }

void SceneObject::LoadInstances(uint8_t enabled, int typeNumber) {
    type = typeNumber;
    const SceneObjectServices& s = GetSceneObjectServices();
    for (int i = 0; i < GetInstanceCount(); ++i) {
        const char* model = GetInstanceString(i, GetModelParam());
        if (model && *model) {
            const std::string file = ModelFileName(model);
            TrackObject& instance = *instances[static_cast<size_t>(i)];
            if (GetInstanceBool(i, GetGroundParam())) {
                // The search works on a copy, so a failed one cannot move the instance. This must
                // happen before the node is built, as the build uses the final position.
                vector3df point = instance.m_position;
                if (s.dropOnFloor ? s.dropOnFloor(point) : defaultDropOnFloor(point)) instance.m_position = point;
            }
            const bool special = IsSpecialModel(file.c_str());
            ISceneNode* node = s.buildScene ? s.buildScene(file.c_str(), instance.m_position, instance.m_orientation,
                                                           instance.m_scale, special)
                                            : defaultBuildScene(file.c_str(), instance.m_position,
                                                                instance.m_orientation, instance.m_scale, special);
            if (node) {
                int32_t soundId = -1;
                const char* sound = GetInstanceString(i, GetSoundParam());
                if (sound && *sound && s.findSoundId) soundId = s.findSoundId(sound);
                auto* item = new sAnimatedObjectItem;
                item->node = node;
                item->animator = AttachAnimationFromFile(node, file.c_str());
                item->resetDelay = GetInstanceInt(i, GetResetDelayParam());
                item->soundId = soundId;
                item->enabled = enabled;
                // The list grows only as far as the last instance that loaded. If only instance 2
                // has a model, the size becomes 3 and entries 0 and 1 stay null.
                if (items.size() <= static_cast<size_t>(i)) items.resize(static_cast<size_t>(i) + 1, nullptr);
                items[static_cast<size_t>(i)] = item;
                // The node starts hidden; UpdateVisibility decides when it is first shown.
                node->setVisible(false);
                if (item->animator) PlayAnimationClip(item->animator, GetClipName(i, 0), false, true);
            }
        }
        // Runs for every instance, including those without a model or whose node could not be
        // built, so GetItem may return null inside it.
        OnInstanceLoaded(i);
        if (ShowsDebugMarker()) {
            const int range = GetRange(i);
            float colour[4];
            GetDebugColour(colour);
            const float radius = range < 0 ? kDebugRadius : static_cast<float>(range);
            if (s.debugSphere)
                s.debugSphere(instances[static_cast<size_t>(i)]->m_position, radius, colour);
            else
                AddSphereSceneNode(instances[static_cast<size_t>(i)]->m_position, radius, nullptr, colour);
        }
    }
}

// Puts each item back at the start of its cycle and enables it, whatever value LoadInstances was
// given. The culled flag is left alone, since UpdateVisibility works it out.
void SceneObject::ResetInstances() {
    for (int i = 0; i < GetInstanceCount(); ++i) {
        sAnimatedObjectItem* item = GetItem(i);
        if (!item) continue;
        item->state = 0;
        item->timer = 0;
        if (item->animator) PlayAnimationClip(item->animator, GetClipName(i, 0), false, true);
        item->enabled = 1;
        item->noResetClip = 0;
    }
}

void SceneObject::OnInstanceLoaded(int) {}

void SceneObject::UpdateViewport(int index) {
    lastIndex = index;
    for (sAnimatedObjectItem* item : items)
        if (item && !item->culled && item->node && item->node->isVisible()) item->node->updateAbsolutePosition();
}

// The item must not be null, and callers check for a sound id of -1 first. Without the matching
// service nothing is played.
void SceneObject::PlayItemSound(const sAnimatedObjectItem* item, bool unpositioned, const vector3df& position) {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (unpositioned) {
        if (s.playSound) s.playSound(item->soundId);
    } else if (s.playSound3D) {
        s.playSound3D(item->soundId, position, 1.f);
    }
}

void SceneObject::Update(int index, int dtMs, LogicCar* car) {
    lastIndex = index;
    for (int i = 0; i < GetInstanceCount(); ++i) {
        sAnimatedObjectItem* item = GetItem(i);
        if (!item) continue;
        // The overlap test comes before the culled check, so a car can also overlap an object that
        // is out of view.
        if (WantsOverlapTest(index) && IsCarInRange(dtMs, i, item, car)) OnCarOverlap(i, car);
        if (item->culled) {
            const uint8_t kind = instances[static_cast<size_t>(i)]->m_type;
            // For kinds 11 and 12, going out of view in state 3 ends the item: once disabled,
            // UpdateVisibility keeps it culled unless it is always visible or its group is in
            // view.
            if (item->enabled && (kind == 11 || kind == 12) && item->state == 3) item->enabled = 0;
            continue;
        }
        // UpdateTrigger returns true only on the step from state 1 to 2, so the sound and
        // OnTriggered happen once per cycle and not on each frame the car stays near.
        if (!UpdateTrigger(i, dtMs, item, car)) continue;
        if (item->soundId != -1 && car && car->IsLocalPlayer())
            PlayItemSound(item, IsSoundUnpositioned(i), GetInstancePosition(i));
        OnTriggered(i, car);
    }
}

void SceneObject::PlayItemClip(int instance, sAnimatedObjectItem* item, int state, bool loop) {
    if (item->animator) PlayAnimationClip(item->animator, GetClipName(instance, state), loop, true);
}

// State 0 plays the intro clip once, 1 loops while waiting for a car, 2 plays the triggered clip
// once, and 3 waits out the reset delay before returning to 0. At most one step is taken per call.
bool SceneObject::UpdateTrigger(int instance, int dtMs, sAnimatedObjectItem* item, LogicCar* car) {
    // The timer runs down before the state is examined. With a delay of 2000 and steps of 500, the
    // fourth call after entering state 3 brings it to 0 and restarts the cycle in that same call.
    if (item->timer > 0) item->timer = std::max(0, item->timer - dtMs);
    switch (item->state) {
    case 0:
        // An item without an animator has nothing to wait for and moves on at once.
        if (item->animator && !IsAnimationClipFinished(item->animator)) return false;
        item->state = 1;
        PlayItemClip(instance, item, 1, true);
        return false;
    case 1:
        // In network mode 1 only types 21 and 22 may be triggered by this range test.
        if (type != 21 && type != 22 && sceneobj::NetworkMode() == 1) return false;
        if (!IsCarInRange(dtMs, instance, item, car)) return false;
        item->state = 2;
        PlayItemClip(instance, item, 2, false);
        return true;
    case 2: {
        if (item->animator && !IsAnimationClipFinished(item->animator)) return false;
        item->state = 3;
        const char* clip = GetClipName(instance, 3);
        // Without a clip for state 3 there is nothing to show while waiting, so the flag makes
        // UpdateVisibility hide the item until the cycle restarts, unless it is always visible.
        if (!clip || !*clip)
            item->noResetClip = 1;
        else
            PlayItemClip(instance, item, 3, true);
        item->timer = item->resetDelay;
        return false;
    }
    case 3:
        // A delay of -1 keeps the item in state 3 for good, while 0 lets it restart on the next
        // call.
        if (item->resetDelay == -1 || item->timer > 0) return false;
        item->noResetClip = 0;
        item->state = 0;
        PlayItemClip(instance, item, 0, false);
        return false;
    default:
        return false;
    }
}

// Replays objects from recorded contacts instead of the range test. A sound needs a contact that
// has just begun to play, an item with a sound and a node, and a local player's car.
void SceneObject::HandleContacts(int contactType, uint32_t timeMs, std::vector<SceneObjectContact>& contacts) {
    for (SceneObjectContact& contact : contacts) {
        if (contact.type != contactType || !contact.item) continue;
        if (!PlayContactClip(timeMs, contact.item, contact)) continue;
        if (contact.item->soundId == -1 || !contact.item->node) continue;
        RaceCar* car = sceneobj::RaceCarAt(contact.carIndex);
        if (!car || !car->IsLocalPlayer()) continue;
        PlayItemSound(contact.item, false, contact.item->node->getAbsolutePosition());
    }
}

bool SceneObject::PlayContactClip(uint32_t timeMs, sAnimatedObjectItem* item, SceneObjectContact& contact) {
    // Enabled is set afresh on each call because the seek below may have cleared it last time.
    item->enabled = 1;
    const int instance = contact.instance;
    if (contact.hit && contact.hitTime < timeMs) {
        if (item->animator) {
            PlayAnimationClip(item->animator, GetClipName(instance, 2), false, true);
            // The clip is placed by the clock and not by frame steps: a hit at 5000 seen at 5300
            // shows the clip 300 ms in. A true result disables the item.
            if (SetAnimationTime(item->animator, static_cast<int>(timeMs - contact.hitTime))) item->enabled = 0;
        }
        // Only the first call after a hit reports true. The mark is cleared again when the contact
        // has no hit or the time is not past it, so a later replay can sound once more.
        const bool first = contact.played == 0;
        contact.played = 1;
        return first;
    }
    if (item->animator) PlayAnimationClip(item->animator, GetClipName(instance, 1), true, true);
    contact.played = 0;
    return false;
}

// Changes only the clip; the item's state and timer stay as they were, so the trigger cycle goes
// on from its own state.
void SceneObject::PlayStateClip(int instance, int state) {
    sAnimatedObjectItem* item = GetItem(instance);
    if (item && item->animator) PlayAnimationClip(item->animator, GetClipName(instance, state), true, true);
}

// True as soon as one view passes. Distance is tested first, and an item whose clip is still
// running needs no box test, so it stays shown within range even outside the camera's view.
bool SceneObject::PassesViewTest(int instance, sAnimatedObjectItem* item) {
    const SceneObjectServices& s = GetSceneObjectServices();
    const vector3df position = GetInstancePosition(instance);
    const float rangeSq = GetVisibleRangeSq(instance, position);
    const bool playing = item->animator && !IsAnimationClipFinished(item->animator);
    aabbox3df box = item->node->getBoundingBox();
    box.MinEdge += position;
    box.MaxEdge += position;
    const int views = sceneobj::ViewCount();
    const int count = views > 1 ? views : 1;
    for (int v = 0; v < count; ++v) {
        // With a single view, -1 asks for the active camera; with two views, cameras 0 and 1 are
        // tried in turn.
        ICameraSceneNode* camera = s.camera ? s.camera(views > 1 ? v : -1) : defaultCamera(views > 1 ? v : -1);
        if (!camera) continue;
        if (camera->getAbsolutePosition().getDistanceFromSQ(position) >= rangeSq) continue;
        if (playing) return true;
        if (s.boxVisible ? s.boxVisible(camera, box) : SceneCamera::IsBoxVisibleTo(camera, box)) return true;
    }
    return false;
}

void SceneObject::UpdateVisibility() {
    const int mode = sceneobj::NetworkMode();
    std::vector<int> groups;
    for (int i = 0; i < GetInstanceCount(); ++i) {
        sAnimatedObjectItem* item = GetItem(i);
        if (!item) continue;
        bool visible;
        // Here the culled flag keeps its earlier value; only the node is hidden.
        if (mode == 3 || (mode == 1 && !IsVisibleInLinkedMode(i))) {
            visible = false;
        } else if (IsAlwaysVisible(i)) {
            visible = true;
            item->culled = 0;
        } else if (!item->enabled || item->noResetClip) {
            visible = false;
            // An enabled item hidden for lack of a state 3 clip is not culled, because Update
            // skips culled items and its reset timer would never run down.
            item->culled = item->enabled ? 0 : 1;
        } else {
            visible = PassesViewTest(i, item);
            item->culled = visible ? 0 : 1;
            if (UsesVisibilityGroups() && !item->culled) {
                const int group = GetVisibilityGroup(i);
                if (group != -1 && !ContainsId(group, groups)) groups.push_back(group);
            }
        }
        // The culled flag has been set by now, so objects that are never drawn still take part in
        // Update by distance and view.
        if (IsAlwaysHidden()) {
            item->node->setVisible(false);
        } else {
            if (item->node->isVisible() != visible) item->node->setVisible(visible);
            if (visible) item->node->updateAbsolutePosition();
        }
    }
    // Groups need a second pass because a member may be culled before a later one in the same
    // group is found in view. Group -1 is never collected, so ungrouped items are not brought
    // back.
    if (!UsesVisibilityGroups()) return;
    for (int i = 0; i < GetInstanceCount(); ++i) {
        sAnimatedObjectItem* item = GetItem(i);
        if (!item || !item->culled || !ContainsId(GetVisibilityGroup(i), groups)) continue;
        item->culled = 0;
        item->node->setVisible(true);
    }
}

float SceneObject::GetVisibleRangeSq(int, const vector3df&) const { return kDefaultVisibleRangeSq; }
bool SceneObject::IsAlwaysHidden() const { return false; }
bool SceneObject::IsAlwaysVisible(int) const { return false; }
bool SceneObject::UsesVisibilityGroups() const { return false; }
int SceneObject::GetVisibilityGroup(int) const { return -1; }

bool SceneObject::ContainsId(int id, const std::vector<int>& list) const {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Unless this answers true, an item is hidden in network mode 1.
bool SceneObject::IsVisibleInLinkedMode(int) const { return false; }
bool SceneObject::WantsOverlapTest(int) const { return false; }
void SceneObject::OnCarOverlap(int, LogicCar*) {}
bool SceneObject::IsSoundUnpositioned(int) const { return false; }
void SceneObject::OnTriggered(int, LogicCar*) {}

// Measures from the node's own position and not the instance's. The limit is exclusive: with a
// range of 300, a car offset by (180, 0, 240) gives 90000 against 90000 and is still outside.
bool SceneObject::IsCarInRange(int, int instance, sAnimatedObjectItem* item, LogicCar* car) {
    const int r = GetRange(instance);
    if (r == -1 || !car || !item || !item->node) return false;
    const vector3df d = car->m_position - item->node->getPosition();
    // Whole units, wide enough for any distance on a track.
    const double sq = static_cast<double>(d.X) * d.X + static_cast<double>(d.Y) * d.Y + static_cast<double>(d.Z) * d.Z;
    // Converting a double too large for int64_t is undefined, so such distances, and NaN, become
    // INT64_MAX. The conversion cuts off the fraction.
    const int64_t distanceSq = sq < 9.0e18 ? static_cast<int64_t>(sq) : INT64_MAX;
    return static_cast<float>(distanceSq) < static_cast<float>(r) * static_cast<float>(r);
}

void SceneObject::FaceCar(int instance, LogicCar* car) {
    sAnimatedObjectItem* item = GetItem(instance);
    if (!item || !item->node || !car) return;
    // Turns the object about Y against the car's heading, with half angles as a quaternion needs.
    // A car at heading 0 gives a half turn, or no turn when reverse is engaged.
    const float angle = (car->m_bReverseEngaged ? -0.f : kPi) - car->m_angles.Y;
    item->node->setRotation(quaternion(0.f, std::sin(angle * 0.5f), 0.f, std::cos(angle * 0.5f)));
}

// Ownership passes to this object: Clear deletes the instance.
void SceneObject::AddInstance(TrackObject* instance) { instances.push_back(instance); }

// Nodes and animators are released before the instances are deleted. Null gaps in the item list
// are fine, as both Release and delete accept them.
void SceneObject::Clear() {
    for (size_t n = items.size(); n-- > 0;) {
        sAnimatedObjectItem::Release(items[n]);
        delete items[n];
    }
    items.clear();
    for (TrackObject* instance : instances) delete instance;
    instances.clear();
}

bool SceneObject::ShowsDebugMarker() const { return false; }

void SceneObject::GetDebugColour(float out[4]) const {
    out[0] = 128.f;
    out[1] = 255.f;
    out[2] = 255.f;
    out[3] = 255.f;
}
