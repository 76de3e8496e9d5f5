// The portal controller's main-thread queue: the portal thread posts alerts, page reloads and the
// end of an avatar upload here and goes on at once; the main thread takes them on its next frame
// and carries them out. Until a controller takes them they stay recorded, oldest first (at most
// kLimit; the oldest is dropped with a log line past that).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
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
    // Called (on the posting thread, without the queue's lock) after each post, so that the
    // controller can wake its main thread; an empty function removes it.
    void SetWake(std::function<void()> wake);

private:
    void Post(KVLiveMainRequest request);

    mutable std::mutex m_lock;
    std::deque<KVLiveMainRequest> m_requests;
    std::function<void()> m_wake;
};

// The one queue of the process.
KVLiveMainQueue& PortalMainQueue();

}  // namespace kvlive
