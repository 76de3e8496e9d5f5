// The tracking manager: event intake, packaging and the upload states.
#include "services/tracking/TrackingManager.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "platform/net/Connectivity.h"

#include "os.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/time.h>

namespace kvot {

int32_t s_lastAssignedPackageId = -1;
int32_t s_lastAcknowledgedPackageId = -1;

const char* const kTrackingServers[2] = {"tracking-test.quorvex.invalid", "tracking.quorvex.invalid"};

TrackingManager* TrackingManager::s_instance = nullptr;
int32_t TrackingManager::s_state = TS_IDLE;
int32_t TrackingManager::s_failureCount = 0;

namespace {

TrackingManager* s_created = nullptr;

// eventParameters.xml larger than this is refused.
constexpr std::size_t kMaxTemplateFileBytes = 4u << 20;

// Function-local statics are built on first use, so a check can be set even while other globals
// are still being constructed.
std::mutex& reachabilityLock() {
    static std::mutex m;
    return m;
}
std::function<bool()>& reachabilityCheck() {
    static std::function<bool()> check;
    return check;
}

void replaceFirst(std::string& text, const char* what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, std::strlen(what), with);
}

void replaceAll(std::string& text, const char* what, const std::string& with) {
    const std::size_t n = std::strlen(what);
    // The search resumes behind the inserted text, so a replacement that contains the pattern
    // cannot loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, n, with);
}

// Null gives an empty string. The copy belongs to the caller, which frees it with delete[], as the
// manager's destructor does.
char* copyText(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    char* copy = new char[n + 1];
    if (n) std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

// A JSON string of the text (quotes and escapes).
std::string quoted(const char* text) { return Json::valueToQuotedString(text ? text : ""); }

} // namespace

bool IsNetworkReachable() {
    std::function<bool()> check;
    {
        // The check is copied under the lock and called outside it, so a check that itself calls
        // SetReachabilityCheck does not deadlock.
        std::lock_guard<std::mutex> guard(reachabilityLock());
        check = reachabilityCheck();
    }
    if (check) return check();
    // The local sink is on this machine: always reachable.
    if (UsingLocalSink()) return true;
    platform::net::LinuxConnectivityBackend backend;
    return backend.linkLocalReachable();
}

void SetReachabilityCheck(std::function<bool()> check) {
    std::lock_guard<std::mutex> guard(reachabilityLock());
    reachabilityCheck() = std::move(check);
}

TrackingManager* TrackingManager::GetInstance() {
    if (!s_created) {
        s_created = new TrackingManager(GetBundleVersion(true), kTrackingGameId, 1);
        // The flag outlives DestroyInstance: a manager made again adds no second handler, and the
        // one handler deletes whichever manager exists at exit.
        static bool exitHandler = false;
        if (!exitHandler) {
            exitHandler = true;
            std::atexit([] { TrackingManager::DestroyInstance(); });
        }
    }
    return s_created;
}

TrackingManager* TrackingManager::FindInstance() { return s_created; }

void TrackingManager::DestroyInstance() {
    // The pointer is cleared before the delete, so FindInstance gives null while the destructor is
    // still saving.
    TrackingManager* manager = s_created;
    s_created = nullptr;
    delete manager;
}

TrackingManager::TrackingManager(const char* version, int gameId, int serverIndex) {
    m_flushBatchesOnLoad = true;
    m_protoVer = copyText("1");
    m_sendingPriority = false;
    m_serverIndex = serverIndex == 0 ? 0 : 1;
    std::snprintf(m_gameId, sizeof m_gameId, "%d", gameId);

    // The device fields are filled once tracking is allowed (the install identifier is made and
    // kept then); the hardware address stays empty, no hardware identifier is read.
    m_udid[0] = 0;
    m_mac[0] = 0;
    m_version = copyText(version);

    m_periodMs = kUploadPeriodMs;
    m_countdownMs = kFirstUploadDelayMs;

    s_instance = this;
    s_state = TS_IDLE;
    s_failureCount = 0;

    // Templates and queue files are read once tracking is allowed.
    if (platform::device::trackingEnabled()) IsActive();

    m_sender = new TrackingSender();
    m_sender->SetCallback(&TrackingManager::OnRequestDone, this);
    m_sender->Init(kTrackingServers[m_serverIndex]);
}

TrackingManager::~TrackingManager() {
    // Saving has to come first, while the packages, batches and identifiers still exist. It ends
    // by loading the files again, so the packages freed below are the reloaded ones.
    Save();
    m_templates.clear();
    delete m_sender;
    m_sender = nullptr;
    delete[] m_version;
    delete[] m_protoVer;
    m_batches.clear();
    ClearPackages();
    for (CollectedEvent* e : m_collected) delete e;
    m_collected.clear();
    if (s_instance == this) s_instance = nullptr;
    if (s_created == this) s_created = nullptr;
}

bool TrackingManager::IsActive() {
    if (!platform::device::trackingEnabled()) return false;
    if (!m_started) {
        m_started = true;
        // The identifier is cut to 48 characters if it is longer, leaving room for the zero byte.
        std::snprintf(m_udid, sizeof m_udid, "%s", platform::device::installIdentifier().c_str());
        LoadEventParameters();
        m_loadedBytes = Load();
    }
    return true;
}

std::size_t TrackingManager::GetCollectedCount() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_collected.size();
}

