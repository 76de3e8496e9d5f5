// The portal's request components: the observer that hears results, the component base (game id,
// user name) and the web component, which reads the portal's "oconf.bar", encodes '|'-separated
// request texts into "b=", sends them through its HTTP sender, cancels after 18001 ms and splits
// the reply for the observer.
#pragma once

#include "KVXPlayerHttp.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kvlive {

class KVXPlayerObserver {
public:
    virtual ~KVXPlayerObserver() = default;
    // A connection failure or a reply that cannot be read.
    virtual void OnError() = 0;
    virtual void OnTimeout(int32_t functionId) = 0;
    virtual void OnRequestSuccess(int32_t functionId, const char* text, int32_t length) = 0;
    virtual void OnRequestFailure(int32_t functionId, int32_t code) = 0;
};

class KVXPlayerComponent {
public:
    virtual ~KVXPlayerComponent() = default;
    virtual void Update() = 0;

    void SetListener(KVXPlayerObserver* observer) { m_observer = observer; }
    void SetObserver(KVXPlayerObserver* observer) { m_observer = observer; }
    int32_t GetGameId() const { return m_gameId; }
    void SetUserName(const char* name) { m_userName = name ? name : ""; }
    const std::string& GetUserName() const { return m_userName; }

protected:
    KVXPlayerObserver* m_observer = nullptr;
    int32_t m_gameId = 0;
    std::string m_userName;
};

// The values of the portal's configuration file.
struct KVXPlayerConfig {
    bool loaded = false;
    int32_t gameId = 0;
    std::string url;
    std::string host;
    std::string path;
    std::string version;
    std::string gameVersion;
};
// Reads the configuration text: LF-separated lines (a final CR dropped; a text without LF is
// split at CR), "key: value" with leading blanks of both dropped, reading stopping at the first
// empty line. Keys of more than 31 or values of more than 255 characters and lines without ':'
// are skipped with a log line.
KVXPlayerConfig ParseConfigText(std::string_view text);

class KVXPlayerWebComponent : public KVXPlayerComponent {
public:
    static constexpr uint64_t kTimeoutMs = 18001;
    static constexpr const char* kConfigName = "oconf.bar";

    // Reads "oconf.bar" from the portal's resource folder.
    KVXPlayerWebComponent();
    ~KVXPlayerWebComponent() override;

    void Update() override;
    virtual int32_t SendByGet(const std::string& text);
    virtual int32_t SendByPost(const std::string& text);
    virtual int32_t Cancel();
    virtual void ParseResponse();
    virtual int32_t OnSuccess(int32_t functionId);
    virtual int32_t OnFailure(int32_t functionId);

    bool IsEnabled() const { return m_enable; }
    int32_t GetFunctionId() const { return m_functionId; }
    const KVXPlayerConfig& GetConfig() const { return m_config; }
    KVXPlayerHttp& Http() { return *m_http; }
    // Bounds the reply body (16 MiB by default).
    void SetBodyLimit(size_t limit) { m_http->Socket().SetBodyLimit(limit); }

protected:
    bool LoadConfig();
    // Reply fields: up to the next '|' or the end, the cursor moved past the '|'.
    std::string NextToken();
    bool ExpectToken(const char* text) { return NextToken() == text; }
    int32_t NextTokenInt();
    // The reply text after the cursor.
    std::string_view Rest() const;
    void Send(const std::string& text, bool post);

    KVXPlayerConfig m_config;
    std::unique_ptr<KVXPlayerHttp> m_http;
    std::string m_reply;
    size_t m_cursor = 0;
    bool m_enable = false;
    uint64_t m_sendTime = 0;
    int32_t m_functionId = -1;
    // The request under way names a game function ("g"), whose replies carry id + 500.
    bool m_sentGameFunction = false;
};

}  // namespace kvlive
