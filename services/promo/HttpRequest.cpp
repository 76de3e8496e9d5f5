/*
 * Runs a GET or form POST through the online libraries' HTTP client and keeps how it ended. A send
 * clears the old result first, then Update must be called repeatedly; the client's events reach
 * the three handlers, and each of them ends the request by setting m_finished, after which Update
 * does nothing.
 */
#include "services/promo/HttpRequest.h"

#include "services/promo/GameInfoSender.h"

#include <cstdint>

namespace promo {

namespace {

// The link without its query, and the query's decoded parameters.
std::string splitLink(const std::string& link, KVBaseLib::HttpStringMap& parameters) {
    const std::size_t query = link.find('?');
    if (query != std::string::npos) parameters = SplitQuery(link.substr(query + 1));
    // Without a '?' find gives npos, so substr returns the whole link and parameters stay as the
    // caller passed them.
    return link.substr(0, query);
}

} // namespace

HttpRequest::HttpRequest() {
    m_http.AddMemberListener(KVBaseLib::KVXHttpEventResponseReady::kType, this, &HttpRequest::onResponse);
    m_http.AddMemberListener(KVBaseLib::KVXHttpEventIoError::kType, this, &HttpRequest::onError);
    m_http.AddMemberListener(KVBaseLib::KVXHttpEventRequestTimeout::kType, this, &HttpRequest::onTimeout);
}

bool HttpRequest::Get(const std::string& link, int timeoutMs) {
    // The old result has to go before the send: with m_finished still true, Update would not
    // advance the new request.
    restart();
    m_http.SetRequestTimeoutMs(static_cast<uint64_t>(timeoutMs));
    KVBaseLib::HttpStringMap parameters;
    const std::string base = splitLink(link, parameters);
    return m_http.SendByGet(base, parameters);
}

bool HttpRequest::PostForm(const std::string& link, const std::string& body) {
    restart();
    KVBaseLib::HttpStringMap headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    KVBaseLib::HttpStringMap parameters;
    const std::string base = splitLink(link, parameters);
    return m_http.SendByPost(base, body, parameters, headers);
}

void HttpRequest::Update() {
    if (!m_finished) m_http.Update();
}

void HttpRequest::restart() {
    m_finished = false;
    m_succeeded = false;
    m_body.clear();
    m_error.clear();
}

void HttpRequest::onResponse(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
    const auto& reply = static_cast<KVBaseLib::KVXHttpEventResponseReady&>(e);
    m_finished = true;
    // Codes 200 to 299 succeed; a 304 fails, yet its body is still kept.
    m_succeeded = reply.responseCode >= 200 && reply.responseCode < 300;
    m_body = reply.body;
    if (!m_succeeded) m_error = "the service answered " + std::to_string(reply.responseCode);
}

void HttpRequest::onError(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
    const auto& error = static_cast<KVBaseLib::KVXHttpEventIoError&>(e);
    m_finished = true;
    // m_succeeded is still false from restart, so only the text is set here.
    m_error = error.message + " " + error.reason;
}

void HttpRequest::onTimeout(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent&) {
    m_finished = true;
    m_error = "Timeout";
}

} // namespace promo
