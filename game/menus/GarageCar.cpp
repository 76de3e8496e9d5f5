// The garage car of the main menu: the browsing order, the shown car and its background loading,
// the turntable, the orbiting camera with pitch and pinch zoom, and the car drawn inside the car
// selection movie.
#include "menus/GS_MenuMain.h"

#include "menus/FlashCharacterRect.h"
#include "menus/FlashDataBase.h"
#include "menus/GarageLoader.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"

#include "core/Game.h"
#include "core/StateStack.h"
#include "net/CNetworkClock.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "track/SceneCamera.h"

#include "IDevice.h"
#include "os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "swfplayer/character.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/render_handler.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/time.h>
#include <vector>

using namespace zorvik;

namespace {

namespace garage_car {
constexpr int32_t kHudMovie = 7;
} // namespace garage_car
constexpr int32_t kCarSelectionMovie = 8;
constexpr float kPi = 3.14159265f;
// Swipe pixels per radian per second of spin, and the fastest spin.
constexpr float kSpinDivisor = 40.f;
// The same 25.13 that m_turntable is created with as its highest rate. At 40 pixels per unit, a
// single move of about 1005 pixels reaches it.
constexpr float kMaxSpinSpeed = 8.f * kPi;
// The car selection's frame: the car this far before the camera (past its own offset), its top
// leant this much (radians) towards the camera, its middle this high above its origin.
constexpr float kCarSelectionDistance = 480.f;
constexpr float kCarSelectionLean = 0.35f;
constexpr float kCarMiddleHeight = 25.f;

namespace garage_car {
// Gives -1 without a state stack, which matches none of the state ids tested in this file.
int32_t stateId() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

bool networkGameActive() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}

CarManager* cars() { return CarManager::FindInstance(); }
} // namespace garage_car

// The seconds are widened to 64 bits before the multiplication, then the low 32 bits of the sum
// are kept. The result can be negative and has no meaning as a date; it serves for differences
// between two calls.
int32_t nowMs() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<int32_t>(static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000);
}

void showLoadingSymbol(bool on) {
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) {
        const swfplayer::as_value arg(on);
        movies->CallMethod(garage_car::kHudMovie, "_root", "show_loading_sym", &arg, 1);
    }
}

void resetDriverCaches() {
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) driver->restoreState();
}

} // namespace

// A null m_sortedCars is the mark for "not built yet". The list then stays as it is until
// BuildSortedCars runs again or UnloadGarage deletes it.
void GS_MenuMain::EnsureSortedCars() {
    if (!m_sortedCars) BuildSortedCars();
}

namespace {
// The catalogue indices of the cars in the garage's order; ids the catalogue has no car for are
// left out. `ids` gets the ids as the events list them.
std::vector<int32_t> SortedCarIndices(CarManager* carList, std::vector<int32_t>& ids) {
    // Without an event manager `ids` stays as the caller passed it, and both callers pass it
    // empty, so the order is empty too.
    if (EventManager* events = EventManager::FindInstance()) events->CollectCarsToUnlock(ids);
    std::vector<int32_t> indices;
    for (int32_t id : ids) {
        const int32_t index = carList ? carList->GetCarIndexById(id) : -1;
        if (index >= 0) indices.push_back(index);
    }
    return indices;
}
} // namespace

// Works out the order afresh instead of reading m_sortedCars, so it neither needs the list to be
// built nor moves the browsing position. The result is a catalogue index, not a car id; with no
// cars it is 0.
int32_t GS_MenuMain::FirstSortedCarIndex() const {
    std::vector<int32_t> ids;
    const std::vector<int32_t> indices = SortedCarIndices(garage_car::cars(), ids);
    return indices.empty() ? 0 : indices.front();
}

