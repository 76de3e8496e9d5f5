// The push-token registration: once per start (and again after a language change) the game makes
// sure the player service's configuration is known, sends this device's push token, identifier and
// language (function 115), then asks for the ads feed (function 204). KVAppleMain is the state
// machine over those request components; its observer moves it on from their results.
//
// On this platform there is no push service: the token text stays empty, and the registration is
// off unless the player's setting turns it on (SetPushRegistrationEnabled); while it is off the
// game never arms the machine.
#pragma once

#include "Online/KVXPlayerComponent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class KVAdAdvRss;
class KVAppleMainObserver;
class KVXPlayerSereverConfig;

// The push token as lower-case hexadecimal, zero-terminated; all zero while none was received.
inline constexpr size_t kPushTokenTextSize = 513;
extern char sPushTokenText[kPushTokenTextSize];
// Fills sPushTokenText from the token bytes (cut to what the buffer holds).
void SetPushTokenBytes(const unsigned char* bytes, size_t count);

// The registration setting: off unless turned on.
void SetPushRegistrationEnabled(bool on);
bool IsPushRegistrationEnabled();

// The two-letter code of a profile language 1-9 ("en" ... "ko"); null for any other value.
const char* PushLanguageCode(int32_t language);

// The request component of function 115.
class KVAddAppleUserInfo : public KVXPlayerWebComponent {
public:
    static constexpr int32_t kFunction = 115;

    KVAddAppleUserInfo();
    ~KVAddAppleUserInfo() override;

    // Sends the device identifier, the push token and the language code (two lower-case letters).
    // 0 when the request was refused.
    int32_t SendAppleUserInfo(const char* deviceId, const char* token, const char* languageCode);
    // The request text SendAppleUserInfo sends.
    std::string BuildRequestText(const char* deviceId, const char* token, const char* languageCode) const;

    int32_t OnSuccess(int32_t functionId) override;
    int32_t OnFailure(int32_t functionId) override;
};

class KVAppleMainObserver : public KVXPlayerObserver {
public:
    explicit KVAppleMainObserver(int32_t* state) : m_state(state) {}

    void OnRequestError() override;
    void OnRequestTimeout(int32_t functionId) override;
    void OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) override;
    void OnRequestFailure(int32_t functionId, int32_t errorCode) override;
    void OnRequestNotice(int32_t) override {}

private:
    int32_t* m_state;
};

class KVAppleMain {
public:
    enum RegistrationState : int32_t {
        Init = 0,
        WaitServerConfig = 1,
        SendUserInfo = 2,
        WaitUserInfo = 3,
        Finish = 4,
        End = 5,
        SendAdsRequest = 6,
        WaitAdsRequest = 7,
    };
    static constexpr uint32_t kWaitLimitMs = 20001;

    // What the machine reads from the game; empty functions read as no language and no version.
    struct Inputs {
        std::function<int32_t()> language;          // the profile's language, 1-9, negative for none
        std::function<std::string()> gameVersion;   // the application's version, without "v"
        std::function<void(const char*)> log;       // the game's log; empty: the engine log
    };

    KVAppleMain();
    explicit KVAppleMain(Inputs inputs);
    virtual ~KVAppleMain();
    KVAppleMain(const KVAppleMain&) = delete;
    KVAppleMain& operator=(const KVAppleMain&) = delete;

    // Arms the machine on its first call; later calls do nothing.
    void SetInitState();
    // Drops whatever runs and arms the machine again (after a language change).
    void Restart();
    // Abandons a run (the game pauses): components and observer go, state End.
    void SetEndState();
    // One step of the current state.
    void Update();
    // One step per call until End: the game calls it once a frame, so a run's waits never hold a
    // frame.
    void RunToEnd();

    int32_t GetState() const { return m_state; }
    bool IsStarted() const { return m_started; }
    bool HasObserver() const { return m_pObserver != nullptr; }
    bool HasComponents() const { return m_pKVAdAdvRss || m_pKVSendUserData || m_pKVServerConfig; }

    // When the last request step ran (monotonic milliseconds, 32 bits).
    static uint32_t s_stepTime;

private:
    void Log(const char* text) const;
    void ReleaseAll();
    int32_t Language() const;

    Inputs m_inputs;
    int32_t m_state = End;
    KVAdAdvRss* m_pKVAdAdvRss = nullptr;
    KVAddAppleUserInfo* m_pKVSendUserData = nullptr;
    KVXPlayerSereverConfig* m_pKVServerConfig = nullptr;
    KVAppleMainObserver* m_pObserver = nullptr;
    bool m_started = false;
};
