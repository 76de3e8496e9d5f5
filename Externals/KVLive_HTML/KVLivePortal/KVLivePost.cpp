#include "KVLivePortal/KVLivePost.h"

namespace kvlive {

// Turns the page view's reports into the post's one result; a post follows no redirect.
class PortalPost::Listener : public PageViewDelegate {
public:
    explicit Listener(PortalPost& p) : post(p) {}
    bool ShouldStartLoad(PageView&, const std::string&, NavigationType) override { return !started++; }
    void DidStartLoad(PageView&) override {}
    void DidFinishLoad(PageView& page) override {
        Result r;
        r.ok = true;
        r.status = page.LastStatus();
        r.body = page.LastBody();
        post.Finish(r);
    }
    void DidFailLoad(PageView&, const std::string& error) override {
        Result r;
        r.error = error;
        post.Finish(r);
    }
    PortalPost& post;
    int started = 0;
};

PortalPost::PortalPost(PortalCookieJar* j) : page(j), listener(std::make_unique<Listener>(*this)) {
    page.SetDelegate(listener.get());
    page.SetTimeoutMs(kTimeoutMs);
}

PortalPost::~PortalPost() {
    page.SetDelegate(nullptr);
    page.Stop();
}

bool PortalPost::Post(const std::string& url, const std::string& body, std::function<void(const Result&)> done) {
    if (busy) return false;
    listener->started = 0;
    if (!page.PostUrl(url, body)) return false;
    busy = true;
    onDone = std::move(done);
    return true;
}

void PortalPost::Update() {
    if (busy) page.Update();
}

void PortalPost::Finish(const Result& r) {
    busy = false;
    auto done = std::move(onDone);
    onDone = nullptr;
    if (done) done(r);
}

}  // namespace kvlive
