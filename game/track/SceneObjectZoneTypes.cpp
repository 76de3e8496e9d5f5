/*
 * Applies track settings to navigation lines at load, and lets zones start jump views, sounds and
 * weather changes as cars pass. The line settings are written straight into the shared lines, so
 * those must exist before the settings load. The sound and weather zones do much of their work
 * inside the range test itself, and some of them return false on purpose so that no trigger
 * follows. Sounds, weather and the jump camera position go through the service hooks. The jump
 * trigger and the positional sound zones each keep their own random state.
 */
#include "track/SceneObjectZoneTypes.h"

#include "race/LogicCar.h"
#include "render/WeatherManager.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"

#include "core/Game.h"

#include "os.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <string>

using zorvik::core::vector3df;

namespace {

namespace zone_types {
constexpr float kDefaultViewRangeSq = 9.0e8f;
} // namespace zone_types
// A scale of 50 gives a zone radius of 500.
constexpr float kZoneRadiusPerScale = 10.f;

// Starts at 0 until SetSeed is called, so equal seeds repeat the same draws. The sound zones have
// a separate state, so their draws do not shift the jump sequence.
uint32_t& jumpRandomState() {
    static uint32_t state = 0;
    return state;
}

uint32_t& soundZoneRandomState() {
    static uint32_t state = 0;
    return state;
}

namespace zone_types {
double distanceSq(const vector3df& a, const vector3df& b) {
    // Each coordinate is widened before subtracting, so large track positions keep their precision
    // when squared.
    const double x = static_cast<double>(a.X) - b.X, y = static_cast<double>(a.Y) - b.Y, z = static_cast<double>(a.Z) - b.Z;
    return x * x + y * y + z * z;
}
} // namespace zone_types

// The zone of 10 x scale x around the instance's position holds the car (strictly inside).
bool inScaledZone(const SceneObject& objects, int instance, const LogicCar& car) {
    const double r = static_cast<double>(kZoneRadiusPerScale) * objects.GetInstanceScale(instance).X;
    return zone_types::distanceSq(car.m_position, objects.GetInstancePosition(instance)) < r * r;
}

int scaledZoneRadius(const SceneObject& objects, int instance) {
    // The fraction is dropped: scale 12.34 reports 123, while inScaledZone tests against 123.4.
    // Just the X scale counts.
    return static_cast<int>(kZoneRadiusPerScale * objects.GetInstanceScale(instance).X);
}

// The navigation line a setting names; -1, with a log line, when the track has none of that name.
int settingLine(const SceneObject& objects, int instance, const char* kind) {
    const char* name = objects.GetInstanceString(instance, 0);
    const NavLineManager* lines = NavLineManager::FindInstance();
    const int n = lines && name ? lines->FindLineByName(name) : -1;
    if (n < 0 || !lines->GetLine(n))
        zorvik::os::Log::writef(2, "%s: the setting %d names the line \"%s\", which the track lacks; it is skipped", kind,
                                instance, name ? name : "");
    // A result of 0 or more means that GetLine finds the line, which is why the callers use the
    // pointer without another check.
    return n < 0 || !lines || !lines->GetLine(n) ? -1 : n;
}

} // namespace

float SceneObjectType9::GetVisibleRangeSq(int, const vector3df&) const {
    return PickupVisibleRangeSq(sceneobj::DeviceModel());
}

float SceneObjectType13::GetVisibleRangeSq(int instance, const vector3df&) const {
    const int32_t hundreds = GetInstanceInt(instance, 4);
    if (hundreds == -1) return zone_types::kDefaultViewRangeSq;
    // A setting of 150 means 15000 units and returns 2.25e8, as the result is a squared distance.
    // The -1 case above returns 30000 squared.
    const float range = static_cast<float>(hundreds) * 100.f;
    return range * range;
}

// ---- line settings ----

void SceneObjectType15::OnInstanceLoaded(int instance) {
    const int n = settingLine(*this, instance, "SceneObjectType15");
    if (n < 0) return;
    // The line is shared, so when two settings name the same line, the one loaded last wins.
    NavLine* line = NavLineManager::FindInstance()->GetLine(n);
    // Each value by its own kind: a percentage or a boolean, a name or a boolean's one character.
    if (FindAttribute(instance, 1, Attribute::KIND_INT))
        line->choicePercent = GetInstanceInt(instance, 1);
    else
        line->choicePercent = GetInstanceBool(instance, 1) ? 1 : 0;
    // A name whose character is zero is no condition: the cars read that as an empty name.
    if (const char* name = GetInstanceString(instance, 2))
        line->shortcutName = name;
    else if (GetInstanceBool(instance, 2))
        line->shortcutName = std::string(1, '\1');
    else
        line->shortcutName.clear();
    line->discovered = GetInstanceBool(instance, 3) ? 1 : 0;
}

