/*
 * Puts the player's bought cars on numbered stands, decides per frame which of them can be seen,
 * and turns touches and keys into looking around, close-ups and car swaps. Prepare collects the
 * cars, SetUpScene places them once the scene's named nodes exist, and Clear ends the cycle.
 * Stands are numbered from 1, and m_stands holds the live cars while the profile's layout holds
 * car ids, so code that changes one has to keep the other in step. Owned cars are kept as
 * catalogue indices and converted with carIdOf or GetCarIndexById. Touch and key history sits in
 * file-level variables, which outlive a visit until ResetTapRecord is called.
 */
#include "menus/GarageManager.h"

#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/StateStack.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"
#include "render/SceneUtilities.h"
#include "sound/SoundManager.h"
#include "track/RayCastManager.h"
#include "track/SceneCamera.h"

#include "scene/COctTreeTriangleSelector.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimatorCollisionResponse.h"
#include "swfplayer/as_value.h"

#include <algorithm>
#include <cstdio>
#include <string>

using zorvik::core::line3df;
using zorvik::core::quaternion;
using zorvik::core::vector3df;
using zorvik::scene::ISceneNode;

namespace {

namespace garage_manager {
constexpr int32_t kHudMovie = 7;
} // namespace garage_manager
// The GetCarState value that lets a car into the showroom; Prepare drops cars in any other state.
constexpr int32_t kBoughtState = 3;
constexpr int32_t kParamId = 0;
constexpr int32_t kParamPrice = 5;
constexpr int32_t kParamStars = 57;
constexpr int32_t kCornerCount = 4;
// The corners of a stand, in this order, relative to its node: the sight lines' ends.
constexpr float kCorners[kCornerCount][3] = {{-150.f, 0.f, 150.f}, {150.f, 0.f, 150.f}, {150.f, 0.f, -150.f},
                                             {-150.f, 0.f, -150.f}};
constexpr int32_t kWallsMinPolysPerNode = 128;
constexpr float kSlidingSpeed = 0.005f;
// The first-person camera looks along +z before it turns.
const vector3df kEyeForward(0.f, 0.f, 1.f);
constexpr float kEyeTargetDistance = 100.f;

Game* game() { return Game::GetInstance(); }

// Null without a game or when the scene manager is of another type, so callers test the result
// before using it.
zorvik::scene::CSceneManager* sceneManager() {
    Game* g = game();
    return g ? dynamic_cast<zorvik::scene::CSceneManager*>(g->GetSceneManager()) : nullptr;
}

// Searches by name from the scene root on each call, so a result depends on the scene that is
// loaded now. Callers take null as a normal answer.
ISceneNode* findNode(const char* name) {
    zorvik::scene::CSceneManager* manager = sceneManager();
    ISceneNode* root = manager ? manager->getRootSceneNode() : nullptr;
    return root ? root->getSceneNodeFromName(name) : nullptr;
}

zorvik::scene::ICameraSceneNode* cameraNode() {
    Game* g = game();
    SceneCamera* camera = g ? g->GetActiveCamera() : nullptr;
    return camera ? camera->GetCameraNode() : nullptr;
}

namespace garage_manager {
CarManager* cars() {
    Game* g = game();
    return g ? g->GetCarManager() : nullptr;
}
} // namespace garage_manager

RayCastManager& rays() { return *RayCastManager::ManageInstance(); }

namespace garage_manager {
void saveProfile() {
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
}
} // namespace garage_manager

int32_t currentState() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

namespace garage_manager {
void changeState(int32_t id) {
    if (Game* g = game()) g->ChangeState(id, false, true);
}
} // namespace garage_manager

int32_t gameTime() { return game() ? game()->GetGameTime() : 0; }

// Converts a catalogue index to the id stored in the layout. An index outside the catalogue, or no
// car manager, gives -1.
int32_t carIdOf(int32_t carIndex) {
    CarManager* c = garage_manager::cars();
    return c && carIndex >= 0 && carIndex < c->GetCarCount() ? c->GetCarParam(carIndex, kParamId) : -1;
}

ISceneNode* carNode(const RaceCar* car) { return car ? car->GetRootNode() : nullptr; }

// Fills the stand number into a node name: "car%1d_node" with stand 4 gives "car4_node". The
// buffer holds 31 characters, and a longer name would be cut.
std::string standName(const char* format, int32_t stand) {
    char name[32];
    std::snprintf(name, sizeof name, format, stand);
    return name;
}

// For a unit quaternion this is the inverse rotation, so applying it twice gives the first
// rotation back.
quaternion conjugate(const quaternion& q) { return quaternion(-q.X, -q.Y, -q.Z, q.W); }

// The rotation to give a node so it turns as the node given does: a node's matrix turns by the
// conjugate of its quaternion, and the matrix's quaternion is the plain one.
quaternion absoluteRotation(ISceneNode* node) {
    quaternion q;
    q.setFromMatrix(node->getAbsoluteTransformation());
    q.normalize();
    return conjugate(q);
}

// Where a node of that rotation looks.
vector3df lookDirection(const quaternion& nodeRotation) { return conjugate(nodeRotation) * kEyeForward; }

// Without a text manager the amount comes out as plain digits, so the HUD still has a string to
// show.
std::string money(int32_t amount) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance()) texts->FormatMoney(amount, out, 2);
    else out = std::to_string(amount);
    return out;
}

