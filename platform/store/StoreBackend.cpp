// Implements the queue shared by the store backends, the offline backend, the backend table and
// the process-wide backend. The local product-list backend is in LocalStore.cpp.
#include "platform/store/StoreBackend.h"
#include "platform/store/LocalStore.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform::store {

void QueuedStoreBackend::cancelProductsRequest(uint64_t request) {
    for (Answer& a : m_answers)
        if (a.request == request) a.deliver = nullptr;
}

void QueuedStoreBackend::addObserver(TransactionObserver* observer) {
    if (!observer) return;
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) return;
    m_observers.push_back(observer);
    m_newObservers.push_back(observer);
}

void QueuedStoreBackend::removeObserver(TransactionObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    m_newObservers.erase(std::remove(m_newObservers.begin(), m_newObservers.end(), observer), m_newObservers.end());
}

void QueuedStoreBackend::queueProducts(uint64_t request, ProductsDelegate* delegate, std::vector<Product> products,
                                       std::vector<std::string> invalidIds) {
    Answer a;
    a.request = request;
    a.delegate = delegate;
    a.deliver = [delegate, request, products = std::move(products), invalidIds = std::move(invalidIds)] {
        delegate->productsReceived(request, products, invalidIds);
    };
    m_answers.push_back(std::move(a));
}

void QueuedStoreBackend::queueFailure(uint64_t request, ProductsDelegate* delegate, StoreError error) {
    Answer a;
    a.request = request;
    a.delegate = delegate;
    a.deliver = [delegate, request, error = std::move(error)] { delegate->productsFailed(request, error); };
    m_answers.push_back(std::move(a));
}

void QueuedStoreBackend::queueTransaction(Transaction transaction) {
    if (transaction.state != TransactionState::Purchasing) m_unfinished.push_back(transaction);
    m_updates.push_back({std::move(transaction)});
}

void QueuedStoreBackend::queueRestoreFinished() { ++m_restoresFinished; }

bool QueuedStoreBackend::dropUnfinished(const std::string& transactionId, Transaction* removed) {
    auto it = std::find_if(m_unfinished.begin(), m_unfinished.end(),
                           [&](const Transaction& t) { return t.transactionId == transactionId; });
    if (it == m_unfinished.end()) return false;
    if (removed) *removed = *it;
    m_unfinished.erase(it);
    return true;
}

std::string QueuedStoreBackend::nextTransactionId() {
    return (m_idPrefix.empty() ? std::string(name()) : m_idPrefix) + "-" + std::to_string(++m_lastTransaction);
}

void QueuedStoreBackend::pump() {
    // What a delivery queues waits for the next pump.
    std::vector<Answer> answers;
    answers.swap(m_answers);
    std::vector<std::vector<Transaction>> updates;
    updates.swap(m_updates);
    std::vector<TransactionObserver*> fresh;
    fresh.swap(m_newObservers);
    const int restores = m_restoresFinished;
    m_restoresFinished = 0;

    for (Answer& a : answers)
        if (a.deliver) a.deliver();
    // A new observer first hears what was left unfinished before it came.
    for (TransactionObserver* o : fresh) {
        if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end()) continue;
        std::vector<Transaction> waiting;
        for (const Transaction& t : m_unfinished) {
            bool queued = false;
            for (const auto& u : updates) queued = queued || u.front().transactionId == t.transactionId;
            if (!queued) waiting.push_back(t);
        }
        if (!waiting.empty()) o->transactionsUpdated(waiting);
    }
    for (const auto& update : updates) {
        const std::vector<TransactionObserver*> hearing = m_observers;
        for (TransactionObserver* o : hearing)
            if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end()) o->transactionsUpdated(update);
    }
    for (int n = 0; n < restores; ++n) {
        const std::vector<TransactionObserver*> hearing = m_observers;
        for (TransactionObserver* o : hearing)
            if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end()) o->restoreFinished();
    }
}

uint64_t OfflineStoreBackend::requestProducts(const std::vector<std::string>&, ProductsDelegate* delegate) {
    const uint64_t request = nextRequest();
    if (delegate) queueFailure(request, delegate, {kErrorStoreUnavailable, kUnavailable});
    return request;
}

void OfflineStoreBackend::addPayment(const std::string& productId) {
    Transaction t;
    t.transactionId = nextTransactionId();
    t.productId = productId;
    t.state = TransactionState::Failed;
    t.errorCode = kErrorStoreUnavailable;
    t.errorDescription = kUnavailable;
    queueTransaction(std::move(t));
}

void OfflineStoreBackend::finishTransaction(const std::string& transactionId) { dropUnfinished(transactionId); }

void OfflineStoreBackend::restoreCompletedTransactions() { queueRestoreFinished(); }

const std::vector<BackendEntry>& backends() {
    static const std::vector<BackendEntry> table = {
        {"local",
         [](const std::string& argument, std::string& error) -> std::unique_ptr<StoreBackend> {
             const std::string path =
                 argument.empty() ? defaultProductListFolder() + "/store/products.json" : argument;
             auto backend = std::make_unique<LocalStoreBackend>();
             if (!backend->loadProductList(path, error)) return nullptr;
             return backend;
         }},
        {"offline",
         [](const std::string&, std::string&) -> std::unique_ptr<StoreBackend> {
             return std::make_unique<OfflineStoreBackend>();
         }},
    };
    return table;
}

std::unique_ptr<StoreBackend> createBackend(const std::string& setting, std::string& error) {
    const std::string chosen = setting.empty() ? "offline" : setting;
    const size_t colon = chosen.find(':');
    const std::string name = chosen.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : chosen.substr(colon + 1);
    for (const BackendEntry& b : backends()) {
        if (name != b.name) continue;
        return b.create(argument, error);
    }
    error = "unknown store backend \"" + name + "\" (offline, local or local:FILE)";
    return nullptr;
}

namespace {
std::mutex sLock;
std::string sSetting = "offline";
std::string sListFolder = ".";
std::shared_ptr<StoreBackend> sBackend;
} // namespace

void setStoreSetting(const std::string& setting) {
    std::lock_guard<std::mutex> guard(sLock);
    sSetting = setting.empty() ? "offline" : setting;
}

const std::string& storeSetting() { return sSetting; }

void setDefaultProductListFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(sLock);
    sListFolder = folder.empty() ? "." : folder;
}

const std::string& defaultProductListFolder() { return sListFolder; }

StoreBackend& storeBackend() {
    std::lock_guard<std::mutex> guard(sLock);
    if (!sBackend) {
        std::string error;
        sBackend = createBackend(sSetting, error);
        if (!sBackend) {
            std::fprintf(stderr, "quorvex: store: %s; the store is offline\n", error.c_str());
            sBackend = std::make_shared<OfflineStoreBackend>();
        }
    }
    return *sBackend;
}

void setStoreBackend(std::shared_ptr<StoreBackend> backend) {
    std::lock_guard<std::mutex> guard(sLock);
    sBackend = std::move(backend);
}

} // namespace platform::store
