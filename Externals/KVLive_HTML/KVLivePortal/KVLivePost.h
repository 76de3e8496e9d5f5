// The portal's background posts (the pages' URL connections): a form body posted over the same
// HTTP client and TLS as the pages, with the portal session's cookies, a 10 s time-out, and the
// completion handed over from Update on the owner's (main) thread.
#pragma once

#include "KVLivePortal/KVLivePageView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kvlive {

class PortalPost {
public:
    static constexpr uint64_t kTimeoutMs = 10000;

    // ok: a response came (its status and body); otherwise error names the failure.
    struct Result {
        bool ok = false;
        int status = 0;
        std::string body;
        std::string error;
    };

    explicit PortalPost(PortalCookieJar* jar);
    ~PortalPost();
    PortalPost(const PortalPost&) = delete;
    PortalPost& operator=(const PortalPost&) = delete;

    // Posts body (form encoded, UTF-8) to an https address; false when refused at once (not https,
    // or a post still under way). done runs from a later Update.
    bool Post(const std::string& url, const std::string& body, std::function<void(const Result&)> done);
    void Update();
    bool Busy() const { return busy; }

private:
    void Finish(const Result& r);

    PageView page;
    bool busy = false;
    std::function<void(const Result&)> onDone;

    class Listener;
    std::unique_ptr<Listener> listener;
};

}  // namespace kvlive
