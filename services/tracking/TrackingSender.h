// The tracking manager's request object: one JSON request at a time, polled from the manager's
// update, answered through a callback.
#pragma once

#include "services/tracking/TrackingTransport.h"

#include <memory>
#include <string>

namespace kvot {

class TrackingSender {
public:
    // Reply text (null when nothing was received), success, the user data given with it.
    using Callback = void (*)(const char* reply, bool success, void* userData);

    TrackingSender() = default;
    ~TrackingSender();
    TrackingSender(const TrackingSender&) = delete;
    TrackingSender& operator=(const TrackingSender&) = delete;

    // Keeps the host and creates the first transport.
    void Init(const char* host);
    void SetCallback(Callback callback, void* userData);
    // Posts body as JSON to "http://" + host, plus the last-id path when queryLastId is set.
    // Without a transport it reports a failure at once and sends nothing.
    void Send(bool queryLastId, const char* body);
    // While a request is outstanding: advances it; once it has ended, calls the callback
    // (success: a reply that contains "200") and makes a fresh transport for the next request.
    void Update();

    bool IsDone() const { return m_done; }
    const char* GetUrl() const { return m_url; }
    const char* GetBody() const { return m_body; }
    const std::string& GetHost() const { return m_host; }

private:
    std::unique_ptr<ITrackingTransport> m_http;
    void* m_userData = nullptr;
    Callback m_callback = nullptr;
    bool m_done = true;
    std::string m_host;
    char* m_body = nullptr;
    char m_url[128] = {};
};

} // namespace kvot
