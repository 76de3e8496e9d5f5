// The player servers' online configuration and the player's login.
//
// KVXPlayerSereverConfig asks the configuration script (function 1, with the game version) for
// the process-wide configuration map, writes it to "serverConfig.sav" in the documents folder and
// answers from that file when the script fails in transport or does not answer within 18001 ms.
// The script's address is deployment data (SetScriptAddress; none by default, so only the saved
// file can answer). The game identifier comes from "oconf.bar" ("QZN").
//
// KVXPlayerLogin logs the player in (function 15), keeps the login alive (function 16 every
// 90001 ms while logged in), logs out (17), asks for the lobby server (107) and decodes the
// replies of functions 83 and 95. Requests with login data go only to an https service address
// (the web component refuses others with kXPlayerErrorNeedsTls); the password never reaches the
// log.
#pragma once

#include "Online/KVXPlayerComponent.h"

#include <cstdint>
#include <string>
#include <vector>

class KVXPlayerSereverConfig : public KVXPlayerWebComponent {
public:
    static constexpr int32_t kFunction = 1;
    static constexpr int32_t kErrorMissingKeys = 40;
    static constexpr const char* kScriptPath = "/ope/ServerConfig.php";
    static constexpr const char* kFileName = "serverConfig.sav";

    struct Date {
        int32_t year = 0;
        int32_t day = 0;
    };

    explicit KVXPlayerSereverConfig(const char* gameVersion);
    ~KVXPlayerSereverConfig() override;

    void Update() override;
    int32_t OnSuccess(int32_t functionId) override;
    int32_t OnFailure(int32_t functionId) override;
    // 0 when "oconf.bar" is missing.
    int32_t Initialize() override;

    // 0 with result -1 without a game id or version; 1 with result 1 when configured already;
    // else 1 with result 0 and the request on its way.
    int32_t GetWebConfig(int32_t* result);
    int32_t loadConfigFromLocal();
    int32_t saveConfigToLocal();

    static std::string GetValue(const char* key);
    static std::string GetLatestVersion() { return GetValue("latest"); }
    static std::string GetXPPHPVerNo() { return GetValue("XPPHPVerNo"); }
    static std::string GetXplayerURL() { return GetValue("XplayerURL"); }
    static bool IsConfigured();
    // The configuration script's address: "http://host[:port]" (the script is at kScriptPath) or
    // "http://host[:port]/path" (the script itself); empty for none.
    static void SetScriptAddress(const std::string& address);
    // Empties the map and clears the configured flag (a new online session, tests).
    static void ResetProcessState();

    const Date& GetStoredDate() const { return m_storedDate; }
    const Date& GetToday() const { return m_today; }

private:
    // The reply's key/value pairs from the cursor into the map; with skipConfigured the
    // "configured" pair is not stored.
    void ReadPairs(bool skipConfigured);
    // Answers the listener from the saved file after a failed or silent request; false when it
    // cannot.
    bool AnswerFromFile(int32_t functionId);

    Date m_storedDate;
    Date m_today;
};

class KVXPlayerLogin : public KVXPlayerWebComponent {
public:
    static constexpr uint32_t kKeepAliveMs = 90001;
    static constexpr size_t kMaxSuggestedName = 15;
    static constexpr size_t kMaxPart = 127;

    struct UserInfo {
        std::string textA;
        int32_t numberA = 0;
        std::string textB;
        int32_t numberB = 0;
        std::string textC;
        std::string textD;
        std::string textE;
    };
    struct Entry {
        int32_t first = 0;
        int32_t second = 0;
        std::string text;
    };

    KVXPlayerLogin();
    ~KVXPlayerLogin() override;

    // The keep-alive, then the web component's step.
    void Update() override;
    int32_t OnSuccess(int32_t functionId) override;
    int32_t OnFailure(int32_t functionId) override;

    int32_t SendGetLobbyServer();
    int32_t SendGetLobbyServer(const char* user, const char* hu, const char* ver);
    int32_t SendKeepAlive();
    int32_t Logout();
    // 0 (and failure (15, -100)) without user or password.
    int32_t Login(const char* user, const char* password, const char* udid, int32_t o, const char* d, const char* l,
                  bool kvlive);

    void ParseUserInfo(const std::string& text);
    void ParseList(const std::string& text);
    void ClearList() { m_entries.clear(); }

    bool IsLoggedIn() const { return m_loggedIn; }
    int32_t GetKeepAliveValue() const { return m_keepAlive; }
    const std::string& GetUn() const { return m_un; }
    const std::string& GetN() const { return m_n; }
    const std::string& GetGct() const { return m_gct; }
    const std::string& GetLastL() const { return m_l; }
    const std::string& GetSuggestedName() const { return m_suggestedName; }
    const UserInfo& GetUserInfo() const { return m_userInfo; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::string Head(int32_t function, const char* user) const;
    int32_t SendLobbyServerRequest(const std::string& text);

    int32_t m_keepAlive = 0;
    bool m_loggedIn = false;
    uint32_t m_lastRequestTime = 0;
    UserInfo m_userInfo;
    std::vector<Entry> m_entries;
    std::string m_un;
    std::string m_n;
    std::string m_gct;
    std::string m_l;
    std::string m_suggestedName;
};
