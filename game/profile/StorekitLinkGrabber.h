// The store's client of the store server: one object per request (the product list, the
// promotions, and the two reports of a completed purchase), posted as a form to the server's
// purchase-content endpoint through the online HTTP component (http or https). The reply is
// handed, as one C text, to the caller's callback from Update, which the store pumps on the main
// thread; a request that cannot be sent (no server set, a refused address) hears "no reply" at
// once. Every value put into a body, the receipt included, is percent-encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KVBaseLib {
class EventDispatcher;
class KVXEvent;
class KVXHttpComponent;
} // namespace KVBaseLib

class StorekitLinkGrabber {
public:
    // reply: the server's text, or null for no reply.
    using Callback = void (*)(const char* reply, void* caller);

    static constexpr uint64_t kListTimeoutMs = 60000;
    static constexpr uint64_t kReportTimeoutMs = 12000;
    static constexpr const char* kFixedId = "0278";
    static constexpr const char* kProductListTemplate =
        "action=consumablelist&app=GAMECODE&udid=UNIQUE_ID&v=1.0&type=all&inc_cash_amounts=1&inc_promo_amounts=1&"
        "inc_prices=LOCALE";
    static constexpr const char* kPromoTemplate = "action=get_promos&app=GAMECODE&udid=UNIQUE_ID";
    static constexpr const char* kTransactionTemplate =
        "action=transaction&content=PRODUCT_ID&udid=UNIQUE_ID&v=1.0&did=DEVICE_ID&rdata=";
    static constexpr const char* kOnlineTransactionTemplate =
        "action=online_transaction&content=PRODUCT_ID&udid=UNIQUE_ID&offline=1&v=1.0&rdata=";

    StorekitLinkGrabber();
    // Cancels a running request; its callback is not called.
    ~StorekitLinkGrabber();
    StorekitLinkGrabber(const StorekitLinkGrabber&) = delete;
    StorekitLinkGrabber& operator=(const StorekitLinkGrabber&) = delete;

    void getProductDataLinkAll(Callback callback, void* caller);
    void sendPostRequest(Callback callback, void* caller, const char* bodyTemplate);
    // 0 when the connection was made, -1 when not (the callback has then heard "no reply").
    int32_t getContentLink(Callback callback, void* caller, const char* deviceId, const std::vector<uint8_t>& receipt,
                           const char* productId);
    int32_t getOnlineTransactionLink(Callback callback, void* caller, const char* deviceId,
                                     const std::vector<uint8_t>& receipt, const char* productId);

    // Moves the request on; the callback runs from here.
    void Update();
    bool IsRunning() const { return m_connection != nullptr; }
    const std::string& GetBody() const { return m_body; }
    uint64_t GetTimeoutMs() const { return m_timeoutMs; }

    // The bodies, exactly as sent.
    static std::string ProductListBody(const std::string& gameCode, const std::string& currency);
    static std::string PostBody(const char* bodyTemplate, const std::string& gameCode);
    static std::string TransactionBody(const std::string& productId, const std::string& deviceId,
                                       const std::vector<uint8_t>& receipt);
    static std::string OnlineTransactionBody(const std::string& productId, const std::vector<uint8_t>& receipt);
    // Letters, digits and "-._~" stay; every other byte becomes %XX (upper-case hex).
    static std::string PercentEncode(const std::string& text);
    // Standard base64 (RFC 4648 alphabet, "=" padding).
    static std::string Base64(const std::vector<uint8_t>& bytes);

private:
    // Starts the POST; false (after the callback heard "no reply") when no connection was made.
    bool start(Callback callback, void* caller, std::string body, uint64_t timeoutMs);
    void release();
    void onResponse(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void onIoError(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void onTimeout(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

    int64_t m_received = 0;
    std::string m_data;
    Callback m_callback = nullptr;
    void* m_caller = nullptr;
    std::unique_ptr<KVBaseLib::KVXHttpComponent> m_connection;
    std::string m_body;
    uint64_t m_timeoutMs = 0;
    // Set by the component's events while it is pumped.
    enum class Outcome { Waiting, Reply, Failure } m_outcome = Outcome::Waiting;
    std::string m_failure;
};
