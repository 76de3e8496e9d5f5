/*
 * Serves test-written pages over HTTPS from a map keyed by path. HttpTestServer passes each
 * request to Answer, which copies the page under the lock and builds the reply from the copy, so
 * SetPage may be called while requests are running. Targets and LastPath are derived from the
 * request record that the server keeps.
 */
#include "online_support/PortalWebServer.h"

#include "online_support/TestCertificateAuthority.h"

#include <atomic>

namespace online_test {

// Nothing is escaped: a string variable must arrive with its own quotes, and titles, links and
// extraBody go in as HTML.
std::string PortalPageHtml(const std::string& title, const std::vector<std::pair<std::string, std::string>>& vars,
                           const std::vector<std::pair<std::string, std::string>>& links, const std::string& extraBody) {
    std::string html = "<html><head><title>" + title + "</title><script>\n";
    for (const auto& [name, value] : vars) html += "var " + name + " = " + value + ";\n";
    html += "</script></head><body><p>" + title + "</p>\n";
    for (const auto& [href, text] : links) html += "<a href=\"" + href + "\">" + text + "</a>\n";
    html += extraBody + "</body></html>";
    return html;
}

PortalWebServer::PortalWebServer(const CertificateFiles& certificate) {
    // The counter is shared by the whole process and atomic, so servers in one run have different
    // session values: "s1x7q", then "s2x7q".
    static std::atomic<int> counter{0};
    session = "s" + std::to_string(++counter) + "x7q";
    HttpTestServerOptions options;
    options.tls = true;
    options.certFile = certificate.certFile;
    options.keyFile = certificate.keyFile;
    options.responder = [this](const RecordedRequest& r) { return Answer(r); };
    server = std::make_unique<HttpTestServer>(std::vector<HttpScript>{}, options);
}

// Destroys the server while the lock and the pages its responder reads still exist.
PortalWebServer::~PortalWebServer() { server.reset(); }

uint16_t PortalWebServer::Port() const { return server->Port(); }

std::string PortalWebServer::Base() const { return "https://127.0.0.1:" + std::to_string(Port()); }

void PortalWebServer::SetPage(const std::string& path, PortalPage page) {
    std::lock_guard<std::mutex> hold(lock);
    pages[path] = std::move(page);
}

HttpReply PortalWebServer::Answer(const RecordedRequest& request) {
    // Without a '?', find gives npos and substr keeps the whole target; "/a?x=1" becomes "/a".
    std::string path = request.target.substr(0, request.target.find('?'));
    PortalPage page;
    bool found;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = pages.find(path);
        found = it != pages.end();
        if (found) page = it->second;
    }
    // This reply is made before the headers, so an unknown path sets no cookie.
    if (!found) return HttpReply::Whole(HttpResponseText(404, "Not Found", "<html><title>Not found</title></html>"));
    HeaderList headers;
    if (page.setsCookie) headers.push_back({"Set-Cookie", std::string(kSessionCookie) + "=" + session + "; Path=/"});
    // A redirect wins over the page's html and status, but still carries the cookie added above.
    if (!page.redirectTo.empty()) {
        headers.push_back({"Location", page.redirectTo});
        return HttpReply::Whole(HttpResponseText(302, "Found", "", headers));
    }
    headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    return HttpReply::Whole(HttpResponseText(page.status, page.status == 200 ? "OK" : "Status", page.html, headers));
}

std::vector<RecordedRequest> PortalWebServer::Requests() const { return server->Requests(); }

std::vector<std::string> PortalWebServer::Targets() const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : server->Requests()) out.push_back(r.target);
    return out;
}

std::string PortalWebServer::LastPath() const {
    auto requests = server->Requests();
    if (requests.empty()) return {};
    return requests.back().target.substr(0, requests.back().target.find('?'));
}

}  // namespace online_test
