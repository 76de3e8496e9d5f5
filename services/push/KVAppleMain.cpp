#include "services/push/KVAppleMain.h"

#include "services/push/KVAdAdvRss.h"

#include "Online/KVXPlayerServerConfig.h"
#include "Online/XPlayerUtils.h"
#include "os.h"
#include "platform/device/Documents.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

char sPushTokenText[kPushTokenTextSize] = {};

namespace {

std::atomic<bool> s_registrationEnabled{false};

const char* const kLanguageCodes[] = {"en", "fr", "de", "es", "it", "ja", "pt", "zh", "ko"};

namespace kv_apple_main {
char Upper(char c) { return static_cast<char>(c - 32); }
} // namespace kv_apple_main

} // namespace

void SetPushTokenBytes(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::memset(sPushTokenText, 0, sizeof sPushTokenText);
    const size_t fit = (kPushTokenTextSize - 1) / 2;
    if (!bytes) count = 0;
    if (count > fit) count = fit;
    for (size_t i = 0; i < count; ++i) {
        sPushTokenText[2 * i] = kDigits[bytes[i] >> 4];
        sPushTokenText[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

void SetPushRegistrationEnabled(bool on) { s_registrationEnabled.store(on); }
bool IsPushRegistrationEnabled() { return s_registrationEnabled.load(); }

const char* PushLanguageCode(int32_t language) {
    if (language < 1 || language > 9) return nullptr;
    return kLanguageCodes[language - 1];
}

// ---- function 115 ----

KVAddAppleUserInfo::KVAddAppleUserInfo() {
    Initialize();
    CreateHttpClient();
}

KVAddAppleUserInfo::~KVAddAppleUserInfo() = default;

std::string KVAddAppleUserInfo::BuildRequestText(const char* deviceId, const char* token,
                                                 const char* languageCode) const {
    const char* code = languageCode ? languageCode : "";
    const char first = code[0] ? kv_apple_main::Upper(code[0]) : ' ';
    const char second = code[0] && code[1] ? kv_apple_main::Upper(code[1]) : ' ';
    char text[4096] = {};
    std::snprintf(text, sizeof text, "f|%d|i|%d|u|Korvalis|d|%s|udid|%s|l|%c%c|s|full", kFunction, m_gameId,
                  token ? token : "", deviceId ? deviceId : "", first, second);
    return text;
}

int32_t KVAddAppleUserInfo::SendAppleUserInfo(const char* deviceId, const char* token, const char* languageCode) {
    // The identifier and the token stay out of the log.
    XPlayerDebugPrint("KVAPPLE: KVAddAppleUserInfo::SendAppleUserInfo\n");
    return SendByGet(BuildRequestText(deviceId, token, languageCode).c_str());
}

int32_t KVAddAppleUserInfo::OnSuccess(int32_t functionId) { return KVXPlayerWebComponent::OnSuccess(functionId); }
int32_t KVAddAppleUserInfo::OnFailure(int32_t functionId) { return KVXPlayerWebComponent::OnFailure(functionId); }

// ---- observer ----

void KVAppleMainObserver::OnRequestError() { *m_state = KVAppleMain::Finish; }
void KVAppleMainObserver::OnRequestTimeout(int32_t) { *m_state = KVAppleMain::Finish; }
void KVAppleMainObserver::OnRequestFailure(int32_t, int32_t) { *m_state = KVAppleMain::Finish; }

void KVAppleMainObserver::OnRequestSuccess(int32_t functionId, const char*, int32_t) {
    if (functionId == KVAdAdvRss::kFunction)
        *m_state = KVAppleMain::Finish;
    else if (functionId == KVAddAppleUserInfo::kFunction)
        *m_state = KVAppleMain::SendAdsRequest;
    else
        *m_state = KVAppleMain::SendUserInfo;
}

// ---- the machine ----

uint32_t KVAppleMain::s_stepTime = 0;

KVAppleMain::KVAppleMain() : KVAppleMain(Inputs{}) {}

KVAppleMain::KVAppleMain(Inputs inputs) : m_inputs(std::move(inputs)) { m_pObserver = new KVAppleMainObserver(&m_state); }

KVAppleMain::~KVAppleMain() { ReleaseAll(); }

void KVAppleMain::Log(const char* text) const {
    if (m_inputs.log)
        m_inputs.log(text);
    else
        zorvik::os::Log::writef(1, "%s\n", text);
}

int32_t KVAppleMain::Language() const { return m_inputs.language ? m_inputs.language() : -1; }

void KVAppleMain::ReleaseAll() {
    delete m_pKVAdAdvRss;
    delete m_pKVSendUserData;
    delete m_pKVServerConfig;
    delete m_pObserver;
    m_pKVAdAdvRss = nullptr;
    m_pKVSendUserData = nullptr;
    m_pKVServerConfig = nullptr;
    m_pObserver = nullptr;
}

void KVAppleMain::SetInitState() {
    if (m_started) return;
    Log("KVAppleMain::SetInitState");
    m_state = Init;
    m_started = true;
}

void KVAppleMain::Restart() {
    // What a run still holds goes first.
    ReleaseAll();
    m_state = End;
    m_pObserver = new KVAppleMainObserver(&m_state);
    m_started = false;
    SetInitState();
}

void KVAppleMain::SetEndState() {
    if (m_state == End) return;
    Log("KVAppleMain::SetEndState!!!!!");
    ReleaseAll();
    m_state = End;
}

void KVAppleMain::RunToEnd() {
    if (m_state == End) return;
    Update();
}

void KVAppleMain::Update() {
    switch (m_state) {
    case Init: {
        if (!m_pObserver) m_pObserver = new KVAppleMainObserver(&m_state);
        const std::string version = m_inputs.gameVersion ? m_inputs.gameVersion() : std::string();
        m_pKVServerConfig = new KVXPlayerSereverConfig(version.c_str());
        m_pKVServerConfig->SetListener(m_pObserver);
        int32_t result = -1;
        m_pKVServerConfig->GetWebConfig(&result);
        // The saved configuration may have answered inside the call: the observer's state holds.
        const bool answered = m_state != Init;
        if (result == 1) {
            Log("SendGetServerConfig ret = 1");
            if (!answered) m_state = SendUserInfo;
        } else if (result == 0) {
            Log("SendGetServerConfig ret = 0");
            if (!answered) m_state = WaitServerConfig;
        } else {
            Log("SendGetServerConfig ret = -1");
            m_state = Finish;
        }
        s_stepTime = XPlayerGetTime();
        break;
    }
    case WaitServerConfig:
    case WaitUserInfo:
    case WaitAdsRequest: {
        KVXPlayerWebComponent* component = m_state == WaitServerConfig ? static_cast<KVXPlayerWebComponent*>(m_pKVServerConfig)
                                           : m_state == WaitUserInfo   ? static_cast<KVXPlayerWebComponent*>(m_pKVSendUserData)
                                                                       : static_cast<KVXPlayerWebComponent*>(m_pKVAdAdvRss);
        if (component) component->Update();
        if (static_cast<uint32_t>(XPlayerGetTime() - s_stepTime) >= kWaitLimitMs) m_state = Finish;
        break;
    }
    case SendUserInfo: {
        Log("m_pKVSendUserData->SendAppleUserInfo");
        m_state = WaitUserInfo;
        m_pKVSendUserData = new KVAddAppleUserInfo();
        m_pKVSendUserData->SetListener(m_pObserver);
        char deviceId[256] = {};
        GetDeviceUniqueIdentifier(deviceId);
        deviceId[sizeof deviceId - 1] = 0;
        if (const char* code = PushLanguageCode(Language())) m_pKVSendUserData->SendAppleUserInfo(deviceId, sPushTokenText, code);
        s_stepTime = XPlayerGetTime();
        break;
    }
    case SendAdsRequest: {
        Log("m_pKVAdAdvRss->SendAdvRssRequest");
        m_state = WaitAdsRequest;
        m_pKVAdAdvRss = new KVAdAdvRss();
        m_pKVAdAdvRss->SetListener(m_pObserver);
        if (const char* code = PushLanguageCode(Language())) m_pKVAdAdvRss->SendAdvRssRequest(-1, code);
        s_stepTime = XPlayerGetTime();
        break;
    }
    case Finish:
        Log("KVAppleMain---NS_END");
        ReleaseAll();
        m_state = End;
        break;
    case End:
    default:
        break;
    }
}
