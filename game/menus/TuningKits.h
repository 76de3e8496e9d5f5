// The garage's tuning kits and sponsors as the kit screen and the sponsor browser show them: the
// cost of a kit level for a car, the statistics preview, the figures' texts, the purchase, the
// sponsor texts, and the natives the tuning movies call.
#pragma once

#include <cstdint>
#include <string>

class CarManager;

namespace swfplayer {
struct fn_call;
class as_array;
class as_object;
class player;
} // namespace swfplayer

// Tracking item id of car index 0..44 (the car purchase codes of the car catalogue).
extern const int32_t (&kCarTrackingIds)[45];
// 0 for a car index outside 0..44.
int32_t CarTrackingId(int32_t carIndex);

// The kit of a page's entry: 4 per page, kits 8 and 9 on page 2.
constexpr int32_t KitOfPage(int32_t page, int32_t index) { return 4 * page + index; }

// What the car pays to reach the level of the kit: each level up to it that is still locked or
// not fitted adds its price. 0 for a negative level; levels past the table cost nothing.
int32_t KitUpgradeCost(int32_t car, int32_t kit, int32_t level);

// The six statistics of a car with its fitted kits (current) and with one kit level in place of
// the fitted one (preview), and the preview's displayed figures.
struct KitStatPreview {
    float base[6] = {};
    float current[6] = {};
    float preview[6] = {};
    float figure[6] = {};
};
// previewOn false: the preview equals the current state. Without a catalogue: all 0.
KitStatPreview ComputeKitStatPreview(int32_t car, int32_t kit, int32_t level, bool previewOn);
KitStatPreview ComputeKitStatPreview(const CarManager& cars, int32_t car, int32_t kit, int32_t level, bool previewOn);
// The car's figure of a statistic (carfiles::CarStat) in its shown unit: seconds (0-100 km/h, or
// 0-60 mph in miles when the car has that time), km/h, percent, g, hp. False when the car has none.
bool CarStatFigure(const CarManager& cars, int32_t car, int32_t stat, float& out);
// The profile's speed unit is miles (unit 1).
bool SpeedsInMiles();
// For each statistic: base, current and preview truncated, then the figure's text (24 elements,
// from index 0).
void FillKitPreviewArray(const KitStatPreview& preview, swfplayer::as_array& array);

// A figure with its unit: stat 0 seconds, 1 and 3 speeds (the profile's unit), 2 percent, 4 g,
// 5 power. Other stats: "".
std::string FormatKitStatValue(int32_t stat, float value);

// The kit entries of a page ("label", "iconID", "state" [three level states]) appended to the
// array: 0 locked, 5 up to the fitted level, 1 above it.
void AppendKitEntries(int32_t car, int32_t page, swfplayer::as_array& array, swfplayer::player* player);

// Buys the kit level for the car when the money is greater than its cost: money paid, level
// fitted, profile saved, event 1659 tracked. False (nothing changed) otherwise, or for a kit
// outside 0..9 or a level outside 0..2.
bool BuyKitLevel(int32_t car, int32_t kit, int32_t level);

// What the car pays for the kit's levels above the fitted one up to the level, once they are open.
int32_t KitLevelPriceForCar(int32_t car, int32_t kit, int32_t level);
// The hint of a locked kit level: the career event whose completion opens it (or that none does),
// the store's tuning pack that opens every level, and what it then costs the car; the title (kit
// and level) when asked for.
std::string KitLevelLockText(int32_t car, int32_t kit, int32_t level, std::string* title = nullptr);
// The hint in the game's alert, whose second button opens the store.
void ShowKitLevelLock(int32_t car, int32_t kit, int32_t level);

// "MENU_TEXTS" 48 with the car's price as money.
std::string BuyConfirmationText(int32_t car);

// Bit 0: a kit level locked; bit 1: a sponsor locked; bit 2: a decal locked.
int32_t TuningGreyOut();

// The car at the garage's browsing position; -1 outside the main menu.
int32_t BrowsedCarIndex();

void NativeInitTuning(const swfplayer::fn_call& fn);
void NativeSelectKit(const swfplayer::fn_call& fn);
void NativeSelectKitCash(const swfplayer::fn_call& fn);
// Buys the level; a level that is open but not paid for with the money brings the store's prompt.
void NativeBuyKit(const swfplayer::fn_call& fn);
// "ShowKitLevelLock" (page, index, level): the locked level's hint (ShowKitLevelLock).
void NativeShowKitLevelLock(const swfplayer::fn_call& fn);
void NativeGetBuyConfirmation(const swfplayer::fn_call& fn);
void NativeGetNumberSponsor(const swfplayer::fn_call& fn);
void NativeGetCurrentSponsor(const swfplayer::fn_call& fn);
void NativeGetNextSponsor(const swfplayer::fn_call& fn);
void NativeGetPreviousSponsor(const swfplayer::fn_call& fn);
void NativeSetCurrentSponsor(const swfplayer::fn_call& fn);
void NativePassTuningUnlocked(const swfplayer::fn_call& fn);
void NativePassSponsorUnlocked(const swfplayer::fn_call& fn);
void NativePassDecalUnlocked(const swfplayer::fn_call& fn);
void NativePassGreyOut(const swfplayer::fn_call& fn);
