/*
 * Talks to the platform store on behalf of the facade. CStore sends product requests and passes
 * the answer on through one of two callbacks, chosen by g_storeRequestMode. CStoreObserver takes
 * queue updates: a purchase is written to the security file, held in m_transactions and handed to
 * the callback, and it is finished later through completeTransaction, once the report has been
 * settled. Failed and restored transactions are finished as soon as they have been passed on. Both
 * classes share the store globals and the set of completed transaction ids.
 */
#include "profile/CStore.h"

#include "core/GameName.h"

#include "profile/CStoreFacade.h"
#include "profile/IAPToolsManager.h"
#include "profile/StoreFiles.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"

#include "platform/net/Connectivity.h"

#include <algorithm>

using platform::store::Product;
using platform::store::StoreError;
using platform::store::Transaction;
using platform::store::TransactionState;

namespace {

const char* const kCancelButtons[6] = {"Cancel", "Annuler", "Abbr.", "Cancelar", "Annulla", "キャンセル"};
const char* const kCancelledTexts[6] = {"Purchase cancelled.",  "Achat annulé.",        "Kauf abgebrochen.",
                                        "Compra cancelada.",    "Acquisto annullato.", "購入をキャンセルしました。"};

int32_t CatalogueSKStatus() {
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    return catalogue ? catalogue->SKstatus : kListNone;
}

// Gives the receipt's size in place of its content, so the receipt itself stays out of the log.
std::string ReceiptText(const Transaction& t) { return "<" + std::to_string(t.receipt.size()) + " receipt bytes>"; }

constexpr size_t kLongProductId = 128;

} // namespace

bool IsNetworkReachable() { return platform::net::connectivityBackend().linkLocalReachable(); }

// The set is built on the first call and outlives any observer, so a replaced observer still
// recognises purchases completed earlier in the run.
std::set<std::string>& CompletedStoreTransactions() {
    static std::set<std::string> completed;
    return completed;
}

CStore* CStore::s_current = nullptr;

CStore::CStore(platform::store::StoreBackend& backend) : m_backend(backend) { s_current = this; }

// The pending request was made with this object as its delegate, so it is cancelled before the
// object goes. If a newer store front has taken over s_current, its registration is left alone.
CStore::~CStore() {
    cancelProductsRequest();
    if (s_current == this) s_current = nullptr;
}

// The three setters share one m_caller, so the last call decides the caller for all callbacks.
// Register them with the same object.
void CStore::setCallback(ProductCallback callback, void* caller) {
    m_callback = callback;
    m_caller = caller;
}

void CStore::setCallbackOne(ProductCallback callback, void* caller) {
    m_callbackOne = callback;
    m_caller = caller;
}

void CStore::setCallbackError(ErrorCallback callback, void* caller) {
    m_callbackError = callback;
    m_caller = caller;
}

// Null asks for the whole catalogue, with duplicate ids sent once. An empty string is not null: it
// makes a request for one product whose id is empty.
void CStore::requestProductData(const char* productId) {
    StoreLog("CStore: requestProductData");
    if (g_storeRequestMode == kRequestProductToBuy) StoreShowWaitAlert();
    std::vector<std::string> ids;
    if (productId) {
        StoreLog("CStore: request:%s", productId);
        ids.push_back(productId);
        // Kept so that productsReceived can pick this product out of an answer that carries
        // several.
        m_requestedId = productId;
    } else {
        StoreLog("CStore: request all KV products:");
        if (IAPToolsManager* catalogue = IAPToolsManager::m_pInstance) {
            for (const KV_PRODUCT& p : catalogue->KVProducts()) {
                if (std::find(ids.begin(), ids.end(), p.id) != ids.end()) continue;
                ids.push_back(p.id);
                StoreLog("%s", p.id.c_str());
            }
        }
        m_requestedId.clear();
    }
    m_request = m_backend.requestProducts(ids, this);
}

void CStore::buy(const char* productId) {
    StoreLog("CStore: buy");
    StoreLog("CStore: Adding payment to the queue for %s", productId ? productId : "");
    if (productId) m_backend.addPayment(productId);
}

// Zero means no request is open, so a second call does nothing.
void CStore::cancelProductsRequest() {
    if (m_request) m_backend.cancelProductsRequest(m_request);
    m_request = 0;
}

