#include "Online/KVXPlayerHttp.h"

#include "Online/KVXPlayerTlsSocket.h"
#include "Online/XPlayerUtils.h"

#include <cctype>
#include <cstring>

namespace {

constexpr size_t kMaxHostField = 255;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// CR, LF or another control byte would start a new line or field.
bool HasControl(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// A request-line part: no control byte and no blank.
bool FitsRequestLine(std::string_view text) { return !HasControl(text) && text.find(' ') == std::string_view::npos; }

bool IsUrlSafe(std::string_view text) {
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && c != '~') return false;
    return true;
}

// "host" or "host:port" into its parts; false for an empty host or a bad port.
bool SplitHostPort(std::string_view field, std::string& host, int32_t& port, int32_t defaultPort) {
    size_t colon = field.find(':');
    host.assign(field.substr(0, colon));
    port = defaultPort;
    if (host.empty() || HasControl(host) || host.find_first_of(" @/?#") != std::string::npos) return false;
    if (colon == std::string_view::npos) return true;
    std::string_view digits = field.substr(colon + 1);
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

}  // namespace

bool XPlayerSplitUrl(std::string_view url, XPlayerUrlParts& out) {
    out = XPlayerUrlParts{};
    size_t rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        out.tls = true;
        rest = 8;
    } else {
        return false;
    }
    size_t slash = url.find('/', rest);
    std::string_view field = url.substr(rest, slash == std::string_view::npos ? std::string_view::npos : slash - rest);
    if (field.size() > kMaxHostField) return false;
    out.hostField.assign(field);
    out.path = slash == std::string_view::npos ? std::string() : std::string(url.substr(slash));
    return SplitHostPort(field, out.host, out.port, out.tls ? 443 : 80);
}

KVXPlayerHttp::KVXPlayerHttp(const char* host, const char* version, const char* path) {
    if (host) {
        m_host = host;
        m_hasHost = true;
    }
    if (version) m_version = version;
    if (path) m_path = path;
    std::string socketHost;
    int32_t port = 80;
    if (!m_hasHost || !SplitHostPort(m_host, socketHost, port, 80)) socketHost = m_host;
    m_socket.reset(XPlayerCreateSocket(m_hasHost ? socketHost.c_str() : nullptr, port, this));
}

KVXPlayerHttp::~KVXPlayerHttp() {
    if (m_socket) m_socket->Close();
}

const uint8_t* KVXPlayerHttp::GetSendData() {
    const std::string& bytes = m_isPost ? m_postData : m_request;
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

int32_t KVXPlayerHttp::GetSendLength() {
    return static_cast<int32_t>(m_isPost ? m_postData.size() : m_request.size());
}

std::string_view KVXPlayerHttp::GetRequestBytes() const { return m_isPost ? m_postData : m_request; }

void KVXPlayerHttp::OnReceive(const uint8_t* data, int32_t length) {
    m_response.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length > 0 ? length : 0));
    m_hasResponse = true;
    m_responseLength = static_cast<int32_t>(m_response.size());
}

void KVXPlayerHttp::SetBodyLimit(size_t limit) {
    m_bodyLimit = limit;
    if (m_socket) m_socket->SetBodyLimit(limit);
}

uint32_t KVXPlayerHttp::GetIdleMs() const { return m_socket ? XPlayerElapsed(m_socket->GetLastProgressTime()) : 0; }

int32_t KVXPlayerHttp::Refuse(const char* method, const char* reason) {
    XPlayerDebugPrint("KVXPlayerHttp::%s() refused: %s\n", method, reason);
    return 0;
}

void KVXPlayerHttp::UseEndpoint(const std::string& host, int32_t port, bool tls) {
    if (m_socket && m_socket->GetHostNameText() == host && m_socket->GetPort() == port && m_socketTls == tls) return;
    if (m_socket) m_socket->Close();
    if (tls) {
        m_socket = std::make_unique<KVXPlayerTlsSocket>(host.c_str(), port, this);
    } else {
        m_socket.reset(XPlayerCreateSocket(host.c_str(), port, this));
    }
    m_socketTls = tls;
    m_socket->SetBodyLimit(m_bodyLimit);
}

