/*
 * Turns driving actions into rewards and runs the scripted shortcut reveal. Both short entry
 * points fill in figures from the award table and hand over to Award, which scales the amount,
 * writes the message lines, pays the money and then fills nitro and meter. Award restarts the
 * message timer, and Update counts it up and wipes the lines. RevealShortcut stores the camera
 * data, changes the game state, opens the collision pieces and records a name that IsShortcutOpen
 * compares later. The text, network, event and money lookups go through replaceable functions that
 * fall back to the game's own objects.
 */
#include "race/ScriptManager.h"

#include "core/ItemManagers.h"

#include "race/CarRaceHooks.h"
#include "race/DrivingModel.h"
#include "race/RaceCar.h"
#include "profile/Profile.h"

#include "core/Game.h"
#include "menus/TextManager.h"
#include "profile/EventManager.h"
#include "track/CollisionWorld.h"
#include "track/TrackScene.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The pack number 13 fills the upper 16 bits and the index the lower 16, so text13(5) is 13 *
// 65536 + 5 = 851973.
constexpr int32_t text13(int index) { return 13 << 16 | index; }

} // namespace

// The row number is the action index, which also selects the bit in the once mask and the slot in
// the totals, so reordering rows changes what callers award. Rows 8, 9, 22 and 23 pay once until
// Reset; rows 25 and 27 carry no text.
const ScriptManager::AwardRow ScriptManager::kAwardTable[kActionCount] = {
    {1500, 50, true, text13(0)},    {1500, 100, true, text13(1)},   {500, 15, true, text13(2)},
    {1000, 33, true, text13(3)},    {250, 6, true, text13(4)},      {25000, 0, true, text13(5)},
    {15000, 0, true, text13(6)},    {10000, 0, true, text13(7)},    {500, 0, false, text13(8)},
    {1000, 16, false, text13(9)},   {1000, 16, true, text13(10)},   {2000, 12, true, text13(11)},
    {20, 20, true, text13(12)},     {620, 40, true, text13(13)},    {250, 16, true, text13(14)},
    {150, 10, true, text13(15)},    {1, 0, true, text13(16)},       {5, 10, true, text13(17)},
    {150, 3, true, text13(18)},     {100, 0, true, text13(19)},     {-20, 0, true, text13(20)},
    {-500, 0, true, text13(21)},    {5000, 0, false, text13(22)},   {2000, 0, false, text13(23)},
    {1000, 10, true, text13(24)},   {0, 1, true, -1},               {0, 0, true, text13(26)},
    {0, 0, true, -1},
};

// One shared instance, created on the first call and returned as a changeable reference. Entries
// are looked up at each use, so one that is set now counts from the next award or reveal.
ScriptManager::Services& ScriptManager::GetServices() {
    static Services services;
    return services;
}

namespace {

const char* awardText(int32_t id) {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    if (s.text) return s.text(id);
    TextManager* texts = TextManager::GetInstance();
    return texts ? texts->GetText(id) : "";
}

namespace script_manager {

bool networkGame() {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    return s.networkGame ? s.networkGame() : DrivingModel::IsNetworkGame();
}

} // namespace script_manager

int raceKind() {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    return s.raceKind ? s.raceKind() : carenv::RaceKind();
}

void formatMoney(int32_t amount, std::string& out) {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    if (s.formatMoney) return s.formatMoney(amount, out);
    if (TextManager* texts = TextManager::GetInstance()) return texts->FormatMoney(amount, out, 1);
    // Widening to 64 bits lets the lowest 32-bit amount be negated without overflow. A sign is
    // written in each case: 1500 gives +1500, -20 gives -20 and 0 gives +0.
    const int64_t value = amount;
    out.assign(1, value < 0 ? '-' : '+');
    out += std::to_string(value < 0 ? -value : value);
}

void formatMultiplier(int32_t value, std::string& out) {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    if (s.formatMultiplier) return s.formatMultiplier(value, out);
    if (TextManager* texts = TextManager::GetInstance()) return texts->FormatIntWithText(value, out, -1);
    out = std::to_string(value);
}

// An event race's awards are multiplied by the event's money multiplier; 1 outside one.
float eventMultiplier() {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    if (s.eventMultiplier) return s.eventMultiplier();
    Game* game = Game::GetInstance();
    EventManager* events = EventManager::FindInstance();
    if (!game || !game->m_bEventRace || !events) return 1.f;
    // An event that is not found has a negative index, and its awards stay unscaled.
    const int32_t index = events->FindEvent(game->m_nEventId);
    return index >= 0 ? events->GetMoneyMultiplier(index) : 1.f;
}

bool pauseLook() {
    const ScriptManager::Services& s = ScriptManager::GetServices();
    if (s.pauseLook) return s.pauseLook();
    const TrackScene* scene = GetCurrentTrackScene();
    return scene && scene->m_bPauseLook;
}

} // namespace

