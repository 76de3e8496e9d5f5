// The track-object types of this area: the level settings, the pickups (nitro, multiplayer nitro,
// speed boost, bonus, action meter, fixed nitro), the shortcut trigger with its trigger volumes,
// the menu-driven animated scenery, and the plain type whose attribute positions are all -1 (its
// records load and do nothing).
#pragma once

#include "track/CCollisionBody.h"
#include "track/SceneObject.h"

#include <cstdint>
#include <vector>

// A type with no attributes of its own: range -1, reset delay -1, no model, sound or clips.
class PlainSceneObject : public SceneObject {
public:
    int GetModelParam() const override { return -1; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return -1; }
    int GetGroundParam() const override { return -1; }
    int GetSoundParam() const override { return -1; }
    int GetClipParam(int) const override { return -1; }
    int GetRange(int) const override { return -1; }
};

// Type 0: the track-wide settings in its single instance (1 sky texture, 2 ambient sound,
// 4 oncoming-side flag).
class Level : public PlainSceneObject {
public:
    static constexpr int kSkyTextureParam = 1;
    static constexpr int kAmbientSoundParam = 2;
    static constexpr int kOncomingSideParam = 4;
};

// Type 14: box volumes the shortcut triggers collect by id (0 id, 1 radius, 2 and 4 box sizes,
// 5 chance, 6 chance increase, 7 required car value, 8 model).
class TriggerObject : public PlainSceneObject {
public:
    int GetModelParam() const override { return 8; }
};

// Type 17: scenery whose clips the menus play (0 model, 1 ground flag, 3 clip of states 0, 1
// and 3, 4 clip of state 2); cars never trigger it.
class ControllableAnimatedSceneObject : public PlainSceneObject {
public:
    int GetModelParam() const override { return 0; }
    int GetGroundParam() const override { return 1; }
    int GetClipParam(int state) const override { return state == 2 ? 4 : 3; }
    bool UpdateTrigger(int, int, sAnimatedObjectItem*, LogicCar*) override { return false; }
};

// The squared view distance of pickups: 9e8 times the device factor (1.0 for a model id outside
// the table).
float PickupVisibleRangeSq(int deviceModel);
// The standard trigger radius: 160 / 360 (ground flag), 184 / 413 when wide.
int PickupRadius(bool ground, bool wide);

// Types 1 to 7: model 3, reset time 2, ground flag 1, sound 8, clips 4 to 7.
class PickupObject : public SceneObject {
public:
    int GetModelParam() const override { return 3; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 2; }
    int GetGroundParam() const override { return 1; }
    int GetSoundParam() const override { return 8; }
    int GetClipParam(int state) const override { return state >= 0 && state <= 3 ? 4 + state : -1; }
    int GetRange(int instance) const override;
    float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const override;

protected:
    // The wide radius applies (several viewports for types 1 and 5, a multiplayer race for the
    // others).
    virtual bool UsesWideRadius() const;
    // Nitro reserve = clamp(reserve + amount, 0, 96); its integer copy unless control mode 2 or 3.
    static void AddNitro(LogicCar* car, float amount);
};

// Type 1: nitro pickup (amount at 0).
class SceneObjectType1 : public PickupObject {
public:
    void OnTriggered(int instance, LogicCar* car) override;

protected:
    bool UsesWideRadius() const override;
};

// Types 2 and 3: the multiplayer nitro pickups; they read the amount at 0 directly.
class SceneObjectType2 : public PickupObject {
public:
    void OnTriggered(int instance, LogicCar* car) override;
};
class SceneObjectType3 : public SceneObjectType2 {};

// Type 4: speed boost (amount at 0).
class BonusPower : public PickupObject {
public:
    static constexpr int32_t kBoostMs = 2500;
    void OnTriggered(int instance, LogicCar* car) override;
};

// Type 5: the action meter pickup (amount at 0, the extra attribute).
class SceneObjectType5 : public PickupObject {
public:
    int GetExtraParam() const override { return 0; }
    void OnTriggered(int instance, LogicCar* car) override;

protected:
    bool UsesWideRadius() const override;
};

// Type 6: bonus pickup of kind 2.
class BonusEMP : public PickupObject {
public:
    void OnTriggered(int instance, LogicCar* car) override;
};

// Type 7: fixed nitro pickup (+30), bonus kind 1.
class SceneObjectType7 : public PickupObject {
public:
    static constexpr float kNitro = 30.f;
    void OnTriggered(int instance, LogicCar* car) override;
};

// Type 11: the shortcut trigger. Its zones are the trigger volumes with its link id; a car inside
// a zone that wins the chance roll reveals the shortcut through the script manager.
class SceneObjectType11 : public SceneObject {
public:
    static constexpr int32_t kCooldownMs = 5000;

    SceneObjectType11();

    int GetModelParam() const override { return 2; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return -1; }
    int GetGroundParam() const override { return 1; }
    int GetSoundParam() const override { return 7; }
    int GetClipParam(int state) const override { return state >= 0 && state <= 3 ? 3 + state : -1; }
    int GetRange(int) const override { return -1; }
    bool IsInstanceActive(int instance) const override { return !GetInstanceBool(instance, 13); }
    bool IsAlwaysVisible(int instance) const override { return GetInstanceBool(instance, 8); }
    bool IsSoundUnpositioned(int instance) const override { return GetInstanceBool(instance, 12); }
    void OnInstanceLoaded(int instance) override;
    bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) override;
    void OnTriggered(int instance, LogicCar* car) override;
    void Clear() override;

    // The trigger volumes' prototype (type 14); set by the manager.
    void SetTriggers(SceneObject* triggers) { this->triggers = triggers; }

    // The type's own generator: state = state * 389569705 + 1196435762, the draw its upper 16 bits.
    // Seeded at start-up with the milliseconds of the current time.
    static void SetSeed(uint32_t seed);
    static uint32_t GetSeed();
    static uint32_t NextRandom();

    std::vector<int32_t> cooldowns;
    SceneObject* triggers = nullptr;
    std::vector<std::vector<int>> linkedTriggers;
    std::vector<std::vector<int32_t>> chanceBonus;
    std::vector<std::vector<CCollisionBody>> zoneBodies;

private:
    // Whether the car is inside zone k of the instance.
    bool IsInZone(int instance, size_t k, const LogicCar* car) const;
};