void KVXPlayerHttp::Begin(bool post) {
    m_isPost = post;
    Start();
    m_response.clear();
    m_hasResponse = false;
    m_responseLength = 0;
}

int32_t KVXPlayerHttp::sendByGetWithNoVer(const char* url, const char* query) {
    XPlayerDebugPrint("KVXPlayerHttp::sendByGetWithNoVer()\n");
    if (!url || !query) {
        XPlayerDebugPrint("KVXPlayerHttp::sendByGetWithNoVer() invalid parameters\n");
        return 0;
    }
    XPlayerUrlParts parts;
    if (!XPlayerSplitUrl(url, parts)) return Refuse("sendByGetWithNoVer", "not an http or https URL");
    if (!FitsRequestLine(url) || !FitsRequestLine(query)) return Refuse("sendByGetWithNoVer", "blank or line break");
    m_response.clear();
    m_hasResponse = false;
    m_request = std::string("GET ") + url + "?" + query + " HTTP/1.1\r\nHost: " + parts.hostField + "\r\n\r\n";
    UseEndpoint(parts.host, parts.port, parts.tls);
    Begin(false);
    return 1;
}

int32_t KVXPlayerHttp::sendByGet(const char* url, const char* query) {
    XPlayerDebugPrint("KVXPlayerHttp::sendByGet()\n");
    if (!url || !query) {
        XPlayerDebugPrint("KVXPlayerHttp::sendByGet() invalid parameters\n");
        return 0;
    }
    XPlayerUrlParts parts;
    if (!XPlayerSplitUrl(url, parts)) return Refuse("sendByGet", "not an http or https URL");
    if (!FitsRequestLine(url) || !FitsRequestLine(query)) return Refuse("sendByGet", "blank or line break");
    if (!IsUrlSafe(m_version)) return Refuse("sendByGet", "script version is not URL-safe");
    m_response.clear();
    m_hasResponse = false;
    m_request = std::string("GET ") + url + "?" + query + "&v=" + m_version + " HTTP/1.1\r\nHost: " +
                parts.hostField + "\r\n\r\n";
    UseEndpoint(parts.host, parts.port, parts.tls);
    Begin(false);
    return 1;
}

int32_t KVXPlayerHttp::sendByPostWithNoVer(const char* url, std::string_view body, const char* contentType) {
    XPlayerDebugPrint("KVXPlayerHttp::sendByPostWithNoVer()\n");
    if (!url) {
        XPlayerDebugPrint("KVXPlayerHttp::sendByPostWithNoVer() invalid parameters\n");
        return 0;
    }
    XPlayerUrlParts parts;
    if (!XPlayerSplitUrl(url, parts)) return Refuse("sendByPostWithNoVer", "not an http or https URL");
    const char* type = contentType ? contentType : "application/x-www-form-urlencoded";
    if (!FitsRequestLine(url) || HasControl(type)) return Refuse("sendByPostWithNoVer", "blank or line break");
    m_response.clear();
    m_hasResponse = false;
    m_postData = std::string("POST ") + url + " HTTP/1.1\r\nHost: " + parts.hostField + "\r\nContent-type: " + type +
                 "\r\nContent-length: " + XPlayerItoa(static_cast<int32_t>(body.size())) + "\r\n\r\n";
    m_postData.append(body);
    UseEndpoint(parts.host, parts.port, parts.tls);
    Begin(true);
    return 1;
}

int32_t KVXPlayerHttp::sendByPost(const char* url, std::string_view body) {
    XPlayerDebugPrint("KVXPlayerHttp::sendByPost()\n");
    if (!url || !body.data()) {
        XPlayerDebugPrint("KVXPlayerHttp::sendByPost() invalid parameters\n");
        return 0;
    }
    XPlayerUrlParts parts;
    if (!XPlayerSplitUrl(url, parts)) return Refuse("sendByPost", "not an http or https URL");
    if (!FitsRequestLine(url)) return Refuse("sendByPost", "blank or line break");
    if (!IsUrlSafe(m_version)) return Refuse("sendByPost", "script version is not URL-safe");
    m_response.clear();
    m_hasResponse = false;
    std::string versioned(body);
    versioned += "&v=" + m_version;
    m_postData = std::string("POST ") + url + " HTTP/1.1\r\nHost: " + parts.hostField +
                 "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: " +
                 XPlayerItoa(static_cast<int32_t>(versioned.size())) + "\r\n\r\n" + versioned;
    UseEndpoint(parts.host, parts.port, parts.tls);
    Begin(true);
    return 1;
}

