/*
 * Answers questions about the car records and changes their ownership state, paint, kit and sound
 * settings, all through the index-checked accessors of CarDataManager. A state moves from 0 to 1
 * in ShowLockedCars or from 0 to 2 in UnlockCarsByStars, and from either to 3 in BuyCar. Record
 * indices and car ids are different numbers; GetCarIndexById converts an id to an index.
 */
#include "race/CarManager.h"

#include "core/GameStatics.h"
#include "net/CNetworkClock.h"

#include "os.h"

#include <algorithm>
#include <climits>

using namespace carfiles;

// Indexed by record index, not by car id, so the order must follow the catalogue's file order.
const int32_t CarManager::kCarTrackingCodes[kCarTrackingCodeCount] = {
    1712, 1727, 1704, 1719, 1690, 1697, 1694, 1699, 1711, 1707, 1729, 1705, 1703, 1696, 1728,
    1698, 1700, 25440, 1713, 1706, 1709, 1715, 1720, 1722, 25441, 1688, 1691, 1726, 1692, 1708,
    1718, 1723, 1702, 1721, 1695, 1714, 1717, 1687, 1689, 1710, 1725, 1701, 1716, 1724, 1693,
};

namespace {

// Ids left out of opponent lists during a network game.
bool isLocalOnlyCar(int32_t id) { return id == 45 || id == 46; }

bool networkGameActive() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}

} // namespace

// A bound of -1 leaves that side open. The result holds car ids, not indices.
void CarManager::GetCarIdsInRange(int32_t min, int32_t max, std::vector<int32_t>& out) const {
    out.clear();
    const bool network = networkGameActive();
    for (int i = 0; i < GetCarCount(); ++i) {
        const int32_t cls = GetCarParam(i, kParamClass);
        if (min != -1 && cls < min) continue;
        if (max != -1 && cls > max) continue;
        const int32_t id = GetCarParam(i, kParamId);
        if (network && isLocalOnlyCar(id)) continue;
        out.push_back(id);
    }
}

int CarManager::GetCarIndexById(int32_t id) const {
    for (int i = 0; i < GetCarCount(); ++i)
        if (GetCarParam(i, kParamId) == id) return i;
    return -1;
}

void CarManager::BuyCar(int i) {
    if (!GetRecord(i)) return;
    const int32_t state = GetCarState(i);
    // Only cars in state 1 or 2 can be bought; a locked or already bought one returns before
    // anything is charged.
    if (state == 0 || state == 3) return;
    const int32_t price = GetCarParam(i, kParamPrice);
    // Payment comes before the state change, so a refused payment, or no payment callback at all,
    // leaves the car as it was.
    if (!m_purchase.payPrice || !m_purchase.payPrice(price)) return;
    SetCarState(i, 3);
    zorvik::os::Log::writef(1, "car ID: %i", i);
    const int32_t code = i < kCarTrackingCodeCount ? kCarTrackingCodes[i] : 0;
    if (m_purchase.trackPurchase) m_purchase.trackPurchase(code, price);
}

void CarManager::ResetCarStates() {
    for (int i = 0; i < GetCarCount(); ++i) SetCarState(i, GetCarParam(i, kParamInitialState));
}

void CarManager::UnlockCarsByStars(int32_t stars) {
    // Only state 0 is considered: a car that ShowLockedCars has already moved to 1 is passed over.
    for (int i = 0; i < GetCarCount(); ++i)
        if (GetCarState(i) == 0 && stars >= GetCarParam(i, kParamStarsNeeded)) SetCarState(i, 2);
}

// The first pass finds the lowest star requirement among the locked cars, the second shows each
// car that has it. With locked cars at 30, 10 and 10, both at 10 are shown; a second call would
// show the one at 30.
void CarManager::ShowLockedCars() {
    int32_t tier = INT32_MAX;
    for (int i = 0; i < GetCarCount(); ++i)
        if (GetCarState(i) == 0) tier = std::min(tier, GetCarParam(i, kParamStarsNeeded));
    for (int i = 0; i < GetCarCount(); ++i)
        if (GetCarState(i) == 0 && GetCarParam(i, kParamStarsNeeded) == tier) SetCarState(i, 1);
}

void CarManager::SetCarKitParam(int i, int kit, int32_t level) {
    // Without this check a bad kit number could land on a neighbouring parameter, which
    // SetCarParam would accept.
    if (kit >= 0 && kit < kKitCount) SetCarParam(i, kParamKitLevels + kit, level);
}

void CarManager::SetCarColor(int i, int32_t preset) { SetCarParam(i, kParamPaintPreset, preset); }

void CarManager::SetCarColorFromGrid(int i, int32_t page, int32_t slot) {
    // Pages count from 0 and slots from 1, so page 0, slot 1 is decal 0.
    SetCarParam(i, kParamDecal, page * kDecalsPerPage + slot - 1);
}

int32_t CarManager::GetEngineSoundType(int i) const {
    const int32_t type = GetCarParam(i, kParamEngineSoundType);
    return type == -1 ? kDefaultEngineSoundType : type;
}

int32_t CarManager::GetShiftSoundId(int32_t soundType) {
    switch (soundType) {
    case 0: return 548;
    case 2: return 546;
    case 8: return 551;
    case 10: return 550;
    case 12:
    case 14: return 547;
    case 16:
    case 18: return 545;
    case 20: return 549;
    default: return -1;
    }
}

bool CarManager::IsSharedEngineSoundType(int32_t soundType) { return soundType % 2 == 0 && soundType != 4; }

bool CarManager::IsSpecialEngineCar(int i) const {
    if (!GetRecord(i)) return false;
    switch (GetCarParam(i, kParamId)) {
    case 16: case 17: case 19: case 22: case 26: case 28: case 31: case 32: case 37: case 38: case 39:
        return true;
    default:
        return false;
    }
}

int32_t CarManager::GetRandomCarSoundId(int i) const {
    // Needed because a bad index reads as parameter 0, which would pass as engine sound type 0.
    if (!GetRecord(i)) return -1;
    const int32_t type = GetEngineSoundType(i);
    if (type < 0 || type / 2 >= kEngineKindCount) return -1;
    // Two neighbouring types share a group of three sounds: types 6 and 7 both give group 3,
    // offsets 9 to 11 from the first sound.
    return kFirstCrashCamSound + 3 * (type / 2) + static_cast<int32_t>(GetRandomInt() % 3);
}

// The first car in record order with this sound type and a rumble of its own supplies it for all
// cars of that type. The pointer leads into the record, so it must not be kept across a reload.
const EngineSoundLayerParams* CarManager::FindRumble(int32_t soundType) const {
    for (int i = 0; i < GetCarCount(); ++i) {
        const CarData* record = GetRecord(i);
        if (record->rumble.soundId >= 0 && GetEngineSoundType(i) == soundType) return &record->rumble;
    }
    return nullptr;
}

bool CarManager::HasEngineSoundLayer(int32_t soundType) const { return FindRumble(soundType) != nullptr; }

bool CarManager::GetEngineSoundLayerParams(int32_t soundType, EngineSoundLayerParams& out) const {
    const EngineSoundLayerParams* rumble = FindRumble(soundType);
    if (!rumble) return false;
    out = *rumble;
    return true;
}
