#include "services/tracking/TrackingSender.h"

#include <cstdio>
#include <cstring>

namespace kvot {

namespace {

constexpr int kRequestTimeoutMs = 18000;

namespace tracking_sender {
char* copyText(const char* text) {
    const std::size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}
} // namespace tracking_sender

} // namespace

TrackingSender::~TrackingSender() {
    if (m_http && !m_done) m_http->Cancel();
    delete[] m_body;
}

void TrackingSender::Init(const char* host) {
    m_host = host ? host : "";
    m_http = CreateTransport();
}

void TrackingSender::SetCallback(Callback callback, void* userData) {
    m_callback = callback;
    m_userData = userData;
}

void TrackingSender::Send(bool queryLastId, const char* body) {
    std::snprintf(m_url, sizeof m_url, "http://%s%s", m_host.c_str(), queryLastId ? kLastIdQueryPath : "");
    if (!m_http || !body) {
        if (m_callback) m_callback(nullptr, false, m_userData);
        return;
    }
    delete[] m_body;
    m_body = tracking_sender::copyText(body);
    m_http->Post(m_url, m_body, "application/json", kRequestTimeoutMs);
    m_done = false;
}

void TrackingSender::Update() {
    if (m_done || !m_http) return;
    m_http->Step();
    if (m_http->Busy()) return;
    // The transport keeps the reply text alive through the callback.
    std::unique_ptr<ITrackingTransport> finished = std::move(m_http);
    const char* reply = finished->Response();
    const bool success = reply && std::strstr(reply, "200") != nullptr;
    m_done = true;
    m_http = CreateTransport();
    delete[] m_body;
    m_body = nullptr;
    if (m_callback) m_callback(reply, success, m_userData);
}

} // namespace kvot