void callHud(const char* method, const swfplayer::as_value* args, int32_t count) {
    if (T_SWFManager* movies = T_SWFManager::FindInstance())
        movies->CallMethod(garage_manager::kHudMovie, "_root", method, args, count);
}

// The last touch phase and its game time, for telling a tap from the end of a drag.
struct TapRecord {
    // -1 means that no touch has been recorded, so a touch end arriving first is not taken for the
    // end of a drag.
    int32_t phase = -1;
    int32_t time = -1;
};
TapRecord sTapRecord;

// The camera input the direction keys sent last.
bool sKeyInputStarted = false;
float sLastKeyX = 0.f;
float sLastKeyY = 0.f;

} // namespace

int32_t GarageManager::CarIndexOf(const RaceCar* car) {
    // The display construction takes the catalogue index where a race car takes its id.
    return car ? car->CarModel::m_carId : -1;
}

// Also forgets the last key input, so SendKeyJoystick starts again from (0, 0).
void GarageManager::ResetTapRecord() {
    sTapRecord = TapRecord{};
    sKeyInputStarted = false;
    sLastKeyX = sLastKeyY = 0.f;
}

// Arms SetUpScene before the early return, so the scene is still set up when no car can be
// collected. The cars are appended to m_ownedCars and only Clear empties that list, so each
// Prepare needs a Clear before the next one.
void GarageManager::Prepare() {
    m_lookTouchId = -1;
    m_setUpPending = true;
    Game* g = game();
    EventManager* events = g ? g->GetEventManager() : nullptr;
    CarManager* c = garage_manager::cars();
    if (!events || !c) return;
    std::vector<int32_t> ids;
    events->CollectCarsToUnlock(ids);
    for (int32_t id : ids) {
        const int index = c->GetCarIndexById(id);
        if (index >= 0 && c->GetCarState(index) == kBoughtState) m_ownedCars.push_back(index);
    }
}

// Each stand owns two neighbouring entries, the car id and then the stand number: stand 4 uses
// entries 6 and 7. An id of 0 marks the stand as empty.
void GarageManager::WriteLayout(int32_t stand, int32_t carId) {
    Profile* profile = GetCurrentProfile();
    if (!profile || stand < 1 || stand > kStandCount) return;
    profile->m_showroomLayout[2 * (stand - 1)] = carId;
    profile->m_showroomLayout[2 * (stand - 1) + 1] = stand;
}

ISceneNode* GarageManager::GetSlotNode(int32_t stand) const {
    if (stand < 1 || stand > kStandCount) return nullptr;
    return findNode(standName("car%1d_node", stand).c_str());
}