void CStore::productsReceived(uint64_t request, const std::vector<Product>& products,
                              const std::vector<std::string>& invalidIds) {
    // An answer to an older request leaves the current id in place, and the newer request can
    // still be cancelled.
    if (request == m_request) m_request = 0;
    StoreLog("CStore: didReceiveResponse");
    StoreLog("CStore: Product found :\n");
    // The answer goes where the request was for: an answer to "all products" that happens to
    // carry one product is still a list, never a purchase.
    const bool toBuy = g_storeRequestMode == kRequestProductToBuy;
    // Callback and caller are read once, before any product is passed on. The closing null
    // therefore goes to the same receiver even if a callback changes the mode or the setters.
    ProductCallback callback = toBuy ? m_callbackOne : m_callback;
    void* caller = m_caller;
    if (!products.empty()) {
        if (toBuy) {
            // The first product is the fallback when no id equals the requested one. If several
            // match, the last match is used.
            const Product* chosen = &products.front();
            for (const Product& p : products)
                if (p.id == m_requestedId) chosen = &p;
            StoreLog("CStore: Current locale: %s", chosen->localeIdentifier.c_str());
            StoreLog("CStore: id=%s", chosen->id.c_str());
            StoreLog("CStore: price=%.2f", chosen->price);
            if (callback) callback(chosen, caller);
        } else {
            for (const Product& p : products) {
                StoreLog("CStore: Current locale: %s", p.localeIdentifier.c_str());
                StoreLog("CStore: id=%s", p.id.c_str());
                StoreLog("CStore: price=%.2f", p.price);
                if (callback) callback(&p, caller);
            }
            // Called after the loop, when each product has already been passed to the callback.
            IAPToolsManager::Get()->onAllSKProductsObtained();
        }
    } else {
        StoreLog("none\n");
        // An empty answer counts as a missing list when the catalogue is waiting for one and at
        // least two ids were refused. A single refused id raises no alert.
        if (CatalogueSKStatus() == kListRequested && invalidIds.size() >= 2) {
            IAPToolsManager::Get()->cancelRequestSKProducts();
            const int state = StoreCurrentStateId();
            // m_IAPalert stays set until the alert is dismissed, so repeated empty answers do not
            // stack alerts.
            if (!m_IAPalert && state >= 22 && state <= 28) {
                m_IAPalert = true;
                StoreShowAlert({kGameName,
                                "AStore error.\n(Products list is not available)",
                                {StoreTableText(kCancelButtons, g_storeLanguage)},
                                kProductsListAlertTag});
            }
        }
    }
    StoreLog("CStore: Product not found :\n");
    if (invalidIds.empty()) StoreLog("none\n");
    for (const std::string& id : invalidIds) StoreLog("%s", id.c_str());
    // The end mark is sent for empty answers too. The one-product callback in the facade ignores
    // it.
    if (callback) callback(nullptr, caller);
}

void CStore::productsFailed(uint64_t request, const StoreError& error) {
    if (request == m_request) m_request = 0;
    StoreLog("CStore: didFailWithError");
    // The callback runs before the catalogue's request is cancelled here, because the facade's
    // alertCondition reads the catalogue status to decide whether to show the error.
    if (m_callbackError) m_callbackError(error, m_caller);
    StoreHideWaitAlert();
    IAPToolsManager::Get()->cancelRequestSKProducts();
}

void CStore::alertViewDidDismiss(int tag, int) {
    if (tag != kProductsListAlertTag) return;
    m_IAPalert = false;
    const int state = StoreCurrentStateId();
    // The alert can appear in states 22 to 28, but dismissing it changes the state from 22, 27 and
    // 28 alone. In 23 to 26 the player stays where they are.
    if (state == 22 || state == 27 || state == 28) StoreChangeState(5);
}

CStoreObserver* CStoreObserver::s_current = nullptr;

// Construction does not register with the backend. The owner sets the callback first and then
// calls addObserver, so that no update arrives without a receiver.
CStoreObserver::CStoreObserver(platform::store::StoreBackend& backend) : m_backend(backend) {
    StoreLog("18");
    s_current = this;
}

CStoreObserver::~CStoreObserver() {
    StoreLog("16");
    m_transactions.clear();
    m_unfinishedTransactions.clear();
    if (s_current == this) s_current = nullptr;
}

void CStoreObserver::setCallback(TransactionCallback callback, void* caller) {
    m_callback = callback;
    m_caller = caller;
}