// Replaces the list and puts the browsing position on the profile's selected car. A selected car
// that is not in the list leaves the position at 0.
void GS_MenuMain::BuildSortedCars() {
    delete[] m_sortedCars;
    m_sortedCars = nullptr;
    m_sortedCount = 0;
    std::vector<int32_t> ids;
    CarManager* carList = garage_car::cars();
    const std::vector<int32_t> indices = SortedCarIndices(carList, ids);
    std::string before = "\n BEFORE: tmpListOfIDs[] = ";
    for (int32_t id : ids) before += " " + std::to_string(id);
    // At least one element is allocated even for an empty order, so that the pointer is not null
    // and EnsureSortedCars does not build again on each call. m_sortedCount stays 0 then, and
    // readers have to go by it.
    m_sortedCars = new int32_t[indices.empty() ? 1 : indices.size()];
    m_sortedCount = static_cast<int32_t>(indices.size());
    std::string between = "\n BETWEEN: m_sortedCars[] = ";
    for (int32_t i = 0; i < m_sortedCount; ++i) {
        m_sortedCars[i] = indices[static_cast<size_t>(i)];
        between += " " + std::to_string(m_sortedCars[i]);
    }
    os::Log::writef(1, "%s%s", before.c_str(), between.c_str());

    Profile* profile = GetCurrentProfile();
    m_position = 0;
    // The profile holds a car id while the list holds catalogue indices, so the id is translated
    // before the search. Without a selection (-1) the first car of the order is written to the
    // profile, again as an id (parameter 0).
    if (profile && profile->m_selectedCarId != -1 && carList) {
        const int32_t selected = carList->GetCarIndexById(profile->m_selectedCarId);
        for (int32_t i = 0; i < m_sortedCount; ++i)
            if (m_sortedCars[i] == selected) m_position = i;
    } else if (profile && carList && m_sortedCount > 0) {
        profile->m_selectedCarId = carList->GetCarParam(m_sortedCars[0], 0);
    }
}

// Makes the browsed car the selected one in the profile and in the game, whether or not it is
// bought. Both receive the id, not the catalogue index. With an empty list nothing is changed.
void GS_MenuMain::ApplySelectedCar() {
    EnsureSortedCars();
    CarManager* carList = garage_car::cars();
    if (!carList || m_sortedCount == 0) return;
    // SetPosition takes any number, so the position is brought back into the list here before it
    // is used as an index.
    if (m_position < 0 || m_position >= m_sortedCount) m_position = 0;
    const int32_t index = m_sortedCars[m_position];
    const int32_t id = carList->GetCarParam(index, 0);
    if (Profile* profile = GetCurrentProfile()) profile->m_selectedCarId = id;
    // The race reads the player's car by its id.
    if (Game* game = Game::GetInstance()) game->m_carIndices[0] = id;
    // State 3 is a bought car, as StepCar tests it too. Browsing over other cars leaves the last
    // owned position alone, so it remains a place to return to.
    if (carList->GetCarState(index) == 3) m_lastOwnedPosition = m_position;
}

// Afterwards no car is shown, which is the condition under which TakeOverReadyCar accepts the next
// one.
void GS_MenuMain::DetachShownCar() {
    if (!m_shownCar) return;
    // A car in the loader's cache belongs to the loader and is just taken out of the scene. One
    // that is not cached belongs to the menu and is deleted here.
    if (GarageLoader::Get().IsCached(m_shownCar))
        m_shownCar->DetachFromScene();
    else
        delete m_shownCar;
    m_shownCar = nullptr;
    m_shownCarIndex = -1;
}