void SceneObjectType16::OnInstanceLoaded(int instance) {
    const int n = settingLine(*this, instance, "SceneObjectType16");
    if (n < 0) return;
    // These values replace whatever the line held before; a setting without a matching line has
    // already returned above.
    NavLine* line = NavLineManager::FindInstance()->GetLine(n);
    line->trafficCount = GetInstanceInt(instance, 1);
    line->trafficModel = GetInstanceInt(instance, 2);
    line->openLine = GetInstanceBool(instance, 3) ? 1 : 0;
}

// ---- jump trigger ----

void SceneObjectType18::SetSeed(uint32_t seed) { jumpRandomState() = seed; }
uint32_t SceneObjectType18::GetSeed() { return jumpRandomState(); }

void SceneObjectType18::OnTriggered(int instance, LogicCar* car) {
    if (!car || sceneobj::NetworkGameActive() || sceneobj::MultiplayerRace()) return;
    // Draws 0 to 14 pass, 15 in 100. The draw comes before the speed test, so a car that is too
    // slow uses one up too; swapping the two would change the sequence for a given seed.
    if (sceneobj::NextGameRandom(jumpRandomState()) % 100 > kChanceLimit) return;
    // A car at exactly the minimum speed passes.
    if (sceneobj::CarSpeed(car) < static_cast<float>(GetInstanceInt(instance, 3))) return;
    const int32_t id = GetInstanceInt(instance, 6);
    // With id -1 the camera keeps the position it has, and the jump view still starts.
    if (id != -1 && cameraPositions) {
        const SceneObjectServices& s = GetSceneObjectServices();
        for (int k = 0; k < cameraPositions->GetInstanceCount(); ++k) {
            // The loop does not stop at a match, so of several positions with the same id the last
            // one counts.
            if (cameraPositions->GetInstanceInt(k, JumpCamPosition::kIdParam) != id) continue;
            const vector3df position = cameraPositions->GetInstancePosition(k);
            if (s.setJumpPosition) {
                s.setJumpPosition(position);
            } else if (Game* game = Game::GetInstance()) {
                if (SceneCamera* camera = game->GetActiveCamera()) camera->m_jumpPosition = position;
            }
        }
    }
    // Comes last, so that the jump position is already in place when the state changes.
    sceneobj::ChangeState(kJumpState, 0, 1);
}

// ---- sound zones ----

void SceneObjectType21::SetSeed(uint32_t seed) { soundZoneRandomState() = seed; }
uint32_t SceneObjectType21::GetSeed() { return soundZoneRandomState(); }

int SceneObjectType21::GetRange(int instance) const { return scaledZoneRadius(*this, instance); }

void SceneObjectType21::OnInstanceLoaded(int instance) {
    // Grows to fit the instance and leaves the other flags as they are, so the loading order does
    // not matter.
    if (looping.size() <= static_cast<size_t>(instance)) looping.resize(static_cast<size_t>(instance) + 1, false);
    looping[static_cast<size_t>(instance)] = false;
}

bool SceneObjectType21::IsLoopPlaying(int instance) const {
    // An index outside the list counts as not playing.
    return instance >= 0 && static_cast<size_t>(instance) < looping.size() && looping[static_cast<size_t>(instance)];
}

void SceneObjectType21::StopLoops() {
    const SceneObjectServices& s = GetSceneObjectServices();
    for (size_t i = 0; i < looping.size(); ++i) {
        if (!looping[i]) continue;
        // The flag is cleared before the item is looked up, so a zone without an item, a sound or
        // a stop service also ends as not playing.
        looping[i] = false;
        const sAnimatedObjectItem* item = GetItem(static_cast<int>(i));
        if (item && item->soundId != -1 && s.stopSound) s.stopSound(item->soundId, kLoopFadeMs);
    }
}

void SceneObjectType21::ResetInstances() {
    // StopLoops reads the sound ids from the items, so it runs before the base class resets them.
    StopLoops();
    SceneObject::ResetInstances();
}