// Without a network a copy is kept, and transactionsUpdated retries it at the end of a later
// update that finds the network up.
void CStoreObserver::finish(const Transaction& transaction, bool reachable) {
    if (reachable) {
        StoreLog("CStoreObserver: transaction finished!");
        m_backend.finishTransaction(transaction.transactionId);
    } else {
        m_unfinishedTransactions.push_back(transaction);
    }
}

// Sorts each update by state. Completed or held ids are filtered out first, except for failures,
// which are reported in every case. States without a branch are logged and stay on the queue.
void CStoreObserver::transactionsUpdated(const std::vector<Transaction>& transactions) {
    StoreLog("CStoreObserver: paymentQueue:");
    StoreLog("14");
    for (const Transaction& t : transactions) {
        // A purchase already completed or already being reported is not handled twice.
        if (t.state != TransactionState::Failed && CompletedStoreTransactions().count(t.transactionId)) {
            StoreLog("CStoreObserver: transaction %s was completed already", t.transactionId.c_str());
            finish(t, IsNetworkReachable());
            continue;
        }
        if (t.state != TransactionState::Failed && findTransaction(t.transactionId)) {
            StoreLog("CStoreObserver: transaction %s is being completed", t.transactionId.c_str());
            continue;
        }
        switch (t.state) {
        case TransactionState::Purchased:
            StoreLog("CStoreObserver: SKPaymentTransactionStatePurchased");
            // No finish follows here, unlike in the other two branches: a purchase must stay on
            // the queue until completeTransaction has recorded it.
            validateTransaction(t);
            break;
        case TransactionState::Failed:
            StoreLog("CStoreObserver: SKPaymentTransactionStateFailed");
            failedTransaction(t);
            finish(t, IsNetworkReachable());
            break;
        case TransactionState::Restored:
            StoreLog("CStoreObserver: SKPaymentTransactionStateRestored");
            restoreTransaction(t);
            finish(t, IsNetworkReachable());
            break;
        default:
            StoreLog("CStoreObserver: UNKNOWN STATE(%d)!", static_cast<int>(t.state));
            break;
        }
    }
    if (IsNetworkReachable()) {
        // The list is emptied before the backend is called, so the loop walks a private copy and
        // an update raised meanwhile cannot find the same entries again.
        std::vector<Transaction> waiting;
        waiting.swap(m_unfinishedTransactions);
        for (const Transaction& t : waiting) finish(t, true);
    }
}

// Does no checking of its own: it stores the receipt and passes the purchase to the callback. The
// file must be written first, because the facade's sendReport reads the receipt back from it. If
// writing fails the purchase is neither held, reported nor finished, so it remains on the queue.
void CStoreObserver::validateTransaction(const Transaction& transaction) {
    const char* deviceId = SK_GetDeviceId();
    StoreLog("13");
    StoreLog("Validate transaction for : %s %s\n", deviceId, ReceiptText(transaction).c_str());
    g_lastReportedTransaction = transaction;
    std::string error;
    if (!WriteStoreFile(kSecurityItemsFile, EncodeSecurityItems(deviceId, transaction.receipt), &error)) {
        StoreLog("CStoreObserver: %s cannot be written: %s", kSecurityItemsFile, error.c_str());
        return;
    }
    // Kept before the facade hears of it: a purchase it completes at once is the one it finds.
    m_transactions.push_back(transaction);
    if (m_callback) m_callback(transaction, m_caller);
}

// A cancelled payment sets alert code 0 and leaves the message alone; other errors set -1 and
// store their text. The callback comes last, and the facade may then replace -1 with 1.
void CStoreObserver::failedTransaction(const Transaction& transaction) {
    StoreHideWaitAlert();
    StoreLog("Error transation for : %s\n", transaction.productId.c_str());
    if (transaction.errorCode == platform::store::kErrorPaymentCancelled) {
        g_storeAlertCode = 0;
        StoreLog("Error code SKErrorPaymentCancelled: %s", StoreTableText(kCancelledTexts, g_storeLanguage));
    } else {
        g_storeAlertMessage = transaction.errorDescription;
        StoreLog("CStoreObserver: Error code : %s", transaction.errorDescription.c_str());
        g_storeAlertCode = -1;
        StoreLog("Error code %d: %s", transaction.errorCode, transaction.errorDescription.c_str());
    }
    if (m_callback) m_callback(transaction, m_caller);
}