// Selects the browsed car, updates its texts and panel, then brings the car itself by one of three
// ways: the car already shown is placed again, a car the loader has ready is attached at once, or
// nothing is shown until TakeOverReadyCar receives it in a later update.
void GS_MenuMain::ShowCar() {
    ApplySelectedCar();
    if (m_sortedCount == 0) return;
    CarManager* carList = garage_car::cars();
    const int32_t index = m_sortedCars[m_position];
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    if (carList) {
        const char* maker = carList->GetCarText(index, 1, 0);
        const char* model = carList->GetCarText(index, 1, 1);
        flash->SetString(FlashDataBase::FindVariable("manufacturerName"), maker ? maker : "");
        flash->SetString(FlashDataBase::FindVariable("modelName"), model ? model : "");
    }
    // Comes after both names are set, so that the movie is refreshed with the new car's maker and
    // model.
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->RefreshFlashData(garage_car::kHudMovie, 2);
    RefreshCarPanel(index);
    scene::ISceneNode* positionNode = FindSceneNode("Car_PositionOptions_node");

    GarageLoader& loader = GarageLoader::Get();
    if (m_shownCar && m_shownCarIndex == index) {
        // The car of this position again: placed again.
        m_shownCar->SetBodyVisible(false);
        m_shownCar->SetNodeName("SelectableMenuCar");
        m_shownCar->PlaceAt(positionNode);
        // The same half of the turntable value as in TakeOverReadyCar and UpdateTurntable, so the
        // car does not jump when it is placed again.
        m_shownCar->SetYaw(GetTurntableAngle() * 0.5f);
        m_shownCar->SetBodyVisible(true);
    } else {
        DetachShownCar();
        // The loader later hands over a car without its index, and TakeOverReadyCar takes the
        // index from here. It therefore has to be set before the request.
        m_requestedIndex = index;
        if (MenuCar* ready = loader.Request(m_position, m_sortedCars, m_sortedCount, positionNode)) {
            m_shownCar = ready;
            m_shownCarIndex = index;
            m_shownCar->AttachToScene();
        }
        m_loadStartMs = nowMs();
        loader.StartLoading();
    }
    m_needsPlacement = true;
    // The last car's pinch zoom is dropped. UpdateTurntable then moves the 0 into the new car's
    // own zoom range.
    m_zoomDistance = 0;
}

// Steps through the list as a ring: with 10 cars, a step of 1 from position 9 gives 10, which
// becomes 0, and a step of -1 from 0 gives 9.
void GS_MenuMain::StepCar(int32_t step) {
    EnsureSortedCars();
    if (m_sortedCount == 0) return;
    // The main menu shows only bought cars (its update goes back to the last one otherwise), so
    // there a step goes on to the next bought car; with no other one the shown car stays.
    CarManager* carList = garage_car::cars();
    const bool boughtOnly = garage_car::stateId() == 5 && carList;
    const int32_t start = m_position;
    // The count of tries ends the search even when the start is not met again, which can happen
    // because the start may itself be one of the positions a network game skips.
    for (int32_t tries = 0; tries < m_sortedCount; ++tries) {
        m_position += step;
        // In a network game these two positions are passed over with a second step, for example
        // from 0 over 1 to 2. The test looks at the position before it is wrapped round the ends
        // of the list.
        if (garage_car::networkGameActive() && (m_position == 1 || m_position == 25)) m_position += step;
        if (m_position < 0) m_position = m_sortedCount - 1;
        if (m_position >= m_sortedCount) m_position = 0;
        if (!boughtOnly || carList->GetCarState(m_sortedCars[m_position]) == 3 || m_position == start) break;
    }
    // The tries can run out on a car that is not bought; the position then goes back to where it
    // began.
    if (boughtOnly && carList->GetCarState(m_sortedCars[m_position]) != 3) m_position = start;
    // Runs even when the position has not changed; ShowCar then places the same car again.
    ShowCar();
}

void GS_MenuMain::PrevCar() { StepCar(-1); }

void GS_MenuMain::NextCar() { StepCar(1); }

// More than a getter: in state 11, with car id 45 or 46 at the browsing position, it first steps
// back by one car. That goes through ShowCar, so the selection changes and the result can be null
// while the new car loads. Callers should not keep a car pointer from before the call.
RaceCar* GS_MenuMain::GetShownCar() {
    CarManager* carList = garage_car::cars();
    if (garage_car::stateId() == 11 && m_sortedCars && carList && m_position >= 0 && m_position < m_sortedCount) {
        const int32_t id = carList->GetCarParam(m_sortedCars[m_position], 0);
        if (id == 45 || id == 46) PrevCar();
    }
    return m_shownCar ? m_shownCar->GetRaceCar() : nullptr;
}

