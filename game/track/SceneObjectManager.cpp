/*
 * Turns a track's object records into live instances and drives them through the race by way of
 * one prototype per object type, found by type number. Loading hands the records over, blanks the
 * head-up display fields and then lets the prototypes build their instances; the race camera
 * animations load afterwards. In a frame the cars are run past the prototypes, then visibility is
 * settled, then hits on culled props are collected and played, in that order because the
 * collecting reads the cull flags. The installed hooks look the manager up at call time, since it
 * is destroyed with the track scene.
 */
#include "track/SceneObjectManager.h"

#include "track/CameraScript.h"

#include "race/LogicCar.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/RaceGlobals.h"
#include "race/ScriptManager.h"
#include "render/GameColladaFactory.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "track/AIDriver.h"
#include "track/SceneCamera.h"
#include "track/SceneObject.h"
#include "track/SceneObjectRaceTypes.h"
#include "track/SceneObjectTypes.h"
#include "track/SceneObjectZoneTypes.h"
#include "track/TrackLook.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"

#include "core/Game.h"

#include "IReadFile.h"
#include "collada/CSceneNodeAnimator.h"
#include "os.h"
#include "scene/ISceneNode.h"

#include <algorithm>
#include <memory>

using zorvik::core::quaternion;
using zorvik::core::vector3df;
using zorvik::scene::ISceneNode;