// Works in three passes: cars with a saved stand, then the remaining cars on free stands, then
// sight-line corners and a hit box for each stand, empty ones included. The pending flag is
// cleared first, so later calls do nothing until Prepare runs again.
void GarageManager::SetUpScene() {
    if (!m_setUpPending) return;
    m_setUpPending = false;
    if (ISceneNode* eye = findNode("eyelevel_node")) {
        eye->updateAbsolutePosition();
        m_eyePosition = eye->getAbsolutePosition();
        m_eyeRotation = absoluteRotation(eye);
    }

    Profile* profile = GetCurrentProfile();
    CarManager* c = garage_manager::cars();
    // The owned cars still to place, and which of them are taken.
    std::vector<bool> taken(m_ownedCars.size(), false);
    // Counts the saved entries that were used. Zero means the layout is empty or names no owned
    // car, and the stands are then filled from scratch.
    int placed = 0;
    if (profile && c) {
        for (int n = 1; n <= kStandCount; ++n) {
            const int32_t id = profile->m_showroomLayout[2 * (n - 1)];
            const int32_t stand = profile->m_showroomLayout[2 * (n - 1) + 1];
            if (id == 0) continue;
            const int index = c->GetCarIndexById(id);
            const auto it = std::find(m_ownedCars.begin(), m_ownedCars.end(), index);
            // An id that is unknown or no longer owned is passed over, and its stand can be filled
            // in the next pass.
            if (index < 0 || it == m_ownedCars.end()) continue;
            const std::size_t k = static_cast<std::size_t>(it - m_ownedCars.begin());
            // A car listed twice in a damaged layout stands once.
            if (taken[k]) continue;
            PlaceCar(id, stand);
            taken[k] = true;
            ++placed;
        }
    }
    if (placed > 0) {
        // Owned cars without a saved stand go to the empty stands in fill order. If only the
        // second of three cars was saved, on stand 1, the first goes to stand 2 and the third to
        // stand 3.
        for (int stand : kFillOrder) {
            if (m_stands[stand - 1].car) continue;
            std::size_t k = 0;
            while (k < taken.size() && taken[k]) ++k;
            // Each owned car has been dealt with, so the remaining stands stay empty.
            if (k == taken.size()) break;
            PlaceCar(carIdOf(m_ownedCars[k]), stand);
            taken[k] = true;
        }
    } else {
        // Cars beyond the ninth get no stand here; CycleCar can still bring them out.
        const std::size_t count = std::min<std::size_t>(m_ownedCars.size(), kStandCount);
        for (std::size_t j = 0; j < count; ++j) {
            const int32_t id = carIdOf(m_ownedCars[j]);
            // Written ahead of PlaceCar, which updates the layout only on success, so the entry
            // exists even if the car cannot be placed.
            WriteLayout(kFillOrder[j], id);
            PlaceCar(id, kFillOrder[j]);
        }
    }

    zorvik::scene::CSceneManager* manager = sceneManager();
    for (int n = 1; n <= kStandCount; ++n) {
        ISceneNode* node = GetSlotNode(n);
        if (!node || !manager) continue;
        // The hit box below is placed from the absolute position, which has to be current before
        // it is read.
        node->updateAbsolutePosition();
        const std::string box = standName("cube%1d_node", n);
        for (int k = 0; k < kCornerCount; ++k) {
            // Being children of the stand's node, the corners can use the relative offsets of
            // kCorners. BuildSightLines finds them again by name, for example "cube4_node_0", so
            // both places must build the same name.
            ISceneNode* corner = manager->addSceneNode("empty", node);
            if (!corner) continue;
            corner->setName((box + "_" + std::to_string(k)).c_str());
            corner->setPosition(vector3df(kCorners[k][0], kCorners[k][1], kCorners[k][2]));
        }
        // The box spans 200 by 200 units around the stand and reaches 150 up from it. It is what
        // OnTouch tests, so an empty stand can be tapped too.
        ISceneNode* hit = AddCubeSceneNode(node->getAbsolutePosition(), vector3df(0.f, 0.f, 0.f),
                                           zorvik::core::aabbox3df(-100.f, 0.f, -100.f, 100.f, 150.f, 100.f), nullptr,
                                           nullptr);
        if (!hit) continue;
        hit->setName(box.c_str());
        hit->updateAbsolutePosition();
        rays().RegisterNode(hit);
        hit->setVisible(false);
        m_stands[n - 1].hitBox = hit;
    }
    garage_manager::saveProfile();
}

