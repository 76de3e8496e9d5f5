#include "Online/KVXPlayerComponent.h"

#include "Online/XPlayerConfig.h"
#include "Online/XPlayerUtils.h"
#include "BaseLib/RequestRedaction.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxFunctionDigits = 7;

bool IsLoginKey(std::string_view key) {
    return key == "password" || key == "pass" || key == "new_password" || key == "access_token" || key == "nonce";
}

bool IsHttpsUrl(std::string_view url) {
    static constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

// A decimal number as the reply readers take it: an optional sign and the digits that follow,
// anything after them ignored, held to 32 bits.
int32_t DecimalValue(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

// ---- Request texts ----

bool XPlayerReadRequestHead(std::string_view text, XPlayerRequestHead& out) {
    out = XPlayerRequestHead{};
    if (text.size() < 2 || (text[0] != 'f' && text[0] != 'g') || text[1] != '|') return false;
    size_t end = text.find('|', 2);
    std::string_view digits = text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    if (digits.empty() || digits.size() > kMaxFunctionDigits) return false;
    int32_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    out.kind = text[0];
    out.number = number;
    return true;
}

bool XPlayerCarriesLoginData(std::string_view text) {
    XPlayerRequestHead head;
    if (XPlayerReadRequestHead(text, head) && head.kind == 'f' &&
        (head.number == 11 || head.number == 15 || head.number == 16))
        return true;
    // Keys stand at the even places from the third field on.
    size_t at = 0;
    for (size_t index = 0; at <= text.size(); ++index) {
        size_t end = text.find('|', at);
        std::string_view field = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (index >= 2 && index % 2 == 0 && IsLoginKey(field)) return true;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return false;
}

std::string XPlayerRedactRequestText(std::string_view text) {
    // Pipe texts: keys at even places, each value after its key.
    std::string out;
    size_t at = 0;
    size_t index = 0;
    bool maskNext = false;
    while (at <= text.size()) {
        size_t end = text.find('|', at);
        bool last = end == std::string_view::npos;
        std::string_view field = text.substr(at, last ? std::string_view::npos : end - at);
        if (maskNext && !field.empty()) {
            out += "***";
        } else {
            out.append(field);
        }
        maskNext = index % 2 == 0 && KVBaseLib::IsSecretParameterName(field);
        if (last) break;
        out.push_back('|');
        at = end + 1;
        ++index;
    }
    // Texts of the name=value forms as well.
    return KVBaseLib::RedactRequestText(out);
}

// ---- KVXPlayerComponent ----

KVXPlayerComponent::~KVXPlayerComponent() {
    m_listener = nullptr;
    m_gameId = 0;
}

void KVXPlayerComponent::SetUserName(const char* name) {
    m_hasUserName = name != nullptr;
    m_userName = name ? name : "";
}

// ---- KVXPlayerWebComponent ----

KVXPlayerWebComponent::KVXPlayerWebComponent() = default;

KVXPlayerWebComponent::~KVXPlayerWebComponent() {
    m_http.reset();
    m_sendTime = 0;
    m_lastFunctionId = -1;
}

int32_t KVXPlayerWebComponent::Initialize() {
    std::string url = XPlayerConfigGetValue("XplayerURL");
    if (url.size() > kMaxUrl) {
        XPlayerDebugPrint("KVXPlayerWebComponent::Initialize() service address over 255 characters\n");
        url.clear();
    }
    m_url = url;
    // The host is the third '/'-separated field; the path the rest from the '/' after it.
    m_host.clear();
    m_path.clear();
    size_t scheme = m_url.find("//");
    if (scheme != std::string::npos) {
        size_t start = scheme + 2;
        size_t slash = m_url.find('/', start);
        m_host = m_url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash != std::string::npos) m_path = m_url.substr(slash);
    }
    m_version = XPlayerConfigGetValue("XPPHPVerNo");
    m_gameId = XPlayerGetGameId();
    return 1;
}

void KVXPlayerWebComponent::CreateHttpClient() {
    m_http = std::make_unique<KVXPlayerHttp>(m_host.c_str(), m_version.c_str(), m_path.c_str());
}

int32_t KVXPlayerWebComponent::Send(const char* text, bool post) {
    XPlayerRequestHead head;
    if (!text || !XPlayerReadRequestHead(text, head)) {
        XPlayerDebugPrint(post ? "KVXPlayerWebComponent::SendByPost() refused: no kind and function number\n"
                               : "KVXPlayerWebComponent::SendByGet() refused: no kind and function number\n");
        if (m_listener) m_listener->OnRequestFailure(-1, kXPlayerErrorArgument);
        return 0;
    }
    if (XPlayerCarriesLoginData(text) && !IsHttpsUrl(m_url)) {
        XPlayerDebugPrint("KVXPlayerWebComponent: function %d carries login data and goes only to an https "
                          "address; refused for the service address given\n",
                          head.number);
        if (m_listener) m_listener->OnRequestFailure(head.ReportedId(), kXPlayerErrorNeedsTls);
        return 0;
    }
    if (!m_http) {
        XPlayerDebugPrint("KVXPlayerWebComponent: no HTTP client\n");
        if (m_listener) m_listener->OnRequestFailure(head.ReportedId(), kXPlayerErrorArgument);
        return 0;
    }
    m_pending = true;
    std::string blob = String2BlobText(text);
    std::string body = "b=" + blob;
    const bool secret = XPlayerRedactRequestText(text) != text;
    int32_t sent;
    if (post) {
        XPlayerDebugPrint("SendByPost buffer length %d\n", static_cast<int32_t>(body.size()));
        sent = m_http->sendByPost(m_url.c_str(), body);
    } else {
        m_lastFunctionId = head.number;
        m_sendTime = XPlayerGetTime();
        // The encoded form of a text with secrets is as telling as the text.
        XPlayerDebugPrint("SendByGet %s\n", secret ? "b=***" : body.c_str());
        sent = m_http->sendByGet(m_url.c_str(), body.c_str());
    }
    if (!sent) {
        m_pending = false;
        if (m_listener) m_listener->OnRequestFailure(head.ReportedId(), kXPlayerErrorArgument);
        return 0;
    }
    m_sent = head;
    m_sentByPost = post;
    m_replyCursor = nullptr;
    m_replyEnd = nullptr;
    m_replyLength = 0;
    return 1;
}

int32_t KVXPlayerWebComponent::SendByGet(const char* text) { return Send(text, false); }

int32_t KVXPlayerWebComponent::SendByPost(const char* text) { return Send(text, true); }

void KVXPlayerWebComponent::Update() {
    if (!m_pending) return;
    m_http->Run();
    if (m_http->IsBusy()) {
        if (m_http->IsPostRequest()) {
            // A POST is not cut while it moves; one that stalls ends as a time-out.
            if (m_http->GetIdleMs() < kPostStallMs) return;
            int32_t id = m_sent.number;
            Cancel();
            if (m_listener) m_listener->OnRequestTimeout(id);
            return;
        }
        if (XPlayerElapsed(m_sendTime) < kGetTimeoutMs) return;
        int32_t id = m_lastFunctionId;
        Cancel();
        if (m_listener) m_listener->OnRequestTimeout(id);
        return;
    }
    m_pending = false;
    if (m_http->HasError()) {
        Cancel();
        if (m_listener) m_listener->OnRequestError();
        return;
    }
    ParseResponse();
}

void KVXPlayerWebComponent::Cancel() {
    m_pending = false;
    XPlayerDebugPrint("KVXPlayerWebComponent::Cancel()!!\n");
    m_replyCursor = nullptr;
    m_replyEnd = nullptr;
    m_replyLength = 0;
    if (m_http) m_http->abort();
    m_sendTime = 0;
    m_lastFunctionId = -1;
    m_sent = XPlayerRequestHead{};
}

std::string KVXPlayerWebComponent::ReadField() {
    std::string out;
    if (!m_replyCursor) return out;
    const char* end = m_replyCursor;
    while (end < m_replyEnd && *end != '|') ++end;
    out.assign(m_replyCursor, static_cast<size_t>(end - m_replyCursor));
    // Past the separator; at the end the cursor stays there.
    m_replyCursor = end < m_replyEnd ? end + 1 : end;
    return out;
}

char* KVXPlayerWebComponent::ReadField(char* buffer, size_t size) {
    std::string field = ReadField();
    if (buffer && size > 0) {
        size_t count = std::min(field.size(), size - 1);
        std::memcpy(buffer, field.data(), count);
        buffer[count] = '\0';
    }
    return buffer;
}

int32_t KVXPlayerWebComponent::ReadFieldIs(const char* text) { return ReadField() == (text ? text : "") ? 1 : 0; }

int32_t KVXPlayerWebComponent::ReadFieldInt() { return DecimalValue(ReadField()); }

std::string_view KVXPlayerWebComponent::RemainingReply() const {
    if (!m_replyCursor) return {};
    return std::string_view(m_replyCursor, static_cast<size_t>(m_replyEnd - m_replyCursor));
}

int32_t KVXPlayerWebComponent::ParseResponse() {
    const char* text = m_http ? m_http->GetResponse() : nullptr;
    int32_t length = m_http ? m_http->GetResponseLength() : 0;
    if (!text || length <= 0) {
        if (m_listener) m_listener->OnRequestError();
        return 0;
    }
    m_replyCursor = text;
    m_replyLength = length;
    m_replyEnd = text + length;
    std::string kind = ReadField();
    if (kind != "f" && kind != "g") {
        if (m_listener) m_listener->OnRequestError();
        return 1;
    }
    std::string number = ReadField();
    XPlayerRequestHead head;
    // Only the reply to the request sent is taken: another kind or number reaches no handler.
    if (!XPlayerReadRequestHead(kind + "|" + number, head) || head.kind != m_sent.kind || head.number != m_sent.number) {
        XPlayerDebugPrint("KVXPlayerWebComponent::ParseResponse() reply for another request\n");
        if (m_listener) m_listener->OnRequestError();
        return 1;
    }
    if (ReadField() != "r") {
        if (m_listener) m_listener->OnRequestError();
        return 1;
    }
    std::string status = ReadField();
    if (status == "s") return OnSuccess(head.ReportedId());
    if (status == "e") return OnFailure(head.ReportedId());
    return 1;
}

int32_t KVXPlayerWebComponent::OnSuccess(int32_t functionId) {
    std::string_view rest = RemainingReply();
    if (m_listener) m_listener->OnRequestSuccess(functionId, rest.data() ? rest.data() : "", static_cast<int32_t>(rest.size()));
    return 1;
}

int32_t KVXPlayerWebComponent::OnFailure(int32_t functionId) {
    int32_t code = ReadFieldInt();
    if (m_listener) m_listener->OnRequestFailure(functionId, code);
    return 1;
}
