// The game's event-tracking client. Game code reports numbered events through AddEvent; the
// manager builds each event's JSON text from its template in eventParameters.xml, packs the events
// into packages of at most 99 events and under 5000 characters, keeps the packages in its queue
// files in the documents folder between runs, and uploads them one at a time through its sender,
// dropping what the server confirms. Everything runs on the main thread from the frame update.
//
// Tracking is the player's choice and off unless turned on (platform::device::trackingEnabled):
// while it is off AddEvent collects nothing, Update and Save do nothing and no file is touched.
#pragma once

#include "services/tracking/EventTemplates.h"
#include "services/tracking/TrackingSender.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace kvot {

enum EventKind : int32_t { EVENT_NORMAL = 0, EVENT_PRIORITY = 1, EVENT_BATCHED = 2 };

enum UploadState : int32_t {
    TS_IDLE = 0,
    TS_QUERY_LAST_ID = 1,
    TS_WAIT_LAST_ID = 2,
    TS_SEND_PACKAGE = 3,
    TS_WAIT_PACKAGE = 4,
};

// One upload unit.
struct EventPackage {
    int32_t m_id = -1;          // "pkg_id"; -1 not numbered yet; 0 for priority packages
    bool m_sealed = false;      // set when first sent; nothing is appended after that
    int32_t m_eventCount = 0;   // events in the package
    int32_t m_length = 0;       // length of m_text
    bool m_persisted = false;   // read from the pending file by the last load
    std::string m_text;         // the event texts joined by ","
};

// One reported event, waiting to be packaged.
struct CollectedEvent {
    int32_t m_eventId = 0;
    int32_t m_kind = EVENT_NORMAL;
    std::string m_text;
};

// Highest package id handed out (-1: none yet) and the last one the server reported.
extern int32_t s_lastAssignedPackageId;
extern int32_t s_lastAcknowledgedPackageId;

// The game's numeric identifier on the tracking service.
inline constexpr int kTrackingGameId = 2186;
// Hosts of the tracking test server (index 0) and the tracking server (index 1). Requests never
// leave the machine (the local sink answers them); the names only appear in the request URLs.
extern const char* const kTrackingServers[2];

// Limits of a package and of the queues.
inline constexpr int32_t kMaxEventsPerPackage = 99;
inline constexpr int32_t kMaxPackageLength = 5000;
inline constexpr std::size_t kSaveAboveNormalPackages = 200;
inline constexpr int32_t kMaxLoadedRecords = 100;
inline constexpr int32_t kUploadPeriodMs = 300000;
inline constexpr int32_t kFirstUploadDelayMs = 3000;

class TrackingManager {
public:
    // The one manager, made on first call with the bundle version plus "v", the game's tracking
    // id and the tracking server; deleted at process exit (or by DestroyInstance).
    static TrackingManager* GetInstance();
    static TrackingManager* FindInstance();
    static void DestroyInstance();

    TrackingManager(const char* version, int gameId, int serverIndex);
    ~TrackingManager();
    TrackingManager(const TrackingManager&) = delete;
    TrackingManager& operator=(const TrackingManager&) = delete;

    // Once per frame with the frame's duration: runs the upload states.
    void Update(int elapsedMs);
    // Writes the queues and batches to the queue files, then loads them again.
    void Save();
    // Drops the packages in memory and reads the queue files; the bytes of the pending file used.
    int32_t Load();

    // Reports an event: its id, priority 1 for the priority queue, and up to twenty values
    // (integers or texts) for the template's parameters in order; values beyond the template's
    // parameters are ignored, parameters without a value get 0.
    template <typename... P>
    void AddEvent(int eventId, int priority, P... values) {
        static_assert(sizeof...(P) <= kMaxEventValues, "an event takes at most twenty values");
        const EventValue list[sizeof...(P) + 1] = {MakeEventValue(values)..., EventValue()};
        AddEventValues(eventId, priority, list, static_cast<int>(sizeof...(P)));
    }
    void AddEventValues(int eventId, int priority, const EventValue* values, int count);

    // Reads the templates of eventParameters.xml from the resource folder.
    void LoadEventParameters();

    // The steps of the upload cycle.
    void ProcessCollectedEvents();
    void AddToNormalPackages(const std::string& text);
    void AddToPriorityPackages(const std::string& text);
    void AddBatchedEvent(const CollectedEvent& event);
    void RequestLastSentPackageId();
    void SendPackage();
    static void OnRequestDone(const char* reply, bool success, void* userData);
    void HandleServerCode(int code);

    // True while the player's setting allows tracking; the first such call reads the templates
    // and the queue files.
    bool IsActive();

    // What the manager holds, for the game's checks and the tests.
    const std::vector<EventPackage*>& GetNormalPackages() const { return m_normalPackages; }
    const std::vector<EventPackage*>& GetPriorityPackages() const { return m_priorityPackages; }
    const std::map<std::string, int32_t>& GetBatches() const { return m_batches; }
    const std::map<int, EventTemplate>& GetTemplates() const { return m_templates; }
    std::size_t GetCollectedCount();
    int32_t GetCountdownMs() const { return m_countdownMs; }
    int32_t GetCurrentFile() const { return m_currentFile; }
    int32_t GetLoadedBytes() const { return m_loadedBytes; }
    const char* GetUdid() const { return m_udid; }
    const char* GetMac() const { return m_mac; }
    const char* GetGameId() const { return m_gameId; }
    const char* GetVersion() const { return m_version; }
    bool IsSendingPriority() const { return m_sendingPriority; }
    TrackingSender* GetSender() { return m_sender; }

    static TrackingManager* s_instance;
    static int32_t s_state;
    static int32_t s_failureCount;

private:
    void AddToPackages(std::vector<EventPackage*>& queue, const std::string& text, bool priority);
    void ClearPackages();
    // Queue-file helpers.
    bool WritePendingFile(const std::string& currentPath, const std::string& newPath);

    int32_t m_loadedBytes = 0;
    int32_t m_currentFile = 1;
    std::vector<EventPackage*> m_normalPackages;
    std::vector<EventPackage*> m_priorityPackages;
    std::deque<CollectedEvent*> m_collected;
    std::mutex m_queueLock;
    TrackingSender* m_sender = nullptr;
    std::map<int, EventTemplate> m_templates;
    std::map<std::string, int32_t> m_batches;
    bool m_flushBatchesOnLoad = true;
    int32_t m_countdownMs = kFirstUploadDelayMs;
    char m_gameId[16] = {};
    int32_t m_periodMs = kUploadPeriodMs;
    char* m_version = nullptr;
    char m_udid[49] = {};
    char m_mac[27] = {};
    int32_t m_serverIndex = 1;
    char* m_protoVer = nullptr;
    bool m_sendingPriority = false;
    bool m_started = false;
};

// Network reachability for the upload check: the check set here, else true while requests go to
// the local sink, else the platform's answer (an empty function puts the default back).
bool IsNetworkReachable();
void SetReachabilityCheck(std::function<bool()> check);

} // namespace kvot
