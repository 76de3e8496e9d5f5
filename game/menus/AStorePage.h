// The in-game store page: the tab to open and the state to return to, and the ten natives the
// store movies call (pack counts, prices, discounts, descriptions, the tab, closing, and the four
// purchase prompts for missing money or stars). Main thread only.
#pragma once

#include "core/GamePage.h"

#include <cstdint>
#include <string>

namespace swfplayer {
struct fn_call;
}

// The store's page: every default operation of a page.
class GP_AStore : public GamePage {};

// -1 none, 0 money packs, 1 star packs; read once by "NativeGetAStoreType".
extern int32_t sAStoreType;
// The state "NativeCloseAStore" returns to.
extern int32_t sAStoreReturnState;
// Calls of "NativeGetTotalProducts" left before the catalogue is advanced again.
extern int32_t sProductPollCountdown;

// Registers the ten natives with the menu layer through the given registrar (null: the Flash
// player's global natives).
using AStoreNativeRegistrar = void (*)(const char* name, void (*fn)(const swfplayer::fn_call&));
void RegisterAStoreNatives(AStoreNativeRegistrar registrar = nullptr);

// Records the tab and the current state, then opens the store (state 22).
void OpenAStore(int32_t type);

// The catalogue kind of a store kind name ("stars", "money", "decals", "sponsors", "upgrades",
// "special"), or null for any other name.
const char* AStoreCatalogueKind(const std::string& kindName);

// The discount text of a pack (empty for the first pack, a discount below 1, an index outside
// the lists, or a price or amount of 0).
std::string AStoreDiscountText(const std::string& kindName, int32_t index);
// The quantity a one-time pack shows: "Owned" once everything in it is unlocked, else how many
// kits, sponsors or decals it holds; empty for an id of no such pack.
std::string AStoreUnlockPackQuantity(const std::string& id);
// Stars an event number needs: max(10, (n / 5) * 15).
int32_t AStoreEventStars(int32_t eventNumber);

// The game's purchases of a car or a tuning kit level take more money than the price: when the
// player has no more than that, the money prompt offers the pack that covers what is missing
// (price - money + 1) or the store, and the answer is true. False (nothing shown) otherwise.
bool AskForMoneyToBuyCar(int32_t price);
bool AskForMoneyToBuyUpgrade(int32_t cost);
// A car that opens at `stars`: with fewer stars the stars prompt offers the pack that covers the
// missing stars or the store ("NativeUnlockCar"), and the answer is true.
bool AskForStarsToUnlockCar(int32_t stars);

void NativeGetTotalProducts(const swfplayer::fn_call& fn);
void NativeGetPrice(const swfplayer::fn_call& fn);
void NativeGetDiscount(const swfplayer::fn_call& fn);
void NativeAStoreDescription(const swfplayer::fn_call& fn);
void NativeGetAStoreType(const swfplayer::fn_call& fn);
void NativeCloseAStore(const swfplayer::fn_call& fn);
void NativeBuyUpgrade(const swfplayer::fn_call& fn);
void NativeBuyCar(const swfplayer::fn_call& fn);
void NativeUnlockCar(const swfplayer::fn_call& fn);
void NativeUnlockEvent(const swfplayer::fn_call& fn);

// Back to the start values (tests).
void ResetAStorePage();