void TrackingManager::LoadEventParameters() {
    const std::string folder = platform::device::bundlePath();
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/eventParameters.xml";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        zorvik::os::Log::writef(2, "tracking: no event templates (%s cannot be read); no event is collected", path.c_str());
        return;
    }
    std::string text;
    char chunk[16384];
    // The last read usually comes up short and fails although it delivered bytes; gcount keeps
    // them. A file of 20000 bytes gives one chunk of 16384 and then one of 3616.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxTemplateFileBytes) {
            zorvik::os::Log::writef(3, "tracking: %s is larger than %zu bytes and is not read", path.c_str(),
                                    kMaxTemplateFileBytes);
            return;
        }
    }
    if (!ParseEventTemplates(text.data(), text.size(), m_templates))
        zorvik::os::Log::writef(2, "tracking: %s holds no templates", path.c_str());
}

void TrackingManager::AddEventValues(int eventId, int priority, const EventValue* values, int count) {
    if (!IsActive()) return;
    const auto found = m_templates.find(eventId);
    if (found == m_templates.end()) return;
    const EventTemplate& tmpl = found->second;
    auto* event = new CollectedEvent();
    event->m_eventId = eventId;
    // A batchable template outranks the priority argument: an event reported with priority 1 is
    // still batched if its template says so. Without batching, a priority other than 1 means the
    // normal queue.
    event->m_kind = tmpl.batchable ? EVENT_BATCHED : (priority == 1 ? EVENT_PRIORITY : EVENT_NORMAL);
    event->m_text = BuildEventText(eventId, tmpl, m_version ? m_version : "", values, count);
    // The text is built before the lock is taken, so the lock covers just the push. The queue owns
    // the event until ProcessCollectedEvents deletes it.
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_collected.push_back(event);
}

void TrackingManager::ProcessCollectedEvents() {
    std::deque<CollectedEvent*> events;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_collected.empty()) return;
        // The queue is swapped out under the lock and packaged without it; events reported
        // meanwhile wait for the next round.
        events.swap(m_collected);
    }
    for (CollectedEvent* event : events) {
        switch (event->m_kind) {
        case EVENT_NORMAL: AddToNormalPackages(event->m_text); break;
        case EVENT_PRIORITY: AddToPriorityPackages(event->m_text); break;
        case EVENT_BATCHED: AddBatchedEvent(*event); break;
        default: break;
        }
        delete event;
    }
}

void TrackingManager::AddToNormalPackages(const std::string& text) { AddToPackages(m_normalPackages, text, false); }

void TrackingManager::AddToPriorityPackages(const std::string& text) { AddToPackages(m_priorityPackages, text, true); }