void GS_MenuMain::PlaceCarAtGarageNode() {
    if (!m_shownCar) return;
    m_shownCar->PlaceAt(FindSceneNode("Car_PositionGarage01_node"));
    m_shownCar->SetNodeVisible(true);
}

// The car comes straight from the factory and does not pass through the loader's requests, so the
// menu owns it. It lives until the next call or UnloadGarage.
void GS_MenuMain::ShowAcademyCar(int32_t carIndex) {
    delete m_academyCar;
    m_academyCar = nullptr;
    if (carIndex == -1) return;
    m_academyCar = GarageLoader::Get().Factory().Build(carIndex, nullptr);
    if (!m_academyCar) return;
    m_academyCar->AttachToScene();
    m_academyCar->SetBodyVisible(true);
    m_academyCar->SetNodeVisible(true);
}

// TakeReady can report a finished load without a car. The arrival is noted even then, so the
// turntable starts over, but nothing is shown. A car that ShowCar got at once does not pass here,
// and the turntable keeps its angle.
void GS_MenuMain::TakeOverReadyCar() {
    MenuCar* car = nullptr;
    if (!m_shownCar && GarageLoader::Get().TakeReady(car)) {
        m_carArrived = true;
        if (car) {
            m_shownCar = car;
            m_shownCarIndex = m_requestedIndex;
            // The yaw is set before the car joins the scene, so it does not appear in another
            // direction first.
            car->SetYaw(GetTurntableAngle() * 0.5f);
            car->SetBodyVisible(true);
            resetDriverCaches();
            car->AttachToScene();
            car->SetNodeVisible(true);
        }
    }
}

