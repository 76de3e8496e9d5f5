// The game's one entry to the in-app store: forwards to the flat store functions, keeps the id of
// the item being bought in the profile, and delivers a bought pack into the profile exactly once
// (the ids of delivered transactions are kept in a small ledger in the documents folder).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The purchase source code chosen by the screen that started the purchase (0 none). Menu natives
// set it; DeliverPendingItem uses it once in place of the state's code and resets it.
extern int32_t sPurchaseSource;
// The purchase source code of a game state id (used while sPurchaseSource is 0); state 24 gives
// 1783 while the main menu's event-unlock star-shop flag (Game::m_bStoreTabFlag) is set.
int32_t PurchaseSourceForState(int32_t stateId);

// What delivery does to the screens. Unset entries go to the main menu, the movies and the
// game; tests record them.
struct IAPGlueScreens {
    // The car panel of the car shown in the garage (showroom).
    std::function<void()> refreshCarPanel;
    // Buys the car shown in the garage.
    std::function<void()> buyShownCar;
    // The decal panel of the car shown in the garage.
    std::function<void()> refreshDecalPanel;
    // A method of the menus' "_root".
    std::function<void(const char* method)> callRoot;
    // The store page's packs asked again, so a one-time pack just delivered shows it is owned.
    std::function<void()> refreshStorePage;
    // Opens the unlocks screen with "unlock_required" raised, returning to the given state.
    std::function<void(int32_t returnState)> openUnlocks;
    // The pending store alert of an error (the watchdog's state -1).
    std::function<void()> showPendingStoreAlert;
    // Called between the profile save and the ledger save of a delivery (kill tests).
    std::function<void()> afterDeliverySave;
};
IAPGlueScreens& GetIAPGlueScreens();

class IAPGlue {
public:
    virtual ~IAPGlue();

    // The instance, made on first use; never destroyed.
    static IAPGlue* GetInstance();

    static void CreateStore();
    static bool IsStoreCreated();
    static int32_t GetStoreState();
    static int32_t GetStoreSubState();
    // Store language code - 1 for codes 2..6, else 0.
    static void SetStoreLanguage(int32_t code);
    static bool SendProductDataLink();
    static bool SendPromoDataLink();
    static bool RequestProducts();
    static void CancelProductRequest(int32_t skipNetworkCheck, bool timeoutAlert);
    static void SetStoreReady(bool clearPending);
    // Only in the ready state (3): stores the id in the profile, saves, starts the payment. An id
    // of 128 characters or more, and a one-time pack the player owns, are refused with a log line.
    // True when the payment was started.
    static bool SetPendingItemId(const char* itemId);
    // A one-time pack (upgrade, sponsor or decal pack) whose every item the profile has unlocked:
    // buying it again would give nothing. Star and money packs are never owned.
    static bool IsPackOwned(const std::string& itemId);
    static bool HasPendingItem();
    // The profile's pending item id ("0" without a profile).
    static const char* GetPendingItemId();
    static void DeliverPendingItem();
    static void StarsRequired(int32_t stars);
    static void MoneyRequired(int32_t money);
    static void OnApplicationActive();

    // Reads the delivered-transactions ledger and settles its unfinished entries against the
    // profile as loaded (once a run; the glue also does it before it first changes the pending id).
    static void LoadLedger();

    // Fills the store's table of calls with the glue's operations.
    static void InstallStoreHooks();

private:
    IAPGlue() = default;
};

// The glue's module state back to its start: ledger unread, nothing postponed, no source code.
void ResetIAPGlue();

// The application's root folder for the store's files: the documents folder (at most size - 1
// bytes, always terminated).
void GetAppRootPath(char* buffer, std::size_t size);