ScriptManager::ScriptManager() = default;

ScriptManager::~ScriptManager() = default;

// The range test must come before the table is read; the one inside Award would be too late.
void ScriptManager::AwardDrivingAction(RaceCar* car, int action, float multiplier) {
    if (action < 0 || action >= kActionCount) return;
    const AwardRow& row = kAwardTable[action];
    Award(car, action, multiplier, static_cast<float>(row.amount), static_cast<float>(row.bonus));
}

void ScriptManager::AwardDrivingActionAmount(RaceCar* car, int action, float multiplier, float amount) {
    if (action < 0 || action >= kActionCount) return;
    Award(car, action, multiplier, amount, static_cast<float>(kAwardTable[action].bonus));
}

// The multiplier argument reaches the display alone and scales nothing. In a network game no money
// is paid and the race total stands still, while the text, nitro, meter and action totals still
// change.
void ScriptManager::Award(RaceCar* car, int action, float multiplier, float amount, float bonus) {
    // 1.
    if (!car || !car->IsLocalPlayer() || raceKind() == 1) return;
    if (action < 0 || action >= kActionCount) return;
    const AwardRow& row = kAwardTable[action];
    // 2.
    if (!row.repeatable) {
        // The 28 actions fit the 32-bit mask. The bit is taken after the car test, so another
        // car's action cannot use up the player's single award.
        const uint32_t bit = 1u << action;
        if (m_awardedOnceMask & bit) return;
        m_awardedOnceMask |= bit;
    }
    const Services& services = GetServices();
    // 3.
    amount *= eventMultiplier();
    // 4.
    const int32_t sponsor =
        services.sponsorBonus ? services.sponsorBonus() : static_cast<int32_t>(SponsorMng::GetActiveSponsorBonus(5));
    // The sponsor's value is a percentage on top of the event's scaling: 1500 with an event
    // multiplier of 2 and a sponsor value of 10 becomes 3000 * 110 / 100 = 3300.
    if (sponsor != 0) amount = amount * static_cast<float>(sponsor + 100) / 100.f;
    // 5.
    const char* found = row.textId == -1 ? " " : awardText(row.textId);
    m_awardText = found ? found : "";
    m_messageTimerMs = 0;
    const bool hasText = !m_awardText.empty();
    if (hasText) m_messageLines[0] = m_awardText;
    // 6.
    const bool network = script_manager::networkGame();
    // A zero amount also ends the running sum, so the next paid award is shown on its own.
    if (amount == 0.f) {
        m_messageAmount = 0.f;
        if (!network && hasText) m_messageLines[2].clear();
    } else if (!network) {
        // Awards that arrive while a message is up share one figure: 1500 followed by 500 shows
        // 2000. The profile is paid per award, each cut to a whole number.
        m_messageAmount += amount;
        m_raceAwardTotal += amount;
        if (hasText) formatMoney(static_cast<int32_t>(m_messageAmount), m_messageLines[2]);
        if (services.addMoney)
            services.addMoney(static_cast<int32_t>(amount));
        else if (Profile* profile = GetCurrentProfile())
            profile->AddMoney(static_cast<int32_t>(amount));
    }
    // 7.
    if (!network && hasText) {
        // The line shows one more than the multiplier, cut to a whole number: 1 shows 2, and 0.5
        // shows 1.
        if (multiplier <= 0.f)
            m_messageLines[1].clear();
        else
            formatMultiplier(static_cast<int32_t>(multiplier + 1.f), m_messageLines[1]);
    }
    // 8.
    if (bonus != 0.f && !pauseLook()) {
        // The whole part of the bonus is added and the sum held to the range: a reserve of 90 plus
        // 15 stops at 96.
        float reserve = car->m_nitroReserve + static_cast<float>(static_cast<int32_t>(bonus));
        reserve = std::clamp(reserve, 0.f, kNitroReserveMax);
        car->m_nitroReserve = reserve;
        const int mode = car->GetControlMode();
        if (mode != LogicCar::kModeRemote && mode != LogicCar::kModeHostAI)
            car->m_nitroAmount = static_cast<int32_t>(reserve);
    }
    // 9.
    if (amount != 0.f) {
        const int32_t whole = static_cast<int32_t>(amount);
        // The meter is clamped but the total is not: -500 on a meter at 30 leaves 0, yet the full
        // -500 enters the action's total.
        car->m_actionMeter = std::clamp(car->m_actionMeter + static_cast<float>(whole), 0.f, kActionMeterMax);
        m_actionTotals[action] += whole;
    }
}

