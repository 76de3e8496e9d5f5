#include "profile/StoreWatchdog.h"

#include "profile/CStoreFacade.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"

namespace {

bool StoreScreen(int32_t stateId) { return stateId >= 22 && stateId <= 28; }

void CancelRequests(int32_t stateId) {
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    catalogue->cancelRequestSKProducts();
    if (StoreScreen(stateId)) catalogue->updateProgress();
}

} // namespace

void StoreWatchdog::Step(int32_t dtMs, int32_t stateId) {
    if (!IAPGlue::IsStoreCreated()) return;
    const int32_t state = IAPGlue::GetStoreState();
    if (state != lastState) {
        lastState = state;
        timerMs = 0;
    }
    switch (state) {
    case kStoreError:
        IAPGlue::SetStoreReady(IAPGlue::GetStoreSubState() != kStoreNotRecorded);
        IAPGlue::CancelProductRequest(1, false);
        CancelRequests(stateId);
        if (GetIAPGlueScreens().showPendingStoreAlert) GetIAPGlueScreens().showPendingStoreAlert();
        return;
    case kStoreInitialising:
        timerMs = 0;
        return;
    case kStoreDelivered:
        IAPGlue::SetStoreReady(true);
        return;
    default:
        break;
    }
    if (state != kStoreRequesting && !IAPGlue::HasPendingItem()) return;
    if (dtMs <= kLongestFrameMs && dtMs > 0) timerMs += dtMs;
    if (timerMs < kTimeoutMs) return;
    IAPGlue::SetStoreReady(true);
    IAPGlue::CancelProductRequest(1, true);
    CancelRequests(stateId);
    timerMs = 0;
}
