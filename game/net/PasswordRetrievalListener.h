// Hears the password-retrieval request of the user component and posts its outcome to the
// game's network event queue.
#pragma once

#include "Online/KVXPlayerComponent.h"
#include "net/CEventQueue.h"

#include <cstdint>

class PasswordRetrievalListener : public KVXPlayerObserver {
public:
    static constexpr int kEventRetrieved = 0x400016;
    static constexpr int kEventFailed = 0x400017;
    static constexpr int32_t kFunction = 52;

    // The game's network event queue unless another is given.
    explicit PasswordRetrievalListener(CEventQueue* queue = nullptr);

    // A lost or timed-out request is a failed retrieval too, so the waiting screen always hears.
    void OnRequestError() override;
    void OnRequestTimeout(int32_t functionId) override;
    void OnRequestSuccess(int32_t functionId, const char*, int32_t) override;
    void OnRequestFailure(int32_t functionId, int32_t) override;

private:
    CEventQueue& m_queue;
};
