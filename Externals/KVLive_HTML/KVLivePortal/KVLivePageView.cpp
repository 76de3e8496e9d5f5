#include "KVLivePortal/KVLivePageView.h"

#include "BaseLib/KVXHttpComponent.h"
#include "BaseLib/KVXSockImp.h"
#include "BaseLib/RequestRedaction.h"
#include "KVLiveManager/KVLivePort.h"

#include <cctype>

namespace kvlive {

namespace {

namespace kvlive_page_view {

std::string Trim(std::string s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

} // namespace kvlive_page_view

std::string LowerText(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s, bool plusIsBlank) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else if (plusIsBlank && s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

PortalCookieJar::PortalCookieJar() = default;
PortalCookieJar::~PortalCookieJar() = default;

void PortalCookieJar::KeepLookups(bool keep) {
    if (keep && !keeper) keeper.reset(KVBaseLib::KVXSockImpFactory::GetSockImp());
    if (!keep) keeper.reset();
}

void PortalCookieJar::SetHost(std::string h) {
    host = LowerText(std::move(h));
    cookies.clear();
}

void PortalCookieJar::Store(const std::string& fromHost, const std::string& setCookie) {
    if (host.empty() || LowerText(fromHost) != host) return;
    std::string pair = setCookie.substr(0, setCookie.find(';'));
    size_t eq = pair.find('=');
    if (eq == std::string::npos) return;
    std::string name = kvlive_page_view::Trim(pair.substr(0, eq));
    std::string value = kvlive_page_view::Trim(pair.substr(eq + 1));
    if (name.empty() || name.size() > 256 || value.size() > 4096) return;
    for (char c : name + value)
        if (static_cast<unsigned char>(c) < 0x20 || c == ';' || c == ',') return;
    bool expired = LowerText(setCookie).find("max-age=0") != std::string::npos;
    if (value.empty() || expired) {
        cookies.erase(name);
        return;
    }
    if (cookies.size() >= 64 && !cookies.count(name)) return;
    cookies[name] = value;
}

std::string PortalCookieJar::HeaderFor(const std::string& toHost) const {
    if (host.empty() || LowerText(toHost) != host) return {};
    std::string out;
    for (const auto& [name, value] : cookies) {
        if (!out.empty()) out += "; ";
        out += name + "=" + value;
    }
    return out;
}

PageView::PageView(PortalCookieJar* j) : jar(j) {}

PageView::~PageView() {
    if (client) client->Close();
}

void PageView::ResetClient() {
    // The component stays for the next load (its connection to the portal host is kept).
    if (client && loading) client->Close();
}

bool PageView::LoadUrl(const std::string& target, NavigationType type) {
    return Begin(target, type, false, {}, false);
}

bool PageView::PostUrl(const std::string& target, const std::string& formBody) {
    return Begin(target, NavigationType::kOther, true, formBody, false);
}

void PageView::LoadHtml(const std::string& html, const std::string& baseUrl) {
    Stop();
    url = baseUrl;
    document = PageDocument::Parse(html);
}

bool PageView::Reload() {
    if (url.empty()) return false;
    return Begin(url, NavigationType::kReload, false, {}, false);
}

bool PageView::TapLink(size_t link) {
    if (link >= document.Links().size()) return false;
    std::string target = ResolvePageUrl(url, document.Links()[link].href);
    if (target.empty()) return false;
    return Begin(target, NavigationType::kLinkClicked, false, {}, false);
}

bool PageView::SetFieldValue(size_t form, size_t field, const std::string& value) {
    if (form >= document.Forms().size() || field >= document.Forms()[form].fields.size()) return false;
    const_cast<PageForm&>(document.Forms()[form]).fields[field].value = value;
    return true;
}

bool PageView::SubmitForm(size_t form) {
    if (form >= document.Forms().size()) return false;
    const PageForm& f = document.Forms()[form];
    std::string encoded;
    auto add = [&encoded](const std::string& name, const std::string& value) {
        if (name.empty()) return;
        if (!encoded.empty()) encoded += '&';
        encoded += FormEncode(name) + "=" + FormEncode(value);
    };
    for (const PageField& field : f.fields) add(field.name, field.value);
    add(f.submitName, f.submitLabel);
    std::string target = ResolvePageUrl(url, f.action);
    if (target.empty()) return false;
    if (!f.post) {
        target = target.substr(0, target.find('?'));
        if (!encoded.empty()) target += "?" + encoded;
        return Begin(target, NavigationType::kFormSubmitted, false, {}, false);
    }
    return Begin(target, NavigationType::kFormSubmitted, true, encoded, false);
}

void PageView::Stop() {
    ResetClient();
    loading = false;
    startPending = false;
    completion = nullptr;
}

bool PageView::Begin(const std::string& target, NavigationType type, bool isPost, const std::string& data,
                     bool redirect) {
    PageUrlParts parts = SplitPageUrl(target);
    if (!parts.ok || !parts.https) {
        PortPrint("Page refused: not an https address: %s\n", KVBaseLib::RedactRequestText(target).c_str());
        if (redirect) Fail("redirect to an address that is not https refused");
        return false;
    }
    if (delegate && !delegate->ShouldStartLoad(*this, target, type)) {
        if (redirect) Fail("redirect refused");
        return false;
    }
    if (redirect && (parts.host != host || parts.port != port)) {
        Fail("redirect to another host refused");
        return false;
    }
    Stop();
    url = target;
    host = parts.host;
    port = parts.port;
    post = isPost;
    body = data;
    if (!redirect) redirects = 0;
    loading = true;
    PortPrint("load %s\n", KVBaseLib::RedactRequestText(target).c_str());
    if (!Send()) return false;
    // reported from the next Update, as a web view reports it after the call returns
    if (!redirect) startPending = true;
    return true;
}

bool PageView::Send() {
    if (!client) {
        client.reset(KVBaseLib::CreateHttpComponent());
        client->AddMemberListener(KVBaseLib::KVXHttpEventResponseReady::kType, this, &PageView::OnResponse);
        client->AddMemberListener(KVBaseLib::KVXHttpEventIoError::kType, this, &PageView::OnError);
        client->AddMemberListener(KVBaseLib::KVXHttpEventRequestTimeout::kType, this, &PageView::OnTimeout);
        // The path goes out as written, so an encoded '/' stays inside its segment.
        client->SetPathsEncoded(true);
    }
    if (timeoutMs) client->SetRequestTimeoutMs(timeoutMs);
    // The client writes the query from a parameter map: split it, decoded, off the address.
    std::string address = url;
    KVBaseLib::HttpStringMap parameters;
    size_t q = address.find('?');
    if (q != std::string::npos) {
        std::string query = address.substr(q + 1);
        address.erase(q);
        size_t start = 0;
        while (start <= query.size()) {
            size_t amp = query.find('&', start);
            std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            if (!pair.empty()) {
                size_t eq = pair.find('=');
                std::string key = PercentDecode(pair.substr(0, eq), true);
                std::string value = eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
                parameters.emplace(key, value);
            }
            if (amp == std::string::npos) break;
            start = amp + 1;
        }
    }
    KVBaseLib::HttpStringMap headers;
    headers["Cache-Control"] = "no-cache";
    headers["Pragma"] = "no-cache";
    if (jar) {
        std::string cookie = jar->HeaderFor(host);
        if (!cookie.empty()) headers["Cookie"] = cookie;
    }
    bool accepted;
    if (post) {
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        accepted = client->SendByPost(address, body, parameters, headers);
    } else {
        accepted = client->SendByGet(address, parameters, headers);
    }
    if (!accepted) {
        // reported from the next Update, as a load that failed
        completion = [this] { Fail("request refused"); };
        return true;
    }
    return true;
}

void PageView::Update() {
    if (startPending) {
        startPending = false;
        if (delegate) delegate->DidStartLoad(*this);
        if (!loading) return;
    }
    if (client && loading) client->Update();
    if (completion) {
        auto done = std::move(completion);
        completion = nullptr;
        done();
    }
}

void PageView::OnResponse(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
    if (!loading) return;
    auto& ready = static_cast<KVBaseLib::KVXHttpEventResponseReady&>(e);
    int code = ready.responseCode;
    std::string bodyText = ready.body;
    std::string location;
    auto loc = ready.headers.find("location");
    if (loc != ready.headers.end()) location = loc->second;
    auto cookie = ready.headers.find("set-cookie");
    if (jar && cookie != ready.headers.end()) jar->Store(host, cookie->second);
    completion = [this, code, bodyText, location] {
        lastStatus = code;
        if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) && !location.empty()) {
            if (++redirects > kMaxRedirects) {
                Fail("too many redirects");
                return;
            }
            std::string next = ResolvePageUrl(url, location);
            bool keepPost = post && (code == 307 || code == 308);
            Begin(next, NavigationType::kOther, keepPost, keepPost ? body : std::string(), true);
            return;
        }
        loading = false;
        lastBody = bodyText;
        document = PageDocument::Parse(bodyText);
        if (delegate) delegate->DidFinishLoad(*this);
    };
}

void PageView::OnError(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
    if (!loading) return;
    auto& error = static_cast<KVBaseLib::KVXHttpEventIoError&>(e);
    std::string text = error.message + (error.reason.empty() ? "" : " " + error.reason);
    completion = [this, text] { Fail(text); };
}

void PageView::OnTimeout(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent&) {
    if (!loading) return;
    completion = [this] { Fail("Timeout"); };
}

void PageView::Fail(const std::string& error) {
    PortPrint("Error:%s\n", error.c_str());
    ResetClient();
    loading = false;
    if (delegate) delegate->DidFailLoad(*this, error);
}

}  // namespace kvlive
