// The track objects that shape the surroundings and the track's settings: sound triggers, grouped
// animated scenery, the navigation-line settings of branch and traffic lines, the jump trigger
// with its camera positions, positional and two-dimensional sound zones and weather zones.
#pragma once

#include "track/SceneObject.h"
#include "track/SceneObjectTypes.h"

#include <cstdint>
#include <vector>

// Type 9: a sound played once when a car passes (0 amount, 1 ground flag, 2 reset time, 3 model,
// 4 radius, 5 sound); computer cars fire it without a sound.
class SceneObjectType9 : public SceneObject {
public:
    int GetModelParam() const override { return 3; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 2; }
    int GetGroundParam() const override { return 1; }
    int GetSoundParam() const override { return 5; }
    int GetClipParam(int) const override { return -1; }
    int GetRange(int instance) const override { return GetInstanceInt(instance, 4); }
    float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const override;
};

// Type 13: animated scenery in groups that never triggers (0 ground flag, 1 model, 2 clip of
// every state, 3 group id, 4 view distance in hundreds or -1, 5 shown in the start and outro).
class SceneObjectType13 : public SceneObject {
public:
    int GetModelParam() const override { return 1; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return -1; }
    int GetGroundParam() const override { return 0; }
    int GetSoundParam() const override { return -1; }
    int GetClipParam(int state) const override { return state >= 0 && state <= 3 ? 2 : -1; }
    int GetRange(int) const override { return -1; }
    bool UsesVisibilityGroups() const override { return true; }
    int GetVisibilityGroup(int instance) const override { return GetInstanceInt(instance, 3); }
    bool IsVisibleInLinkedMode(int instance) const override { return GetInstanceBool(instance, 5); }
    float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const override;
};

// Type 15: the settings of a branch line, written into the line at load (0 line name, 1 branch
// chance: an integer percentage or a boolean 0/1, 2 condition name: a string or a boolean giving
// a one-character name, 3 plain-branch flag).
class SceneObjectType15 : public PlainSceneObject {
public:
    void OnInstanceLoaded(int instance) override;
};

// Type 16: the settings of a traffic line (0 line name, 1 most traffic cars on it, below 1 seven,
// 2 traffic car selection or -1, 3 placement flag).
class SceneObjectType16 : public PlainSceneObject {
public:
    void OnInstanceLoaded(int instance) override;
};

// Type 19: the jump camera positions (0 model, never shown, 1 id); the position is the camera's.
class JumpCamPosition : public PlainSceneObject {
public:
    static constexpr int kIdParam = 1;
    int GetModelParam() const override { return 0; }
};

// Type 18: the jump trigger. The player's car passing fast enough switches the race to the jump
// view one time in about seven, after the active camera's jump position is set from the jump
// camera positions with its id (0 model, never shown, 3 minimum speed km/h, 4 reset time,
// 5 radius, 6 jump camera id or -1).
class SceneObjectType18 : public PlainSceneObject {
public:
    static constexpr int kJumpState = 46;
    // A draw of 0 to 99 at most this fires.
    static constexpr uint32_t kChanceLimit = 14;

    int GetModelParam() const override { return 0; }
    int GetResetDelayParam() const override { return 4; }
    int GetRange(int instance) const override { return GetInstanceInt(instance, 5); }
    bool IsAlwaysHidden() const override { return true; }
    void OnTriggered(int instance, LogicCar* car) override;

    // The jump camera positions (type 19); set by the manager.
    void SetCameraPositions(const SceneObject* positions) { cameraPositions = positions; }

    // The type's generator (the game's step); the race seeds it.
    static void SetSeed(uint32_t seed);
    static uint32_t GetSeed();

private:
    const SceneObject* cameraPositions = nullptr;
};

// Type 21: positional sound zones of radius 10 x scale x (0 model, never drawn, 1 sound, 2 its
// variant count, 3 minimum speed km/h or -1, 4 reset time, 5 looping zone). A one-shot zone fires
// with a sound chosen among the variants; a looping zone plays its sound while the player's car
// is inside and never fires.
class SceneObjectType21 : public SceneObject {
public:
    static constexpr int32_t kLoopFadeMs = 500;

    int GetModelParam() const override { return 0; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 4; }
    int GetGroundParam() const override { return -1; }
    int GetSoundParam() const override { return 1; }
    int GetClipParam(int) const override { return -1; }
    int GetRange(int instance) const override;
    bool IsAlwaysHidden() const override { return true; }
    bool IsAlwaysVisible(int instance) const override { return GetInstanceBool(instance, 5); }
    void OnInstanceLoaded(int instance) override;
    void ResetInstances() override;
    bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) override;
    void Clear() override;

    bool IsLoopPlaying(int instance) const;

    static void SetSeed(uint32_t seed);
    static uint32_t GetSeed();

private:
    // Stops every looping sound that plays.
    void StopLoops();

    std::vector<bool> looping;
};

// Type 22: two-dimensional ambience zones of radius 10 x scale x that start (5 true) or stop the
// looped sound 1 when the player's car is inside (0 model, never drawn, 4 reset time).
class SceneObjectType22 : public SceneObject {
public:
    static constexpr int32_t kStopFadeMs = 100;

    int GetModelParam() const override { return 0; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 4; }
    int GetGroundParam() const override { return -1; }
    int GetSoundParam() const override { return 1; }
    int GetClipParam(int) const override { return -1; }
    int GetRange(int instance) const override;
    bool IsAlwaysHidden() const override { return true; }
    bool IsAlwaysVisible(int) const override { return true; }
    bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) override;
};

// Type 23: weather zones (0 model, never drawn, 1 to 5 the weather manager's five values, 6
// minimum speed km/h or -1, 7 radius, 8 reset time). The weather is what the player's own view
// shows: only the local player's car, faster than the minimum, changes it and consumes the zone
// until its reset time. Another player's car in a network race neither switches this screen's
// weather nor uses up the zone that would switch it back.
class SceneObjectType23 : public SceneObject {
public:
    int GetModelParam() const override { return 0; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 8; }
    int GetGroundParam() const override { return -1; }
    int GetSoundParam() const override { return -1; }
    int GetClipParam(int) const override { return -1; }
    int GetRange(int instance) const override { return GetInstanceInt(instance, GetRadiusParam()); }
    bool IsAlwaysHidden() const override { return true; }
    bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) override;

    // The type's own positions: the weather kind, the angle, the wind, the minimum speed, the
    // radius.
    virtual int GetWeatherKindParam() const { return 1; }
    virtual int GetWeatherAngleParam() const { return 4; }
    virtual int GetWeatherWindParam() const { return 5; }
    virtual int GetMinimumSpeedParam() const { return 6; }
    virtual int GetRadiusParam() const { return 7; }
};
