#include "Online/KVXPlayerServerConfig.h"

#include "Online/XPlayerConfig.h"
#include "Online/XPlayerConfigFile.h"
#include "Online/XPlayerUtils.h"
#include "platform/device/Documents.h"
#include "platform/clock/Clock.h"

#include <cstdio>
#include <ctime>

namespace {

bool g_configured = false;
std::string g_scriptAddress;

bool HasRequiredKeys() {
    return XPlayerConfigHas("XplayerURL") && XPlayerConfigHas("type") && XPlayerConfigHas("XPPHPVerNo");
}

int32_t Decimal(const std::string& text) { return XPlayerAtoi(text.c_str()); }

}  // namespace

// ---- KVXPlayerSereverConfig ----

std::string KVXPlayerSereverConfig::GetValue(const char* key) { return key ? XPlayerConfigGetValue(key) : std::string(); }

bool KVXPlayerSereverConfig::IsConfigured() { return g_configured; }

void KVXPlayerSereverConfig::SetScriptAddress(const std::string& address) { g_scriptAddress = address; }

void KVXPlayerSereverConfig::ResetProcessState() {
    XPlayerConfigClear();
    g_configured = false;
}

KVXPlayerSereverConfig::KVXPlayerSereverConfig(const char* gameVersion) {
    if (!XPlayerSetGameVersion(gameVersion ? gameVersion : "")) {
        XPlayerDebugPrint("[KVXPlayerSereverConfig] game version over 49 characters refused\n");
        XPlayerSetGameVersion("");
    }
    std::time_t now = static_cast<std::time_t>(platform::clock::WallMicroseconds() / 1000000);
    std::tm local{};
    localtime_r(&now, &local);
    m_today.year = local.tm_year;
    m_today.day = local.tm_yday;
    Initialize();
    CreateHttpClient();
}

KVXPlayerSereverConfig::~KVXPlayerSereverConfig() = default;

int32_t KVXPlayerSereverConfig::Initialize() {
    // An address with a path names the script itself; a bare host gets the usual script path.
    const size_t hostStart = g_scriptAddress.find("//");
    const bool hasPath = hostStart != std::string::npos && g_scriptAddress.find('/', hostStart + 2) != std::string::npos;
    m_url = g_scriptAddress.empty() ? std::string() : hasPath ? g_scriptAddress : g_scriptAddress + kScriptPath;
    m_host.clear();
    m_path.clear();
    m_version.clear();
    size_t scheme = m_url.find("//");
    if (scheme != std::string::npos) {
        size_t start = scheme + 2;
        size_t slash = m_url.find('/', start);
        m_host = m_url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash != std::string::npos) m_path = m_url.substr(slash);
    }
    XPlayerConfigLines lines;
    std::string path = XPlayerOnlineConstantsPath();
    if (!XPlayerReadConfigFile(path, lines)) {
        XPlayerDebugPrint("[KVXPlayerSereverConfig] load config - %s not found \n", path.c_str());
        return 0;
    }
    for (const auto& [key, value] : lines)
        if (key == "QZN") {
            m_gameId = Decimal(value);
            XPlayerSetGameId(m_gameId);
        }
    return 1;
}

int32_t KVXPlayerSereverConfig::GetWebConfig(int32_t* result) {
    const char* version = XPlayerGetGameVersion();
    if (m_gameId == 0 || !version || !*version) {
        if (result) *result = -1;
        return 0;
    }
    if (g_configured) {
        if (result) *result = 1;
        return 1;
    }
    XPlayerConfigClear();
    char text[128];
    std::snprintf(text, sizeof text, "f|%d|i|%d|v|%s|", kFunction, m_gameId, version);
    XPlayerDebugPrint("[GetWebConfig] before String2Blob -> buffer = %s\n", text);
    if (result) *result = 0;
    if (m_url.empty()) {
        // No script address: only the saved configuration can answer.
        XPlayerDebugPrint("[GetWebConfig] no configuration script address\n");
        if (!AnswerFromFile(kFunction) && m_listener) m_listener->OnRequestError();
        return 1;
    }
    if (!SendByGet(text)) {
        // Refused before sending (the listener heard the failure).
        return 1;
    }
    return 1;
}

