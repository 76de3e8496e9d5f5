/*
 * Runs one request at a time from text to parsed reply, using settings read from a configuration
 * file at construction. Send encodes the text, remembers its kind, number and start time, and
 * gives it to the HTTP sender. Nothing moves on until the owner calls Update, which drives the
 * sender, enforces the timeout and passes a finished reply to ParseResponse. That method matches
 * the reply to the remembered request and calls the virtual OnSuccess or OnFailure, which read the
 * remaining fields through the shared reply text and cursor.
 */
#include "KVXPlayerWebComponent.h"

#include "KVLivePort.h"

#include <cstdlib>
#include <vector>

namespace kvlive {

namespace {

constexpr size_t kKeyLimit = 31;
constexpr size_t kValueLimit = 255;
constexpr size_t kFieldLimit = 255;
constexpr size_t kConfigLimit = 64 * 1024;

// The function id of a request text: its second field, at most 7 digits; -1 when it has none.
int32_t FunctionIdOf(const std::string& text) {
    std::string field;
    // The length limit, which counts a leading '-', keeps the number well within the range of
    // atoi.
    if (PortGetToken(text, field, 1, '|') < 0 || field.empty() || field.size() > 7) return -1;
    for (size_t i = 0; i < field.size(); ++i)
        if ((field[i] < '0' || field[i] > '9') && !(i == 0 && field[i] == '-')) return -1;
    return std::atoi(field.c_str());
}

}  // namespace

// When a key is repeated, the last usable line wins. The loaded flag is set even for an empty
// text; it says that a file was read, not that it held any values.
KVXPlayerConfig ParseConfigText(std::string_view text) {
    KVXPlayerConfig config;
    config.loaded = true;
    char separator = text.find('\n') == std::string_view::npos ? '\r' : '\n';
    size_t at = 0;
    int line = 0;
    while (at < text.size()) {
        size_t end = text.find(separator, at);
        std::string_view raw = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // An empty line ends the reading, so settings below it have no effect. A line of blanks is
        // not empty here; it is skipped for want of a ':'.
        if (raw.empty()) break;
        size_t colon = raw.find(':');
        if (colon == std::string_view::npos) {
            PortPrint("[KVXPlayerUser] load config - line %d ignored: no ':'\n", line);
            continue;
        }
        std::string_view key = PortTrimLeft(raw.substr(0, colon));
        std::string_view value = PortTrimLeft(raw.substr(colon + 1));
        if (key.size() > kKeyLimit || value.size() > kValueLimit) {
            PortPrint("[KVXPlayerUser] load config - line %d ignored: too long\n", line);
            continue;
        }
        if (key == "QZN") {
            std::string digits(value);
            char* stop = nullptr;
            long id = std::strtol(digits.c_str(), &stop, 10);
            // The whole value must be a number: "12a" is refused, and so is "12" followed by a
            // blank. A refused value also replaces the id of an earlier line with 0.
            if (digits.empty() || *stop != '\0' || id < INT32_MIN || id > INT32_MAX) {
                PortPrint("[KVXPlayerUser] load config - QZN is not a number\n");
                config.gameId = 0;
            } else {
                config.gameId = static_cast<int32_t>(id);
            }
        } else if (key == "XPlayerURL") {
            config.url = value;
            config.host = KVXPlayerHttp::HostOfUrl(config.url);
            config.path.clear();
            if (config.host.empty()) {
                PortPrint("[KVXPlayerUser] load config - XPlayerURL has no host\n");
            } else {
                // The search starts behind the "//", whose own slashes would otherwise be taken
                // for the start of the path. The path keeps its leading '/'; without a later slash
                // it is empty.
                size_t slash = config.url.find('/', config.url.find("//") + 2);
                config.path = slash == std::string::npos ? std::string() : config.url.substr(slash);
            }
        } else if (key == "XPPHPVerNo") {
            config.version = value;
        } else if (key == "GameVer") {
            config.gameVersion = value;
        }
    }
    return config;
}

KVXPlayerWebComponent::KVXPlayerWebComponent() {
    // The configuration must be read before the sender is created from it. If reading fails, the
    // sender is still created, with empty values and a game id of 0, so m_http can be used without
    // a null check.
    LoadConfig();
    m_gameId = m_config.gameId;
    m_http = std::make_unique<KVXPlayerHttp>(m_config.host, m_config.version, m_config.path);
}

KVXPlayerWebComponent::~KVXPlayerWebComponent() {
    m_sendTime = 0;
    m_functionId = -1;
}

bool KVXPlayerWebComponent::LoadConfig() {
    std::string path = PortResourceFilePath(kConfigName);
    int handle = path.empty() ? 0 : PortFileOpen(path.c_str(), "r");
    if (!handle) {
        PortPrint("[KVXPlayerUser] load config - %s not found \n", kConfigName);
        return false;
    }
    long size = PortFileSize(handle);
    if (size < 0 || static_cast<size_t>(size) > kConfigLimit) {
        PortPrint("[KVXPlayerUser] load config - %s unreadable \n", kConfigName);
        PortFileClose(handle);
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    size_t got = size ? PortFileRead(bytes.data(), 1, bytes.size(), handle) : 0;
    PortFileClose(handle);
    // Just the bytes actually read are parsed, so a short read does not add zero bytes to the
    // text.
    m_config = ParseConfigText(std::string_view(bytes.data(), got));
    return true;
}

// The function id and the kind flag are what ParseResponse later compares the reply with, so they
// must describe the text being sent. Clearing m_reply ends the life of any view obtained from
// Rest.
void KVXPlayerWebComponent::Send(const std::string& text, bool post) {
    m_enable = true;
    std::string body = "b=" + String2Blob(text);
    m_functionId = FunctionIdOf(text);
    m_sentGameFunction = text.rfind("g|", 0) == 0;
    m_sendTime = PortMonotonicMs();
    if (post) {
        PortPrint("SendByPost buffer length %d\n", static_cast<int>(body.size()));
        m_http->sendByPost(m_config.url, body);
    } else {
        PortPrint("SendByGet %s\n", body.c_str());
        m_http->sendByGet(m_config.url, body);
    }
    m_reply.clear();
    m_cursor = 0;
}

// The 1 says that the request was handed over, not that it succeeded; the outcome reaches the
// observer through Update.
int32_t KVXPlayerWebComponent::SendByGet(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() != '|') t += "|";
    Send(t, false);
    return 1;
}

int32_t KVXPlayerWebComponent::SendByPost(const std::string& text) {
    Send(text, true);
    return 1;
}

// The observer is not told from here; Update reports a timeout itself.
int32_t KVXPlayerWebComponent::Cancel() {
    PortPrint("KVXPlayerWebComponent::Update(): Cancel!!\n");
    m_enable = false;
    m_http->Cancel();
    m_sendTime = 0;
    m_functionId = -1;
    return -1;
}

void KVXPlayerWebComponent::Update() {
    if (!m_enable) return;
    m_http->Update();
    if (m_http->IsBusy()) {
        // The time is checked just while the sender is busy, so a reply completed by this very
        // call is still parsed, however late. At 18000 ms the request goes on; at 18001 ms it is
        // cancelled.
        if (PortMonotonicMs() - m_sendTime >= kTimeoutMs) {
            // Saved first because Cancel resets m_functionId to -1.
            int32_t id = m_functionId;
            Cancel();
            if (m_observer) m_observer->OnTimeout(id);
        }
        return;
    }
    // Cleared before any callback, so that a request sent by the observer from inside one stays
    // enabled.
    m_enable = false;
    PortPrint("KVXPlayerWebComponent::Update(): m_enable is changed to false!!\n");
    if (m_http->IsError()) {
        if (m_observer) m_observer->OnError();
        return;
    }
    ParseResponse();
}

std::string KVXPlayerWebComponent::NextToken() {
    if (m_cursor >= m_reply.size()) return {};
    size_t bar = m_reply.find('|', m_cursor);
    size_t end = bar == std::string::npos ? m_reply.size() : bar;
    std::string field = m_reply.substr(m_cursor, end - m_cursor);
    m_cursor = bar == std::string::npos ? m_reply.size() : bar + 1;
    // The cursor has already passed the whole field, so cutting a long one does not shift the
    // fields after it.
    if (field.size() > kFieldLimit) field.resize(kFieldLimit);
    return field;
}

int32_t KVXPlayerWebComponent::NextTokenInt() { return std::atoi(NextToken().c_str()); }

std::string_view KVXPlayerWebComponent::Rest() const {
    return m_cursor < m_reply.size() ? std::string_view(m_reply).substr(m_cursor) : std::string_view();
}

void KVXPlayerWebComponent::ParseResponse() {
    const std::string* response = m_http->GetResponse();
    int32_t sent = m_functionId;
    // Reset before the callbacks for the same reason as m_enable: a request they send sets its own
    // id, which must not be overwritten afterwards.
    m_functionId = -1;
    if (!response) {
        if (m_observer) m_observer->OnError();
        return;
    }
    m_reply = *response;
    m_cursor = 0;
    std::string kind = NextToken();
    if (kind != "f" && kind != "g") {
        if (m_observer) m_observer->OnError();
        return;
    }
    std::string number = NextToken();
    // "g|12|r|s|" is reported as function 512 and "f|12|r|s|" as 12. The match below uses the
    // plain number, because that is what Send stored.
    int32_t id = std::atoi(number.c_str()) + (kind == "g" ? 500 : 0);
    if (!ExpectToken("r")) {
        if (m_observer) m_observer->OnError();
        return;
    }
    // Only the reply to the request under way is taken: the same kind and number.
    if (number.empty() || sent < 0 || (kind == "g") != m_sentGameFunction || std::atoi(number.c_str()) != sent) {
        PortPrint("KVXPlayerWebComponent::ParseResponse(): reply for %d, request %d\n", id, sent);
        if (m_observer) m_observer->OnError();
        return;
    }
    std::string status = NextToken();
    if (status == "s") {
        OnSuccess(id);
    } else if (status == "e") {
        OnFailure(id);
    }
}

int32_t KVXPlayerWebComponent::OnSuccess(int32_t functionId) {
    std::string_view rest = Rest();
    // The copy gives the observer a terminated text that stays valid even if its callback sends a
    // new request, which clears m_reply.
    std::string text(rest);
    if (m_observer) m_observer->OnRequestSuccess(functionId, text.c_str(), static_cast<int32_t>(text.size()));
    return 1;
}

int32_t KVXPlayerWebComponent::OnFailure(int32_t functionId) {
    int32_t code = NextTokenInt();
    if (m_observer) m_observer->OnRequestFailure(functionId, code);
    return 1;
}

}  // namespace kvlive
