// The player client's HTTP client: one request at a time over its own polled socket, in the exact
// forms the player service reads (GET with and without the script version, form POST with and
// without it, a multipart file upload, a ranged download), and the reply body once complete.
// The request line carries the whole service URL; the socket goes to the URL's host and port
// (80 unless the URL names one; 443 for https, which runs over verified TLS). Texts that would
// break the request (CR, LF, blanks in the request line, a version that is not URL-safe) are
// refused and nothing is sent.
#pragma once

#include "Online/KVXPlayerSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Where a service URL leads: "http://" or "https://" (any case), a host without blanks, control
// characters or '@', an optional port 1 to 65535, and the rest from the first '/'.
struct XPlayerUrlParts {
    bool tls = false;
    // The third '/'-separated field of the URL as it stands (with ":port" when given).
    std::string hostField;
    std::string host;
    int32_t port = 80;
    std::string path;
};
// False when the URL is not of that form.
bool XPlayerSplitUrl(std::string_view url, XPlayerUrlParts& out);

class KVXPlayerHttp : public KVXPlayerSocketObserver {
public:
    static constexpr const char* kUserAgent = "Quorvex";

    // The host may carry ":port"; each text may be null.
    KVXPlayerHttp(const char* host, const char* version, const char* path);
    ~KVXPlayerHttp() override;
    KVXPlayerHttp(const KVXPlayerHttp&) = delete;
    KVXPlayerHttp& operator=(const KVXPlayerHttp&) = delete;

    const uint8_t* GetSendData() override;
    int32_t GetSendLength() override;
    void OnReceive(const uint8_t* data, int32_t length) override;
    void SetResponseLength(int32_t length) override { m_responseLength = length; }

    // The reply body (zero-terminated) after completion; null when there is none.
    const char* GetResponse() const { return m_hasResponse ? m_response.c_str() : nullptr; }
    int32_t GetResponseLength() const { return m_responseLength; }

    // Each returns 1 once the request is on its way, 0 when it was refused (nothing sent, the
    // socket's state unchanged).
    int32_t sendByGetWithNoVer(const char* url, const char* query);
    int32_t sendByGet(const char* url, const char* query);
    int32_t sendByPostWithNoVer(const char* url, std::string_view body, const char* contentType);
    int32_t sendByPost(const char* url, std::string_view body);
    // length: the data's count in, the request's total bytes out.
    int32_t sendFileByPost(const char* url, const char* query, const uint8_t* data, int32_t& length,
                           const char* fileName);
    // A negative first byte sends no range.
    int32_t downloadFile(const char* host, const char* path, const char* cookie, const char* referer,
                         int32_t firstByte, int32_t lastByte);

    void Run();
    void abort();
    bool IsBusy() const { return m_socket && m_socket->IsBusy(); }
    bool HasError() const { return m_socket && m_socket->HasError(); }
    bool IsPostRequest() const { return m_isPost; }
    int32_t Start();
    const char* GetHost() const { return m_hasHost ? m_host.c_str() : nullptr; }
    int32_t GetSendPercent() const { return m_socket ? m_socket->GetSendPercent() : 0; }

    // The largest reply body taken (16 MiB unless set).
    void SetBodyLimit(size_t limit);
    // Milliseconds since the current request last moved a byte.
    uint32_t GetIdleMs() const;
    KVXPlayerSocket* GetSocket() const { return m_socket.get(); }
    // The bytes of the current request.
    std::string_view GetRequestBytes() const;

private:
    int32_t Refuse(const char* method, const char* reason);
    // Uses the socket for the endpoint, replacing one made for another.
    void UseEndpoint(const std::string& host, int32_t port, bool tls);
    void Begin(bool post);

    std::unique_ptr<KVXPlayerSocket> m_socket;
    bool m_socketTls = false;
    std::string m_request;
    std::string m_response;
    bool m_hasResponse = false;
    int32_t m_responseLength = 0;
    std::string m_host;
    bool m_hasHost = false;
    std::string m_version;
    std::string m_path;
    std::string m_postData;
    bool m_isPost = false;
    size_t m_bodyLimit = KVXPlayerReplyAssembler::kDefaultBodyLimit;
};
