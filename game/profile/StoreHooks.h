// The calls the store makes into the code that buys in the game (the store glue, the store page,
// the store alerts and pack prompts) and into the shell. That code fills the table; until it
// does, each entry keeps a default: the list requests go straight to the flat store functions,
// the alerts go to the log, nothing is delivered and no item is pending.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct StoreAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    // 1000 the products-list alert, 0 any other.
    int tag = 0;
};

struct StoreHooks {
    std::function<void()> deliverPendingItem;
    // The pending item id ("0" when nothing is being bought).
    std::function<std::string()> getPendingItemId;
    std::function<void(const char* itemId)> setPendingItemId;
    std::function<bool()> sendProductDataLink;
    std::function<bool()> sendPromoDataLink;
    std::function<bool()> requestProducts;
    // The store page: type 0 money, 1 stars.
    std::function<void(int type)> openAStore;
    std::function<void()> showStoreWaitAlert;
    std::function<void()> hideStoreWaitAlert;
    std::function<void(const StoreAlert& alert)> showAlert;
    std::function<void(int amount)> moneyRequiredPrompt;
    std::function<void(int amount)> starsRequiredPrompt;
    // The shell's wait-alert frame countdown.
    std::function<void(int frames)> setWaitAlertCountdown;
    // The current game state id, and a forced change of the game state.
    std::function<int()> currentStateId;
    std::function<void(int stateId)> changeState;
};

StoreHooks& GetStoreHooks();
// Every entry back to its default.
void ResetStoreHooks();

// The calls through the table (or the default).
void StoreDeliverPendingItem();
std::string StorePendingItemId();
void StoreSetPendingItemId(const char* itemId);
bool StoreSendProductDataLink();
bool StoreSendPromoDataLink();
bool StoreRequestProducts();
void StoreOpenAStore(int type);
void StoreShowWaitAlert();
void StoreHideWaitAlert();
void StoreShowAlert(const StoreAlert& alert);
void StoreMoneyRequiredPrompt(int amount);
void StoreStarsRequiredPrompt(int amount);
void StoreSetWaitAlertCountdown(int frames);
// A store alert (not a pack prompt) was answered: its delegate, the store front, hears of it.
void StoreAlertDismissed(int tag, int button);
int StoreCurrentStateId();
void StoreChangeState(int stateId);
