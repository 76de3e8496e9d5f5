// The game's car catalogue: the 45 car pack files, their availability states, the purchase of a
// car, opponent lists by class and the sound choices made from a car's engine sound type.
#pragma once

#include "race/CarDataManager.h"

#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <vector>

// The steps of a purchase that belong to the profile and the tracking service. Unset: no profile
// pays, so nothing is bought, and nothing is tracked.
struct CarPurchaseHooks {
    // Takes the price from the player's money when the money exceeds it; false otherwise.
    std::function<bool(int32_t price)> payPrice;
    // The purchase event (1657) with the car's item code and its price.
    std::function<void(int32_t itemCode, int32_t price)> trackPurchase;
};

class CarManager : public LayoutCarDataManager, public Singleton<CarManager> {
public:
    static constexpr int kCarTrackingCodeCount = 45;
    static const int32_t kCarTrackingCodes[kCarTrackingCodeCount];
    // Crash-camera engine sounds: three per engine kind, kind = engine sound type / 2.
    static constexpr int32_t kFirstCrashCamSound = 557;
    static constexpr int kEngineKindCount = 11;

    CarManager() : LayoutCarDataManager(carfiles::kCarPartLayout) {}

    // The 45 car files.
    void LoadCars() { Load(".car"); }

    // The ids of the cars whose class lies in [min, max] (-1 leaves a side open), in record
    // order; ids 45 and 46 are left out while a network game is active.
    void GetCarIdsInRange(int32_t min, int32_t max, std::vector<int32_t>& out) const;
    // The record index of a car id; -1 for an unknown id.
    int GetCarIndexById(int32_t id) const;

    // Cars neither locked nor bought, when the profile pays more than the price: bought.
    void BuyCar(int i);
    CarPurchaseHooks& PurchaseHooks() { return m_purchase; }

    // Every car's state back to the state of its car file (parameter 14).
    void ResetCarStates();
    // Locked cars whose stars needed (parameter 57) are reached: unlocked by stars.
    void UnlockCarsByStars(int32_t stars);
    // Locked cars of the next star tier (the smallest stars needed among the locked cars): shown.
    void ShowLockedCars();

    // Installed level of tuning kit 0 to 9.
    void SetCarKitParam(int i, int kit, int32_t level);
    // The paint preset.
    void SetCarColor(int i, int32_t preset);
    // The decal of grid page and slot 1 to 6.
    void SetCarColorFromGrid(int i, int32_t page, int32_t slot);

    // Parameter 8, -1 counting as 8.
    int32_t GetEngineSoundType(int i) const;
    // The sound played on a gear change or a limiter bounce; -1 for a type without one.
    static int32_t GetShiftSoundId(int32_t soundType);
    // An even type other than 4.
    static bool IsSharedEngineSoundType(int32_t soundType);
    bool IsSpecialEngineCar(int i) const;
    // One of the three crash-camera engine sounds of the car's engine kind; -1 outside the records
    // or for a type without a kind.
    int32_t GetRandomCarSoundId(int i) const;

    // The rumble layer of an engine sound type (a sound set index): the record of the first car of
    // that type that carries one.
    bool HasEngineSoundLayer(int32_t soundType) const;
    bool GetEngineSoundLayerParams(int32_t soundType, EngineSoundLayerParams& out) const;

private:
    const EngineSoundLayerParams* FindRumble(int32_t soundType) const;

    CarPurchaseHooks m_purchase;
};
