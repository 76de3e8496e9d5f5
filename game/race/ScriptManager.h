// The scripted side of a race: the awards for driving actions (money, nitro and a short message on
// the head-up display), the totals the race end and the results read, the shortcut reveal (a
// camera presentation that opens the shortcut's collision and records it as open) and the data of
// the script camera. Race cars and track objects call it; the race state advances its message
// timer; the race restart resets it.
#pragma once

#include "core/Singleton.h"

#include "zorvikString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik::scene {
class ISceneNodeAnimator;
}

class RaceCar;
class CollisionWorld;

class ScriptManager : public Singleton<ScriptManager> {
public:
    static constexpr int kActionCount = 28;
    // A message stays this long after the last award.
    static constexpr int kMessageMs = 2000;
    static constexpr int kShortcutState = 45;
    // The nitro reserve and the action meter an award can fill.
    static constexpr float kNitroReserveMax = 96.f;
    static constexpr float kActionMeterMax = 100.f;

    struct AwardRow {
        int32_t amount;
        int32_t bonus;
        bool repeatable;
        int32_t textId; // pack << 16 | index; -1 none
    };
    static const AwardRow kAwardTable[kActionCount];

    // What the awards and the reveal ask of other areas. Unset entries answer from the game's
    // own objects: the text manager, the network clock, the current game, the event manager (an
    // event race's money multiplier, 1 outside one), the process-wide collision world, the
    // current profile's money, the equipped sponsor's bonus and the current track scene's pause
    // look.
    struct Services {
        std::function<const char*(int32_t textId)> text;
        std::function<void(int32_t amount, std::string& out)> formatMoney;
        std::function<void(int32_t value, std::string& out)> formatMultiplier;
        std::function<bool()> networkGame;
        std::function<int()> raceKind;
        // The current event's award multiplier in an event race.
        std::function<float()> eventMultiplier;
        // The equipped sponsor's bonus value for stat 5; 0 without one.
        std::function<int32_t()> sponsorBonus;
        // The profile's money total of the current save slot grows by the amount.
        std::function<void(int32_t amount)> addMoney;
        // The track scene's pause look.
        std::function<bool()> pauseLook;
        std::function<void(int state, int a, int b)> changeState;
        std::function<CollisionWorld*()> collisionWorld;
    };
    static Services& GetServices();

    ScriptManager();
    ~ScriptManager() override;
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    // The row's default amount and bonus.
    void AwardDrivingAction(RaceCar* car, int action, float multiplier);
    // The given amount with the row's bonus.
    void AwardDrivingActionAmount(RaceCar* car, int action, float multiplier, float amount);
    // Only for the local player's car outside the start and outro phases; an action index outside
    // the table awards nothing.
    void Award(RaceCar* car, int action, float multiplier, float amount, float bonus);
    // The message clears 2000 ms after the last award.
    void Update(int dtMs);
    // Awarded-once mask, totals, open shortcuts and race award total cleared.
    void Reset();
    // names: "CollisionWall_x;CollisionFloor_y_Name" style pieces (null: none); point: the script
    // camera point (null: kept); a, b: camera and animation names (kept unless both given); c:
    // the up node (null: empty).
    void RevealShortcut(const char* names, const float* point, const char* a, const char* b, const char* c);
    // The scripted camera animation: the three names (null as empty) and the animator, replacing
    // the previous ones.
    void SetCameraAnimation(const char* cameraName, const char* clipName, const char* upNodeName,
                            zorvik::scene::ISceneNodeAnimator* animator);
    // True for a null or empty name, else when a revealed shortcut has exactly this name.
    bool IsShortcutOpen(const char* name) const;

    // The sum of the 28 action totals.
    int32_t GetActionTotalSum() const;
    int32_t GetActionTotal(int action) const;
    const std::string& GetMessageLine(int i) const { return m_messageLines[i]; }
    void ClearMessageLines();

    // Fields, in order.
    std::string m_messageLines[3];
    uint32_t m_awardedOnceMask = 0;
    int32_t m_actionTotals[kActionCount] = {};
    int32_t m_messageTimerMs = -1;
    std::string m_awardText;
    float m_messageAmount = 0.f;
    zorvik::core::stringc m_scriptCameraName;
    zorvik::core::stringc m_scriptAnimationName;
    zorvik::core::stringc m_scriptUpNodeName;
    zorvik::scene::ISceneNodeAnimator* m_pScriptAnimator = nullptr;
    float m_scriptCameraPoint[3] = {};
    std::vector<zorvik::core::stringc> m_openShortcuts;
    float m_raceAwardTotal = 0.f;
    // The lap time text the lap hook writes for the local player's car.
    std::string m_lapText;
};
