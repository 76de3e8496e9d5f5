/*
 * Builds GET and form POST requests as text and offers them to the socket through the observer
 * calls. A send first runs Prepare, which drops the previous reply and refuses unusable arguments;
 * then the text and m_usePost are set, and only after that is the socket started. Update drives
 * the socket, and OnReceive stores the body that GetResponse hands out. The socket's host and port
 * are fixed in the constructor, so the URL of a send supplies only the request line and the Host
 * header.
 */
#include "KVXPlayerHttp.h"

#include "KVLivePort.h"

#include <cctype>

namespace kvlive {

namespace {

// CR, LF and other control bytes, and blanks, would change the request's lines.
bool SafeInRequestLine(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

// The sender speaks plain HTTP only: another scheme would go to port 80 unencrypted.
bool PlainHttpUrl(const std::string& url) {
    static constexpr char kScheme[] = "http://";
    if (url.size() < sizeof kScheme - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

}  // namespace

KVXPlayerHttp::KVXPlayerHttp(const std::string& host, const std::string& version, const std::string& path)
    : m_host(host), m_version(version), m_path(path) {
    std::string name;
    int32_t port = 80;
    if (!SplitHostPort(host, name, port)) {
        // A refused port can leave the name filled in ("host:0" yields "host"), so it is cleared
        // and the socket is made with an empty name rather than with a port nobody asked for.
        name.clear();
        port = 80;
    }
    m_socket = std::make_unique<CIPhoneSocket>(name.c_str(), port, this);
}

// Closing here happens while the request and reply strings still exist; m_socket is declared
// before them and would otherwise be destroyed after them.
KVXPlayerHttp::~KVXPlayerHttp() { m_socket->Close(); }

std::string KVXPlayerHttp::HostOfUrl(const std::string& url) {
    size_t slashes = url.find("//");
    if (slashes == std::string::npos) return {};
    size_t start = slashes + 2;
    size_t end = url.find('/', start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return host.size() > 255 ? std::string() : host;
}

bool KVXPlayerHttp::SplitHostPort(const std::string& host, std::string& name, int32_t& port) {
    port = 80;
    size_t colon = host.rfind(':');
    name = host.substr(0, colon);
    if (name.empty()) return false;
    if (colon == std::string::npos) return true;
    std::string digits = host.substr(colon + 1);
    // At most five digits keep the value at 99999 or below, so it cannot overflow before the range
    // check. "host:8080" gives 8080, while "host:" is refused.
    if (digits.empty() || digits.size() > 5) return false;
    int32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

bool KVXPlayerHttp::Prepare(const char* what, const std::string& url, const std::string& data, std::string& host) {
    // Cleared ahead of the checks, so GetResponse gives null even after a refused send, while the
    // earlier request text stays.
    m_response.clear();
    m_hasResponse = false;
    host = HostOfUrl(url);
    std::string name;
    int32_t port = 80;
    if (url.empty() || data.empty() || host.empty() || !PlainHttpUrl(url) || !SplitHostPort(host, name, port) ||
        !SafeInRequestLine(url) || !SafeInRequestLine(data) || !SafeInRequestLine(m_version)) {
        PortPrint("KVXPlayerHttp::%s() invalid parameters\n", what);
        return false;
    }
    m_request.clear();
    return true;
}

bool KVXPlayerHttp::sendByGet(const std::string& url, const std::string& data) {
    PortPrint("KVXPlayerHttp::sendByGet()\n");
    std::string host;
    if (!Prepare("sendByGet", url, data, host)) return false;
    m_request = "GET " + url + "?" + data + "&v=" + m_version + " HTTP/1.1\r\n" + "Host: " + host + "\r\n\r\n";
    m_postText.clear();
    m_usePost = false;
    m_socket->Start();
    return true;
}

bool KVXPlayerHttp::sendByPost(const std::string& url, const std::string& body) {
    PortPrint("KVXPlayerHttp::sendByPost()\n");
    std::string host;
    if (!Prepare("sendByPost", url, body, host)) return false;
    // The length must count the appended version as well: body "f=1" with version "2" becomes
    // "f=1&v=2", sent with a Content-length of 7.
    std::string full = body + "&v=" + m_version;
    m_request = "POST " + url + " HTTP/1.1\r\nHost: " + host +
                "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: " +
                std::to_string(full.size()) + "\r\n\r\n";
    m_postText = m_request + full;
    m_usePost = true;
    m_socket->Start();
    return true;
}

const char* KVXPlayerHttp::GetSendData() { return m_usePost ? m_postText.data() : m_request.data(); }

int32_t KVXPlayerHttp::GetSendLength() {
    return static_cast<int32_t>(m_usePost ? m_postText.size() : m_request.size());
}

void KVXPlayerHttp::OnReceive(const char* data, int32_t length) {
    // Null data or a length of 0 or less stores an empty body that still counts as a reply, so
    // GetResponse then points to an empty string, not null.
    m_response.assign(data ? data : "", data && length > 0 ? static_cast<size_t>(length) : 0);
    m_hasResponse = true;
}

}  // namespace kvlive
