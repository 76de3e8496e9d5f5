// The portal web application for tests: HTTPS on 127.0.0.1 with a certificate of the test CA (or
// any given pair), serving the pages a test writes by path. Every answer sets the session cookie
// "kvsession" (one value per server) unless the page turns it off; a page may redirect instead of
// answering. Every request is recorded with its target, cookie header and body.
#pragma once

#include "online_support/HttpTestServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace online_test {

struct PortalPage {
    std::string html;
    int status = 200;
    // When set, the answer is a 302 to this address (absolute, or a path on this server).
    std::string redirectTo;
    bool setsCookie = true;
};

// A page with a title, declared script variables (name -> script value text, e.g. "\"edit\"",
// "12", "[\"a\", \"b\"]") and links (href, text).
std::string PortalPageHtml(const std::string& title, const std::vector<std::pair<std::string, std::string>>& vars = {},
                           const std::vector<std::pair<std::string, std::string>>& links = {},
                           const std::string& extraBody = {});

class PortalWebServer {
public:
    static constexpr const char* kSessionCookie = "kvsession";

    explicit PortalWebServer(const CertificateFiles& certificate);
    ~PortalWebServer();

    uint16_t Port() const;
    // "https://127.0.0.1:<port>"
    std::string Base() const;
    // The page served for a path (the target without its query); unknown paths answer 404.
    void SetPage(const std::string& path, PortalPage page);
    void SetPage(const std::string& path, const std::string& html) { SetPage(path, PortalPage{html}); }
    const std::string& SessionValue() const { return session; }

    std::vector<RecordedRequest> Requests() const;
    // The targets requested so far, in order.
    std::vector<std::string> Targets() const;
    // The path (target without query) of the last request; empty when none.
    std::string LastPath() const;

private:
    HttpReply Answer(const RecordedRequest& request);

    mutable std::mutex lock;
    std::map<std::string, PortalPage> pages;
    std::string session;
    std::unique_ptr<HttpTestServer> server;
};

}  // namespace online_test