// Called with the time since the last update. It turns the shown car, then applies the pitch
// gathered from keys and swipes, and last lets the camera glide to the zoom distance and height
// the car's parameters ask for.
void GS_MenuMain::UpdateTurntable(int dtMs) {
    const int32_t id = garage_car::stateId();
    Game* game = Game::GetInstance();
    if (m_carArrived) {
        // Done once for each arrival. The two starting values are about 1.005 for the still
        // turntable and -4.712 otherwise, and the car gets half of them as its yaw.
        ResetAnimatedValue(m_turntable, game && game->m_bStillTurntable ? 0.32f * kPi : kTurntableStart);
        m_carArrived = false;
    }
    showLoadingSymbol(m_shownCar == nullptr);
    // The value is applied before it is advanced, so the angle worked out on the next line shows
    // in the following update.
    if (m_shownCar) m_shownCar->SetYaw(m_turntable.value * 0.5f);
    UpdateAnimatedValue(m_turntable, dtMs);
    // In these two states the car turns but the camera is left alone. Pitch steps gathered
    // meanwhile are not used up; they wait for the first update in another state.
    if (id == 18 || id == 19) return;

    // Pitch from the keys and the vertical swipe.
    if (game) {
        // A held key adds one degree in each update, whatever dtMs is.
        const uint32_t keys = game->GetWord(KeyState::Held);
        if (keys & 1024u) m_pitchStep += 1.f;
        if (keys & 2048u) m_pitchStep -= 1.f;
    }
    m_pitchStep += m_pitchVelocity;
    m_pitchVelocity = 0.f;
    // The pitch is kept between -5 and 75 degrees, and the camera is turned by what is left after
    // the limit: at 74 with a step of 3 the pitch becomes 75 and the step 1.
    const float wanted = std::clamp(m_pitch + m_pitchStep, -5.f, 75.f);
    const float step = wanted - m_pitch;
    m_pitch = wanted;
    m_pitchStep = 0.f;
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    if (node && step != 0.f) {
        core::quaternion turn;
        turn.fromAngleAxis(step * kPi / 180.f * 0.5f, core::vector3df(1.f, 0.f, 0.f));
        core::quaternion rotation = node->getRotation() * turn;
        rotation.normalize();
        node->setRotation(rotation);
        scene::ISceneNode* target = node->getTargetNode();
        scene::ISceneNode* options = FindSceneNode("Car_PositionOptions_node");
        if (target && options) {
            const float d = target->getAbsolutePosition().getDistanceFrom(options->getAbsolutePosition());
            const float p = m_pitch * kPi / 180.f;
            // The camera moves on a circle of radius d around the point (0, 0, -d), so pitch 0 is
            // the position (0, 0, 0) and the distance to that point stays the same at every pitch.
            node->setPosition(core::vector3df(0.f, std::sin(p) * d, std::cos(p) * d - d));
        }
    }

    // Zoom from the pinch, limited by the car's parameters.
    CarManager* carList = garage_car::cars();
    // The parameters are those of the selected car, not of the shown one, so the limits already
    // fit the new car while it is still loading.
    int32_t carIndex = game ? (carList ? carList->GetCarIndexById(game->m_carIndices[0]) : 0) : 0;
    // An id the catalogue does not know falls to index 0. The inner max keeps the upper bound from
    // going below the lower one when the catalogue is empty.
    if (carList) carIndex = std::clamp(carIndex, 0, std::max(0, carList->GetCarCount() - 1));
    auto param = [&](int n) { return carList && carList->GetCarCount() > 0 ? carList->GetCarParam(carIndex, n) : 0; };
    const int32_t zoomMax = param(23), zoomMin = param(24);
    // The lower limit is applied last and wins should the two ever cross. OnGarageTouch adds to
    // the distance without a limit and relies on this line.
    m_zoomDistance = std::max(std::min(m_zoomDistance, zoomMax), zoomMin);
    const float targetOffset[3] = {0.f, static_cast<float>(param(25)), static_cast<float>(m_zoomDistance - param(22))};
    // The share of the remaining way covered in this update: 30 ms cover a tenth of it, 300 ms or
    // more all of it.
    const float fraction = std::min(1.f, static_cast<float>(dtMs) / 300.f);
    float delta[3];
    for (int k = 0; k < 3; ++k) {
        delta[k] = (targetOffset[k] - m_cameraOffset[k]) * fraction;
        m_cameraOffset[k] += delta[k];
    }
    if (node && (delta[0] != 0.f || delta[1] != 0.f || delta[2] != 0.f)) {
        core::vector3df move(delta[0], delta[1], delta[2]);
        // The offset is in the camera's own axes, so it is turned by the camera's rotation;
        // zooming then goes along the view even when the camera is pitched.
        move = node->getRotation() * move;
        node->setPosition(node->getPosition() + move);
    }
}

// Brings the pitch back to level at 0.18 degrees per millisecond, so 75 degrees take about 417 ms.
// The step is never larger than the pitch that remains, so it ends at exactly 0 and the early
// return takes over.
void GS_MenuMain::UpdatePitchEasing(int dtMs) {
    if (m_pitch == 0.f) return;
    const float most = 0.18f * static_cast<float>(dtMs);
    const float step = std::clamp(-m_pitch, -most, most);
    m_pitch += step;
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    if (!node) return;
    core::quaternion turn;
    turn.fromAngleAxis(step * kPi / 180.f * 0.5f, core::vector3df(1.f, 0.f, 0.f));
    core::quaternion rotation = node->getRotation() * turn;
    rotation.normalize();
    node->setRotation(rotation);
    const float p = m_pitch * kPi / 180.f;
    // The same circle as in UpdateTurntable, with a fixed radius of 622. At a pitch of 30 degrees
    // the position is about (0, 311, -83).
    node->setPosition(core::vector3df(0.f, 622.f * std::sin(p), 622.f * std::cos(p) - 622.f));
}

