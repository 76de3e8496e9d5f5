// A portal page in place of a web view: it loads an https address through the online base's HTTP
// client (TLS always verified), sends the portal host's cookies back to that host only, follows
// redirects within that host (each asked of the delegate's should-start decision, at most
// kMaxRedirects), reports start, finish and failure to its delegate, can stop and reload, and
// never caches. Everything runs inside Update on the owner's (main) thread.
#pragma once

#include "KVLivePortal/KVLivePage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KVBaseLib {
class EventDispatcher;
class KVXEvent;
class KVXHttpComponent;
class KVXSockImp;
}  // namespace KVBaseLib

namespace kvlive {

// The navigation types the portal tells apart (the values of the platform's web view).
enum class NavigationType : int32_t {
    kLinkClicked = 0,
    kFormSubmitted = 1,
    kBackForward = 2,
    kReload = 3,
    kFormResubmitted = 4,
    kOther = 5,
};

// The portal session's cookies: kept for one host only, for as long as the portal is open.
class PortalCookieJar {
public:
    PortalCookieJar();
    ~PortalCookieJar();
    PortalCookieJar(const PortalCookieJar&) = delete;
    PortalCookieJar& operator=(const PortalCookieJar&) = delete;
    // While kept, a socket stays alive so the host names the pages resolved stay cached (the
    // base's cache empties with its last socket, and a new lookup waits for its guard).
    void KeepLookups(bool keep);

    // The host whose cookies are kept (lower case); cookies of other hosts are neither stored nor sent.
    void SetHost(std::string host);
    const std::string& Host() const { return host; }
    // One "Set-Cookie" value from host: "name=value; attributes" (attributes ignored; an empty value
    // or "Max-Age=0" removes the cookie).
    void Store(const std::string& fromHost, const std::string& setCookie);
    // The "Cookie" header value for a request to host, empty when nothing is to be sent.
    std::string HeaderFor(const std::string& toHost) const;
    void Clear() { cookies.clear(); }
    size_t Count() const { return cookies.size(); }

private:
    std::string host;
    std::map<std::string, std::string> cookies;
    std::unique_ptr<KVBaseLib::KVXSockImp> keeper;
};

class PageView;

class PageViewDelegate {
public:
    virtual ~PageViewDelegate() = default;
    // Asked before any load (first load, reload, tapped link, form, every redirect hop).
    virtual bool ShouldStartLoad(PageView& page, const std::string& url, NavigationType type) = 0;
    // Reported from the first Update after the load began.
    virtual void DidStartLoad(PageView& page) = 0;
    virtual void DidFinishLoad(PageView& page) = 0;
    virtual void DidFailLoad(PageView& page, const std::string& error) = 0;
};

struct PageFrame {
    int x = 0, y = 0, width = 0, height = 0;
};

class PageView {
public:
    static constexpr int kMaxRedirects = 5;

    explicit PageView(PortalCookieJar* jar);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // The delegate (not owned); null: no decisions asked, nothing reported.
    void SetDelegate(PageViewDelegate* d) { delegate = d; }
    PageViewDelegate* Delegate() const { return delegate; }

    // Loads the address (asked of the decision first); false when refused or not https.
    bool LoadUrl(const std::string& url, NavigationType type = NavigationType::kOther);
    // Posts a form body to the address (asked of the decision as kOther) and loads the answer.
    bool PostUrl(const std::string& url, const std::string& formBody);
    // The last answer's body as it came.
    const std::string& LastBody() const { return lastBody; }
    // Loads the HTML text as the page's document at once (no request, no delegate calls).
    void LoadHtml(const std::string& html, const std::string& baseUrl);
    // The current address again.
    bool Reload();
    // A tap on link i: the link's address with type kLinkClicked.
    bool TapLink(size_t link);
    // Sets what the user typed into a field of a form.
    bool SetFieldValue(size_t form, size_t field, const std::string& value);
    // Sends form i (GET query or POST body) with type kFormSubmitted.
    bool SubmitForm(size_t form);
    // Ends a load under way (nothing is reported).
    void Stop();
    // Pumps the request under way.
    void Update();

    bool IsLoading() const { return loading; }
    // The address of the page shown (after redirects) or being loaded.
    const std::string& Url() const { return url; }
    const PageDocument& Document() const { return document; }
    // The answer to a script expression ("document.title", NAME, NAME[i]).
    std::string Evaluate(const std::string& expression) const { return document.Evaluate(expression); }
    int LastStatus() const { return lastStatus; }

    // Where the page lies on the portal's screen, and how far its content is scrolled.
    PageFrame frame;
    int scroll = 0;
    uint32_t background = 0xFF6E94A6;  // (0.43, 0.58, 0.65) as ARGB

    // Requests time out after this long (the client's 30 s by default).
    void SetTimeoutMs(uint64_t ms) { timeoutMs = ms; }

private:
    bool Begin(const std::string& target, NavigationType type, bool post, const std::string& body, bool redirect);
    bool Send();
    void OnResponse(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void OnError(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void OnTimeout(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void Fail(const std::string& error);
    void ResetClient();

    PortalCookieJar* jar;
    PageViewDelegate* delegate = nullptr;
    std::unique_ptr<KVBaseLib::KVXHttpComponent> client;
    std::string url;
    std::string host;
    int port = 0;
    bool post = false;
    std::string body;
    bool loading = false;
    bool startPending = false;
    int redirects = 0;
    int lastStatus = 0;
    std::string lastBody;
    uint64_t timeoutMs = 0;
    PageDocument document;
    // Completions are acted on after the client's Update returns (the client must not be deleted
    // inside its own event).
    std::function<void()> completion;
};

}  // namespace kvlive