// Fills the placeholders the template text still carries and puts the event into the first package
// with room, or into a new one at the end. Time and token are those of packaging, not of the
// report, and the event number depends on the package chosen.
void TrackingManager::AddToPackages(std::vector<EventPackage*>& queue, const std::string& text, bool priority) {
    std::string event = text;
    timeval now {};
    gettimeofday(&now, nullptr);
    char token[48];
    // The microseconds are padded to six digits: 1700000000 s and 42 us give "1700000000.000042",
    // where unpadded digits would read as a larger fraction.
    std::snprintf(token, sizeof token, "%lu.%06lu", static_cast<unsigned long>(now.tv_sec),
                  static_cast<unsigned long>(now.tv_usec));
    replaceFirst(event, "INSERT_TOKEN_HERE", token);
    char seconds[24];
    std::snprintf(seconds, sizeof seconds, "%lu", static_cast<unsigned long>(now.tv_sec));
    replaceFirst(event, "INSERT_TS_HERE", seconds);

    for (EventPackage* package : queue) {
        if (package->m_sealed || package->m_eventCount >= kMaxEventsPerPackage) continue;
        // A package holding 4200 characters refuses an event of 800, since the sum reaches the
        // limit of 5000; the next package is then tried.
        if (static_cast<int64_t>(package->m_length) + static_cast<int64_t>(event.size()) >= kMaxPackageLength) continue;
        // Event numbers start at 0, so the count before the increment is the number: the second
        // event of a package gets 1, and the 99th gets 98.
        const int32_t number = package->m_eventCount;
        ++package->m_eventCount;
        replaceAll(event, "INSERT_EVENT_NR", std::to_string(number));
        package->m_text += ',';
        package->m_text += event;
        package->m_length = static_cast<int32_t>(package->m_text.size());
        return;
    }
    auto* package = new EventPackage();
    package->m_sealed = false;
    package->m_persisted = false;
    package->m_eventCount = 1;
    // Priority packages share id 0 and stay out of the numbering. A normal package takes the next
    // id, 42 after 41. While the last id is unknown (-1) or the range is used up it stays at -1,
    // and OnRequestDone numbers it later if it can.
    if (priority) {
        package->m_id = 0;
    } else if (s_lastAssignedPackageId == -1 || s_lastAssignedPackageId == INT32_MAX) {
        package->m_id = -1;
    } else {
        package->m_id = ++s_lastAssignedPackageId;
    }
    replaceAll(event, "INSERT_EVENT_NR", "0");
    package->m_text = event;
    package->m_length = static_cast<int32_t>(package->m_text.size());
    queue.push_back(package);
    // Ends the wait. Update packages events before it looks at the countdown, so the upload can
    // begin in the same call.
    if (priority) m_countdownMs = -1;
}

void TrackingManager::AddBatchedEvent(const CollectedEvent& event) {
    const auto found = m_templates.find(event.m_eventId);
    if (found == m_templates.end()) return;
    const EventTemplate& tmpl = found->second;
    // The whole event text is the key, so only reports with equal values are counted together.
    // Time and token are still placeholders here; filled in earlier, they would make nearly every
    // key different. A new key starts at 0.
    int32_t& count = m_batches[event.m_text];
    if (count < INT32_MAX) ++count;
    // With a batch size of 10, nine equal reports only raise the count; the tenth queues one event
    // and removes the entry, so the next report starts again at 1.
    if (count < tmpl.batchSize) return;
    std::string text = event.m_text;
    const std::size_t at = text.find("count");
    // In "count" : 0 the digit stands 9 characters after the c: five letters, the closing quote, a
    // space, the colon and a space. The writer orders members by key and "count" sorts before
    // "data", so the first match is the member itself and not a parameter.
    if (at != std::string::npos && at + 9 < text.size()) text.replace(at + 9, 1, tmpl.batchSizeText);
    m_batches.erase(event.m_text);
    AddToNormalPackages(text);
}

void TrackingManager::RequestLastSentPackageId() {
    const std::string body = "{\"udid\":" + quoted(m_udid) + ",\"qznd\":" + quoted(m_gameId) +
                             ",\"mac\":" + quoted(m_mac) + ",\"proto_ver\":" + quoted(m_protoVer) + "}";
    m_sender->Send(true, body.c_str());
}

