// What the HTTP client's tests share: the transport fixture (replaced clock, recorded log, steered
// name lookups), a recorder of the component's events, and pumping helpers.
#pragma once

#include "BaseLib/KVXHttpComponent.h"
#include "BaseLib/KVXSockImp.h"
#include "Externals/KVOnline/Transport/TransportTestSupport.h"
#include "online_support/HttpTestServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace http_test {

struct HeardEvent {
    int32_t type = -1;
    int32_t responseCode = 0;
    std::string body;
    std::string url;
    KVBaseLib::HttpStringMap headers;
    std::string message;
    std::string reason;
    bool hasCause = false;
};

// Keeps every event of the three types the component raises.
class HttpRecorder {
public:
    void Listen(KVBaseLib::KVXHttpComponent& component) {
        for (int32_t type = 0; type <= 2; ++type) component.AddMemberListener(type, this, &HttpRecorder::On);
    }
    void On(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
        HeardEvent heard;
        heard.type = e.type;
        if (auto* ready = dynamic_cast<KVBaseLib::KVXHttpEventResponseReady*>(&e)) {
            heard.responseCode = ready->responseCode;
            heard.body = ready->body;
            heard.url = ready->url;
            heard.headers = ready->headers;
            heard.message = ready->message;
            heard.hasCause = ready->cause != nullptr;
        } else if (auto* error = dynamic_cast<KVBaseLib::KVXHttpEventIoError*>(&e)) {
            heard.message = error->message;
            heard.reason = error->reason;
            heard.hasCause = error->cause != nullptr;
        } else if (auto* timeout = dynamic_cast<KVBaseLib::KVXHttpEventRequestTimeout*>(&e)) {
            heard.message = timeout->message;
            heard.hasCause = timeout->cause != nullptr;
        }
        events.push_back(heard);
    }
    size_t Count() const { return events.size(); }
    const HeardEvent& Last() const { return events.back(); }

    std::vector<HeardEvent> events;
};

class HttpFixture : public transport_test::TransportFixture {
protected:
    // Lets a new name lookup start (at most one starts per 2 s of the clock).
    void AllowLookup() { clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs); }

    std::string Url(uint16_t port, const std::string& path, const char* scheme = "http",
                     const char* host = "127.0.0.1") {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
    }

    // Updates the component until it has raised count events in all.
    bool PumpEvents(KVBaseLib::KVXHttpComponent& component, HttpRecorder& recorder, size_t count) {
        return transport_test::PumpUntil(component, [&] { return recorder.Count() >= count; });
    }
};

}  // namespace http_test
