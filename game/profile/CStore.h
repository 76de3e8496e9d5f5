// The store's two objects on the platform store: the store front CStore asks for product
// descriptions and adds payments; the transaction observer CStoreObserver hears the payment
// queue's updates, keeps the transactions the store still has to complete, writes the two store
// files and finishes transactions (once the network is there). Callbacks go to the facade, which
// is passed back to each as its caller. Main thread only.
#pragma once

#include "platform/store/StoreBackend.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The network as the store sees it: any link up.
bool IsNetworkReachable();

class CStore : public platform::store::ProductsDelegate {
public:
    // product: null marks the end of an answer.
    using ProductCallback = void (*)(const platform::store::Product* product, void* caller);
    using ErrorCallback = void (*)(const platform::store::StoreError& error, void* caller);

    static constexpr int kProductsListAlertTag = 1000;

    explicit CStore(platform::store::StoreBackend& backend);
    ~CStore() override;
    // The store front alive now (the newest), or null: the delegate of its alerts.
    static CStore* Current() { return s_current; }
    CStore(const CStore&) = delete;
    CStore& operator=(const CStore&) = delete;

    void setCallback(ProductCallback callback, void* caller);
    void setCallbackOne(ProductCallback callback, void* caller);
    void setCallbackError(ErrorCallback callback, void* caller);
    // One product, or every product of the server list when null.
    void requestProductData(const char* productId);
    void buy(const char* productId);
    void cancelProductsRequest();

    void productsReceived(uint64_t request, const std::vector<platform::store::Product>& products,
                          const std::vector<std::string>& invalidIds) override;
    void productsFailed(uint64_t request, const platform::store::StoreError& error) override;
    // The products-list alert was dismissed.
    void alertViewDidDismiss(int tag, int buttonIndex);

    bool HasProductsRequest() const { return m_request != 0; }
    bool IsProductsListAlertUp() const { return m_IAPalert; }

private:
    platform::store::StoreBackend& m_backend;
    ProductCallback m_callback = nullptr;
    void* m_caller = nullptr;
    ProductCallback m_callbackOne = nullptr;
    ErrorCallback m_callbackError = nullptr;
    uint64_t m_request = 0;
    std::string m_requestedId;
    bool m_IAPalert = false;
    static CStore* s_current;
};

class CStoreObserver : public platform::store::TransactionObserver {
public:
    using TransactionCallback = void (*)(const platform::store::Transaction& transaction, void* caller);

    explicit CStoreObserver(platform::store::StoreBackend& backend);
    ~CStoreObserver() override;
    CStoreObserver(const CStoreObserver&) = delete;
    CStoreObserver& operator=(const CStoreObserver&) = delete;

    // The newest observer, the delegate of the store's alerts.
    static CStoreObserver* Current() { return s_current; }

    void setCallback(TransactionCallback callback, void* caller);
    void transactionsUpdated(const std::vector<platform::store::Transaction>& transactions) override;
    void restoreFinished() override {}

    void validateTransaction(const platform::store::Transaction& transaction);
    void failedTransaction(const platform::store::Transaction& transaction);
    void restoreTransaction(const platform::store::Transaction& transaction);
    // Records the purchase in Transaction.info and finishes it (or keeps it until the network is
    // there). A missing transaction or an id over 128 characters takes the last one reported.
    void completeTransaction(const platform::store::Transaction* transaction);

    bool hasPendingTransaction() const { return !m_transactions.empty(); }
    const platform::store::Transaction* getCurrentTransaction() const;
    const platform::store::Transaction* findTransaction(const std::string& transactionId) const;
    void confirmTransactionCompleted();
    void cancelAllTransactions();

    void moneyRequiredRequest(int32_t amount);
    void starsRequiredRequest(int32_t amount);

    const std::vector<platform::store::Transaction>& transactions() const { return m_transactions; }
    const std::vector<platform::store::Transaction>& unfinishedTransactions() const {
        return m_unfinishedTransactions;
    }

private:
    // Finishes on the queue when the network is there, else keeps it for later.
    void finish(const platform::store::Transaction& transaction, bool reachable);

    platform::store::StoreBackend& m_backend;
    TransactionCallback m_callback = nullptr;
    void* m_caller = nullptr;
    std::vector<platform::store::Transaction> m_transactions;
    std::vector<platform::store::Transaction> m_unfinishedTransactions;

    static CStoreObserver* s_current;
};

// Transactions completed (reported, recorded and delivered) in this run: an update naming one of
// them again is finished without a second report or delivery.
std::set<std::string>& CompletedStoreTransactions();
