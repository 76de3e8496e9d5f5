#include "profile/StorekitLinkGrabber.h"

#include "profile/IAPToolsManager.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"
#include "profile/StoreReplies.h"

#include "BaseLib/KVXHttpComponent.h"
#include "BaseLib/RequestRedaction.h"

#include <cstring>
#include <utility>

namespace {

struct TemplateField {
    const char* name;
    std::string value;
};

// Replaces each field word of the template by its encoded value in one pass: a value is never
// searched again, so a value holding a field word stays as it is.
std::string Fill(const char* bodyTemplate, const std::vector<TemplateField>& values) {
    std::string out;
    const std::string text = bodyTemplate ? bodyTemplate : "";
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const TemplateField& p : values) {
            const size_t n = std::strlen(p.name);
            if (text.compare(i, n, p.name) == 0) {
                out += StorekitLinkGrabber::PercentEncode(p.value);
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// The body for the log: the receipt only by its size.
std::string Shown(const std::string& body) {
    const size_t at = body.find("rdata=");
    if (at == std::string::npos) return KVBaseLib::RedactRequestText(body);
    return KVBaseLib::RedactRequestText(body.substr(0, at + 6)) + "<" + std::to_string(body.size() - at - 6) +
           " bytes>";
}

const char* const kWaitTexts[6] = {
    "Please wait until the transaction is complete and the content is unlocked.",
    "Veuillez attendre que la transaction soit terminée et que le contenu soit débloqué.",
    "Warte bitte, bis der Vorgang abgeschlossen ist und der Inhalt aktiviert wurde.",
    "Por favor, espera a que la transacción se haya completado y el contenido esté desbloqueado.",
    "Attendi fino al termine dell'operazione, quando il contenuto sarà sbloccato.",
    "処理が完了し、コンテンツが解除されるまでお待ちください。",
};

std::string Currency() {
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    return catalogue ? catalogue->GetCurrency() : std::string("US$");
}

} // namespace

StorekitLinkGrabber::StorekitLinkGrabber() = default;

StorekitLinkGrabber::~StorekitLinkGrabber() { release(); }

void StorekitLinkGrabber::release() {
    if (m_connection) m_connection->Close();
    m_connection.reset();
}

std::string StorekitLinkGrabber::PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string StorekitLinkGrabber::Base64(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string StorekitLinkGrabber::ProductListBody(const std::string& gameCode, const std::string& currency) {
    return Fill(kProductListTemplate, {{"GAMECODE", gameCode}, {"UNIQUE_ID", kFixedId}, {"LOCALE", currency}});
}

std::string StorekitLinkGrabber::PostBody(const char* bodyTemplate, const std::string& gameCode) {
    return Fill(bodyTemplate, {{"GAMECODE", gameCode}, {"UNIQUE_ID", kFixedId}});
}

std::string StorekitLinkGrabber::TransactionBody(const std::string& productId, const std::string& deviceId,
                                                 const std::vector<uint8_t>& receipt) {
    return Fill(kTransactionTemplate,
                {{"PRODUCT_ID", productId}, {"DEVICE_ID", deviceId}, {"UNIQUE_ID", kFixedId}}) +
           PercentEncode(Base64(receipt));
}

std::string StorekitLinkGrabber::OnlineTransactionBody(const std::string& productId,
                                                       const std::vector<uint8_t>& receipt) {
    return Fill(kOnlineTransactionTemplate, {{"PRODUCT_ID", productId}, {"UNIQUE_ID", kFixedId}}) +
           PercentEncode(Base64(receipt));
}

bool StorekitLinkGrabber::start(Callback callback, void* caller, std::string body, uint64_t timeoutMs) {
    release();
    m_callback = callback;
    m_caller = caller;
    m_data.clear();
    m_received = 0;
    m_outcome = Outcome::Waiting;
    m_body = std::move(body);
    m_timeoutMs = timeoutMs;
    const std::string url = GetStoreServerEndpoint();
    bool sent = false;
    if (!url.empty()) {
        m_connection = std::make_unique<KVBaseLib::KVXHttpComponent>();
        m_connection->SetRequestTimeoutMs(timeoutMs);
        m_connection->SetBodyLimit(kMaxStoreReplyBytes);
        m_connection->AddMemberListener(KVBaseLib::KVXHttpEventResponseReady::kType, this,
                                        &StorekitLinkGrabber::onResponse);
        m_connection->AddMemberListener(KVBaseLib::KVXHttpEventIoError::kType, this, &StorekitLinkGrabber::onIoError);
        m_connection->AddMemberListener(KVBaseLib::KVXHttpEventRequestTimeout::kType, this,
                                        &StorekitLinkGrabber::onTimeout);
        KVBaseLib::HttpStringMap headers;
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        sent = m_connection->SendByPost(url, m_body, KVBaseLib::HttpStringMap(), headers);
        if (!sent) m_connection.reset();
    } else {
        StoreLog("StoreLinkGrabber: no store server is set");
    }
    if (!sent) {
        StoreLog("\nStoreLinkGrabber: Error link grabber : %s\n", url.empty() ? "no store server" : "request refused");
        m_data.clear();
        if (m_callback) m_callback(nullptr, m_caller);
    }
    return sent;
}

void StorekitLinkGrabber::getProductDataLinkAll(Callback callback, void* caller) {
    std::string body = ProductListBody(g_storeGameCode, Currency());
    StoreLog("StoreLinkGrabber: getProductDataLinkAll");
    StoreLog("URL: %s", GetStoreServerEndpoint().c_str());
    StoreLog("REQUEST: %s", Shown(body).c_str());
    start(callback, caller, std::move(body), kListTimeoutMs);
}

void StorekitLinkGrabber::sendPostRequest(Callback callback, void* caller, const char* bodyTemplate) {
    std::string body = PostBody(bodyTemplate, g_storeGameCode);
    StoreLog("StoreLinkGrabber: getProductDataLinkAll");
    StoreLog("URL: %s", GetStoreServerEndpoint().c_str());
    StoreLog("REQUEST: %s", Shown(body).c_str());
    start(callback, caller, std::move(body), kListTimeoutMs);
}

int32_t StorekitLinkGrabber::getContentLink(Callback callback, void* caller, const char* deviceId,
                                            const std::vector<uint8_t>& receipt, const char* productId) {
    if (!g_contentWaitShown) {
        g_contentWaitShown = true;
        StoreShowAlert({"", StoreTableText(kWaitTexts, g_storeLanguage), {"OK"}, 0});
    }
    std::string body = TransactionBody(productId ? productId : "", deviceId ? deviceId : "", receipt);
    StoreLog("StoreLinkGrabber: getContentLink");
    StoreLog("StoreLinkGrabber: request:%s", Shown(body).c_str());
    return start(callback, caller, std::move(body), kReportTimeoutMs) ? 0 : -1;
}

int32_t StorekitLinkGrabber::getOnlineTransactionLink(Callback callback, void* caller, const char*,
                                                      const std::vector<uint8_t>& receipt, const char* productId) {
    std::string body = OnlineTransactionBody(productId ? productId : "", receipt);
    StoreLog("StoreLinkGrabber: getOnlineTransactionLink");
    StoreLog("StoreLinkGrabber: request:%s", Shown(body).c_str());
    return start(callback, caller, std::move(body), kReportTimeoutMs) ? 0 : -1;
}

void StorekitLinkGrabber::onResponse(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
    auto& response = static_cast<KVBaseLib::KVXHttpEventResponseReady&>(e);
    StoreLog("StoreLinkGrabber: didReceiveResponse");
    m_received = 0;
    m_data.clear();
    if (response.responseCode != 200) {
        m_outcome = Outcome::Failure;
        m_failure = "HTTP " + std::to_string(response.responseCode);
        return;
    }
    StoreLog("StoreLinkGrabber: didReceiveData");
    m_data = response.body;
    m_received = static_cast<int64_t>(m_data.size());
    m_outcome = Outcome::Reply;
}

void StorekitLinkGrabber::onIoError(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
    auto& failure = static_cast<KVBaseLib::KVXHttpEventIoError&>(e);
    m_outcome = Outcome::Failure;
    m_failure = failure.message + (failure.reason.empty() ? "" : " " + failure.reason);
}

void StorekitLinkGrabber::onTimeout(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent&) {
    m_outcome = Outcome::Failure;
    m_failure = "timed out after " + std::to_string(m_timeoutMs / 1000) + " s";
}

void StorekitLinkGrabber::Update() {
    if (!m_connection) return;
    m_connection->Update();
    if (m_outcome == Outcome::Waiting) return;
    const Outcome outcome = m_outcome;
    m_outcome = Outcome::Waiting;
    // The connection goes before the callback, which may start the next request.
    release();
    Callback callback = m_callback;
    void* caller = m_caller;
    if (outcome == Outcome::Failure) {
        StoreLog("\nStoreLinkGrabber: Error link grabber : %s\n", m_failure.c_str());
        m_data.clear();
        if (callback) callback(nullptr, caller);
        return;
    }
    // A zero byte ends the C text the callback sees.
    std::string text = std::move(m_data);
    m_data.clear();
    StoreLog("StoreLinkGrabber: Received Message :\n%s\n", text.c_str());
    if (callback) callback(text.c_str(), caller);
}