// Replaces whatever stands there and records the car in the layout. The node and the id are
// checked before the old car is deleted, so a bad request changes nothing. If the new car turns
// out to have no body, the old one is already gone and the layout entry keeps its previous value.
void GarageManager::PlaceCar(int32_t carId, int32_t stand) {
    if (stand < 1 || stand > kStandCount) return;
    ISceneNode* node = GetSlotNode(stand);
    CarManager* c = garage_manager::cars();
    const int index = c ? c->GetCarIndexById(carId) : -1;
    if (!node || index < 0) return;
    // A car standing there already leaves first, so the stand never holds a freed car.
    DeleteStandCar(stand);
    // Built without a scene, so its root node has to be added to the scene by hand below.
    auto* car = new RaceCar(index, nullptr, 0, true, 5, false, false, nullptr, -1, nullptr, nullptr);
    ISceneNode* body = carNode(car);
    zorvik::scene::CSceneManager* manager = sceneManager();
    if (!body || !manager) {
        delete car;
        return;
    }
    manager->getRootSceneNode()->addChild(body);
    // Clears bits 0 to 2 and keeps the rest: 0x2F becomes 0x28.
    car->m_flags &= ~7u;
    car->SetVisible(false);
    node->updateAbsolutePosition();
    // The body hangs under the scene root and not under the stand, so it needs the stand's
    // absolute position and rotation.
    body->setPosition(node->getAbsolutePosition());
    body->setRotation(absoluteRotation(node));
    body->updateAbsolutePosition(true);
    rays().RegisterNode(body);
    // The stand receives the car only after every step that can fail, so m_stands never holds a
    // half-placed one.
    m_stands[stand - 1].car = car;
    WriteLayout(stand, carId);
}

// The stand must be in 1 to 9, as it is not checked here. The layout is left alone, so callers
// that want the stand to stay empty must clear its entry themselves.
void GarageManager::DeleteStandCar(int32_t stand) {
    RaceCar*& slot = m_stands[stand - 1].car;
    RaceCar* car = slot;
    if (!car) return;
    // Both pointers to the car are dropped before the delete, so neither is left pointing at freed
    // memory.
    slot = nullptr;
    if (m_currentCar == car) m_currentCar = nullptr;
    if (ISceneNode* body = carNode(car)) {
        rays().UnregisterNode(body);
        if (body->getParent()) body->remove();
    }
    delete car;
}

// Deleting the cars does not touch the layout, so the same arrangement can be restored on the next
// visit.
void GarageManager::Clear() {
    garage_manager::saveProfile();
    for (int n = 1; n <= kStandCount; ++n) {
        Stand& s = m_stands[n - 1];
        if (s.hitBox) {
            rays().UnregisterNode(s.hitBox);
            if (s.hitBox->getParent()) s.hitBox->remove();
            s.hitBox = nullptr;
        }
        DeleteStandCar(n);
    }
    if (m_pWallsNode) m_pWallsNode->setTriangleSelector(nullptr);
    m_currentCar = nullptr;
    m_ownedCars.clear();
}

// Makes up to four lines from the camera to the stand's corners. The old lines go first, so a
// missing camera or stand node leaves the list empty, which IsSlotVisible reads as nothing in the
// way.
void GarageManager::BuildSightLines(int32_t stand) {
    m_sightLines.clear();
    zorvik::scene::ICameraSceneNode* camera = cameraNode();
    if (!camera || stand < 1 || stand > kStandCount) return;
    camera->updateAbsolutePosition();
    const vector3df eye = camera->getAbsolutePosition();
    const std::string box = standName("cube%1d_node", stand);
    ISceneNode* standNode = GetSlotNode(stand);
    for (int k = 0; k < kCornerCount && standNode; ++k) {
        ISceneNode* corner = standNode->getSceneNodeFromName((box + "_" + std::to_string(k)).c_str());
        if (!corner) continue;
        corner->updateAbsolutePosition();
        m_sightLines.emplace_back(eye, corner->getAbsolutePosition());
    }
}

