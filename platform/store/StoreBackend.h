// The in-app store service the game's store front and transaction observer talk to: product
// requests by id (answered with products and invalid ids, or with an error), payments, the
// payment queue's transaction updates (purchased, failed, restored), finishing a transaction and
// restoring completed ones.
//
// Answers never arrive inside the call that asked: a backend queues them and hands them over from
// pump(), which the game calls on its main thread once a frame. Backends sit in a table chosen at
// start-up by the store setting; "offline" is always there and is the default.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::store {

// Error codes of the payment service.
enum ErrorCode : int32_t {
    kErrorUnknown = 0,
    kErrorClientInvalid = 1,
    kErrorPaymentCancelled = 2,
    kErrorPaymentInvalid = 3,
    kErrorPaymentNotAllowed = 4,
    kErrorStoreUnavailable = 5,
};

struct Product {
    std::string id;
    std::string title;
    std::string description;
    double price = 0;
    // The price as the player reads it, currency included ("$0.99", "0,99 €").
    std::string formattedPrice;
    // Language and region, then the currency code after '=' ("en_US@currency=USD").
    std::string localeIdentifier;
    std::string currencyCode;
    std::string currencySymbol;
};

struct StoreError {
    int32_t code = kErrorUnknown;
    std::string description;
};

enum class TransactionState : int32_t { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3 };

struct Transaction {
    std::string transactionId;
    std::string productId;
    TransactionState state = TransactionState::Purchasing;
    std::vector<uint8_t> receipt;
    int32_t errorCode = 0;
    std::string errorDescription;
    // A restored transaction names the purchase it restores.
    std::string originalTransactionId;
    std::string originalProductId;

    bool hasError() const { return state == TransactionState::Failed; }
};

class ProductsDelegate {
public:
    virtual ~ProductsDelegate() = default;
    virtual void productsReceived(uint64_t request, const std::vector<Product>& products,
                                  const std::vector<std::string>& invalidIds) = 0;
    virtual void productsFailed(uint64_t request, const StoreError& error) = 0;
};

class TransactionObserver {
public:
    virtual ~TransactionObserver() = default;
    virtual void transactionsUpdated(const std::vector<Transaction>& transactions) = 0;
    virtual void restoreFinished() {}
};

class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual const char* name() const = 0;

    // A request number above 0; the answer goes to the delegate from a later pump.
    virtual uint64_t requestProducts(const std::vector<std::string>& ids, ProductsDelegate* delegate) = 0;
    // The request's answer is dropped (also one already queued).
    virtual void cancelProductsRequest(uint64_t request) = 0;
    virtual void addPayment(const std::string& productId) = 0;
    // The transaction leaves the queue; a purchase that can be restored is kept for restores.
    virtual void finishTransaction(const std::string& transactionId) = 0;
    virtual void restoreCompletedTransactions() = 0;

    // An observer added hears every transaction still unfinished at its next pump, as a new
    // observer on the platform does.
    virtual void addObserver(TransactionObserver* observer) = 0;
    virtual void removeObserver(TransactionObserver* observer) = 0;

    // Hands over what is due; main thread.
    virtual void pump() = 0;
};

// The shared part of the backends: observers, and answers queued until the next pump.
class QueuedStoreBackend : public StoreBackend {
public:
    void cancelProductsRequest(uint64_t request) override;
    void addObserver(TransactionObserver* observer) override;
    void removeObserver(TransactionObserver* observer) override;
    void pump() override;

    // Transactions in the queue, not yet finished.
    const std::vector<Transaction>& unfinished() const { return m_unfinished; }

protected:
    uint64_t nextRequest() { return ++m_lastRequest; }
    void queueProducts(uint64_t request, ProductsDelegate* delegate, std::vector<Product> products,
                       std::vector<std::string> invalidIds);
    void queueFailure(uint64_t request, ProductsDelegate* delegate, StoreError error);
    // A transaction update to every observer; kept as unfinished until finished.
    void queueTransaction(Transaction transaction);
    void queueRestoreFinished();
    // Removes the transaction from the unfinished list; false when it was not there.
    bool dropUnfinished(const std::string& transactionId, Transaction* removed = nullptr);
    std::string nextTransactionId();
    // What the transaction ids begin with; the backend's name unless set.
    void setTransactionIdPrefix(std::string prefix) { m_idPrefix = std::move(prefix); }

private:
    struct Answer {
        uint64_t request = 0;
        ProductsDelegate* delegate = nullptr;
        std::function<void()> deliver;
    };
    std::vector<Answer> m_answers;
    std::vector<TransactionObserver*> m_observers;
    std::vector<TransactionObserver*> m_newObservers;
    std::vector<std::vector<Transaction>> m_updates;
    int m_restoresFinished = 0;
    std::vector<Transaction> m_unfinished;
    uint64_t m_lastRequest = 0;
    uint64_t m_lastTransaction = 0;
    std::string m_idPrefix;
};

// Answers every product request at once with "store unavailable" and every payment with a failed
// transaction: nothing can be bought, and the rest of the game runs untouched.
class OfflineStoreBackend : public QueuedStoreBackend {
public:
    static constexpr const char* kUnavailable = "store unavailable";
    const char* name() const override { return "offline"; }
    uint64_t requestProducts(const std::vector<std::string>& ids, ProductsDelegate* delegate) override;
    void addPayment(const std::string& productId) override;
    void finishTransaction(const std::string& transactionId) override;
    void restoreCompletedTransactions() override;
};

// The backend table, in preference order, chosen by the store setting ("offline", "local",
// "local:FILE"): {name, create}. "offline" is last.
struct BackendEntry {
    const char* name;
    // argument: what follows "name:" in the setting (empty when none).
    std::function<std::unique_ptr<StoreBackend>(const std::string& argument, std::string& error)> create;
};
const std::vector<BackendEntry>& backends();

// The backend a setting names; null with the reason in error for an unknown name or a backend
// that could not start (a local product list that does not read).
std::unique_ptr<StoreBackend> createBackend(const std::string& setting, std::string& error);

// The store setting of the run ("offline" until set) and the folder a bare "local" reads its
// product list from (store/products.json under it).
void setStoreSetting(const std::string& setting);
const std::string& storeSetting();
void setDefaultProductListFolder(const std::string& folder);
const std::string& defaultProductListFolder();

// The process-wide backend: the one set, else one made from the setting (offline when the
// setting fails, with the reason logged once).
StoreBackend& storeBackend();
void setStoreBackend(std::shared_ptr<StoreBackend> backend);

} // namespace platform::store