bool GS_MenuMain::OnGarageTouch(int phase, int x, int y, int slot) {
    Game* game = Game::GetInstance();
    // Has to come before anything reads x and y: the car area and the stored touch points are all
    // in turned coordinates.
    if (game) game->RotatePointToOrientation(x, y);
    const int32_t id = garage_car::stateId();
    int32_t w = 0, h = 0;
    Game::GetViewSize(w, h);
    if (h <= 0) h = 1;
    // In state 15 the whole screen counts as the car. Elsewhere it is the band between the two
    // percentages, both ends included: at a height of 640, y from 250 to 512.
    const bool onCar = id == 15 || (y * 100 >= kGarageTouchTop * h && y * 100 <= kGarageTouchBottom * h);
    auto pinch = [&] {
        // Without this test, looking up slot -1 in the map would insert an entry, and the touch
        // counts taken from the map's size would be wrong.
        if (m_trackedTouches[0] < 0 || m_trackedTouches[1] < 0) return 0.f;
        const auto a = m_touches[m_trackedTouches[0]], b = m_touches[m_trackedTouches[1]];
        const float dx = static_cast<float>(a.first - b.first), dy = static_cast<float>(a.second - b.second);
        return std::sqrt(dx * dx + dy * dy);
    };
    switch (phase) {
    case 0: {
        // A touch that begins off the car is not stored, so its later moves are ignored too, even
        // when it slides onto the car.
        if (!onCar) return m_touches.size() > 1;
        m_lastX = x;
        m_lastY = y;
        m_verticalAccumulator = 0;
        // A finger on the car ends the spin of an earlier swipe: the rate falls to the idle speed
        // and the turntable is held.
        m_turntable.rate = m_turntable.floorRate;
        m_dragging = true;
        m_turntable.held = 1;
        m_touches[slot] = {x, y};
        // The first two fingers are tracked for the pinch. A third one is stored in the map but
        // finds no free place here.
        for (int& t : m_trackedTouches)
            if (t == -1 || t == slot) {
                t = slot;
                break;
            }
        // Sets the distance that the first move is compared with, so the zoom does not jump when
        // the second finger lands.
        if (m_trackedTouches[0] >= 0 && m_trackedTouches[1] >= 0) m_pinchDistance = pinch();
        return m_touches.size() > 1;
    }
    case 1: {
        auto it = m_touches.find(slot);
        if (it == m_touches.end()) return m_touches.size() > 1;
        it->second = {x, y};
        if (m_touches.size() == 2 && m_trackedTouches[0] >= 0 && m_trackedTouches[1] >= 0) {
            const float distance = pinch();
            // Fingers moving apart lower the zoom distance: from 100 to 110 pixels gives 4 * -10 =
            // -40.
            m_zoomDistance += static_cast<int32_t>(4.f * (m_pinchDistance - distance));
            m_pinchDistance = distance;
        }
        // m_lastX and m_lastY are shared by all touches, so with two fingers down the differences
        // would mix them. Spin and pitch therefore react to a single finger.
        const bool single = m_touches.size() == 1;
        m_verticalAccumulator += y - m_lastY;
        // Slow vertical moves add up until they reach 6 pixels: three moves of 2 give 6 / 5 = 1.2
        // degrees, and the count starts again. The next UpdateTurntable that handles pitch uses
        // the value once.
        if (single && std::abs(m_verticalAccumulator) >= 6) {
            m_pitchVelocity = static_cast<float>(m_verticalAccumulator) / 5.f;
            m_verticalAccumulator = 0;
        } else {
            m_pitchVelocity = 0.f;
        }
        const int32_t dx = x - m_lastX;
        // Sideways, each move counts by itself: 5 pixels or less since the last event do not
        // change the spin.
        if (single && std::abs(dx) > 5) {
            const bool direction = dx > 0;
            // A swipe against the current direction first drops to the idle speed, so the old spin
            // is not carried over into the new direction.
            if (direction != m_spinDirection) m_turntable.rate = m_turntable.floorRate;
            m_spinDirection = direction;
            m_turntable.direction = direction ? AnimatedValue::kGrow : AnimatedValue::kShrink;
            // A move of 80 pixels gives a rate of 2.
            SetAnimatedValueRate(m_turntable, std::min(std::abs(static_cast<float>(dx)) / kSpinDivisor, kMaxSpinSpeed));
            m_turntable.moved = 1;
        }
        m_lastX = x;
        m_lastY = y;
        return m_touches.size() > 1;
    }
    case 2: {
        m_touches.erase(slot);
        for (int& t : m_trackedTouches)
            if (t == slot) t = -1;
        if (m_touches.size() < 2) m_pinchDistance = 0.f;
        if (m_touches.empty()) {
            // The idle speed returns when the last finger is lifted, or becomes 0 for the still
            // turntable. Until then the turntable stays held, even if one of several fingers has
            // gone.
            m_turntable.floorRate = game && game->m_bStillTurntable ? 0.f : kPi / 16.f;
            m_turntable.held = 0;
        }
        m_dragging = false;
        m_pitchVelocity = 0.f;
        m_lastX = m_lastY = 0;
        m_verticalAccumulator = 0;
        return m_touches.size() > 1;
    }
    default:
        return m_touches.size() > 1;
    }
}