// Answers true whenever the test cannot be made, so missing nodes or walls never hide a car.
// Otherwise a single unblocked line is enough, and the car counts as hidden only when walls cut
// all of them.
bool GarageManager::IsSlotVisible(int32_t stand, bool useDistanceShortcut) {
    zorvik::scene::ICameraSceneNode* camera = cameraNode();
    ISceneNode* node = GetSlotNode(stand);
    if (!camera || !node) return true;
    if (stand >= 4) {
        camera->updateAbsolutePosition();
        node->updateAbsolutePosition();
        const float d = camera->getAbsolutePosition().getDistanceFromSQ(node->getAbsolutePosition());
        // The limits are squared distances: 2000000 is about 1414 units, 5000000 about 2236 and
        // 7800000 about 2793. Within them a car counts as visible without any line being tested.
        // Stands 1 to 3 have no such limit and always go through the lines.
        if (useDistanceShortcut) {
            if (stand == 5 && d < 2000000.f) return true;
            if ((stand == 4 || stand == 6) && d < 5000000.f) return true;
            if (stand >= 7 && d < 7800000.f) return true;
        }
    }
    BuildSightLines(stand);
    zorvik::scene::ITriangleSelector* walls = m_pWallsNode ? m_pWallsNode->getTriangleSelector() : nullptr;
    zorvik::scene::CSceneManager* manager = sceneManager();
    zorvik::scene::CSceneCollisionManager* collision = manager ? manager->getSceneCollisionManager() : nullptr;
    // Without lines or walls to test there is nothing in the way.
    if (!walls || !collision || m_sightLines.empty()) return true;
    for (const line3df& line : m_sightLines) {
        vector3df point;
        zorvik::core::triangle3df triangle;
        if (!collision->getCollisionPoint(line, walls, point, triangle)) return true;
    }
    return false;
}

// With a walls node in the scene each car gets its own occlusion test. Without one, the car on the
// lowest occupied stand is shown and the others keep the visibility they had.
void GarageManager::UpdateCarVisibility() {
    if (zorvik::scene::ICameraSceneNode* camera = cameraNode()) camera->updateAbsolutePosition();
    if (findNode("collisionwalls_node")) {
        for (int n = 1; n <= kStandCount; ++n)
            if (ISceneNode* body = carNode(m_stands[n - 1].car)) body->setVisible(IsSlotVisible(n, true));
        return;
    }
    for (const Stand& s : m_stands)
        if (ISceneNode* body = carNode(s.car)) {
            body->setVisible(true);
            return;
        }
}

// Visibility is settled first, so a car hidden in this frame is not updated in it.
void GarageManager::UpdateCars() {
    UpdateCarVisibility();
    for (const Stand& s : m_stands) {
        ISceneNode* body = carNode(s.car);
        if (body && body->isVisible()) s.car->UpdateFrame(0, 0);
    }
}

// Counterpart of ActivateOverview, which puts the camera back into the pose kept here.
void GarageManager::StoreEyePose() {
    zorvik::scene::ICameraSceneNode* camera = cameraNode();
    if (!camera) return;
    camera->updateAbsolutePosition();
    m_eyePosition = camera->getAbsolutePosition();
    // The camera aims by its target: the rotation kept is the one that turns the eye's forward
    // onto the view direction.
    vector3df direction = camera->getTarget() - m_eyePosition;
    // A target lying on the eye gives no direction, and the previous rotation is then kept.
    if (direction.getLengthSQ() > 0.f) {
        direction.normalize();
        quaternion turn;
        turn.rotationFromTo(kEyeForward, direction);
        turn.normalize();
        // Stored in the form a node's rotation takes; lookDirection undoes the conjugate when the
        // pose is used.
        m_eyeRotation = conjugate(turn);
    }
}

