// The store's state machine between the game, the platform store (through CStore and
// CStoreObserver) and the store server (through StorekitLinkGrabber): it requests the product
// lists, starts payments, reports each completed payment to the server and, when the server has
// recorded it, completes the purchase and has the game deliver the item. The game reaches it only
// through the flat SK_ functions; progress is published as a state and a sub-state.
//
// States: 0 idle, 1 initialising, 2 product request running, 3 ready, 5 payment in progress,
// 7 report sent, 8 purchase completed and delivered, -1 error with the sub-state -3 (store or
// server error), -5 (payment failed or cancelled), -6 (no network) or -8 (the server did not
// record a purchase: the purchase stays pending and is reported again later).
#pragma once

#include "platform/store/StoreBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStore;
class CStoreObserver;
class StorekitLinkGrabber;

// One product of an all-products answer: its id and its formatted price in UTF-16.
struct st_ProductInfo {
    std::string productId;
    std::u16string formattedPrice;
};

enum StoreState : int32_t {
    kStoreIdle = 0,
    kStoreInitialising = 1,
    kStoreRequesting = 2,
    kStoreReady = 3,
    kStorePaying = 5,
    kStoreReporting = 7,
    kStoreDelivered = 8,
    kStoreError = -1,
};

enum StoreSubState : int32_t {
    kStoreServerError = -3,
    kStorePaymentFailed = -5,
    kStoreNoNetwork = -6,
    kStoreNotRecorded = -8,
};

class IStoreFacade {
public:
    virtual ~IStoreFacade() = default;
    virtual void init() = 0;
    virtual void resetError() = 0;
    virtual int32_t getState() = 0;
    virtual int32_t getSubState() = 0;
    virtual void setReady() = 0;
    virtual void buy(const char* productId) = 0;
    virtual bool hasPendingTransaction() = 0;
    virtual void resumePendingTransaction(const char* itemId) = 0;
    virtual bool getPendingItem() = 0;
    virtual void confirmTransationCompleted() = 0;
    virtual void restoreAllTransactions() = 0;
    virtual void resetObserver() = 0;
    virtual bool requestProduct() = 0;
    virtual void cancelProductRequest(bool skipNetworkCheck) = 0;
    virtual void buyWithRequest(const char* productId) = 0;
    virtual bool sendTransactionLink(const std::string& productId) = 0;
    virtual bool sendOnlineTransactionLink(const std::string& productId) = 0;
    virtual bool sendProductDataLink() = 0;
    virtual bool sendPromoDataLink() = 0;
    virtual void starsRequiredRequest(int32_t stars) = 0;
    virtual void moneyRequiredRequest(int32_t money) = 0;
};

class CStoreFacade : public IStoreFacade {
public:
    explicit CStoreFacade(platform::store::StoreBackend& backend);
    ~CStoreFacade() override;
    CStoreFacade(const CStoreFacade&) = delete;
    CStoreFacade& operator=(const CStoreFacade&) = delete;

    void init() override;
    void resetError() override;
    int32_t getState() override { return m_state; }
    int32_t getSubState() override { return m_subState; }
    void setReady() override;
    void buy(const char* productId) override;
    bool hasPendingTransaction() override;
    void resumePendingTransaction(const char* itemId) override;
    bool getPendingItem() override;
    void confirmTransationCompleted() override;
    void restoreAllTransactions() override;
    void resetObserver() override;
    bool requestProduct() override;
    void cancelProductRequest(bool skipNetworkCheck) override;
    void buyWithRequest(const char* productId) override;
    bool sendTransactionLink(const std::string& productId) override;
    bool sendOnlineTransactionLink(const std::string& productId) override;
    bool sendProductDataLink() override;
    bool sendPromoDataLink() override;
    void starsRequiredRequest(int32_t stars) override;
    void moneyRequiredRequest(int32_t money) override;

    // The purchase-completed alert of a delivered pack.
    void showProductAlert(const char* productId);
    // Hands over the platform store's answers and moves the server request on; once a frame.
    void update();

