#include "profile/StoreWatchdog.h"

#include "profile/CStoreFacade.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"

bool StoreWatchdogCalls::IsStoreCreated() { return IAPGlue::IsStoreCreated(); }
int32_t StoreWatchdogCalls::GetStoreState() { return IAPGlue::GetStoreState(); }
int32_t StoreWatchdogCalls::GetStoreSubState() { return IAPGlue::GetStoreSubState(); }
bool StoreWatchdogCalls::HasPendingItem() { return IAPGlue::HasPendingItem(); }
void StoreWatchdogCalls::SetStoreReady(bool clearPending) { IAPGlue::SetStoreReady(clearPending); }
void StoreWatchdogCalls::CancelProductRequest(int32_t skipNetworkCheck, bool timeoutAlert) {
    IAPGlue::CancelProductRequest(skipNetworkCheck, timeoutAlert);
}
void StoreWatchdogCalls::CancelPlatformList() { IAPToolsManager::Get()->cancelRequestSKProducts(); }
void StoreWatchdogCalls::UpdateCatalogue() { IAPToolsManager::Get()->updateProgress(); }
void StoreWatchdogCalls::ShowPendingStoreAlert() {
    if (GetIAPGlueScreens().showPendingStoreAlert) GetIAPGlueScreens().showPendingStoreAlert();
}

void StoreWatchdog::Step(int32_t dtMs, int32_t stateId) {
    StoreWatchdogCalls calls;
    Step(dtMs, stateId, calls);
}

void StoreWatchdog::Step(int32_t dtMs, int32_t stateId, StoreWatchdogCalls& calls) {
    if (!calls.IsStoreCreated()) return;
    const bool storeScreen = stateId >= 22 && stateId <= 28;
    const int32_t state = calls.GetStoreState();
    if (state != lastState) {
        lastState = state;
        timerMs = 0;
    }
    switch (state) {
    case kStoreError:
        calls.SetStoreReady(calls.GetStoreSubState() != kStoreNotRecorded);
        calls.CancelProductRequest(1, false);
        calls.CancelPlatformList();
        if (storeScreen) calls.UpdateCatalogue();
        calls.ShowPendingStoreAlert();
        return;
    case kStoreInitialising:
        timerMs = 0;
        return;
    case kStoreDelivered:
        calls.SetStoreReady(true);
        return;
    default:
        break;
    }
    if (state != kStoreRequesting && !calls.HasPendingItem()) return;
    if (dtMs > 0 && dtMs <= kLongestFrameMs) timerMs += dtMs;
    if (timerMs < kTimeoutMs) return;
    calls.SetStoreReady(true);
    calls.CancelProductRequest(1, true);
    calls.CancelPlatformList();
    if (storeScreen) calls.UpdateCatalogue();
    timerMs = 0;
}