void ScriptManager::Update(int dtMs) {
    if (m_messageTimerMs < 0) return;
    // The test comes before the addition, so the lines clear one call after the limit is passed:
    // with steps of 500 the timer reaches 2500 on the fifth call and the sixth clears.
    if (m_messageTimerMs > kMessageMs) {
        ClearMessageLines();
        m_messageTimerMs = -1;
    } else {
        m_messageTimerMs += dtMs;
    }
}

// The running sum goes too, or the next award would show old money added in. The timer is left to
// the caller.
void ScriptManager::ClearMessageLines() {
    m_messageAmount = 0.f;
    m_awardText.clear();
    for (std::string& line : m_messageLines) line.clear();
}

// The current message, its timer and the script camera data survive a reset.
void ScriptManager::Reset() {
    m_awardedOnceMask = 0;
    std::fill(std::begin(m_actionTotals), std::end(m_actionTotals), 0);
    m_openShortcuts.clear();
    m_raceAwardTotal = 0.f;
}

void ScriptManager::RevealShortcut(const char* names, const float* point, const char* a, const char* b,
                                   const char* c) {
    // 1.
    if (point) std::copy(point, point + 3, m_scriptCameraPoint);
    if (a && b) {
        m_scriptCameraName = a;
        m_scriptAnimationName = b;
    }
    m_scriptUpNodeName = c ? c : "";
    // 2.
    const Services& services = GetServices();
    // The camera data is stored before this change, so the new state can read it at once.
    if (services.changeState) {
        services.changeState(kShortcutState, 0, 1);
    } else if (Game* game = Game::GetInstance()) {
        game->ChangeState(kShortcutState, false, true);
    }
    // 3.
    if (!names) return;
    const std::string all(names);
    const size_t underscore = all.rfind('_');
    // The part after the last underscore is recorded in its original case:
    // CollisionWall_x;CollisionFloor_y_Name gives Name. Without an underscore the whole string is
    // kept.
    m_openShortcuts.emplace_back(underscore == std::string::npos ? all.c_str() : all.c_str() + underscore + 1);
    CollisionWorld* world = services.collisionWorld ? services.collisionWorld() : CollisionWorld::GetInstance();
    size_t start = 0;
    // An empty piece matches neither prefix and is passed over. Lowercasing lets the prefixes
    // match in any case, and the collision world receives the lowercased names.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string piece = all.substr(start, end - start);
        std::transform(piece.begin(), piece.end(), piece.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (world) {
            if (piece.rfind("collisionwall", 0) == 0)
                world->SetWallEnabled(piece.c_str(), true);
            else if (piece.rfind("collisionfloor", 0) == 0)
                world->SetFloorEnabled(piece.c_str(), true);
        }
        start = end + 1;
    }
}

bool ScriptManager::IsShortcutOpen(const char* name) const {
    if (!name || !*name) return true;
    // Comparing lengths first keeps Name from matching Name2. Letter case counts.
    const size_t length = std::strlen(name);
    for (const zorvik::core::stringc& open : m_openShortcuts)
        if (open.size() == length && std::memcmp(open.c_str(), name, length) == 0) return true;
    return false;
}

int32_t ScriptManager::GetActionTotalSum() const {
    int32_t sum = 0;
    for (int32_t total : m_actionTotals) sum += total;
    return sum;
}

int32_t ScriptManager::GetActionTotal(int action) const {
    return action >= 0 && action < kActionCount ? m_actionTotals[action] : 0;
}

void ScriptManager::SetCameraAnimation(const char* cameraName, const char* clipName, const char* upNodeName,
                                       zorvik::scene::ISceneNodeAnimator* animator) {
    m_scriptCameraName = cameraName ? cameraName : "";
    m_scriptAnimationName = clipName ? clipName : "";
    m_scriptUpNodeName = upNodeName ? upNodeName : "";
    // A plain pointer is stored and no reference is taken, so the animator has to stay alive while
    // it is in use here.
    m_pScriptAnimator = animator;
}
