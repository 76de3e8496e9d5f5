// The frame loop's store watchdog: clears the store after an error, after delivery, and when a
// request or payment hangs for three minutes of counted frame time.
#pragma once

#include <cstdint>

// What the watchdog reads and does; the default goes to the store glue and the catalogue.
class StoreWatchdogCalls {
public:
    virtual ~StoreWatchdogCalls() = default;
    virtual bool IsStoreCreated();
    virtual int32_t GetStoreState();
    virtual int32_t GetStoreSubState();
    virtual bool HasPendingItem();
    virtual void SetStoreReady(bool clearPending);
    virtual void CancelProductRequest(int32_t skipNetworkCheck, bool timeoutAlert);
    virtual void CancelPlatformList();
    virtual void UpdateCatalogue();
    virtual void ShowPendingStoreAlert();
};

struct StoreWatchdog {
    static constexpr int32_t kTimeoutMs = 180001;
    // Frames longer than this (a pause, a load) are not counted.
    static constexpr int32_t kLongestFrameMs = 3000;

    int32_t timerMs = 0;
    int32_t lastState = 0;

    // One frame of dtMs with the game in state stateId.
    void Step(int32_t dtMs, int32_t stateId, StoreWatchdogCalls& calls);
    void Step(int32_t dtMs, int32_t stateId);
};