bool SceneObjectType21::IsCarInRange(int, int instance, sAnimatedObjectItem* item, LogicCar* car) {
    if (!car || !item) return false;
    const bool in = inScaledZone(*this, instance, *car);
    // One-shot zone: the result tells whether the car is inside. A sound is chosen only above the
    // minimum speed, and a negative minimum lets any speed through.
    if (!GetInstanceBool(instance, 5)) {
        const int32_t minimum = GetInstanceInt(instance, 3);
        if (in && (minimum < 0 || sceneobj::CarSpeed(car) > static_cast<float>(minimum))) {
            // The id is looked up by name each time, so the variant offset added below never piles
            // up on an earlier one.
            int32_t id = sceneobj::FindSoundId(GetInstanceString(instance, 1));
            const int32_t variants = GetInstanceInt(instance, 2);
            if (variants >= 1) {
                const int32_t draw = static_cast<int32_t>(sceneobj::NextGameRandom(soundZoneRandomState())) % variants;
                // The variants must have consecutive ids: base 40 with 3 variants gives 40, 41 or
                // 42. An unknown name stays -1, though the draw is still used up.
                if (id != -1) id += draw;
            }
            item->soundId = id;
        }
        return in;
    }
    // The looping zone never fires: its sound follows the player's car in and out.
    const SceneObjectServices& s = GetSceneObjectServices();
    const size_t i = static_cast<size_t>(instance);
    if (i >= looping.size()) looping.resize(i + 1, false);
    const vector3df position = GetInstancePosition(instance);
    if (in) {
        // The flag marks the moment of entry: the sound starts once, and later calls only move it
        // to the zone's position. The flag is set even without a sound, so the exit branch still
        // runs as usual.
        if (!looping[i]) {
            looping[i] = true;
            if (item->soundId != -1 && s.playLoopSound3D) s.playLoopSound3D(item->soundId, position, 1.f);
        } else if (item->soundId != -1 && s.setSoundPosition) {
            s.setSoundPosition(item->soundId, position);
        }
    } else if (looping[i]) {
        looping[i] = false;
        if (item->soundId != -1 && s.stopSound) s.stopSound(item->soundId, kLoopFadeMs);
    }
    return false;
}

void SceneObjectType21::Clear() {
    // The loops must stop while both the flags and the items still exist; after either is cleared,
    // their sounds could no longer be found.
    StopLoops();
    looping.clear();
    SceneObject::Clear();
}

int SceneObjectType22::GetRange(int instance) const { return scaledZoneRadius(*this, instance); }

bool SceneObjectType22::IsCarInRange(int, int instance, sAnimatedObjectItem* item, LogicCar* car) {
    // Leaving the zone does nothing, so the ambience goes on until the car enters a zone with the
    // same sound whose setting 5 is false.
    if (!car || !item || !inScaledZone(*this, instance, *car) || item->soundId == -1) return false;
    const SceneObjectServices& s = GetSceneObjectServices();
    if (!GetInstanceBool(instance, 5)) {
        if (s.stopSound) s.stopSound(item->soundId, kStopFadeMs);
    } else if (!(s.isSoundPlaying && s.isSoundPlaying(item->soundId)) && s.playLoopSound) {
        s.playLoopSound(item->soundId);
    }
    return false;
}

// ---- weather zones ----

bool SceneObjectType23::IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) {
    // Other cars leave before the base range test, so they cannot affect the zone through it.
    if (!car || !car->IsLocalPlayer()) return false;
    const bool in = SceneObject::IsCarInRange(timeMs, instance, item, car);
    if (!in) return false;
    const int32_t minimum = GetInstanceInt(instance, GetMinimumSpeedParam());
    if (minimum < 0 || sceneobj::CarSpeed(car) > static_cast<float>(minimum)) {
        const int k = GetWeatherKindParam();
        // The first three values sit side by side from the kind position, 1 to 3 by default. A
        // subclass that moves the kind moves all three, while angle and wind have their own
        // positions.
        const int32_t v[5] = {GetInstanceInt(instance, k), GetInstanceInt(instance, k + 1), GetInstanceInt(instance, k + 2),
                              GetInstanceInt(instance, GetWeatherAngleParam()),
                              GetInstanceInt(instance, GetWeatherWindParam())};
        const SceneObjectServices& s = GetSceneObjectServices();
        // The hook takes the place of the weather manager. With neither present the weather stays
        // as it is, and the zone still reports the car.
        if (s.setWeather)
            s.setWeather(v[0], v[1], v[2], v[3], v[4]);
        else if (CWeatherManager* weather = CWeatherManager::FindInstance())
            weather->SetWeather(v[0], v[1], v[2], v[3], v[4]);
    }
    return true;
}