void CStoreObserver::restoreTransaction(const Transaction& transaction) {
    StoreLog("Restore transation for : %s(%s)\n", transaction.originalProductId.c_str(),
             transaction.productId.c_str());
    // The report of a restore carries the restoring transaction's own receipt, not the last
    // purchase's.
    g_lastReportedTransaction = transaction;
    std::string error;
    // Unlike for a purchase, a failed write is just logged: the restore is still held and passed
    // on, and transactionsUpdated finishes it afterwards.
    if (!WriteStoreFile(kSecurityItemsFile, EncodeSecurityItems(SK_GetDeviceId(), transaction.receipt), &error))
        StoreLog("CStoreObserver: %s cannot be written: %s", kSecurityItemsFile, error.c_str());
    m_transactions.push_back(transaction);
    if (m_callback) m_callback(transaction, m_caller);
    StoreHideWaitAlert();
}

// Expects the transaction whose report was accepted. The entry stays in m_transactions afterwards;
// confirmTransactionCompleted is what removes it.
void CStoreObserver::completeTransaction(const Transaction* transaction) {
    const char* deviceId = SK_GetDeviceId();
    StoreLog("12");
    StoreLog("Complete transation for : %s %s\n", deviceId,
             transaction ? ReceiptText(*transaction).c_str() : "<no transaction>");
    if ((!transaction || transaction->productId.size() > kLongProductId) && g_lastReportedTransaction)
        transaction = &*g_lastReportedTransaction;
    if (!transaction) {
        StoreLog("CStoreObserver: no transaction to complete");
        return;
    }
    // Copied because the pointer may lead into m_transactions or to g_lastReportedTransaction, and
    // either can change while the backend is being called.
    const Transaction done = *transaction;
    // A long id is written whole (its length is in the record) and the purchase still finishes.
    if (done.productId.size() > kLongProductId)
        StoreLog("CStoreObserver: product id of %zu characters", done.productId.size());
    std::string error;
    if (!WriteStoreFile(kTransactionInfoFile, EncodeTransactionInfo(deviceId, done.productId), &error))
        StoreLog("CStoreObserver: %s cannot be written: %s", kTransactionInfoFile, error.c_str());
    // Entered before finishing, so an update raised by the finish call already finds the id
    // completed. It is entered even if the info file could not be written.
    CompletedStoreTransactions().insert(done.transactionId);
    finish(done, IsNetworkReachable());
}

// Returns the oldest held transaction. The pointer leads into the vector, so copy the transaction
// before anything adds or removes entries.
const Transaction* CStoreObserver::getCurrentTransaction() const {
    return m_transactions.empty() ? nullptr : &m_transactions.front();
}

const Transaction* CStoreObserver::findTransaction(const std::string& transactionId) const {
    for (const Transaction& t : m_transactions)
        if (t.transactionId == transactionId) return &t;
    return nullptr;
}

// Works on the oldest entry, the one getCurrentTransaction returns. It calls the backend directly,
// without the network check that finish depends on.
void CStoreObserver::confirmTransactionCompleted() {
    StoreLog("CStoreObserver: confirmTransactionCompleted");
    if (m_transactions.empty()) return;
    m_backend.finishTransaction(m_transactions.front().transactionId);
    m_transactions.erase(m_transactions.begin());
}

// Finishes restores and completed purchases on the backend. The list itself is left unchanged, so
// hasPendingTransaction answers as before.
void CStoreObserver::cancelAllTransactions() {
    StoreLog("CANCELING TRANSACTIONS\nnum of transactions : %i", static_cast<int>(m_transactions.size()));
    // A purchase not yet completed stays on the queue, so the next run reports and delivers it.
    for (const Transaction& t : m_transactions)
        if (t.state == TransactionState::Restored || CompletedStoreTransactions().count(t.transactionId))
            m_backend.finishTransaction(t.transactionId);
}

void CStoreObserver::moneyRequiredRequest(int32_t amount) {
    StoreLog("CStore: moneyRequiredRequest");
    StoreMoneyRequiredPrompt(amount);
}

void CStoreObserver::starsRequiredRequest(int32_t amount) {
    StoreLog("CStore: starsRequiredRequest");
    StoreStarsRequiredPrompt(amount);
}