void GarageManager::ActivateOverview() {
    Game* g = game();
    SceneCamera* camera = g ? g->GetActiveCamera() : nullptr;
    if (zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr) {
        node->setPosition(m_eyePosition);
        node->setRotation(m_eyeRotation);
        // The camera looks at its target, so the rotation alone would not aim it. With an unturned
        // eye at (0, 80, 0) the target is (0, 80, 100).
        node->setTarget(m_eyePosition + lookDirection(m_eyeRotation) * kEyeTargetDistance);
        node->updateAbsolutePosition();
    }
    // The camera's responses take the sliding value the showroom asks for.
    auto addResponse = [camera](ISceneNode* node, const vector3df& radius, const vector3df& gravity,
                                const vector3df& translation) {
        if (!camera) return;
        zorvik::scene::ICameraSceneNode* cam = camera->GetCameraNode();
        // AddCollisionResponse does not hand back what it made. A longer animator list shows that
        // one was added, and the last entry is then the one to adjust; with an unchanged list the
        // last entry would be some other animator.
        const std::size_t before = cam ? cam->getAnimators().size() : 0;
        camera->AddCollisionResponse(node, node->getName(), radius, gravity, translation);
        if (!cam || cam->getAnimators().size() == before) return;
        if (auto* response =
                dynamic_cast<zorvik::scene::ISceneNodeAnimatorCollisionResponse*>(cam->getAnimators().back()))
            response->setSlidingSpeed(kSlidingSpeed);
    };
    if (ISceneNode* floor = findNode("collisionfloor_node")) {
        // Only the floor's response has gravity, which pulls the camera down onto it; the walls'
        // response has none. Both nodes are then hidden, as they serve collision and not display.
        addResponse(floor, vector3df(10.f, 80.f, 10.f), vector3df(0.f, -9.81f, 0.f), vector3df(0.f, 80.f, 0.f));
        floor->setVisible(false);
    }
    if (ISceneNode* walls = findNode("collisionwalls_node")) {
        addResponse(walls, vector3df(100.f, 80.f, 100.f), vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 0.f));
        walls->setVisible(false);
        m_pWallsNode = walls;
        auto* mesh = dynamic_cast<zorvik::scene::IMeshSceneNode*>(FindMeshSceneNode(walls));
        if (mesh && mesh->getMesh()) {
            // The transforms are brought up to date before the selector is built on the mesh and
            // its node.
            walls->updateAbsolutePosition(true);
            mesh->updateAbsolutePosition();
            auto* selector =
                new zorvik::scene::COctTreeTriangleSelector(mesh->getMesh(), mesh, kWallsMinPolysPerNode, false);
            walls->setTriangleSelector(selector);
            // Gives up the reference from new; the walls node holds the selector from here on,
            // until Clear takes it away.
            selector->drop();
        }
    }
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlayMusic(kShowroomMusic);
    // Runs last because IsSlotVisible reports every stand as visible until the walls have their
    // selector.
    UpdateCarVisibility();
}

// Only a single key counts. A combination such as 5, up and left together, matches no case and
// gives (0, 0).
void GarageManager::KeyJoystick(uint32_t keys, float& x, float& y) {
    x = y = 0.f;
    switch (keys) {
    case 1: y = -1.f; break;
    case 2: y = 1.f; break;
    case 4: x = -1.f; break;
    case 8: x = 1.f; break;
    default: break;
    }
}

// Forwards the release of a key once and then goes quiet. After (1, 0), the first (0, 0) is sent
// so the camera stops, and the next (0, 0) is skipped because the last input was already zero.
void GarageManager::SendKeyJoystick(SceneCamera* camera, float x, float y) {
    if (!sKeyInputStarted) {
        sKeyInputStarted = true;
        sLastKeyX = sLastKeyY = 0.f;
    }
    if (x == 0.f && y == 0.f && sLastKeyX == 0.f && sLastKeyY == 0.f) return;
    if (camera) camera->SetMoveInput(x, y);
    sLastKeyX = x;
    sLastKeyY = y;
}