int32_t KVXPlayerHttp::sendFileByPost(const char* url, const char* query, const uint8_t* data, int32_t& length,
                                      const char* fileName) {
    XPlayerDebugPrint("KVXPlayerHttp::sendFileByPost()\n");
    if (!url || !query || (!data && length > 0) || length < 0 || !fileName) {
        XPlayerDebugPrint("KVXPlayerHttp::sendFileByPost() invalid parameters\n");
        return 0;
    }
    XPlayerUrlParts parts;
    if (!XPlayerSplitUrl(url, parts)) return Refuse("sendFileByPost", "not an http or https URL");
    if (!FitsRequestLine(url) || !FitsRequestLine(query)) return Refuse("sendFileByPost", "blank or line break");
    if (!IsUrlSafe(m_version)) return Refuse("sendFileByPost", "script version is not URL-safe");
    if (HasControl(fileName) || std::strchr(fileName, '"')) return Refuse("sendFileByPost", "file name breaks its field");
    m_response.clear();
    m_hasResponse = false;
    std::string body = std::string("------KV_HTTP_POST_AVI\r\nContent-Disposition: form-data; name=\"file\"; filename=\"") +
                       fileName + "\"\r\nContent-Type: video/avi\r\n\r\n";
    if (length > 0) body.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    body += "\r\n------KV_HTTP_POST_AVI--\r\n";
    m_postData = std::string("POST ") + url + "?" + query + "&v=" + m_version + " HTTP/1.1\r\nHost: " +
                 parts.hostField +
                 "\r\nAccept: */*\r\nContent-Type: multipart/form-data; boundary=----KV_HTTP_POST_AVI\r\n"
                 "Content-length: " +
                 XPlayerItoa(static_cast<int32_t>(body.size())) +
                 "\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n" + body;
    length = static_cast<int32_t>(m_postData.size());
    UseEndpoint(parts.host, parts.port, parts.tls);
    Begin(true);
    return 1;
}

int32_t KVXPlayerHttp::downloadFile(const char* host, const char* path, const char* cookie, const char* referer,
                                    int32_t firstByte, int32_t lastByte) {
    XPlayerDebugPrint("KVXPlayerHttp::downloadFile()\n");
    if (!host || !path) {
        XPlayerDebugPrint("KVXPlayerHttp::downloadFile() invalid parameters\n");
        return 0;
    }
    std::string socketHost;
    int32_t port = 80;
    if (!SplitHostPort(host, socketHost, port, 80)) return Refuse("downloadFile", "bad host");
    if (!FitsRequestLine(path) || (cookie && HasControl(cookie)) || (referer && HasControl(referer)))
        return Refuse("downloadFile", "blank or line break");
    m_response.clear();
    m_hasResponse = false;
    std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost:" + host + "\r\n";
    if (referer) request += std::string("Referer:") + referer + "\r\n";
    request += "Accept:*/*\r\n";
    request += std::string("User-Agent:") + kUserAgent + "\r\n";
    request += "Connection:Keep-Alive\r\n";
    if (cookie) request += std::string("Set Cookie:0") + cookie + "\r\n";
    if (firstByte >= 0) {
        request += "Range: bytes=" + XPlayerItoa(firstByte) + "-";
        if (firstByte < lastByte) request += XPlayerItoa(lastByte);
        request += "\r\n";
    }
    request += "\r\n";
    m_request = std::move(request);
    UseEndpoint(socketHost, port, false);
    Begin(false);
    return 1;
}

void KVXPlayerHttp::Run() {
    if (m_socket) m_socket->Run();
}

void KVXPlayerHttp::abort() {
    if (m_socket) m_socket->Close();
    m_postData.clear();
    m_postData.shrink_to_fit();
    m_response.clear();
    m_hasResponse = false;
    m_responseLength = 0;
}

int32_t KVXPlayerHttp::Start() { return m_socket ? m_socket->Start() : 0; }
