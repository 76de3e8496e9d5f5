// A road traffic car: a LogicCar driven by a small controller that follows its traffic line,
// keeps its speed from the player's heading and the gaps to the cars ahead, changes lane when hit,
// blows up and despawns when hit again late in the lane change, plays pass-by sounds near the
// player and shows an explosion effect while it is wrecked. Owned by the TrafficManager.
// docs/traffic.md.
#pragma once

#include "race/LogicCar.h"

#include "vector3d.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zorvik::scene {
class ISceneNode;
}
namespace zorvik::collada {
class CSceneNodeAnimator;
}

// The traffic generators' state: one for the manager, one shared by every traffic car. Both draw
// forms advance the same state.
struct TrafficRandom {
    uint32_t state = 0;
    // state * 389569705 + 1196435762; the value is state >> 16 (0 to 65535).
    uint32_t First() {
        state = state * 389569705u + 1196435762u;
        return state >> 16;
    }
    // state * 1664525 + 1013904223; the value is (state >> 16) / 65535, 0 to 1.
    float Second() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 16) / 65535.f;
    }
};

// The millisecond part (0 to 999) of the current wall-clock time: the generators' default seed.
uint32_t TrafficStartupSeed();

// What traffic asks of areas that install their part later (sounds, camera). Each hook left unset
// does its default: no sound plays, the active camera of the game's scene answers the view tests.
// Driving actions go to race car 0 through the game's script manager; the debug line is drawn in
// colour 2 while the active camera of the car's scene (or the game's) follows the car.
struct TrafficHooks {
    // Sounds: a 3D sound by id at a position (looped or once, volume) giving a handle, -1 none;
    // whether a handle still plays; a handle moved; a handle stopped with a fade; a sound loaded;
    // a sound stopped and released; the game's sound switch.
    std::function<int(int soundId, const zorvik::core::vector3df& position, bool loop, float volume)> playSound3D;
    std::function<bool(int handle)> isSoundPlaying;
    std::function<void(int handle, const zorvik::core::vector3df& position)> setSoundPosition;
    std::function<void(int handle, int fadeMs)> stopSound;
    std::function<void(int soundId)> loadSound;
    std::function<void(int soundId)> stopAndReleaseSound;
    std::function<bool()> soundOn;
    // The active camera's position (false without an active camera) and whether it sees the car.
    std::function<bool(zorvik::core::vector3df& position)> cameraPosition;
    std::function<bool(const class TrafficCar& car)> cameraSees;
    // Race car 0 of the car's scene; default: the scene's (or the game's scene's) race car 0.
    std::function<LogicCar*()> raceCar0;
    // A debug text line; default: the on-screen debug queue.
    std::function<void(const std::string& text, int x, int y, int colour)> printDebug;
    // The screen height for the debug lines; default: the game's.
    std::function<int()> screenHeight;
};
TrafficHooks& GetTrafficHooks();

class TrafficCar : public LogicCar {
public:
    static constexpr int kDespawnMs = 2500;
    static constexpr int kLaneChangeMs = 675;
    static constexpr int kLateLaneChangeMs = 275;
    static constexpr int kPassByRepeatMs = 5000;
    static constexpr float kPassBySpeedDifference = 50.f;
    static constexpr float kPassByDistanceSq = 640000.f;
    static constexpr int kFirstLeftPassBy = 60;
    static constexpr int kFirstRightPassBy = 64;
    static constexpr float kDefaultBaseSpeed = 120.f;
    static constexpr float kSteerUnit = 0.0872665f; // 5 degrees
    static constexpr float kStepsPerSecond = 30.303f;
    static constexpr float kGroundPush = -297.171f;
    static constexpr float kVisibleDistanceSq = 225000000.f;
    static constexpr int kSpawnSettleMs = 3500;
    static constexpr int kDebugMode = 4;
    static constexpr const char* kExplosionFile = "fx_explosion_effect_01.bdae";
    static constexpr const char* kModelSuffix = "_IPAD2.bdae";

    // model: the vehicle's index in the traffic catalogue; carIndex: its place among the seven.
    TrafficCar(int model, TrackScene* scene, int carIndex);
    ~TrafficCar() override;

    // The shared generator of every traffic car.
    static TrafficRandom& Random();
    // The pass-by sound's variant comes from a generator of its own: whether the last pass-by still
    // plays follows the sound engine's clock, so its draws must never reach the race world's.
    static TrafficRandom& PassBySoundRandom();
    static void SetSeed(uint32_t seed) {
        Random().state = seed;
        PassBySoundRandom().state = seed;
    }

    // Main table.
    void Update(int dtMs) override { Drive(dtMs); }
    void UpdateControls(int dtMs) override;
    void SetMorphWeight(int channel, float weight) override;
    float GetMorphWeight(int channel) override;
    bool IsInactive() override { return !IsActive(); }
    void ResetRace() override;
    void SetEnabled(bool enabled) override;
    void OnHitByCar(LogicCar* other) override;
    bool CanBeHit() override;
    void RaceEventStep(int dtMs) override { OnPhysicsEvents(dtMs); }

    // Always true: a car of the traffic.
    virtual bool IsTrafficCar() const { return true; }
    virtual void OnPhysicsEvents(int dtMs);
    virtual void PrintDebug(int mode);

    // Places the car on a traffic line at position, heading along segment point of the line.
    void Place(bool reverse, bool openFlag, int line, int point, const zorvik::core::vector3df& position);
    void Drive(int dtMs);
    // The wanted speed (km/h) from the player's heading and the gaps to the cars ahead on the line.
    float ComputeTargetSpeed(bool includeClosing, float remaining);
    void StartDespawn();
    void UpdatePassBySound(LogicCar* other);
    void UpdateVisibility();
    bool IsVisibleToCamera() const;
    void SetShadowVisible(bool on);
    bool IsMarkedForRemoval() const { return m_bRemove; }
    int GetModel() const { return m_model; }
    bool IsSpecial() const { return m_bSpecial; }
    int GetDespawnCountdown() const { return m_despawnCountdownMs; }
    // The debug line of PrintDebug (mode 4), without printing it.
    std::string DebugLine();

    // Members, in declaration order.
    float m_laneChangeSteer = 0.f;
    int32_t m_model = 0;
    int32_t m_despawnCountdownMs = 0;
    int32_t m_hitTimeMs = 0;
    float m_baseSpeed = kDefaultBaseSpeed;
    int32_t m_passBySound = -1;
    int32_t m_passByTimerMs = kPassByRepeatMs;
    float m_laneChangeMs = 0.f;
    bool m_bSpecial = false;
    bool m_bDespawnAtLineEnd = false;
    bool m_bRemove = false;
    float m_lastSteer = 0.f;
    zorvik::scene::ISceneNode* m_explosionNode = nullptr;
    zorvik::collada::CSceneNodeAnimator* m_explosionAnimator = nullptr;
    bool m_bExplosionShown = false;
    // A near miss of the player's was scored on this car (the race car's driving actions).
    bool m_bScored = false;

private:
    void SpawnReset();
    void DespawnSteps();
    bool Hit() const { return m_hitKind != kHitNone; }
    bool Crashed() const { return (m_stateWord & kStateHalted) != 0; }
    LogicCar* RaceCar0() const;
    // The active camera of the car's scene (else the game's) follows this car.
    bool CameraFollows() const;
    void LoadModel();
    void LoadExplosion();
    void PlayExplosionClip(const char* clip);
};