    static void callbackStoreProduct(const platform::store::Product* product, void* caller);
    static void callbackStoreProductOne(const platform::store::Product* product, void* caller);
    static void callbackStoreProductError(const platform::store::StoreError& error, void* caller);
    static void callbackTransaction(const platform::store::Transaction& transaction, void* caller);
    static void callbackContentLink(const char* reply, void* caller);
    static void callbackOnlineTransactionLink(const char* reply, void* caller);
    static void callbackProductData(const char* reply, void* caller);
    static void callbackPromoData(const char* reply, void* caller);

    CStore* GetStoreFront() const { return m_store.get(); }
    CStoreObserver* GetObserver() const { return m_observer.get(); }
    StorekitLinkGrabber* GetServerClient() const { return m_serverClient.get(); }
    const std::vector<st_ProductInfo>& GetProductInfo() const { return m_productInfo; }
    const std::string& GetResumeItem() const { return m_resumeItem; }
    // The transaction whose report is awaited; empty when none.
    const std::string& GetReportedTransaction() const { return m_reportedTransaction; }

private:
    void setState(int32_t state);
    void setError(int32_t subState);
    bool checkWifi(bool forceFailure);
    bool alertCondition() const;
    void clearStoreItems();
    void updateStoreItem(const platform::store::Product& product);
    void giveCallbacks();
    void finishTransaction(const platform::store::Transaction& transaction);
    void validateTransaction(const platform::store::Transaction& transaction);
    void finishValidatedTransaction();
    void reportNotRecorded(const char* why);
    void requestResumedContentLink(const platform::store::Transaction* transaction);
    // Retires the running request (released after the current update) and makes a new client.
    StorekitLinkGrabber& newServerClient();
    // The report of a purchase; true when it went out and its reply is awaited.
    bool sendReport(const std::string& productId, bool online);
    void onReportReply(const char* reply, bool online);

    platform::store::StoreBackend& m_backend;
    std::unique_ptr<CStore> m_store;
    int32_t m_state = kStoreIdle;
    int32_t m_subState = 0;
    std::string m_resumeItem;
    std::unique_ptr<StorekitLinkGrabber> m_serverClient;
    std::unique_ptr<CStoreObserver> m_observer;
    std::vector<st_ProductInfo> m_productInfo;
    std::vector<std::unique_ptr<StorekitLinkGrabber>> m_retiredClients;
    std::string m_reportedTransaction;
    int m_updateDepth = 0;
};

// UTF-8 to UTF-16 (bytes that are not UTF-8 become U+FFFD).
std::u16string StoreUtf16(const std::string& text);

// The flat store functions the store glue calls. All but SK_Init, SK_SetLanguage, SK_GetDeviceId
// and SK_ResetObserver do nothing (0, false) without a facade; SK_BuyWithRequest, SK_GetState and
// SK_GetSubState test g_storeAvailable instead.
void SK_Init();
bool SK_IsAvailable();
bool SK_RequestProducts();
bool SK_RequestProductData();
bool SK_RequestPromoData();
void SK_CancelProductRequest(bool skipNetworkCheck);
void SK_SetReady();
void SK_BuyWithRequest(const char* productId);
int32_t SK_GetState();
int32_t SK_GetSubState();
void SK_ResetObserver();
void SK_StarsRequired(int32_t stars);
void SK_MoneyRequired(int32_t money);
void SK_ShowProductAlert(const char* productId);
void SK_SetLanguage(int32_t language);
const char* SK_GetDeviceId();
// The store's frame: the platform store's answers and the server request (main thread).
void SK_Update();
// Destroys the facade and puts the store's values back (the game's end, and tests).
void SK_Shutdown();

// The game's start of the store: the facade on the backend the run chose (a missing connection
// raises no notice while it starts), then the catalogue, which asks for its lists. The game's
// end removes both.
void StartStoreEngine();
void StopStoreEngine();
