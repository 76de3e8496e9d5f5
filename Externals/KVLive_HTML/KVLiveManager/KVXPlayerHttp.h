// The portal's HTTP sender: the exact request text of one GET or form POST to the portal's server
// script, sent by its own socket (of which it is the observer), and the body of the last reply.
#pragma once

#include "KVXPlayerSocket.h"

#include <memory>
#include <string>

namespace kvlive {

class KVXPlayerHttp : public KVXPlayerSocketObserver {
public:
    // host is the host part of the server URL, with ":port" when the URL names one (port 80
    // otherwise); version is the script version sent as "v".
    KVXPlayerHttp(const std::string& host, const std::string& version, const std::string& path);
    ~KVXPlayerHttp() override;

    // "GET <url>?<data>&v=<version> HTTP/1.1\r\nHost: <host>\r\n\r\n"; false (nothing sent, the
    // socket untouched) for a missing or unusable argument.
    bool sendByGet(const std::string& url, const std::string& data);
    // The body with "&v=<version>" appended, after its form header with the Content-length.
    bool sendByPost(const std::string& url, const std::string& body);

    void Update() { m_socket->Run(); }
    bool IsBusy() const { return m_socket->IsBusy(); }
    bool IsError() const { return m_socket->IsError(); }
    void Cancel() { m_socket->Close(); }
    // The body of the last reply, or null.
    const std::string* GetResponse() const { return m_hasResponse ? &m_response : nullptr; }

    const char* GetSendData() override;
    int32_t GetSendLength() override;
    void OnReceive(const char* data, int32_t length) override;

    // The host part of a URL: the text between "//" and the next '/'; empty when there is none.
    static std::string HostOfUrl(const std::string& url);
    // Splits "name:port" (port 80 when none); false for a bad port or an empty name.
    static bool SplitHostPort(const std::string& host, std::string& name, int32_t& port);

    KVXPlayerSocket& Socket() { return *m_socket; }
    const std::string& RequestText() const { return m_usePost ? m_postText : m_request; }

private:
    bool Prepare(const char* what, const std::string& url, const std::string& data, std::string& host);

    std::unique_ptr<CIPhoneSocket> m_socket;
    std::string m_request;
    std::string m_postText;
    bool m_usePost = false;
    std::string m_response;
    bool m_hasResponse = false;
    std::string m_host;
    std::string m_version;
    std::string m_path;
};

}  // namespace kvlive
