/*
 * Puts a tracking manager's folders, templates, network check and transport under the control of a
 * test. The environment installs process-wide hooks when it is made and clears them when it goes,
 * so two must not overlap. Its transports refer to the one Script inside it, so they share replies
 * and counters, and a manager or sender using them must not outlive it.
 */
#include "TrackingTestSupport.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <filesystem>

namespace tracking_support {

// Besides plain events there are a repeated parameter name (101), a batchable event without
// batch_size (105) and an element that is not an event.
const char* const kTestTemplates = R"(<?xml version="1.0"?>
<events>
  <event id="100"><a/><b/><c/></event>
  <event id="101"><x/><x/></event>
  <event id="102" batchable="true" batch_size="3"><button/></event>
  <event id="103"><label/></event>
  <event id="104"/>
  <event id="105" batchable="TRUE"><button/></event>
  <other><a/></other>
</events>
)";

void ScriptedTransport::Post(const std::string& url, const std::string& body, const char* type, int) {
    m_script.requests.push_back({url, body, type ? type : ""});
    m_busy = true;
    m_steps = 0;
    m_reply.reset();
}

void ScriptedTransport::Step() {
    // Steps count only while busy. With stepsPerTransfer at 5, four calls return here and the
    // fifth completes the transfer.
    if (!m_busy || ++m_steps < m_script.stepsPerTransfer) return;
    m_busy = false;
    if (m_script.replies.empty()) {
        m_reply = "200";
        return;
    }
    // An empty optional leaves m_reply unset, so Response() gives null and only the error text
    // tells what happened.
    m_reply = m_script.replies.front();
    m_script.replies.pop_front();
    if (!m_reply) m_error = "connection refused";
}

void ScriptedTransport::Cancel() {
    if (m_busy) ++m_script.cancels;
    m_busy = false;
}

TrackingEnvironment::TrackingEnvironment(bool scripted, const char* templates) {
    std::filesystem::create_directories(dir.path() / "bundle");
    if (templates) qxtest::writeFileBytes(dir.file("bundle/eventParameters.xml"), templates);
    platform::device::setBundlePath(dir.file("bundle"));
    platform::device::setDocumentsPath(dir.file("documents"));
    platform::device::setTrackingEnabled(true);
    kvot::SetReachabilityCheck([] { return true; });
    if (scripted)
        kvot::SetTransportFactory([this]() -> std::unique_ptr<kvot::ITrackingTransport> {
            if (script.noTransport) return nullptr;
            return std::make_unique<ScriptedTransport>(script);
        });
    // The counters are static and would carry ids over from the previous test.
    kvot::s_lastAssignedPackageId = -1;
    kvot::s_lastAcknowledgedPackageId = -1;
}

TrackingEnvironment::~TrackingEnvironment() {
    kvot::SetTransportFactory({});
    kvot::SetReachabilityCheck({});
    platform::device::setTrackingEnabled(false);
    platform::device::setDocumentsPath("");
    platform::device::setBundlePath("");
}

std::string TrackingEnvironment::documents(const std::string& name) const { return dir.file("documents/" + name); }

std::unique_ptr<kvot::TrackingManager> TrackingEnvironment::makeManager() {
    return std::make_unique<kvot::TrackingManager>("1.0.0v", 2186, 1);
}

void TrackingEnvironment::runUntilIdle(kvot::TrackingManager& manager, int limit) {
    for (int i = 0; i < limit; ++i) {
        // One frame runs before the first check, even when the state is already idle. Reaching the
        // limit is not reported, so callers check the queues afterwards.
        manager.Update(16);
        if (kvot::TrackingManager::s_state == kvot::TS_IDLE) return;
    }
}

std::string eventOfLength(std::size_t length) { return std::string(length, 'e'); }

std::vector<int32_t> ids(const std::vector<kvot::EventPackage*>& queue) {
    std::vector<int32_t> out;
    for (const kvot::EventPackage* p : queue) out.push_back(p->m_id);
    return out;
}

} // namespace tracking_support
