/*
 * Posts one text as a form body and turns the transport's polled answer into delegate steps that
 * end in a callback. SaveEvents starts the transfer and repeated Update calls step it. Once it is
 * no longer busy, a reply passes through the response, data and finish steps in that order, while
 * a missing reply goes to the failure step. Both endings drop the transport and the buffer before
 * they call out, so the object is idle again when the callback runs.
 */
#include "services/tracking/EventTrackingObject.h"
#include "services/tracking/TrackingManager.h"

#include "os.h"

#include <cstring>

namespace kvot {

namespace {
constexpr int kFormTimeoutMs = 12000;
}

EventTrackingObject::EventTrackingObject() = default;

EventTrackingObject::~EventTrackingObject() {
    receivedData.reset();
    if (m_connection) {
        m_connection->Cancel();
        m_connection.reset();
    }
}

std::string EventTrackingObject::RootAddress() { return std::string("http://") + kTrackingServers[1] + "/"; }

void EventTrackingObject::SetCallback(Callback cb, void* from) {
    callback = cb;
    caller = from;
}

int EventTrackingObject::SaveEvents(const char* events) {
    // A call during a running transfer replaces it; the old one is no longer polled, so its
    // outcome is not reported.
    if (m_connection) m_connection->Cancel();
    receivedData = std::make_unique<std::vector<char>>();
    m_connection = CreateTransport();
    if (!m_connection) {
        receivedData.reset();
        // The caller hears of it rather than waiting for an answer that never comes.
        if (callback) callback(0, caller);
        return 0;
    }
    m_connection->Post(RootAddress(), events ? events : "", "application/x-www-form-urlencoded", kFormTimeoutMs);
    return 0;
}

void EventTrackingObject::Update() {
    if (!m_connection) return;
    m_connection->Step();
    if (m_connection->Busy()) return;
    const char* reply = m_connection->Response();
    if (!reply) {
        const std::string error = m_connection->Error().empty() ? "no answer" : m_connection->Error();
        DidFailWithError(error.c_str());
        return;
    }
    DidReceiveResponse();
    DidReceiveData(reply, std::strlen(reply));
    DidFinishLoading();
}

void EventTrackingObject::DidReceiveResponse() {
    zorvik::os::Log::write("EventTrackingSender -> didReceiveResponse\n", 1);
    bytesReceived = 0;
    if (receivedData) receivedData->clear();
}

void EventTrackingObject::DidReceiveData(const void* data, std::size_t size) {
    zorvik::os::Log::write("EventTrackingSender -> didReceiveData\n", 1);
    bytesReceived += static_cast<int64_t>(size);
    if (receivedData && size) {
        const char* bytes = static_cast<const char*>(data);
        receivedData->insert(receivedData->end(), bytes, bytes + size);
    }
}

void EventTrackingObject::DidFinishLoading() {
    zorvik::os::Log::write("EventTrackingSender -> connectionDidFinishLoading\n", 1);
    std::string text;
    if (receivedData) text.assign(receivedData->begin(), receivedData->end());
    // Cuts the text at its first zero byte, so the comparisons below see it as C text.
    text = text.c_str();
    // The whole body has to match: "500" is a failure, while "500|x" or an empty reply counts as
    // success.
    const bool success = text != "500" && text != "501" && text != "502";
    Callback cb = callback;
    void* from = caller;
    EndRequest();
    // After this call only the local text is used, so the callback may start another request or
    // delete this object.
    if (cb) cb(success ? 1 : 0, from);
    zorvik::os::Log::writef(1, "EventTrackingSender -> Received Bytes:\n%s\n", text.c_str());
}

void EventTrackingObject::DidFailWithError(const char* description) {
    zorvik::os::Log::writef(1, "EventTrackingSender -> didFailWithError: %s\n", description ? description : "");
    Callback cb = callback;
    void* from = caller;
    EndRequest();
    if (cb) cb(0, from);
}

void EventTrackingObject::EndRequest() {
    m_connection.reset();
    receivedData.reset();
}

} // namespace kvot