// The row number is the handle callers pass in, so the order of rows is part of the interface. A
// null name means the animation has no such node or clip: the last six rows name nothing but their
// file, and the two outro rows alone carry a car. The last column is the texture-matrix flag the
// scene is built with.
const SceneObjectManager::CameraAnimationRow SceneObjectManager::kCameraAnimations[kCameraAnimationCount] = {
    {"relative_cam.bdae", "relative_cam", "camangle1", "relative_up", nullptr, nullptr, nullptr, false},
    {"carstart.bdae", "racestart_cam", "racestart_anim", nullptr, nullptr, nullptr, nullptr, false},
    {"countdownintro.bdae", "countdown_cam", "countdown_anim", "UpVector", nullptr, nullptr, nullptr, false},
    {"outro.bdae", "outro_cam", "outro_anim", nullptr, "outro_car", "outrocar_anim", "UpNode", true},
    {"outronowin.bdae", "outro_cam", "outro_anim", nullptr, "outro_car", "outrocar_anim", "UpNode", true},
    {"anim_1to6.bdae", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
    {"anim_2to6.bdae", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
    {"anim_3to6.bdae", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
    {"anim_4to6.bdae", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
    {"anim_5to6.bdae", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
    {"anim_6to6.bdae", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
};

namespace {

// Indices into kCameraAnimations; they have to move with the table's rows.
constexpr int kOutroRow = 3;
constexpr int kOutroNoWinRow = 4;
// These numbers must agree with the cases of makePrototype. The constructor and the typed getters
// use them for static_casts, which would silently give a wrong type if a number and its case
// drifted apart.
constexpr int kTriggerType = 14;
constexpr int kShortcutType = 11;
constexpr int kActionMeterType = 5;
constexpr int kGateType = 8;
constexpr int kSlotType = 10;
constexpr int kJumpTriggerType = 18;
constexpr int kJumpCameraType = 19;
// The obstacles: the collision props whose hits out of every camera's view become contacts.
constexpr int kCollisionPropType = 12;

// The head-up display's object fields start each race empty.
void clearRaceHud() {
    // RaceHud is null without a game, and then there is nothing to clear.
    if (RaceHudFields* hud = sceneobj::RaceHud()) *hud = RaceHudFields();
}

// The case number is the type number stored in the track's records, so cases can't be renumbered
// freely. The default keeps the prototype table free of null entries, which the loops over it rely
// on.
SceneObject* makePrototype(int type) {
    switch (type) {
    case 0: return new Level;
    case 1: return new SceneObjectType1;
    case 2: return new SceneObjectType2;
    case 3: return new SceneObjectType3;
    case 4: return new BonusPower;
    case 5: return new SceneObjectType5;
    case 6: return new BonusEMP;
    case 7: return new SceneObjectType7;
    case 8: return new SceneObjectType8;
    case 9: return new SceneObjectType9;
    case 10: return new SceneObjectType10;
    case 11: return new SceneObjectType11;
    case 12: return new SceneObjectType12;
    case 13: return new SceneObjectType13;
    case 14: return new TriggerObject;
    case 15: return new SceneObjectType15;
    case 16: return new SceneObjectType16;
    case 17: return new ControllableAnimatedSceneObject;
    case 18: return new SceneObjectType18;
    case 19: return new JumpCamPosition;
    case 20: return new SceneObjectType20;
    case 21: return new SceneObjectType21;
    case 22: return new SceneObjectType22;
    case 23: return new SceneObjectType23;
    default: return new PlainSceneObject;
    }
}

namespace scene_object_manager {
// Null without a game and also when the game's scene manager is of another class; a dynamic_cast
// of null is null, so one test by the caller covers both.
GameSceneManager* gameSceneManager() {
    Game* game = Game::GetInstance();
    return dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
}
} // namespace scene_object_manager

} // namespace

// The whole table is filled before the two links are made, because types 11 and 18 are handed
// prototypes with higher numbers (14 and 19) that would not exist yet inside the loop.
SceneObjectManager::SceneObjectManager() {
    for (int type = 0; type < kTypeCount; ++type) m_prototypes[type] = makePrototype(type);
    static_cast<SceneObjectType11*>(m_prototypes[kShortcutType])->SetTriggers(m_prototypes[kTriggerType]);
    static_cast<SceneObjectType18*>(m_prototypes[kJumpTriggerType])->SetCameraPositions(m_prototypes[kJumpCameraType]);
}

// Instances and camera scenes are released while the prototypes still exist, as ClearObjects works
// through them.
SceneObjectManager::~SceneObjectManager() {
    ClearObjects();
    UnloadCameraAnimations();
    for (SceneObject*& prototype : m_prototypes) {
        delete prototype;
        prototype = nullptr;
    }
}

SceneObject* SceneObjectManager::GetPrototype(int type) const {
    return type >= 0 && type < kTypeCount ? m_prototypes[type] : nullptr;
}

// The result becomes the enabled argument of LoadInstances. A type that is off still receives its
// records and, if it is a frame type, its Update calls. Types 2 and 3 are on in multiplayer
// exactly when type 5 is off, and the reverse.
bool SceneObjectManager::IsTypeEnabled(int type) {
    const bool multiplayer = sceneobj::MultiplayerRace();
    const int raceType = sceneobj::RaceType();
    switch (type) {
    case 0:
    case 14:
    case 15:
    case 16:
    case 19:
    case 20: return false;
    case 2:
    case 3: return multiplayer;
    case 5: return !multiplayer;
    case 8: return raceType == 2 || raceType == 3;
    case 10: return raceType == 8;
    default: return type >= 0 && type < kTypeCount;
    }
}

// Selects the types of the visibility pass, which is a different set from the enabled and the
// frame types. Type 8 is visited in any race type though it is enabled in race types 2 and 3
// alone, and types 18 and 23 are updated per frame but not visited.
bool SceneObjectManager::IsTypeVisited(int type) {
    switch (type) {
    case 2:
    case 3: return sceneobj::MultiplayerRace();
    case 5: return !sceneobj::MultiplayerRace();
    case 10: return sceneobj::RaceType() == 8;
    case 1:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 17:
    case 21:
    case 22: return true;
    default: return false;
    }
}

// The range test comes first because shifting by a negative or too large count is undefined. For
// type 18 the mask shifted right is 0x39, whose low bit is 1, so it is in; for type 14 it is
// 0x398, whose low bit is 0, so it is out.
bool SceneObjectManager::IsFrameType(int type) {
    // The frame set 0xE63FFE: types 1-13, 17, 18, 21, 22 and 23.
    return type >= 0 && type < kTypeCount && ((0xE63FFEu >> type) & 1u) != 0;
}

// The records that were read are loaded even when the reader reports failure; the return value
// passes that report on and does not mean that nothing was loaded.
bool SceneObjectManager::LoadTrackObjects(zorvik::io::IReadFile* file) {
    TrackObjectList records;
    const bool whole = ReadTrackObjects(file, records);
    LoadRecords(records);
    LoadCameraAnimations();
    return whole;
}

// Works in two passes: all records are handed out before the first LoadInstances, so a prototype
// sees its full set of instances when it builds them. Nothing here empties the prototypes
// beforehand, so the records are added to whatever they already hold.
void SceneObjectManager::LoadRecords(TrackObjectList& records) {
    const bool networkGame = sceneobj::NetworkGameActive();
    for (std::unique_ptr<TrackObject>& record : records) {
        const int type = record->m_type;
        if (type >= kTypeCount) continue;
        // The first level record wins and later ones are dropped; the level getters read instance
        // 0.
        if (type == 0 && m_prototypes[0]->GetInstanceCount() > 0) continue;
        // Here the records themselves are dropped, on the network-game test, whereas IsTypeEnabled
        // judges type 5 by the multiplayer test and keeps its instances.
        if (type == kActionMeterType && networkGame) continue;
        // release() leaves a null pointer in the list, so the later clear() deletes the skipped
        // records but not those the prototype now owns.
        m_prototypes[type]->AddInstance(record.release());
    }
    // The records not handed over go with the list.
    records.clear();
    // Blanked before LoadInstances, so that a value a type writes to the display while loading is
    // kept.
    clearRaceHud();
    for (int type = 0; type < kTypeCount; ++type)
        m_prototypes[type]->LoadInstances(IsTypeEnabled(type) ? 1 : 0, type);
}

// Relies on the players' cars having the lowest indices. In a multiplayer race with 4 players cars
// 0 to 3 pass and car 4 does not; otherwise car 0 alone passes.
bool SceneObjectManager::IsCarFullyUpdated(int carIndex) const {
    if (sceneobj::MultiplayerRace()) return carIndex < sceneobj::PlayerCount();
    return carIndex == 0;
}

// The outer loop runs over cars, so a prototype can get several Update calls in one frame, one for
// each car that reaches it. Missing cars are skipped without ending the loop.
void SceneObjectManager::Update(int dtMs) {
    const int count = sceneobj::RaceCarCount();
    for (int i = 0; i < count; ++i) {
        RaceCar* car = sceneobj::RaceCarAt(i);
        if (!car) continue;
        if (IsCarFullyUpdated(i)) {
            for (int type = 0; type < kTypeCount; ++type)
                if (IsFrameType(type)) m_prototypes[type]->Update(type, dtMs, car);
        } else {
            // Computer-driven cars reach the types that react to every car, with no time passing.
            for (int type = 8; type <= 12; ++type) m_prototypes[type]->Update(type, 0, car);
        }
    }
    // This order is needed: the pass sets the culled flags, CollectContacts reads them, and
    // HandleContacts then receives contacts made in this same frame.
    UpdateVisibility();
    CollectContacts();
    const uint32_t now = static_cast<uint32_t>(sceneobj::GameTime());
    for (int type = 0; type < kTypeCount; ++type)
        if (IsCollisionPropType(type)) m_prototypes[type]->HandleContacts(type, now, m_contacts);
}

bool SceneObjectManager::IsCollisionPropType(int type) { return type == kCollisionPropType; }

// An instance gets at most one contact, from the first car in index order that is in range. The
// contact borrows the prop's item, so it must not outlive the prop's instances.
void SceneObjectManager::CollectContacts() {
    // The trigger machine runs only for instances some camera sees: a car that hits a hidden prop
    // leaves a contact, whose clip then plays from the time of the hit and whose sound plays once.
    // The prop is done from then on (until the restart), as a triggered one is.
    const int count = sceneobj::RaceCarCount();
    const uint32_t now = static_cast<uint32_t>(sceneobj::GameTime());
    for (int type = 0; type < kTypeCount; ++type) {
        if (!IsCollisionPropType(type)) continue;
        SceneObject* props = m_prototypes[type];
        for (int i = 0; i < props->GetInstanceCount(); ++i) {
            sAnimatedObjectItem* item = props->GetItem(i);
            // Skips instances without a model, those on screen (left to the normal trigger
            // machine), disabled ones, and those already in state 2 or 3.
            if (!item || !item->culled || !item->enabled || item->state >= 2) continue;
            // Guards against a second contact for the same prop while its first is still in the
            // list, whatever state the item has reached by then.
            const bool known = std::any_of(m_contacts.begin(), m_contacts.end(), [&](const SceneObjectContact& c) {
                return c.type == type && c.instance == static_cast<uint16_t>(i);
            });
            if (known) continue;
            for (int k = 0; k < count; ++k) {
                RaceCar* car = sceneobj::RaceCarAt(k);
                // Inactive cars can't hit anything. The time passed is 0, since this is a bare
                // range question outside the timed update.
                if (!car || car->IsInactive() || !props->IsCarInRange(0, i, item, car)) continue;
                SceneObjectContact contact;
                contact.item = item;
                contact.hit = 1;
                // Dates the hit 1 ms back, so it lies before the time HandleContacts is given: at
                // 5000 the hit is at 4999. At 0 it stays 0, as the unsigned subtraction would wrap
                // to 4294967295.
                contact.hitTime = now > 0 ? now - 1 : 0;
                // Narrowed to 16 bits, as in the duplicate test above; the two casts have to stay
                // alike for a contact to be recognised.
                contact.instance = static_cast<uint16_t>(i);
                contact.type = static_cast<uint8_t>(type);
                contact.carIndex = k;
                m_contacts.push_back(contact);
                // State 3 makes the test at the top of the loop pass over this prop in later
                // frames. The timer starts from the item's own reset delay, where -1 means it
                // never returns.
                item->state = 3;
                item->timer = item->resetDelay;
                props->OnTriggered(i, car);
                // Ends the search over cars, so OnTriggered runs once per hit, for this car.
                break;
            }
        }
    }
}

// Meant to run once for a viewport, with that viewport's camera active: the index comes from the
// active camera and not from the caller. Elapsed time plays no part.
void SceneObjectManager::UpdateForViewport(int dtMs) {
    (void)dtMs;
    const int index = sceneobj::ActiveCameraIndex();
    for (int type = 0; type < kTypeCount; ++type)
        if (IsFrameType(type)) m_prototypes[type]->UpdateViewport(index);
}

void SceneObjectManager::UpdateVisibility() {
    for (int type = 1; type <= 22; ++type)
        if (IsTypeVisited(type)) m_prototypes[type]->UpdateVisibility();
}

// The contacts have to go along with the reset. One left over would count as known in
// CollectContacts and keep its prop from registering a new hit after the restart.
void SceneObjectManager::ResetObjects() {
    clearRaceHud();
    m_contacts.clear();
    for (SceneObject* prototype : m_prototypes) prototype->ResetInstances();
}

// The unchecked cast holds because makePrototype builds a SceneObjectType8 for number 8. The
// pointer stays valid for as long as the manager exists, with or without a track loaded.
SceneObjectType8* SceneObjectManager::GetGates() const {
    return static_cast<SceneObjectType8*>(m_prototypes[kGateType]);
}

SceneObjectType10* SceneObjectManager::GetSlots() const {
    return static_cast<SceneObjectType10*>(m_prototypes[kSlotType]);
}

// Empties the contacts first, since they point at items that Clear releases. The prototypes
// themselves stay, ready for new records.
void SceneObjectManager::ClearObjects() {
    m_contacts.clear();
    for (SceneObject* prototype : m_prototypes)
        if (prototype) prototype->Clear();
}

// Without a level record the count test answers false before any attribute is looked up.
bool SceneObjectManager::GetOncomingSideFlag() const {
    return m_prototypes[0]->GetInstanceCount() > 0 && m_prototypes[0]->GetInstanceBool(0, Level::kOncomingSideParam);
}

const char* SceneObjectManager::GetAmbientSoundName() const {
    return m_prototypes[0]->GetInstanceString(0, Level::kAmbientSoundParam);
}

const char* SceneObjectManager::GetLevelTextureName() const {
    return m_prototypes[0]->GetInstanceString(0, Level::kSkyTextureParam);
}

// The two outro rows exclude each other: a race type with a podium loads row 3 and not row 4, any
// other race type row 4 and not row 3. The remaining valid rows load in both cases.
bool SceneObjectManager::IsCameraRowLoaded(int row, int raceType) {
    if (row < 0 || row >= kCameraAnimationCount) return false;
    const bool podium = RaceTypeHasPodium(raceType);
    return !((row == kOutroRow && !podium) || (row == kOutroNoWinRow && podium));
}

// Can be called again: rows that already have a node are left alone, and rows that failed before
// are tried anew. One failed row is logged and does not stop the others.
void SceneObjectManager::LoadCameraAnimations() {
    const SceneObjectServices& services = GetSceneObjectServices();
    GameSceneManager* manager = scene_object_manager::gameSceneManager();
    auto* factory = manager ? dynamic_cast<GameColladaFactory*>(manager->getColladaFactory()) : nullptr;
    const int raceType = sceneobj::RaceType();
    for (int row = 0; row < kCameraAnimationCount; ++row) {
        if (!IsCameraRowLoaded(row, raceType) || m_cameraNodes[row]) continue;
        const CameraAnimationRow& r = kCameraAnimations[row];
        ISceneNode* node = nullptr;
        // A builder set in the services takes precedence over the scene manager; with neither, the
        // node stays null and the row counts as not loaded.
        if (services.buildCameraAnimation) {
            node = services.buildCameraAnimation(r.file, r.loadFlag);
        } else if (manager) {
            // The flag is state of the shared factory and stays set until changed, so it is
            // written before each build and put back to false after the loop. Otherwise scenes
            // built later would inherit the last row's setting.
            if (factory) factory->setTextureMatrixDefine(r.loadFlag);
            node = manager->AddColladaScene(nullptr, r.file, 1, nullptr, nullptr, nullptr, true);
        }
        if (!node) {
            zorvik::os::Log::writef(2, "SceneObjectManager: the camera animation %s did not load", r.file);
            continue;
        }
        // Keeps the reference that came with building the node; UnloadCameraAnimations gives it
        // up.
        m_cameraNodes[row] = node;
        m_cameraAnimators[row] = AttachAnimationFromFile(node, r.file, factory);
        // Loaded scenes stay hidden until ShowCameraAnimation places them.
        node->setVisible(false);
    }
    if (factory) factory->setTextureMatrixDefine(false);
    // Records that the load has run, not that all rows succeeded; whether a given row is there
    // shows in its node.
    m_bCameraAnimationsLoaded = true;
}

// Undoes the load row by row, and a second call finds null nodes and does nothing. The animator is
// taken off and dropped while its node still exists.
void SceneObjectManager::UnloadCameraAnimations() {
    const SceneObjectServices& services = GetSceneObjectServices();
    GameSceneManager* manager = scene_object_manager::gameSceneManager();
    for (int row = 0; row < kCameraAnimationCount; ++row) {
        ISceneNode* node = m_cameraNodes[row];
        if (!node) continue;
        if (ClipAnimator* animator = m_cameraAnimators[row]) {
            node->removeAnimator(animator);
            animator->drop();
            m_cameraAnimators[row] = nullptr;
        }
        if (services.removeNode) {
            services.removeNode(node);
        } else if (manager) {
            manager->RemoveSceneNode(node, node->getParent());
        } else {
            // remove() detaches the node from its parent while the manager's own reference keeps
            // it alive; drop() then gives that reference up. The other way round, the node could
            // be gone before remove() is called.
            node->remove();
            node->drop();
        }
        m_cameraNodes[row] = nullptr;
    }
    m_bCameraAnimationsLoaded = false;
}

// Null for a row out of range as well as for one that is not loaded. The methods below use this as
// their range check before they index kCameraAnimations.
ISceneNode* SceneObjectManager::GetCameraAnimationNode(int row) const {
    return row >= 0 && row < kCameraAnimationCount ? m_cameraNodes[row] : nullptr;
}

ClipAnimator* SceneObjectManager::GetCameraAnimationAnimator(int row) const {
    return row >= 0 && row < kCameraAnimationCount ? m_cameraAnimators[row] : nullptr;
}

void SceneObjectManager::ShowCameraAnimation(int row, const vector3df& position, const quaternion& rotation) {
    ISceneNode* node = GetCameraAnimationNode(row);
    if (!node) return;
    node->setVisible(true);
    node->setPosition(position);
    node->setRotation(rotation);
}

void SceneObjectManager::HideCameraAnimation(int row) {
    if (ISceneNode* node = GetCameraAnimationNode(row)) node->setVisible(false);
}

// The caller chooses the clip; the row supplies the node names and the animator. Nothing happens
// if the row is not loaded or there is no active camera.
void SceneObjectManager::PlayCameraAnimation(int row, const char* clip, bool arg, bool flag) {
    if (!GetCameraAnimationNode(row)) return;
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    if (!camera) return;
    const CameraAnimationRow& r = kCameraAnimations[row];
    // The flag goes in inverted: true gives 0 as the second argument, false gives 1.
    camera->Setup(1, flag ? 0 : 1, r.cameraNode, clip, r.upNode, m_cameraAnimators[row], nullptr, arg);
}

void SceneObjectManager::PlayCameraAnimationClip(int row, const char* clip, bool loop) {
    if (ClipAnimator* animator = GetCameraAnimationAnimator(row)) PlayAnimationClip(animator, clip, loop, true);
}

// Rows 3 and 4 are the ones with a car clip. It plays once, without looping.
void SceneObjectManager::PlayCameraAnimationCarClip(int row) {
    if (ClipAnimator* animator = GetCameraAnimationAnimator(row))
        PlayAnimationClip(animator, kCameraAnimations[row].carClip, false, true);
}

// Unlike PlayCameraAnimation, this takes the clip from the row itself and leaves the playing to
// the script manager.
void SceneObjectManager::StartCameraAnimationScript(int row) {
    if (!GetCameraAnimationNode(row)) return;
    ScriptManager* scripts = ScriptManager::FindInstance();
    if (!scripts) return;
    const CameraAnimationRow& r = kCameraAnimations[row];
    scripts->SetCameraAnimation(r.cameraNode, r.clip, r.upNode, m_cameraAnimators[row]);
}

// The Hamilton product a * b, with the result's components in the order X, Y, Z, W. As a rotation
// it applies b first and then a, so the arguments can't be swapped: the unit quaternions X and Y
// give Z, while Y and X give -Z.
quaternion SceneObjectManager::Multiply(const quaternion& a, const quaternion& b) {
    return quaternion(a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
                      a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z);
}

// Puts the car on the animation's car node and tilts it so that its up axis points from there to
// the up node. The car is left untouched unless the row is loaded and the car's root node and both
// named nodes exist.
void SceneObjectManager::PlaceCarOnCameraAnimation(int row, LogicCar* car, const quaternion& extraRotation) {
    ISceneNode* root = GetCameraAnimationNode(row);
    ISceneNode* carNode = car ? car->GetRootNode() : nullptr;
    if (!root || !carNode) return;
    const CameraAnimationRow& r = kCameraAnimations[row];
    ISceneNode* n = root->getSceneNodeFromName(r.carNode);
    ISceneNode* u = root->getSceneNodeFromName(r.carUpNode);
    if (!n || !u) return;
    // The absolute positions read below are stored results, so the scene is brought up to date
    // first; otherwise the car would be placed from an older pose.
    root->updateAbsolutePosition(true);
    const vector3df from = n->getAbsolutePosition();
    carNode->setPosition(from);
    quaternion q;
    // The up direction is the offset between the two nodes. With the car node at (10, 2, 5) and
    // the up node at (10, 3, 5) it is (0, 1, 0), and q turns nothing.
    q.rotationFromTo(vector3df(0.f, 1.f, 0.f), u->getAbsolutePosition() - from);
    // Applied from right to left: the caller's extra rotation, then the node's own rotation, then
    // the tilt towards the up node.
    carNode->setRotation(Multiply(q, Multiply(n->getRotation(), extraRotation)));
}

bool LoadTrackObjectsOfTrack(int trackIndex) {
    TrackList* list = TrackList::FindInstance();
    // The false makes the pointer adopt the reference that came with the opened file instead of
    // adding one, so the file is released on return.
    boost::intrusive_ptr<zorvik::io::IReadFile> file(list ? list->OpenTrackSection(trackIndex, 1) : nullptr, false);
    if (!file) {
        zorvik::os::Log::writef(2, "SceneObjectManager: track %d has no object section", trackIndex);
        // The camera animations don't depend on the object section, so a track without one still
        // gets them, though the result is false.
        SceneObjectManager::ManageInstance()->LoadCameraAnimations();
        return false;
    }
    SceneObjectManager* manager = SceneObjectManager::ManageInstance();
    const bool whole = manager->LoadTrackObjects(file.get());
    int count = 0;
    // Counted from the prototypes after loading, so records that LoadRecords dropped are not in
    // the logged number.
    for (int type = 0; type < SceneObjectManager::kTypeCount; ++type) count += manager->GetPrototype(type)->GetInstanceCount();
    zorvik::os::Log::writef(1, "SceneObjectManager: track %d has %d objects", trackIndex, count);
    return whole;
}

// The hooks capture nothing and ask for the manager on each call, so they can be installed before
// a track is loaded and stay usable after the manager is destroyed. Where the manager is missing
// they fall back to a neutral answer.
void InstallSceneObjectManagerHooks() {
    TrackSceneHooks& scene = GetTrackSceneHooks();
    scene.objectsReset = [] {
        if (SceneObjectManager* manager = SceneObjectManager::FindInstance()) manager->ResetObjects();
    };
    // The objects and camera animations go with the track scene.
    scene.objectsDestroy = [] { SceneObjectManager::ManageInstance(true); };
    // Always yields a string: empty without a manager or when the level names no texture.
    scene.levelSkyTextureName = []() -> std::string {
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        const char* name = manager ? manager->GetLevelTextureName() : nullptr;
        return name ? name : "";
    };
    // The level's oncoming-side flag tells the race which side of the centre route is the wrong
    // side; without a level the usual side.
    GetRaceCarRaceHooks().twoWayTraffic = [] {
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        return manager && manager->GetOncomingSideFlag();
    };
    // A completed lap re-arms the gates (race type 2) or frees the car's slots (race type 8);
    // a lap completed by every racing car opens the slots for the next lap.
    GetRaceCarRaceHooks().lapObject = [](int prototype, RaceCar& car) {
        // The prototype argument is a type number; anything but the gate and slot types is
        // ignored.
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        if (!manager) return;
        if (prototype == kGateType)
            manager->GetGates()->RearmGates();
        else if (prototype == kSlotType)
            manager->GetSlots()->ReleaseCarSlots(&car);
    };
    scene.objectsAdvanceSlotLaps = [](int lap) {
        if (SceneObjectManager* manager = SceneObjectManager::FindInstance()) manager->GetSlots()->AdvanceSlotLaps(lap);
    };
    // The computer drivers of race type 8 steer for the slots.
    AIDriverServices& ai = GetAIDriverServices();
    ai.slotCount = [] {
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        return manager ? manager->GetSlots()->GetInstanceCount() : 0;
    };
    // Returns false and leaves out untouched for an index out of range or an inactive slot, so
    // indices up to slotCount may still be refused and the caller has to test the result.
    ai.slot = [](int i, AISlot& out) {
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        const SceneObjectType10* slots = manager ? manager->GetSlots() : nullptr;
        if (!slots || i < 0 || i >= slots->GetInstanceCount() || !slots->IsInstanceActive(i)) return false;
        out.lap = slots->GetSlotLap(i);
        out.line = slots->GetSlotLine(i);
        out.segment = slots->GetSlotSegment(i);
        out.lane = slots->GetSlotLane(i);
        out.position = slots->GetInstancePosition(i);
        return true;
    };
    // Without a manager the answer is -1 and distance is not written.
    ai.nearestFreeSlot = [](const RaceCar& car, float& distance) {
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        if (!manager) return -1;
        return manager->GetSlots()->FindNearestFreeSlot(&car, distance, true);
    };
    TrackLookHooks& look = GetTrackLookHooks();
    // The nodes are handed out without an added reference, so the list is good only while the
    // track's objects stay loaded. Instances without a model are left out, so positions in the
    // list are not instance numbers.
    look.objectNodes = [](int prototype) {
        std::vector<ISceneNode*> nodes;
        SceneObjectManager* manager = SceneObjectManager::FindInstance();
        SceneObject* objects = manager ? manager->GetPrototype(prototype) : nullptr;
        if (!objects) return nodes;
        for (sAnimatedObjectItem* item : objects->items)
            if (item && item->node) nodes.push_back(item->node);
        return nodes;
    };
}
