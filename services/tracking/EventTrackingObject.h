// A sender that posts one text of tracking events as a form body to the tracking server's root
// address and reports the outcome to a C callback. It stands apart from the tracking manager,
// which posts its packages through its own sender. Its transfers go through the same transport
// (on this platform the local sink); Update is its turn of the main thread's run loop and
// delivers the connection's answers to the delegate steps below.
#pragma once

#include "services/tracking/TrackingTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvot {

class EventTrackingObject {
public:
    using Callback = void (*)(int success, void* caller);

    EventTrackingObject();
    // Cancels a transfer in progress; no callback follows.
    ~EventTrackingObject();
    EventTrackingObject(const EventTrackingObject&) = delete;
    EventTrackingObject& operator=(const EventTrackingObject&) = delete;

    void SetCallback(Callback callback, void* caller);
    // Starts the request (always 0). A request that cannot be made reports failure at once.
    int SaveEvents(const char* events);
    // Polls the connection and hands what arrived to the delegate steps.
    void Update();

    // The connection's delegate steps.
    void DidReceiveResponse();
    void DidReceiveData(const void* data, std::size_t size);
    void DidFinishLoading();
    void DidFailWithError(const char* description);

    bool IsSending() const { return m_connection != nullptr; }
    int64_t GetBytesReceived() const { return bytesReceived; }

    // The tracking server's root address.
    static std::string RootAddress();

private:
    void EndRequest();

    Callback callback = nullptr;
    void* caller = nullptr;
    int64_t bytesReceived = 0;
    std::unique_ptr<std::vector<char>> receivedData;
    std::unique_ptr<ITrackingTransport> m_connection;
};

} // namespace kvot