void TrackingManager::SendPackage() {
    timeval now {};
    gettimeofday(&now, nullptr);
    EventPackage* package = nullptr;
    // Priority packages go first. The chosen package stays at the front of its queue until
    // OnRequestDone removes it, so a failed request loses nothing. Sealing it keeps later events
    // out of a text the server may already have.
    if (m_priorityPackages.empty()) {
        if (!m_normalPackages.empty()) package = m_normalPackages.front();
    } else {
        // Tells OnRequestDone and HandleServerCode which queue the request came from.
        m_sendingPriority = true;
        package = m_priorityPackages.front();
    }
    if (!package) return;
    package->m_sealed = true;
    char id[24];
    std::snprintf(id, sizeof id, "%li", static_cast<long>(package->m_id));
    char ts[24];
    std::snprintf(ts, sizeof ts, "%lu", static_cast<unsigned long>(now.tv_sec));
    std::string body = "{\"pkg_id\":" + quoted(id) + ",\"qznd\":" + quoted(m_gameId) + ",\"udid\":" + quoted(m_udid) +
                       ",\"ts\":" + quoted(ts) + ",\"mac\":" + quoted(m_mac) + ",\"proto_ver\":" + quoted(m_protoVer) +
                       ",\"events\":[";
    body += package->m_text;
    body += "]}";
    m_sender->Send(false, body.c_str());
}

// The meaning of the answer depends on s_state, which Update sets before it sends. The manager is
// found through s_instance rather than the user data, so an answer that comes when there is no
// manager is dropped.
void TrackingManager::OnRequestDone(const char* reply, bool success, void* /*userData*/) {
    TrackingManager* self = s_instance;
    if (!self) return;
    if (s_state == TS_WAIT_LAST_ID) {
        if (success) {
            // The id is the number behind the first bar, 17 in "x|17". A reply without a bar drops
            // and numbers nothing, but the cycle still moves on.
            const char* bar = reply ? std::strchr(reply, '|') : nullptr;
            if (bar) {
                errno = 0;
                long last = std::strtol(bar + 1, nullptr, 10);
                // long can be wider than 32 bits, so the value is clamped before it is narrowed.
                if (last > INT32_MAX) last = INT32_MAX;
                if (last < INT32_MIN) last = INT32_MIN;
                const int32_t acknowledged = static_cast<int32_t>(last);
                s_lastAcknowledgedPackageId = acknowledged;
                // New ids must lie above what the server has seen. If nothing was assigned yet and
                // the server reports 17, the waiting packages get 18, 19 and so on in queue order.
                if (s_lastAssignedPackageId < acknowledged) s_lastAssignedPackageId = acknowledged;
                std::vector<EventPackage*> kept;
                kept.reserve(self->m_normalPackages.size());
                for (EventPackage* package : self->m_normalPackages) {
                    // With 17 acknowledged, packages 16 and 17 are deleted and 18 is kept. This is
                    // where normal packages leave the queue after an upload; a successful send
                    // alone does not remove them.
                    if (package->m_id >= 0 && package->m_id <= acknowledged) {
                        delete package;
                        continue;
                    }
                    if (package->m_id == -1 && s_lastAssignedPackageId < INT32_MAX)
                        package->m_id = ++s_lastAssignedPackageId;
                    kept.push_back(package);
                }
                self->m_normalPackages.swap(kept);
            }
            if (self->m_normalPackages.empty() && self->m_priorityPackages.empty()) {
                // Writes the emptied queue, so confirmed packages are not read back, and loads
                // further records still waiting in the pending file.
                self->Save();
                s_state = TS_IDLE;
            } else {
                s_state = TS_SEND_PACKAGE;
            }
        } else {
            ++s_failureCount;
            // Both kinds of request share this count. The first two failures start over with the
            // id query; the third saves the queues and goes idle until the countdown runs out
            // again.
            if (s_failureCount <= 2) {
                s_state = TS_QUERY_LAST_ID;
            } else {
                s_failureCount = 0;
                self->Save();
                s_state = TS_IDLE;
            }
        }
    } else if (s_state == TS_WAIT_PACKAGE) {
        if (success) {
            if (self->m_sendingPriority) {
                // Priority packages have no id of their own that a later query could confirm, so
                // success removes the front one at once.
                if (!self->m_priorityPackages.empty()) {
                    delete self->m_priorityPackages.front();
                    self->m_priorityPackages.erase(self->m_priorityPackages.begin());
                }
                self->m_sendingPriority = false;
            }
            // The query that follows confirms the normal package just sent, and then the next one
            // goes out.
            s_state = TS_QUERY_LAST_ID;
        } else {
            ++s_failureCount;
            if (s_failureCount <= 2) {
                self->m_sendingPriority = false;
                s_state = TS_QUERY_LAST_ID;
            } else {
                s_failureCount = 0;
                // This must run before m_sendingPriority is cleared, because code 409 uses the
                // flag to pick the queue, and before Save, so that a dropped package also leaves
                // the files.
                self->HandleServerCode(reply ? std::atoi(reply) : 0);
                self->m_sendingPriority = false;
                self->Save();
                s_state = TS_IDLE;
            }
        }
    }
}

