// What a race car's race state and frame ask of areas that install their part later: the track
// scene (protection flag, rank images, pause look, car light), road traffic, the
// race car's effects, the player's records (profile and trophies), multiplayer and the game's
// state changes. Each entry left unset answers as the absent service: no protection, no image, no
// traffic, no record kept, no message sent; state changes go to the game object.
#pragma once

#include <cstdint>
#include <functional>

namespace zorvik::collada {
class CSceneNodeAnimator;
}
namespace zorvik::scene {
class ISceneNode;
} // namespace zorvik::scene
namespace zorvik::video {
class ITexture;
}

class LogicCar;
class RaceCar;

// The player's records a race feeds (profile and trophy manager).
class RaceRecords {
public:
    virtual ~RaceRecords() = default;
    virtual void BestLap(int track, int lapMs) { (void)track, (void)lapMs; }
    virtual void LapPosition(int lap, int position) { (void)lap, (void)position; }
    virtual void AddWreck() {}
    virtual void AddTakedown() {}
    // The trophy manager's timed takedown record and its count step.
    virtual void TakedownRecord(int gameTimeMs, int carIndex) { (void)gameTimeMs, (void)carIndex; }
    virtual void DriftTakedown() {}
    virtual void CarContact() {}
    virtual void HitRecord(int carIndex, int gameTimeMs) { (void)carIndex, (void)gameTimeMs; }
    virtual void JumpHeight(float metres) { (void)metres; }
    virtual void DriftDistance(float metres) { (void)metres; }
    virtual void BestDrift(float metres) { (void)metres; }
    virtual void BestAir(float metres) { (void)metres; }
    virtual void LappedOpponent() {}
    virtual void TopSpeed(float kmh) { (void)kmh; }
    virtual bool IsShortcutKnown(int track, int typeIndex) { (void)track, (void)typeIndex; return false; }
    virtual void RecordShortcut(int track, int typeIndex) { (void)track, (void)typeIndex; }
};

struct RaceCarRaceHooks {
    // Track scene.
    std::function<bool()> protectionFlag;
    std::function<zorvik::video::ITexture*(int position)> rankImage;
    std::function<bool()> pauseLook;
    std::function<bool()> dynamicLight;
    // The scene's car light: colour (red in bits 0-7, green 8-15, blue 16-23, alpha 24-31) and
    // intensity; the override form (on, k, s) that resets it.
    std::function<void(uint32_t colour, float intensity)> setCarLight;
    std::function<void(float a, float b, float c)> resetCarLight;
    // The track holds a two-way traffic object.
    std::function<bool()> twoWayTraffic;
    // A lap completed in race type 2 (prototype 8 told) or 8 (prototype 10 releases the car's slots).
    std::function<void(int prototype, RaceCar& car)> lapObject;
    // Road traffic: the cars, the knock-away, its countdown and the scored flag.
    std::function<int()> trafficCount;
    std::function<LogicCar*(int i)> trafficCar;
    std::function<void(LogicCar& traffic)> startDespawn;
    std::function<int(const LogicCar& traffic)> despawnCountdown;
    std::function<bool(const LogicCar& traffic)> trafficScored;
    std::function<void(LogicCar& traffic)> markTrafficScored;

    // A named clip played on an animation player (never restarted), and whether its clip has
    // finished; unset: the scene-file clip operations.
    std::function<void(zorvik::collada::CSceneNodeAnimator* player, const char* clip, bool loop)> playClip;
    std::function<bool(const zorvik::collada::CSceneNodeAnimator* player)> clipFinished;
    // The active camera's index (the viewport whose car effects are stepped); unset: the current
    // scene's.
    std::function<int()> activeCameraIndex;

    // The active camera: its absolute position (false without one) and its frustum test of the
    // car's collision box; default: the game's active scene camera.
    std::function<bool(float position[3])> activeCameraPosition;
    std::function<bool(RaceCar& car)> inFrustum;

    // Multiplayer: "MsgSetNitroLevel" (level, racer index 0); the network player count and
    // whether empty places get AI opponents.
    std::function<void(int level)> sendNitroLevel;
    std::function<int()> networkPlayerCount;
    std::function<bool()> networkFillsWithAI;

    // The game: a state change (default: the game object's), the game clock, the race type, the
    // race-lead counter and the current track index.
    std::function<void(int state, int a, int b)> changeState;
    std::function<int32_t()> gameTime;
    std::function<int()> raceType;
    std::function<int()> raceLeadCounter;
    std::function<int()> currentTrack;
    // Race car i of the current scene (null past the last) and the number of race cars; default:
    // the game's scene.
    std::function<RaceCar*(int i)> raceCar;
    std::function<int()> raceCarCount;
    // The shared-view flag.
    std::function<bool()> sharedView;

    // The player's records; null: none kept.
    RaceRecords* records = nullptr;
};
RaceCarRaceHooks& GetRaceCarRaceHooks();

// A named clip played on a car effect's animation player (nothing without one), and whether its
// clip has finished (true without one): the hooks when set, else the scene-file clip operations.
void PlayRaceCarClip(zorvik::collada::CSceneNodeAnimator* player, const char* clip, bool loop);
bool IsRaceCarClipFinished(const zorvik::collada::CSceneNodeAnimator* player);
