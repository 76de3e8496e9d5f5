/*
 * Records work for the main thread in one mutex-guarded deque. The Post methods build a request
 * and pass it to the private Post; TakeAll drains the deque and Pending only copies it.
 */
#include "KVLiveMainQueue.h"

#include "KVLivePort.h"

namespace kvlive {

void KVLiveMainQueue::PostAlert(const std::string& text) { Post({KVLiveMainRequest::Kind::Alert, text}); }

void KVLiveMainQueue::PostReloadPage() { Post({KVLiveMainRequest::Kind::ReloadPage, {}}); }

void KVLiveMainQueue::PostAvatarUploadEnded() { Post({KVLiveMainRequest::Kind::AvatarUploadEnded, {}}); }

void KVLiveMainQueue::Post(KVLiveMainRequest request) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Making room before the append keeps the size within kLimit: with 64 waiting, the 65th post
    // removes the first and leaves 64.
    if (m_requests.size() >= kLimit) {
        PortPrint("[KVLiveState] main-thread queue full, oldest request dropped\n");
        m_requests.pop_front();
    }
    m_requests.push_back(std::move(request));
}

std::vector<KVLiveMainRequest> KVLiveMainQueue::TakeAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Copy and clear share one lock, so a request posted meanwhile lands in the next batch instead
    // of being lost.
    std::vector<KVLiveMainRequest> out(m_requests.begin(), m_requests.end());
    m_requests.clear();
    return out;
}

std::vector<KVLiveMainRequest> KVLiveMainQueue::Pending() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_requests.begin(), m_requests.end()};
}

KVLiveMainQueue& PortalMainQueue() {
    static KVLiveMainQueue queue;
    return queue;
}

void startAlert(const std::string& message) { PortalMainQueue().PostAlert(message); }

void reloadPage() { PortalMainQueue().PostReloadPage(); }

}  // namespace kvlive
