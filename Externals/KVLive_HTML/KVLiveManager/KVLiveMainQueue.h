// The portal controller's main-thread queue: the portal thread posts alerts, page reloads and the
// end of an avatar upload here and goes on at once; the main thread takes them on its next frame
// and carries them out. Until a controller takes them they stay recorded, oldest first (at most
// kLimit; the oldest is dropped with a log line past that).
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kvlive {

struct KVLiveMainRequest {
    enum class Kind { Alert, ReloadPage, AvatarUploadEnded };
    Kind kind = Kind::Alert;
    std::string text;  // the alert's text

    bool operator==(const KVLiveMainRequest& o) const { return kind == o.kind && text == o.text; }
};

class KVLiveMainQueue {
public:
    static constexpr size_t kLimit = 64;

    void PostAlert(const std::string& text);
    void PostReloadPage();
    // The avatar's upload has finished (either way): the controller ends its upload spinner.
    void PostAvatarUploadEnded();
    // Every request posted so far, oldest first; the queue is empty afterwards.
    std::vector<KVLiveMainRequest> TakeAll();
    // A copy of the requests waiting, oldest first.
    std::vector<KVLiveMainRequest> Pending() const;

private:
    void Post(KVLiveMainRequest request);

    mutable std::mutex m_lock;
    std::deque<KVLiveMainRequest> m_requests;
};

// The one queue of the process.
KVLiveMainQueue& PortalMainQueue();

// The controller's alert and page reload for any thread (the manager's thread among them): queued
// on PortalMainQueue() without waiting; the controller's Update shows the alert (no title, the
// row-2 button) or reloads its top page on the main thread.
void startAlert(const std::string& message);
void reloadPage();

}  // namespace kvlive