bool KVXPlayerSereverConfig::AnswerFromFile(int32_t functionId) {
    if (functionId != kFunction || !loadConfigFromLocal()) return false;
    if (m_listener) m_listener->OnRequestSuccess(kFunction, "", 0);
    return true;
}

void KVXPlayerSereverConfig::Update() {
    if (!m_pending) return;
    m_http->Run();
    if (m_http->IsBusy()) {
        if (m_http->IsPostRequest() || XPlayerElapsed(m_sendTime) < kGetTimeoutMs) return;
        int32_t id = m_lastFunctionId;
        Cancel();
        if (!AnswerFromFile(id) && m_listener) m_listener->OnRequestTimeout(id);
        return;
    }
    m_pending = false;
    if (m_http->HasError()) {
        int32_t id = m_lastFunctionId;
        Cancel();
        if (!AnswerFromFile(id) && m_listener) m_listener->OnRequestError();
        return;
    }
    ParseResponse();
}

void KVXPlayerSereverConfig::ReadPairs(bool skipConfigured) {
    for (;;) {
        std::string key = ReadField();
        if (key.empty()) return;
        std::string value = ReadField();
        if (skipConfigured && key == "configured") continue;
        if (value.empty()) continue;
        if (key.size() > kXPlayerConfigMaxKey || value.size() > kXPlayerConfigMaxValue) {
            XPlayerDebugPrint("[KVXPlayerSereverConfig] pair with a key over 31 or a value over 255 characters "
                              "refused\n");
            continue;
        }
        XPlayerConfigInsert(key, value);
    }
}

int32_t KVXPlayerSereverConfig::OnSuccess(int32_t functionId) {
    if (functionId != kFunction) return KVXPlayerWebComponent::OnSuccess(functionId);
    ReadPairs(true);
    if (!HasRequiredKeys()) {
        if (m_listener) m_listener->OnRequestFailure(kFunction, kErrorMissingKeys);
        return 1;
    }
    g_configured = true;
    saveConfigToLocal();
    std::string_view rest = RemainingReply();
    if (m_listener) m_listener->OnRequestSuccess(kFunction, rest.data() ? rest.data() : "", static_cast<int32_t>(rest.size()));
    return 1;
}

int32_t KVXPlayerSereverConfig::OnFailure(int32_t functionId) {
    int32_t code = ReadFieldInt();
    if (functionId == kFunction && code == 101) ReadPairs(false);
    if (m_listener) m_listener->OnRequestFailure(functionId, code);
    return 1;
}

int32_t KVXPlayerSereverConfig::loadConfigFromLocal() {
    if (g_configured) return 1;
    std::string path;
    XPlayerConfigLines lines;
    if (!XPlayerDocumentFilePath(kFileName, path) || !XPlayerReadConfigFile(path, lines)) {
        XPlayerDebugPrint("[KVXPlayerSereverConfig] loadConfigFromLocal - %s not found \n", path.c_str());
        return 0;
    }
    for (const auto& [key, value] : lines) {
        if (key == "QZN") continue;
        if (key == "Date") {
            size_t dash = value.find('-');
            m_storedDate.year = Decimal(value.substr(0, dash));
            m_storedDate.day = dash == std::string::npos ? 0 : Decimal(value.substr(dash + 1));
            continue;
        }
        if (!value.empty()) XPlayerConfigInsert(key, value);
    }
    if (!HasRequiredKeys()) return 0;
    g_configured = true;
    return 1;
}

