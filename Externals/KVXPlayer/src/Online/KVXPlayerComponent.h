// The player client's request components. A web component builds a pipe-separated request text
// (kind f or g and the function number, i with the game id, u with the user name, then its own
// keys), encodes it with String2Blob, sends it as "b=" in a GET query or a form body with "&v="
// and the script version, polls the transfer from Update, splits the reply (kind, number, "r",
// status "s" or "e", payload) and tells the listener exactly once: success, failure with a code,
// error, or time-out. A reply of kind g is reported with 500 added to its number. One request at
// a time, on the game thread.
//
// Beyond the plain protocol: a reply is taken only when its kind and number are those of the
// request sent; a request carrying login data goes only to an https address (otherwise it is
// refused with failure code kXPlayerErrorNeedsTls and nothing of it is logged); a POST that moves
// no byte for 60 s ends as a time-out; request texts are logged with their secrets masked.
#pragma once

#include "Online/KVXPlayerHttp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Failure codes reported without sending.
constexpr int32_t kXPlayerErrorArgument = -100;
constexpr int32_t kXPlayerErrorNeedsTls = -101;
// Replies of kind g are reported with this added to their number.
constexpr int32_t kXPlayerGameFunctionOffset = 500;

class KVXPlayerObserver {
public:
    virtual ~KVXPlayerObserver() = default;
    // The request failed in transfer or its reply was malformed.
    virtual void OnRequestError() = 0;
    // The function number as sent.
    virtual void OnRequestTimeout(int32_t functionId) = 0;
    // The payload points into the component's reply and stays valid until its next send or Cancel.
    virtual void OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) = 0;
    virtual void OnRequestFailure(int32_t functionId, int32_t errorCode) = 0;
    // Never called by the web components.
    virtual void OnRequestNotice(int32_t) {}
};

class KVXPlayerComponent {
public:
    KVXPlayerComponent() = default;
    virtual ~KVXPlayerComponent();
    KVXPlayerComponent(const KVXPlayerComponent&) = delete;
    KVXPlayerComponent& operator=(const KVXPlayerComponent&) = delete;

    virtual void Update() = 0;

    void SetListener(KVXPlayerObserver* listener) { m_listener = listener; }
    int32_t GetGameId() const { return m_gameId; }
    // Null until set.
    const char* GetUserName() const { return m_hasUserName ? m_userName.c_str() : nullptr; }
    void SetUserName(const char* name);

protected:
    KVXPlayerObserver* m_listener = nullptr;
    int32_t m_gameId = 0;
    std::string m_userName;
    bool m_hasUserName = false;
};

// The kind ('f' or 'g') and function number heading a request or reply text.
struct XPlayerRequestHead {
    char kind = 0;
    int32_t number = -1;
    // The number the listener hears: + 500 for kind g.
    int32_t ReportedId() const { return kind == 'g' ? number + kXPlayerGameFunctionOffset : number; }
};
// False unless the text starts with "f|" or "g|" and a decimal number of at most 7 digits.
bool XPlayerReadRequestHead(std::string_view text, XPlayerRequestHead& out);
// True when the request carries login data: the login, account and keep-alive functions (f 11,
// 15 and 16) or a key named as a password or token.
bool XPlayerCarriesLoginData(std::string_view text);
// The text with the values of secret keys (password, pass, p, new_password, access_token, nonce,
// data) masked as "***", for the log.
std::string XPlayerRedactRequestText(std::string_view text);

class KVXPlayerWebComponent : public KVXPlayerComponent {
public:
    static constexpr uint32_t kGetTimeoutMs = 18001;
    static constexpr uint32_t kPostStallMs = 60000;
    static constexpr size_t kMaxUrl = 255;

    KVXPlayerWebComponent();
    ~KVXPlayerWebComponent() override;

    void Update() override;
    // 1 when the request is on its way; 0 when it was refused (the listener heard
    // OnRequestFailure with the reported id and the code).
    virtual int32_t SendByGet(const char* text);
    virtual int32_t SendByPost(const char* text);
    virtual void Cancel();
    virtual int32_t ParseResponse();
    virtual int32_t OnSuccess(int32_t functionId);
    virtual int32_t OnFailure(int32_t functionId);
    // Takes the service address and script version from the configuration; 1.
    virtual int32_t Initialize();

    bool IsPending() const { return m_pending; }
    int32_t GetLastFunctionId() const { return m_lastFunctionId; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetHost() const { return m_host; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetVersion() const { return m_version; }
    KVXPlayerHttp* GetHttp() const { return m_http.get(); }

protected:
    // Makes the HTTP client from the host, version and path (the concrete components' step after
    // Initialize).
    void CreateHttpClient();

    // Reply readers: the next field (up to '|' or the end).
    std::string ReadField();
    // Into a buffer of size bytes, cut to fit; returns the buffer.
    char* ReadField(char* buffer, size_t size);
    int32_t ReadFieldIs(const char* text);
    int32_t ReadFieldInt();
    // What is left of the reply from the cursor.
    std::string_view RemainingReply() const;

    std::string m_host;
    std::string m_path;
    std::string m_version;
    std::string m_url;
    std::unique_ptr<KVXPlayerHttp> m_http;
    const char* m_replyCursor = nullptr;
    int32_t m_replyLength = 0;
    bool m_pending = false;
    uint32_t m_sendTime = 0;
    int32_t m_lastFunctionId = -1;
    // The request under way, which the reply must name.
    XPlayerRequestHead m_sent;
    bool m_sentByPost = false;

private:
    int32_t Send(const char* text, bool post);
    const char* m_replyEnd = nullptr;
};
