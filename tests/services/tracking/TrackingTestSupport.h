// A tracking manager on a temporary documents folder, with its own templates and a scripted
// transport, shared by the tracking test files.
#pragma once

#include "services/tracking/TrackingManager.h"
#include "services/tracking/TrackingTransport.h"

#include "support/TestSupport.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tracking_support {

// What the scripted transports share: the requests posted and the replies still to give (a
// missing reply is a transfer that fails without answer; with none left, "200").
struct Script {
    struct Request {
        std::string url;
        std::string body;
        std::string contentType;
    };
    std::vector<Request> requests;
    std::deque<std::optional<std::string>> replies;
    int stepsPerTransfer = 1;
    int cancels = 0;
    bool noTransport = false;
};

class ScriptedTransport : public kvot::ITrackingTransport {
public:
    explicit ScriptedTransport(Script& script) : m_script(script) {}
    void Post(const std::string& url, const std::string& body, const char* type, int) override;
    void Step() override;
    bool Busy() const override { return m_busy; }
    const char* Response() const override { return m_reply ? m_reply->c_str() : nullptr; }
    const std::string& Error() const override { return m_error; }
    void Cancel() override;

private:
    Script& m_script;
    bool m_busy = false;
    int m_steps = 0;
    std::optional<std::string> m_reply;
    std::string m_error;
};

// The templates every tracking test reads.
extern const char* const kTestTemplates;

class TrackingEnvironment {
public:
    // Tracking on, the test templates in a temporary bundle folder, a temporary documents folder,
    // the scripted transport (unless the local sink is wanted) and a reachable network.
    explicit TrackingEnvironment(bool scripted = true, const char* templates = kTestTemplates);
    ~TrackingEnvironment();

    std::string documents(const std::string& name) const;
    std::unique_ptr<kvot::TrackingManager> makeManager();
    // Runs Update until the state is idle again (at most limit frames).
    static void runUntilIdle(kvot::TrackingManager& manager, int limit = 200);

    Script script;
    qxtest::TempDir dir;
};

// An event text of the given length.
std::string eventOfLength(std::size_t length);

// The package ids of a queue, front first.
std::vector<int32_t> ids(const std::vector<kvot::EventPackage*>& queue);

} // namespace tracking_support