int32_t KVXPlayerSereverConfig::saveConfigToLocal() {
    std::string path;
    if (!XPlayerDocumentFilePath(kFileName, path)) {
        XPlayerDebugPrint("SaveProfile(), Error creating file %s \n", kFileName);
        return 0;
    }
    char line[256];
    int head = std::snprintf(line, sizeof line, "GameVer: %s\r\nQZN: %d\r\nDate: %d-%d\r\n", XPlayerGetGameVersion(),
                             m_gameId, m_today.year, m_today.day);
    std::string text;
    if (head < 0 || static_cast<size_t>(head) > kXPlayerConfigMaxLine) {
        XPlayerDebugPrint("SaveProfile(), head over 254 characters\n");
        return 0;
    }
    text.append(line, static_cast<size_t>(head));
    const auto& entries = XPlayerConfigEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first.size() + 2 + it->second.size() > kXPlayerConfigMaxLine) {
            XPlayerDebugPrint("SaveProfile(), line of %s over 254 characters left out\n", it->first.c_str());
            continue;
        }
        text += it->first + ": " + it->second + "\r\n";
    }
    // A temporary file renamed over the old one, so a failed write leaves the previous file whole.
    std::string temporary = path + ".tmp";
    std::FILE* file = platform::device::openPrivateFile(temporary, "wb+");
    if (!file) {
        XPlayerDebugPrint("SaveProfile(), Error creating file %s \n", path.c_str());
        return 0;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        XPlayerDebugPrint("SaveProfile(), Error creating file %s \n", path.c_str());
        return 0;
    }
    return 1;
}

// ---- KVXPlayerLogin ----

KVXPlayerLogin::KVXPlayerLogin() {
    Initialize();
    CreateHttpClient();
}

KVXPlayerLogin::~KVXPlayerLogin() {
    m_loggedIn = false;
    m_keepAlive = 0;
}

std::string KVXPlayerLogin::Head(int32_t function, const char* user) const {
    char text[160];
    std::snprintf(text, sizeof text, "f|%d|i|%d|u|%s|", function, m_gameId, user ? user : "");
    return text;
}

void KVXPlayerLogin::Update() {
    SendKeepAlive();
    KVXPlayerWebComponent::Update();
}