namespace {

// `user` is the menu that InstallRenderCarCallbacks registered. When no rectangle can be found for
// the character, null is passed and the car is drawn over the whole view.
void renderCarCallback(const swfplayer::display_info& info, void* user) {
    FlashScreenRect frame;
    if (auto* menu = static_cast<GS_MenuMain*>(user)) menu->RenderCarInCharacter(CharacterScreenRect(info, frame) ? &frame : nullptr);
}

} // namespace

void GS_MenuMain::InstallRenderCarCallbacks() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(kCarSelectionMovie) : nullptr;
    if (!movie || !movie->GetRootMovie()) return;
    const auto& found = movie->FindCharacters(static_cast<swfplayer::character*>(movie->GetRootMovie()), "RenderCar", 0);
    // The loop works on a copy, so it does not depend on the search result while callbacks are
    // being set.
    std::vector<swfplayer::character*> characters(found.begin(), found.end());
    for (swfplayer::character* ch : characters) movie->SetCharacterDisplayCallback(ch, renderCarCallback, this);
}

// Borrows the scene's camera, render target and car node for one draw inside the movie. Whatever
// is changed on them is saved first and put back afterwards, and each way out after
// begin_external_drawing has to call end_external_drawing.
void GS_MenuMain::RenderCarInCharacter(const FlashScreenRect* frame) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(kCarSelectionMovie) : nullptr;
    Game* game = Game::GetInstance();
    IDevice* device = game ? game->GetDevice() : nullptr;
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!movie || !driver) return;
    swfplayer::render_handler* handler = swfplayer::get_render_handler();
    if (handler) handler->begin_external_drawing();
    // Only the depth is cleared: the picture drawn so far stays, and its depth values cannot hide
    // the car.
    driver->clearBuffers(video::ECB_DEPTH);
    if (!m_shownCar) {
        showLoadingSymbol(true);
        if (handler) handler->end_external_drawing();
        return;
    }
    showLoadingSymbol(false);
    scene::ISceneNode* carNode = m_shownCar->GetNode();
    auto* manager = dynamic_cast<GameSceneManager*>(game->GetSceneManager());
    // The camera the scene draws with.
    scene::ICameraSceneNode* node = manager ? manager->getActiveCamera() : nullptr;
    video::IRenderTarget* target = driver->getCurrentRenderTarget();
    if (node && carNode && manager) {
        CarManager* carList = garage_car::cars();
        // An index beyond the catalogue becomes -1, for which every parameter reads as 0.
        const int32_t index = carList && m_shownCarIndex < carList->GetCarCount() ? m_shownCarIndex : -1;
        auto param = [&](int n) { return index >= 0 ? static_cast<float>(carList->GetCarParam(index, n)) : 0.f; };
        // The frame is a view of its own: the camera's picture fills the character's rectangle,
        // and the car stands on its axis as far ahead as the car selection asks, its top leant
        // towards the camera so that the frame shows it from a little above.
        core::vector3df offset(param(20), param(21) - kCarMiddleHeight, -param(19));
        if (garage_car::stateId() >= 18 && garage_car::stateId() <= 20) offset.Z += kCarSelectionDistance;
        const core::recti viewport = target ? target->getViewport() : core::recti();
        const f32 aspect = node->getAspectRatio();
        const bool scissor = driver->getScissorTestEnable();
        const core::recti scissorRect = driver->getScissorRect();
        if (frame && target) {
            const core::recti rect(frame->x0, frame->y0, frame->x1, frame->y1);
            target->setViewport(rect);
            // The camera's aspect ratio has to match the frame, or the car would look stretched: a
            // frame of 300 by 150 needs 2.
            node->setAspectRatio(static_cast<f32>(frame->Width()) / static_cast<f32>(frame->Height()));
            driver->setScissorRect(rect);
            driver->setScissorTestEnable(true);
        }
        // Camera space as the view draws it (the inverse of the camera's view matrix).
        core::matrix4 toWorld;
        node->getViewMatrix().getInverse(toWorld);
        core::vector3df place = offset;
        toWorld.transformVect(place);
        // The first row of the inverse view matrix is the camera's right axis in the world.
        // Turning the car about it leans the car towards the viewer whatever its turntable angle
        // is.
        core::vector3df right(toWorld[0], toWorld[1], toWorld[2]);
        right.normalize();
        // The turntable keeps turning it; the garage keeps the car where it was.
        const core::vector3df position = carNode->getPosition();
        const core::quaternion rotation = carNode->getRotation();
        core::quaternion lean;
        lean.fromAngleAxis(-kCarSelectionLean, right);
        core::quaternion shown = rotation * lean;
        shown.normalize();
        carNode->setPosition(place);
        carNode->setRotation(shown);
        // The node is made visible for this draw even if the garage hides it, so the earlier state
        // is remembered.
        const bool visible = carNode->isVisible();
        carNode->setVisible(true);
        // The car's parts follow it (the whole subtree), for this draw and back again after it.
        carNode->updateAbsolutePosition(true);
        manager->drawAll(carNode, true, false, true);
        // In the car selection the car is seen only in its frame.
        carNode->setVisible(visible && (garage_car::stateId() < 18 || garage_car::stateId() > 20));
        carNode->setPosition(position);
        carNode->setRotation(rotation);
        carNode->updateAbsolutePosition(true);
        // The frame's own render rebuilds its lists without the car.
        manager->requestRefresh();
        // The same condition as where they were changed, so the saved values go back exactly when
        // the frame's own were set.
        if (frame && target) {
            target->setViewport(viewport);
            node->setAspectRatio(aspect);
            driver->setScissorRect(scissorRect);
            driver->setScissorTestEnable(scissor);
        }
    }
    if (handler) handler->end_external_drawing();
}

// The order matters: the loader is stopped and waited for before any car is deleted, since it may
// still be working on one.
void GS_MenuMain::UnloadGarage() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    // The next scene's textures are committed as they load.
    if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr)
        driver->setOption(video::EDO_FORCE_COMMIT_TEXTURE, true);
    GarageLoader& loader = GarageLoader::Get();
    loader.Abort();
    GarageLoader::PumpUntilIdle(GetMenuMainHooks().pumpDevice);
    // Must come before the cache is emptied. DetachShownCar asks the loader whether the car is
    // cached; afterwards the answer would be no, and a car already deleted would be deleted again.
    DetachShownCar();
    loader.DeleteCache(nullptr);
    delete m_academyCar;
    m_academyCar = nullptr;
    delete[] m_sortedCars;
    // Null makes EnsureSortedCars build the list again when the garage is next used.
    m_sortedCars = nullptr;
    m_sortedCount = 0;
    RemoveGarageExtras();
    if (sDriverType == 1)
        if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->SelectEffect(0);
}
