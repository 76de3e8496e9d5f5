// One request over the online libraries' HTTP client and how it ended: a reply of 2xx is a
// success with its body; another code, an I/O error or the time-out is a failure with its text.
#pragma once

#include "BaseLib/KVXHttpComponent.h"

#include <string>

namespace promo {

class HttpRequest {
public:
    HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // The link's query goes as parameters the client encodes again. False when the request
    // could not be started (nothing will end).
    bool Get(const std::string& link, int timeoutMs);
    // A form-encoded body.
    bool PostForm(const std::string& link, const std::string& body);
    void Update();

    bool Finished() const { return m_finished; }
    bool Succeeded() const { return m_succeeded; }
    const std::string& Body() const { return m_body; }
    const std::string& Error() const { return m_error; }

private:
    void restart();
    void onResponse(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e);
    void onError(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e);
    void onTimeout(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent&);

    KVBaseLib::KVXHttpComponent m_http;
    bool m_finished = false;
    bool m_succeeded = false;
    std::string m_body;
    std::string m_error;
};

} // namespace promo