int32_t KVXPlayerLogin::SendLobbyServerRequest(const std::string& text) {
    m_lastRequestTime = XPlayerGetTime();
    XPlayerDebugPrint("SendGetLobbyServer -> buffer = %s\n", XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerLogin::SendGetLobbyServer() { return SendLobbyServerRequest(Head(107, GetUserName())); }

int32_t KVXPlayerLogin::SendGetLobbyServer(const char* user, const char* hu, const char* ver) {
    std::string text = Head(107, user);
    if (ver) text += std::string("ver|") + ver + "|";
    if (hu) text += std::string("hu|") + hu + "|";
    return SendLobbyServerRequest(text);
}

int32_t KVXPlayerLogin::SendKeepAlive() {
    if (!m_loggedIn || XPlayerElapsed(m_lastRequestTime) < kKeepAliveMs) return 0;
    std::string text = Head(16, GetUserName());
    m_lastRequestTime = XPlayerGetTime();
    XPlayerDebugPrint("SendKeepAlive -> buffer = %s\n", XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerLogin::Logout() {
    m_loggedIn = false;
    std::string text = Head(17, GetUserName());
    XPlayerDebugPrint("[Logout] before String2Blob -> buffer = %s\n", XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerLogin::Login(const char* user, const char* password, const char* udid, int32_t o, const char* d,
                              const char* l, bool kvlive) {
    if (!user || !password) {
        if (m_listener) m_listener->OnRequestFailure(15, kXPlayerErrorArgument);
        return 0;
    }
    char part[kMaxPart + 1];
    std::string text = Head(15, user) + "p|" + password + "|";
    auto add = [&](const char* format, auto value) {
        std::snprintf(part, sizeof part, format, value);
        text += part;
    };
    if (o > 0) add("o|%d|", o);
    if (d) add("d|%s|", d);
    add("un|%d|", 1);
    add("n|%d|", 1);
    if (l) {
        add("l|%s|", l);
        m_l = l;
    }
    if (m_keepAlive > 0) add("t|%d|", m_keepAlive);
    if (udid) add("udid|%s|", udid);
    add("kvlive|%d|", kvlive ? 1 : 0);
    const char* version = XPlayerGetGameVersion();
    if (version && *version) add("ver|%s|", version);
    char* model = nullptr;
    char* system = nullptr;
    XPlayerGetDeviceInfo(&model, &system);
    XPlayerDebugPrint("the device name is %s,the system name is %s\n", model, system);
    delete[] model;
    delete[] system;
    // The password never reaches the log.
    XPlayerDebugPrint("[Login] %s\n", XPlayerRedactRequestText(text).c_str());
    // The keep-alive counts from the login.
    m_lastRequestTime = XPlayerGetTime();
    return SendByGet(text.c_str());
}

int32_t KVXPlayerLogin::OnSuccess(int32_t functionId) {
    switch (functionId) {
    case 15: {
        if (ReadField() != "u") break;
        std::string name = ReadField();
        if (ReadField() != "t") break;
        SetUserName(name.c_str());
        m_keepAlive = XPlayerAtoi(ReadField().c_str());
        for (std::string* value : {&m_un, &m_n, &m_gct}) {
            const char* key = value == &m_un ? "un" : value == &m_n ? "n" : "gct";
            const char* mark = m_replyCursor;
            if (ReadField() == key) {
                *value = ReadField();
            } else {
                m_replyCursor = mark;
            }
        }
        m_loggedIn = true;
        m_lastRequestTime = XPlayerGetTime();
        std::string_view rest = RemainingReply();
        if (m_listener) m_listener->OnRequestSuccess(15, rest.data() ? rest.data() : "", static_cast<int32_t>(rest.size()));
        return 1;
    }
    case 16:
        ReadField();
        m_keepAlive = XPlayerAtoi(ReadField().c_str());
        return KVXPlayerWebComponent::OnSuccess(functionId);
    case 17: {
        m_loggedIn = false;
        return KVXPlayerWebComponent::OnSuccess(functionId);
    }
    case 83:
        ParseUserInfo(std::string(RemainingReply()));
        return KVXPlayerWebComponent::OnSuccess(functionId);
    case 95:
        ParseList(std::string(RemainingReply()));
        return KVXPlayerWebComponent::OnSuccess(functionId);
    default:
        return KVXPlayerWebComponent::OnSuccess(functionId);
    }
    if (m_listener) m_listener->OnRequestFailure(15, 40);
    return 1;
}

int32_t KVXPlayerLogin::OnFailure(int32_t functionId) {
    int32_t code = ReadFieldInt();
    if (functionId == 11 && code == 48 && ReadField() == "u") m_suggestedName = ReadField().substr(0, kMaxSuggestedName);
    if (m_listener) m_listener->OnRequestFailure(functionId, code);
    return 1;
}

void KVXPlayerLogin::ParseUserInfo(const std::string& text) {
    if (text.empty()) return;
    m_userInfo = UserInfo{};
    std::string field;
    auto get = [&](int n, size_t limit) {
        XPlayerGetField(text, field, n, '|');
        return field.substr(0, limit - 1);
    };
    m_userInfo.textA = get(0, 32);
    m_userInfo.numberA = XPlayerAtoi(get(1, 32).c_str());
    m_userInfo.textB = get(2, 32);
    m_userInfo.numberB = XPlayerAtoi(get(3, 32).c_str());
    m_userInfo.textC = get(4, 256);
    m_userInfo.textD = get(5, 256);
    m_userInfo.textE = get(6, 256);
}

void KVXPlayerLogin::ParseList(const std::string& text) {
    if (text.empty()) return;
    m_entries.clear();
    size_t count = 1;
    for (char c : text) count += c == '|';
    std::string entry;
    std::string part;
    for (size_t i = 0; i < count; ++i) {
        XPlayerGetField(text, entry, static_cast<int>(i), '|');
        Entry e;
        XPlayerGetField(entry, part, 0, '^');
        e.first = XPlayerAtoi(part.c_str());
        XPlayerGetField(entry, part, 1, '^');
        e.second = XPlayerAtoi(part.c_str());
        XPlayerGetField(entry, part, 2, '^');
        e.text = part.substr(0, 255);
        m_entries.push_back(std::move(e));
    }
}
