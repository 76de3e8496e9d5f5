/*
 * Routes the store's outgoing calls through one shared table of replaceable functions. Each
 * wrapper tests its entry at the time of the call, so hooks may be installed or reset between
 * calls. The test is needed because calling an empty std::function throws. Without a hook, a
 * wrapper falls back to a direct call, a log line, a fixed value or nothing.
 */
#include "profile/StoreHooks.h"

#include "profile/CStore.h"
#include "profile/CStoreFacade.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreLog.h"

#include "core/Game.h"
#include "core/StateStack.h"

// Returned by reference, so installing a hook means assigning to a member of this one table.
StoreHooks& GetStoreHooks() {
    static StoreHooks hooks;
    return hooks;
}

// Assigning a fresh table empties each entry and destroys the functions held before, along with
// anything they captured.
void ResetStoreHooks() { GetStoreHooks() = StoreHooks(); }

void StoreDeliverPendingItem() {
    if (GetStoreHooks().deliverPendingItem)
        GetStoreHooks().deliverPendingItem();
    else
        StoreLog("Store: no delivery of %s in this game", StorePendingItemId().c_str());
}

std::string StorePendingItemId() {
    return GetStoreHooks().getPendingItemId ? GetStoreHooks().getPendingItemId() : std::string("0");
}

// Without a hook the id is dropped, and StorePendingItemId still answers "0".
void StoreSetPendingItemId(const char* itemId) {
    if (GetStoreHooks().setPendingItemId) GetStoreHooks().setPendingItemId(itemId);
}

bool StoreSendProductDataLink() {
    return GetStoreHooks().sendProductDataLink ? GetStoreHooks().sendProductDataLink() : SK_RequestProductData();
}

bool StoreSendPromoDataLink() {
    return GetStoreHooks().sendPromoDataLink ? GetStoreHooks().sendPromoDataLink() : SK_RequestPromoData();
}

bool StoreRequestProducts() {
    // An installed hook replaces the whole request, including the clearing of the two notice flags
    // below.
    if (GetStoreHooks().requestProducts) return GetStoreHooks().requestProducts();
    // Cleared before the request starts, so that a new request begins with neither notice marked
    // as given.
    g_noNetworkNoticeGiven = false;
    g_contentWaitShown = false;
    return SK_RequestProducts();
}

void StoreOpenAStore(int type) {
    if (GetStoreHooks().openAStore) GetStoreHooks().openAStore(type);
}

void StoreShowWaitAlert() {
    if (GetStoreHooks().showStoreWaitAlert) GetStoreHooks().showStoreWaitAlert();
}

void StoreHideWaitAlert() {
    if (GetStoreHooks().hideStoreWaitAlert) GetStoreHooks().hideStoreWaitAlert();
}

void StoreShowAlert(const StoreAlert& alert) {
    if (GetStoreHooks().showAlert) {
        GetStoreHooks().showAlert(alert);
        return;
    }
    std::string buttons;
    // The separator is added only once buttons has text: "OK" and "Cancel" are logged as [OK,
    // Cancel].
    for (const std::string& b : alert.buttons) buttons += (buttons.empty() ? "" : ", ") + b;
    StoreLog("Store alert: \"%s\" \"%s\" [%s]", alert.title.c_str(), alert.message.c_str(), buttons.c_str());
}

void StoreMoneyRequiredPrompt(int amount) {
    if (GetStoreHooks().moneyRequiredPrompt) GetStoreHooks().moneyRequiredPrompt(amount);
}

void StoreStarsRequiredPrompt(int amount) {
    if (GetStoreHooks().starsRequiredPrompt) GetStoreHooks().starsRequiredPrompt(amount);
}

void StoreAlertDismissed(int tag, int button) {
    // Answers travel the other way, into the store, so this bypasses the table. With no current
    // store the answer is ignored.
    if (CStore* store = CStore::Current()) store->alertViewDidDismiss(tag, button);
}

void StoreSetWaitAlertCountdown(int frames) {
    if (GetStoreHooks().setWaitAlertCountdown) GetStoreHooks().setWaitAlertCountdown(frames);
}

int StoreCurrentStateId() {
    if (GetStoreHooks().currentStateId) return GetStoreHooks().currentStateId();
    // Asks for an existing stack and returns 0 when there is none.
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : 0;
}

void StoreChangeState(int stateId) {
    // The hook takes precedence, and the return keeps the game from changing state a second time.
    if (GetStoreHooks().changeState) {
        GetStoreHooks().changeState(stateId);
        return;
    }
    if (Game* game = Game::GetInstance()) game->ChangeState(stateId, true, false);
}