// Handles two things from the same touch: looking around, which follows one finger in rotated
// screen coordinates, and tapping a stand, which is tested with the coordinates as they came in.
void GarageManager::OnTouch(int32_t phase, int32_t x, int32_t y, int32_t touchId) {
    Game* g = game();
    int32_t rx = x, ry = y;
    if (g) g->RotatePointToOrientation(rx, ry);
    SceneCamera* camera = g ? g->GetActiveCamera() : nullptr;
    if (phase == 0) {
        // The first finger down owns the look until it lifts; others are ignored for looking.
        if (m_lookTouchId == -1) {
            m_lookTouchId = touchId;
            m_lookTouchX = rx;
            m_lookTouchY = ry;
        }
    } else if (phase == 1) {
        if (touchId == m_lookTouchId) {
            // The camera gets the movement since the previous event, so the stored point has to
            // advance after each one.
            if (camera) camera->SetLookDelta(static_cast<float>(rx - m_lookTouchX), static_cast<float>(ry - m_lookTouchY));
            m_lookTouchX = rx;
            m_lookTouchY = ry;
        }
    } else if (phase == 2) {
        if (touchId == m_lookTouchId) {
            m_lookTouchId = -1;
            m_lookTouchX = rx;
            m_lookTouchY = ry;
        }
    }

    const int32_t now = gameTime();
    if (phase != 2) {
        sTapRecord.phase = phase;
        sTapRecord.time = now;
        return;
    }
    // The record is shared by all fingers. With a last move at 5000, an end at 6500 is a drag and
    // is dropped, while an end at 7000 counts as a tap. An end right after a touch began is always
    // a tap.
    if (sTapRecord.phase == 1 && now - sTapRecord.time < kDragTapMs) return;
    for (int n = 1; n <= kStandCount; ++n) {
        ISceneNode* hit = m_stands[n - 1].hitBox;
        // Stands are tried in number order and the first one hit takes the tap, even if a later
        // box lies under the same point.
        if (!hit || !rays().IsNodeHit(x, y, hit, true)) continue;
        m_lastTappedStand = n;
        if (m_stands[n - 1].car)
            SelectCar(n, m_stands[n - 1].car);
        else
            ParkFirstFreeCar(n);
        return;
    }
}

// Opens the close-up, but only from the overview and for a car whose body is visible, so a
// repeated tap during a close-up has no effect.
void GarageManager::SelectCar(int32_t stand, RaceCar* car) {
    ISceneNode* body = carNode(car);
    if (currentState() != kOverviewState || !body || !body->isVisible()) return;
    // These stands may count as visible merely by being near, so the lines are tested again
    // without the distance shortcut. A car behind a wall cannot be picked this way.
    if ((stand == 5 || stand == 6 || stand == 8) && findNode("collisionwalls_node") && !IsSlotVisible(stand, false))
        return;
    m_currentStand = stand;
    ScriptManager::ManageInstance()->SetCameraAnimation(standName("car%1d_node_cam", stand).c_str(), "", "", nullptr);
    garage_manager::changeState(kCloseUpState);
    // Read from the stand after the state change, not taken from the argument.
    m_currentCar = m_stands[stand - 1].car;
    if (m_currentCar) ShowGarageCarStats(CarIndexOf(m_currentCar));
    // Starts the lock that OnCycleButton checks.
    m_selectionTime = gameTime();
}

// Takes the first owned car, in list order, whose id is in no layout entry. When all of them are
// standing, the tap does nothing.
void GarageManager::ParkFirstFreeCar(int32_t stand) {
    Profile* profile = GetCurrentProfile();
    if (!profile || stand < 1 || stand > kStandCount) return;
    for (int32_t index : m_ownedCars) {
        const int32_t id = carIdOf(index);
        bool standing = false;
        for (int n = 0; n < kStandCount && !standing; ++n) standing = profile->m_showroomLayout[2 * n] == id;
        if (standing) continue;
        PlaceCar(id, stand);
        garage_manager::saveProfile();
        // SelectCar applies its own checks, so a car can be parked without a close-up opening.
        if (RaceCar* car = m_stands[stand - 1].car) SelectCar(stand, car);
        return;
    }
}