void TrackingManager::HandleServerCode(int code) {
    switch (code) {
    case 409: {
        // Removes the front package, the one SendPackage sends, so it no longer holds up those
        // behind it. The other codes only print a message.
        std::vector<EventPackage*>& queue = m_sendingPriority ? m_priorityPackages : m_normalPackages;
        if (!queue.empty()) {
            delete queue.front();
            queue.erase(queue.begin());
        }
        break;
    }
    case 410:
        std::printf("%s\n", "\n [KVOT]  410 Invalid request format. Check KVXPlayer for urlencoded/json format selection ");
        break;
    case 411:
        std::printf("%s\n", "\n [KVOT]  411 \u2013 Save failed \u2013 Game is not registered for tracking  ");
        break;
    case 415:
        std::printf("%s\n", "\n [KVOT]  415 \u2013 Save failed \u2013 Game is not registered for tracking  ");
        break;
    case 416:
        std::printf("%s\n", "\n [KVOT]  416 \u2013 Save failed \u2013 Mac address is invalid ");
        break;
    default: break;
    }
    std::fflush(stdout);
}

// Takes one step of the upload cycle per call. Events are packaged only in the idle state; during
// a cycle they wait in m_collected.
void TrackingManager::Update(int elapsedMs) {
    if (!IsActive()) return;
    switch (s_state) {
    case TS_IDLE: {
        // Held at -1 while there is nothing to send, so the count never runs past the int range.
        if (m_countdownMs >= 0) {
            // The subtraction is done in 64 bits, so an extreme frame time cannot overflow. 3000
            // ms less a 16 ms frame leaves 2984; 10 ms less 16 gives -6, which is stored as -1.
            const int64_t left = static_cast<int64_t>(m_countdownMs) - elapsedMs;
            m_countdownMs = left < -1 ? -1 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
        }
        ProcessCollectedEvents();
        // Save writes the queue and loads back at most 100 records, so 201 packages in memory
        // shrink to 100 while the rest wait in the pending file.
        if (m_normalPackages.size() > kSaveAboveNormalPackages) Save();
        if (m_countdownMs < 0) {
            // Without a network the queues are saved and the next try comes a full period later.
            // With a network but nothing to send the countdown stays at -1, so the next package is
            // uploaded without delay.
            if (!IsNetworkReachable()) {
                Save();
                m_countdownMs = m_periodMs;
            } else if (!m_normalPackages.empty() || !m_priorityPackages.empty()) {
                // Priority packages need no number and can be sent directly; normal ones first
                // need the server's last id.
                s_state = m_priorityPackages.empty() ? TS_QUERY_LAST_ID : TS_SEND_PACKAGE;
                m_countdownMs = m_periodMs;
            }
        }
        break;
    }
    case TS_QUERY_LAST_ID:
        if (m_normalPackages.empty() && m_priorityPackages.empty()) {
            Save();
            s_state = TS_IDLE;
        } else {
            // Waiting first: a sender without transport answers at once.
            s_state = TS_WAIT_LAST_ID;
            RequestLastSentPackageId();
        }
        break;
    case TS_WAIT_LAST_ID: m_sender->Update(); break;
    case TS_SEND_PACKAGE:
        if (m_normalPackages.empty() && m_priorityPackages.empty()) {
            s_state = TS_IDLE;
            break;
        }
        // The state changes before the send here too, so an answer given during the call is taken
        // as the package's answer.
        s_state = TS_WAIT_PACKAGE;
        SendPackage();
        break;
    case TS_WAIT_PACKAGE: m_sender->Update(); break;
    default: s_state = TS_IDLE; break;
    }
}

void TrackingManager::ClearPackages() {
    for (EventPackage* p : m_normalPackages) delete p;
    m_normalPackages.clear();
    for (EventPackage* p : m_priorityPackages) delete p;
    m_priorityPackages.clear();
}

} // namespace kvot