// Replaces the car on the close-up's stand with its neighbour in the owned list, wrapping at both
// ends. Fewer than two owned cars leave nothing to step to.
void GarageManager::CycleCar(bool forward) {
    if (m_ownedCars.size() < 2 || !m_currentCar || m_currentStand < 1 || m_currentStand > kStandCount) return;
    const auto it = std::find(m_ownedCars.begin(), m_ownedCars.end(), CarIndexOf(m_currentCar));
    if (it == m_ownedCars.end()) return;
    const std::size_t count = m_ownedCars.size();
    std::size_t k = static_cast<std::size_t>(it - m_ownedCars.begin());
    // Adding count - 1 steps back without going below zero in unsigned arithmetic: with 4 cars, 0
    // becomes 3 % 4 = 3.
    k = forward ? (k + 1) % count : (k + count - 1) % count;
    const int32_t id = carIdOf(m_ownedCars[k]);

    // Found anew at each step. The car may already be on another stand, and that copy stays while
    // the player browses; LeaveCloseUp removes it only if browsing ends on this car.
    m_duplicateStand = 0;
    if (Profile* profile = GetCurrentProfile())
        for (int n = 1; n <= kStandCount; ++n)
            if (n != m_currentStand && profile->m_showroomLayout[2 * (n - 1)] == id) {
                m_duplicateStand = n;
                break;
            }

    // The stand is emptied before the car goes, so it never points at a freed car.
    RaceCar* old = m_currentCar;
    m_currentCar = nullptr;
    if (m_stands[m_currentStand - 1].car == old) {
        DeleteStandCar(m_currentStand);
    } else {
        // A current car that is not on the stand is taken out of the ray tests and the scene here,
        // in the same order as in DeleteStandCar.
        if (ISceneNode* body = carNode(old)) {
            rays().UnregisterNode(body);
            if (body->getParent()) body->remove();
        }
        delete old;
    }
    PlaceCar(id, m_currentStand);
    garage_manager::saveProfile();
    // Null when the placement failed, and then the buttons do nothing more in this close-up.
    m_currentCar = m_stands[m_currentStand - 1].car;
    if (m_currentCar) ShowGarageCarStats(CarIndexOf(m_currentCar));
}

// With a selection at 4000, presses up to 4999 are ignored and one at 5000 works.
void GarageManager::OnCycleButton(bool forward) {
    if (!m_currentCar || gameTime() - m_selectionTime < kCycleLockMs) return;
    CycleCar(forward);
}

// Settles the stepping: the car stays on the stand where the player chose it, and the other
// stand's id becomes 0, which SetUpScene reads as empty.
void GarageManager::LeaveCloseUp() {
    if (m_duplicateStand >= 1 && m_duplicateStand <= kStandCount) {
        DeleteStandCar(m_duplicateStand);
        if (Profile* profile = GetCurrentProfile()) profile->m_showroomLayout[2 * (m_duplicateStand - 1)] = 0;
    }
    m_duplicateStand = 0;
    garage_manager::changeState(kOverviewState);
}

// The HUD reads its arguments by position, so their order and number are fixed: 23 values for
// "set_car_stats" and three for "setCareerStuff". An index outside the catalogue leaves the panel
// as it was.
void ShowGarageCarStats(int32_t carIndex) {
    CarManager* c = garage_manager::cars();
    if (!c || carIndex < 0 || carIndex >= c->GetCarCount()) return;
    const char* maker = c->GetCarText(carIndex, 1, 0);
    const char* model = c->GetCarText(carIndex, 1, 1);
    char name[160];
    std::snprintf(name, sizeof name, "%s %s", maker ? maker : "", model ? model : "");
    // The texts stay in local strings until the HUD call is over, so the pointers given to the
    // values remain valid throughout it.
    const std::string nameText = name;
    const int32_t price = c->GetCarParam(carIndex, kParamPrice);
    const std::string priceText = money(price);
    std::vector<swfplayer::as_value> stats;
    stats.emplace_back(nameText.c_str());
    // Zeros fill positions 1 to 16, counted from 0, which puts the price at position 17.
    for (int k = 1; k <= 16; ++k) stats.emplace_back(0.0);
    stats.emplace_back(double(price));
    stats.emplace_back(priceText.c_str());
    stats.emplace_back(double(c->GetCarParam(carIndex, 1)));
    stats.emplace_back(double(c->GetCarState(carIndex)));
    stats.emplace_back(false);
    stats.emplace_back(double(c->GetCarParam(carIndex, kParamStars)));
    callHud("set_car_stats", stats.data(), static_cast<int32_t>(stats.size()));

    Profile* profile = GetCurrentProfile();
    // Without a profile the cash is shown as an amount of 0.
    const std::string cash = money(profile ? profile->m_money : 0);
    const swfplayer::as_value career[3] = {swfplayer::as_value(cash.c_str()),
                                           swfplayer::as_value(double(c->GetCarParam(carIndex, kParamStars))),
                                           swfplayer::as_value(0.0)};
    callHud("setCareerStuff", career, 3);
}
