/*
 * Runs the store's state machine between the game, the platform store and the store server. A
 * purchase goes from buyWithRequest through the product answer to the payment; the observer then
 * hands it to validateTransaction, which reports it to the server, and onReportReply either
 * delivers the item or leaves the purchase pending. m_reportedTransaction names the purchase whose
 * answer is awaited, and replies are dropped while it is empty. The SK_ functions at the end reach
 * the one global facade, and SK_Update has to be called regularly because it drives both the
 * backend and the server client.
 */
#include "profile/CStoreFacade.h"

#include "profile/CStore.h"
#include "profile/IAPToolsManager.h"
#include "profile/StoreFiles.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"
#include "profile/StoreReplies.h"
#include "profile/StorekitLinkGrabber.h"

#include "core/GameName.h"
#include "menus/TextManager.h"
#include "platform/device/Documents.h"
#include "platform/store/LocalStore.h"

#include <cstdio>
#include <cstring>

using platform::store::Product;
using platform::store::StoreError;
using platform::store::Transaction;

namespace {

const char* const kTimeoutTexts[6] = {
    "Connection to the App Store timed out.",          "Délai de connexion à l'App Store expiré.",
    "Zeitüberschreitung bei Verbindung zum App Store", "El tiempo de conexión al AppStore ha expirado.",
    "Connessione ad App Store scaduta.",               "App Storeとの接続がタイムアウトしました",
};
const char* const kOkTexts[6] = {"OK", "OK", "OK", "Acep.", "OK", "Ok"};
constexpr int32_t kProductAlertText = 0x60186;

// The callbacks are registered with the facade itself as caller, which is what makes this cast
// valid.
CStoreFacade* Facade(void* caller) { return static_cast<CStoreFacade*>(caller); }

namespace store_facade {
int32_t CatalogueSKStatus() {
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    return catalogue ? catalogue->SKstatus : kListNone;
}
} // namespace store_facade

// Null and all-blank text both give an empty string. Past the early return at least one other
// character exists, so the second search cannot fail.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// Decodes UTF-8 step by step. The euro sign E2 82 AC starts with 2, grows to 0x82 and ends as
// 0x20AC. A sequence that fails the checks becomes U+FFFD.
std::u16string StoreUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    const size_t n = text.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        const unsigned char c = byte(i);
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            const size_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            // A sequence cut off by the end of the text is not read past the end; its lead byte
            // becomes U+FFFD.
            if (need && i + need <= n) {
                uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    if ((byte(i + k) & 0xC0) != 0x80) ok = false;
                    v = (v << 6) | (byte(i + k) & 0x3F);
                }
                // The smallest value that needs this many bytes. E0 80 AF decodes to 0x2F, below
                // 0x800, and is refused as overlong. Values in the surrogate range are refused as
                // well.
                const uint32_t low = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (ok && v >= low && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    length = need;
                }
            }
        }
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits give
            // D83D and whose lower ten bits give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        // After a refused sequence length is still 1, so decoding starts again at the very next
        // byte and later characters survive.
        i += length;
    }
    return out;
}

CStoreFacade::CStoreFacade(platform::store::StoreBackend& backend) : m_backend(backend) {
    init();
    m_observer = std::make_unique<CStoreObserver>(m_backend);
    m_observer->setCallback(&CStoreFacade::callbackTransaction, this);
    // Registered last, once the callback is set, because the backend may have transactions waiting
    // to be announced.
    m_backend.addObserver(m_observer.get());
}

// The order matters. The observer settles its list while it still exists, the server clients go
// before the facade they call back, and the observer is taken off the backend before it is
// destroyed.
CStoreFacade::~CStoreFacade() {
    if (m_observer) m_observer->cancelAllTransactions();
    clearStoreItems();
    m_serverClient.reset();
    m_retiredClients.clear();
    if (m_store) m_store->cancelProductsRequest();
    m_store.reset();
    if (m_observer) m_backend.removeObserver(m_observer.get());
    m_observer.reset();
}

// Leaving the error state clears the sub-state, so a sub-state has a meaning just while m_state is
// kStoreError. Use setError to set both together.
void CStoreFacade::setState(int32_t state) {
    if (state != m_state) StoreLog("CStoreFacade: SetState: %d\n", state);
    m_state = state;
    if (state != kStoreError) m_subState = 0;
}

void CStoreFacade::setError(int32_t subState) {
    StoreLog("CStoreFacade::setError\n");
    if (m_state != kStoreError) StoreLog("CStoreFacade: SetState: %d\n", kStoreError);
    m_state = kStoreError;
    m_subState = subState;
}

// More than a query: a failure puts the facade into kStoreError with kStoreNoNetwork, which is why
// callers can simply return. Alert code 2 is raised once, until g_noNetworkNoticeGiven is cleared,
// and not in game states 0, 1, 4 and 5.
bool CStoreFacade::checkWifi(bool forceFailure) {
    if (IsNetworkReachable() && !forceFailure) {
        StoreLog("CStoreFacade: WI-FI found");
        return true;
    }
    StoreLog("CStoreFacade: No WI-FI!!");
    setError(kStoreNoNetwork);
    const int id = StoreCurrentStateId();
    if (id != 0 && id != 1 && id != 4 && id != 5 && !g_noNetworkNoticeGiven) {
        g_storeAlertCode = 2;
        g_noNetworkNoticeGiven = true;
    }
    StoreLog("CStoreFacade: WI-FI not found!");
    return false;
}

// States 22 to 28 always allow an alert. Elsewhere the catalogue must not be waiting for its list,
// and states 4, 17 and 38 to 53 stay quiet: state 30 may show one, state 40 may not.
bool CStoreFacade::alertCondition() const {
    const int id = StoreCurrentStateId();
    if (id >= 22 && id <= 28) return true;
    return store_facade::CatalogueSKStatus() != kListRequested && id != 4 && id != 17 && !(id >= 38 && id <= 53);
}

// Drops the store front, so the next product request makes a new one. Without a network the facade
// ends in kStoreError instead of kStoreReady.
void CStoreFacade::init() {
    StoreLog("CStoreFacade::init\n");
    m_store.reset();
    setState(kStoreInitialising);
    if (checkWifi(false)) setState(kStoreReady);
}

// The network is checked again after the reset, so with no link the facade goes straight back to
// kStoreError.
void CStoreFacade::resetError() {
    if (m_state == kStoreError) {
        setState(kStoreIdle);
        m_subState = 0;
    }
    checkWifi(false);
}

void CStoreFacade::setReady() {
    m_state = kStoreReady;
    m_subState = 0;
}

void CStoreFacade::buy(const char* productId) {
    // A new attempt by the player may raise the no-network notice again.
    g_noNetworkNoticeGiven = false;
    if (!checkWifi(false)) return;
    if (g_reportBlocked) {
        StoreLog("CStoreFacade: buying waits until a purchase report gets through");
        return;
    }
    // Set before the payment is added: finishTransaction ignores a failure that arrives outside
    // kStorePaying when no item is pending.
    setState(kStorePaying);
    if (m_store) m_store->buy(productId);
}

bool CStoreFacade::hasPendingTransaction() { return m_observer && m_observer->hasPendingTransaction(); }

void CStoreFacade::resumePendingTransaction(const char* itemId) {
    if (!checkWifi(false)) return;
    if (!m_observer || !m_observer->hasPendingTransaction()) return;
    setState(kStorePaying);
    m_resumeItem = itemId ? itemId : "";
    // A copy, because handling the transaction may reach code that changes the observer's list.
    const Transaction current = *m_observer->getCurrentTransaction();
    StoreLog("Request to resume %s to %s", current.productId.c_str(), m_resumeItem.c_str());
    requestResumedContentLink(&current);
}

// Hands out no item; it logs the oldest held transaction and tells whether there is one.
bool CStoreFacade::getPendingItem() {
    const Transaction* t = m_observer ? m_observer->getCurrentTransaction() : nullptr;
    if (!t) return false;
    StoreLog("Getting pending item %s from store\n", t->productId.c_str());
    return true;
}

void CStoreFacade::confirmTransationCompleted() {
    StoreLog("CStoreFacade::confirmTransationCompleted\n");
    getPendingItem();
    if (m_observer) m_observer->confirmTransactionCompleted();
    setState(kStoreIdle);
}

// Returns at once. The restored purchases come back through the observer as ordinary queue
// updates.
void CStoreFacade::restoreAllTransactions() {
    if (!checkWifi(false)) return;
    m_backend.restoreCompletedTransactions();
}

// Replaces the observer while a request, payment or report is under way and does nothing in other
// states. The new observer starts with empty lists, but completed ids live outside it and are
// still recognised.
void CStoreFacade::resetObserver() {
    if (m_state != kStoreRequesting && m_state != kStorePaying && m_state != kStoreReporting) return;
    if (store_facade::CatalogueSKStatus() != kListRequested) {
        StoreShowWaitAlert();
        StoreSetWaitAlertCountdown(3);
    }
    // The backend has to let go of the old observer before the assignment below destroys it.
    if (m_observer) m_backend.removeObserver(m_observer.get());
    m_observer = std::make_unique<CStoreObserver>(m_backend);
    m_observer->setCallback(&CStoreFacade::callbackTransaction, this);
    m_backend.addObserver(m_observer.get());
}

// Needs m_store to exist. All three calls pass the same caller because CStore stores just one.
void CStoreFacade::giveCallbacks() {
    m_store->setCallback(&CStoreFacade::callbackStoreProduct, this);
    m_store->setCallbackOne(&CStoreFacade::callbackStoreProductOne, this);
    m_store->setCallbackError(&CStoreFacade::callbackStoreProductError, this);
}

void CStoreFacade::clearStoreItems() {
    StoreLog("CStoreFacade::clearStoreItems\n");
    m_productInfo.clear();
}

bool CStoreFacade::requestProduct() {
    if (!checkWifi(false)) return false;
    // Set before the request goes out, since productsReceived uses the mode to choose the
    // callback.
    g_storeRequestMode = kRequestAllProducts;
    if (!m_store) {
        StoreLog("CStoreFacade::requestProduct store new!!!\n");
        m_store = std::make_unique<CStore>(m_backend);
    }
    // Any earlier request is withdrawn before the item list is emptied, so its answer does not mix
    // with the new one.
    m_store->cancelProductsRequest();
    clearStoreItems();
    giveCallbacks();
    m_store->requestProductData(nullptr);
    setState(kStoreRequesting);
    return true;
}

// Starts a purchase by asking for the product's description. The payment itself is added later, in
// callbackStoreProductOne.
void CStoreFacade::buyWithRequest(const char* productId) {
    g_noNetworkNoticeGiven = false;
    if (!checkWifi(false)) return;
    if (g_reportBlocked) {
        StoreLog("CStoreFacade: buying waits until a purchase report gets through");
        return;
    }
    if (!m_store) {
        m_store = std::make_unique<CStore>(m_backend);
        clearStoreItems();
        giveCallbacks();
    }
    g_storeRequestMode = kRequestProductToBuy;
    // Null is turned into an empty id, because requestProductData would take null as a request for
    // the whole list.
    m_store->requestProductData(productId ? productId : "");
    setState(kStoreRequesting);
}

// While g_storeTimeoutAlert is set, this also closes the wait alert and tells the player about the
// timeout, if alertCondition allows it. Otherwise the request is withdrawn silently.
void CStoreFacade::cancelProductRequest(bool skipNetworkCheck) {
    StoreLog("CStoreFacade::cancelProductRequest\n");
    if (!skipNetworkCheck && !checkWifi(false)) return;
    // With the timeout flag set, the request is withdrawn just in states up to kStoreRequesting.
    // The comparison depends on the numeric order of the states.
    if (!g_storeTimeoutAlert || m_state <= kStoreRequesting) {
        if (m_store) m_store->cancelProductsRequest();
    }
    if (!g_storeTimeoutAlert) return;
    StoreHideWaitAlert();
    if (alertCondition())
        StoreShowAlert({"", StoreTableText(kTimeoutTexts, g_storeLanguage), {StoreTableText(kOkTexts, g_storeLanguage)}});
}

// Stores the product twice: id and UTF-16 price in m_productInfo for the facade, and the full
// record in the catalogue.
void CStoreFacade::updateStoreItem(const Product& product) {
    StoreLog("Local currency : %s", product.localeIdentifier.c_str());
    m_productInfo.push_back({product.id, StoreUtf16(product.formattedPrice)});
    SK_PRODUCT p;
    p.id = product.id;
    p.description = product.description;
    p.localizedTitle = product.title;
    p.price = product.price;
    p.priceF = product.formattedPrice;
    p.priceLocale = product.localeIdentifier;
    p.currencySymbol = product.currencySymbol;
    IAPToolsManager::Get()->addSKProduct(p);
}

void CStoreFacade::callbackStoreProduct(const Product* product, void* caller) {
    CStoreFacade* self = Facade(caller);
    if (product) {
        StoreLog("CStoreFacade: Update info for : %s\n", product->id.c_str());
        StoreLog("CStoreFacade: Price for product is : %s\n", product->formattedPrice.c_str());
        self->updateStoreItem(*product);
        return;
    }
    StoreLog("CStoreFacade::callbackStoreProduct: product == 0\n");
    self->cancelProductRequest(false);
    self->setError(kStoreServerError);
    StoreHideWaitAlert();
    if (IAPToolsManager* catalogue = IAPToolsManager::m_pInstance) catalogue->cancelRequestSKProducts();
}

// Second half of buyWithRequest: the product that was found is paid for at once. The null that
// ends the answer is ignored, so it does not disturb kStorePaying.
void CStoreFacade::callbackStoreProductOne(const Product* product, void* caller) {
    CStoreFacade* self = Facade(caller);
    if (!product) return;
    StoreLog("CStoreFacade: Update info for : %s\n", product->id.c_str());
    StoreLog("CStoreFacade: Price for product is : %s\n", product->formattedPrice.c_str());
    g_noNetworkNoticeGiven = false;
    // Checked again because the connection may have gone since the request was sent.
    if (!self->checkWifi(false)) return;
    self->setState(kStorePaying);
    if (self->m_store) self->m_store->buy(product->id.c_str());
}

void CStoreFacade::callbackStoreProductError(const StoreError& error, void* caller) {
    CStoreFacade* self = Facade(caller);
    self->cancelProductRequest(false);
    // Comes after the cancel call, whose network check may have set kStoreNoNetwork; the sub-state
    // ends as kStoreServerError either way.
    self->setError(kStoreServerError);
    StoreLog("CStoreFacade::callbackStoreProductError: %s\n", error.description.c_str());
    if (self->alertCondition()) StoreShowAlert({"", error.description, {"OK"}});
}

// The error decides the path: failed payments end here, while purchases and restores both go on to
// validation.
void CStoreFacade::callbackTransaction(const Transaction& transaction, void* caller) {
    CStoreFacade* self = Facade(caller);
    if (transaction.hasError()) {
        StoreLog("Transaction is finished: %s\n", transaction.productId.c_str());
        self->finishTransaction(transaction);
    } else {
        StoreLog("Transaction is being server-validated : %s\n", transaction.productId.c_str());
        self->validateTransaction(transaction);
    }
}

void CStoreFacade::finishTransaction(const Transaction& transaction) {
    StoreLog("CStoreFacade::finishTransaction\n");
    // A failure is dropped when the facade is not paying and the pending item id is "0", so an old
    // failure on the queue does not show the player an error.
    if (m_state != kStorePaying && StorePendingItemId() == "0") return;
    StoreHideWaitAlert();
    if (transaction.errorCode == platform::store::kErrorPaymentCancelled) {
        g_storeAlertCode = 0;
    } else {
        g_storeAlertCode = 1;
        g_storeAlertMessage = transaction.errorDescription;
    }
    StoreLog("CStoreFacade: Error code : %d", transaction.errorCode);
    setError(kStorePaymentFailed);
}

namespace {
// The local store (a demo on this machine) with no store server set: the purchase's own local
// receipt is its proof, so nothing waits for a server's answer.
bool deliveredFromLocalReceipt(const Transaction& transaction) {
    if (!GetStoreServer().empty()) return false;
    const platform::store::StoreBackend& backend = platform::store::storeBackend();
    if (std::strcmp(backend.name(), "local") != 0) return false;
    // The receipt is built again from both ids and compared, so one made for a different
    // transaction or product does not match. An empty receipt is refused.
    return !transaction.receipt.empty() &&
           transaction.receipt ==
               platform::store::LocalStoreBackend::makeReceipt(transaction.transactionId, transaction.productId);
}
} // namespace

void CStoreFacade::validateTransaction(const Transaction& transaction) {
    StoreLog("CStoreFacade::validateTransaction\n");
    g_storeAlertCode = -1;
    if (deliveredFromLocalReceipt(transaction)) {
        StoreLog("CStoreFacade: local store without a store server: delivered from the local receipt");
        // finishValidatedTransaction looks the purchase up by this id, so it must be set before
        // the call.
        m_reportedTransaction = transaction.transactionId;
        finishValidatedTransaction();
        return;
    }
    // Products in the "special" group are reported with the content link, all others with the
    // online link. Without a catalogue the online link is used.
    bool contentPack = false;
    if (IAPToolsManager* catalogue = IAPToolsManager::m_pInstance)
        for (const KV_PRODUCT& p : catalogue->GetKVProducts("special")) contentPack = contentPack || p.id == transaction.productId;
    // Set before the report is sent, because onReportReply discards a reply that arrives while no
    // id is awaited.
    m_reportedTransaction = transaction.transactionId;
    // The report's reply, or its failure, decides; without a report under way the error stays.
    if (sendReport(transaction.productId, !contentPack)) setState(kStoreReporting);
}

// Sends the receipt stored in the security file, not one passed in, so the observer must have
// written that file for this purchase. True means a report is under way and its reply is still to
// come.
bool CStoreFacade::sendReport(const std::string& productId, bool online) {
    if (!checkWifi(false)) {
        m_reportedTransaction.clear();
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    SecurityItems items;
    if (!ReadStoreFile(kSecurityItemsFile, bytes, &error) ||
        !DecodeSecurityItems(bytes.data(), bytes.size(), items, &error)) {
        StoreLog("CStoreFacade: %s is not readable: %s", kSecurityItemsFile, error.c_str());
        reportNotRecorded("no receipt to report");
        return false;
    }
    StorekitLinkGrabber& client = newServerClient();
    const int32_t rc =
        online ? client.getOnlineTransactionLink(&CStoreFacade::callbackOnlineTransactionLink, this, SK_GetDeviceId(),
                                                 items.receipt, productId.c_str())
               : client.getContentLink(&CStoreFacade::callbackContentLink, this, SK_GetDeviceId(), items.receipt,
                                       productId.c_str());
    // A result of -1 holds back further buying; the next report that returns anything else lifts
    // the block.
    g_reportBlocked = rc == -1;
    // An id that is already empty means the reply arrived during the call and settled the state.
    // Returning true then would let validateTransaction overwrite that result with
    // kStoreReporting.
    return rc == 0 && !m_reportedTransaction.empty();
}

// With no report awaited, the oldest held transaction is taken as the one reported. The result is
// true whether or not the report went out; a failure shows in the facade's state.
bool CStoreFacade::sendTransactionLink(const std::string& productId) {
    if (m_reportedTransaction.empty() && m_observer && m_observer->getCurrentTransaction())
        m_reportedTransaction = m_observer->getCurrentTransaction()->transactionId;
    sendReport(productId, false);
    return true;
}

bool CStoreFacade::sendOnlineTransactionLink(const std::string& productId) {
    if (m_reportedTransaction.empty() && m_observer && m_observer->getCurrentTransaction())
        m_reportedTransaction = m_observer->getCurrentTransaction()->transactionId;
    sendReport(productId, true);
    return true;
}

// Completes the purchase first and delivers the item afterwards, then moves to kStoreDelivered.
void CStoreFacade::finishValidatedTransaction() {
    const std::string reported = m_reportedTransaction;
    // Cleared at the start, so a second reply to the same report finds nothing awaited and cannot
    // deliver twice.
    m_reportedTransaction.clear();
    StoreLog("CStoreFacade::finishVaƒlidatedTransaction\n");
    StoreHideWaitAlert();
    std::string delivered = reported;
    if (m_observer) {
        // The transaction whose report was answered, never another one still held.
        const Transaction* t = m_observer->findTransaction(reported);
        // Covers a transaction the observer no longer holds, for instance after resetObserver, as
        // long as it was the last one reported.
        if (!t && g_lastReportedTransaction && g_lastReportedTransaction->transactionId == reported)
            t = &*g_lastReportedTransaction;
        // A restore is keyed by the purchase it restores, so the ledger sees one transaction.
        if (t) delivered = t->originalTransactionId.empty() ? t->transactionId : t->originalTransactionId;
        m_observer->completeTransaction(t);
    }
    g_storeAlertCode = -1;
    // Holds the id just while the delivery hook runs and is cleared right after, so later credits
    // are not tied to this purchase.
    g_deliveryTransactionId = delivered;
    StoreDeliverPendingItem();
    g_deliveryTransactionId.clear();
    setState(kStoreDelivered);
}

// Nothing is finished or delivered here. The transaction stays with the observer and can be tried
// again through resumePendingTransaction.
void CStoreFacade::reportNotRecorded(const char* why) {
    m_reportedTransaction.clear();
    StoreLog("CStoreFacade: the store server did not record the purchase (%s); it stays pending", why);
    StoreHideWaitAlert();
    setError(kStoreNotRecorded);
}

// The two links are judged differently. The online reply must parse as a whole number equal to 1,
// so " 1 " passes after trimming and "0" does not. A content reply passes as "1" or when it
// contains "http". A null reply fails in both.
void CStoreFacade::onReportReply(const char* reply, bool online) {
    StoreLog(online ? "CStoreFacade::callbackOnlineTransactionLink\n" : "CStoreFacade::callbackContentLink\n");
    if (m_reportedTransaction.empty()) {
        StoreLog("CStoreFacade: no purchase report is awaited; the reply is not used");
        return;
    }
    bool recorded = false;
    const std::string answer = Trimmed(reply);
    if (online) {
        int64_t value = -1;
        if (!reply || !ParseStoreInt(answer, INT32_MIN, INT32_MAX, value)) value = -1;
        StoreLog("OnlineTransactionLink response : %d\n", static_cast<int>(value));
        recorded = value == 1;
        if (recorded) StoreLog("OnlineTransactionLink : The transaction was recorded successfully.\n");
    } else {
        recorded = reply && (answer == "1" || answer.find("http") != std::string::npos);
    }
    if (recorded)
        finishValidatedTransaction();
    else
        reportNotRecorded(reply ? "not a recorded purchase" : "no reply");
}

void CStoreFacade::callbackContentLink(const char* reply, void* caller) { Facade(caller)->onReportReply(reply, false); }

void CStoreFacade::callbackOnlineTransactionLink(const char* reply, void* caller) {
    Facade(caller)->onReportReply(reply, true);
}

void CStoreFacade::requestResumedContentLink(const Transaction* transaction) {
    if (!checkWifi(false)) return;
    if (!transaction) return;
    if (transaction->hasError()) {
        if (transaction->errorCode == platform::store::kErrorPaymentCancelled)
            setState(kStoreIdle);
        else
            setError(kStorePaymentFailed);
        return;
    }
    // Copied so that the completion and report steps below do not depend on the caller's pointer.
    const Transaction t = *transaction;
    if (deliveredFromLocalReceipt(t)) {
        m_reportedTransaction = t.transactionId;
        finishValidatedTransaction();
        return;
    }
    StorekitLinkGrabber& client = newServerClient();
    m_reportedTransaction = t.transactionId;
    // Uses the transaction's own receipt. The security file holds the receipt written last, which
    // may belong to a different purchase.
    const int32_t rc =
        client.getContentLink(&CStoreFacade::callbackContentLink, this, SK_GetDeviceId(), t.receipt, t.productId.c_str());
    g_reportBlocked = rc == -1;
}

// The previous client is set aside, not destroyed, because a new one may be requested from inside
// its callback: the product reply leads to the promo request. The update method destroys retired
// clients later.
StorekitLinkGrabber& CStoreFacade::newServerClient() {
    if (m_serverClient) m_retiredClients.push_back(std::move(m_serverClient));
    m_serverClient = std::make_unique<StorekitLinkGrabber>();
    return *m_serverClient;
}

bool CStoreFacade::sendProductDataLink() {
    // The local store with no store server lists its own packs, as the server would.
    if (GetStoreServer().empty()) {
        if (const auto* local = dynamic_cast<const platform::store::LocalStoreBackend*>(&platform::store::storeBackend())) {
            // Builds the text that callbackProductData parses: a count, then four fields per pack.
            // One pack p1 with preview v, amounts a and price 0.99 gives "1,p1,v,a,0.99".
            std::string reply = std::to_string(local->products().size());
            for (const platform::store::LocalProduct& p : local->products()) {
                char price[32];
                std::snprintf(price, sizeof price, "%.2f", p.product.price);
                reply += "," + p.product.id + "," + p.preview + "," + p.amounts + "," + price;
            }
            StoreLog("CStoreFacade: local store without a store server: its own product list");
            callbackProductData(reply.c_str(), this);
            return true;
        }
    }
    // Checked after the local branch, which needs no network for its list.
    if (!checkWifi(false)) return false;
    StorekitLinkGrabber* client = &newServerClient();
    client->getProductDataLinkAll(&CStoreFacade::callbackProductData, this);
    return client->IsRunning();
}

bool CStoreFacade::sendPromoDataLink() {
    if (!checkWifi(false)) return false;
    StorekitLinkGrabber* client = &newServerClient();
    client->sendPostRequest(&CStoreFacade::callbackPromoData, this, StorekitLinkGrabber::kPromoTemplate);
    return client->IsRunning();
}

// Cancels the catalogue's request when the reply is missing, an error or unknown. A reply saying
// there are no products is a valid answer, so both lists are closed as obtained.
void CStoreFacade::callbackProductData(const char* reply, void*) {
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    const ProductListReply parsed = ParseProductListReply(reply);
    for (const std::string& why : parsed.skipped) StoreLog("CStoreFacade: callbackProductData: %s", why.c_str());
    switch (parsed.kind) {
    case ProductListReply::kNoReply:
        StoreLog("CStoreFacade: ERROR! callbackProductData contentLink=0");
        catalogue->cancelRequestKVProducts();
        return;
    case ProductListReply::kNoProducts:
        StoreLog("CStoreFacade: ERROR! callbackProductData any products weren't found");
        catalogue->onAllKVProductsObtained();
        catalogue->onAllSKProductsObtained();
        return;
    case ProductListReply::kRequestError:
        StoreLog("CStoreFacade: ERROR! callbackProductData request ERROR!");
        catalogue->cancelRequestKVProducts();
        return;
    case ProductListReply::kUnknown:
        StoreLog("CStoreFacade: ERROR! callbackProductData contentLink=\"%.200s\"", reply);
        catalogue->cancelRequestKVProducts();
        return;
    case ProductListReply::kProducts:
        break;
    }
    for (const KV_PRODUCT& p : parsed.products) catalogue->addKVProduct(p);
    StoreLog("CStoreFacade: callbackProductData obtained %d KV products", static_cast<int>(parsed.products.size()));
    catalogue->onAllKVProductsObtained();
    // Promotions are requested once the products are in the catalogue.
    StoreSendPromoDataLink();
}

// A missing or unreadable reply returns early, so the catalogue then gets neither OnPromo nor
// OnPromosDone.
void CStoreFacade::callbackPromoData(const char* reply, void*) {
    StoreLog("CStoreFacade::callbackPromoData");
    if (!reply) {
        StoreLog("CStoreFacade: ERROR! callbackPromoData content=0");
        return;
    }
    PromoReply promos;
    std::string error;
    if (!ParsePromoReply(reply, std::strlen(reply), promos, &error)) {
        StoreLog("CStoreFacade: ERROR! failed to parse XML document");
        StoreLog("CStoreFacade: %s", error.c_str());
        return;
    }
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    for (const std::string& why : promos.skipped) StoreLog("CStoreFacade: callbackPromoData: %s left out", why.c_str());
    for (const PromoRecord& p : promos.promos) {
        StoreLog("Promo loaded:\n");
        StoreLog("  id: %d\n", p.id);
        StoreLog("  start: %s\n", p.start.c_str());
        StoreLog("  end: %s\n", p.end.c_str());
        StoreLog("  percent: %d\n", p.percent);
        StoreLog("  items: %s\n", p.items.c_str());
        catalogue->OnPromo(p.items, p.percent, promos.serverTime, p.start, p.end);
    }
    catalogue->OnPromosDone();
    StoreLog("CStoreFacade: callbackPromoData %s", reply);
}

void CStoreFacade::starsRequiredRequest(int32_t stars) {
    if (m_observer) m_observer->starsRequiredRequest(stars);
}

void CStoreFacade::moneyRequiredRequest(int32_t money) {
    if (m_observer) m_observer->moneyRequiredRequest(money);
}

// Without a text manager or a text the alert still appears, with an empty message. For the text
// "Buy %s?" and the title "Gems" it reads "Buy Gems?".
void CStoreFacade::showProductAlert(const char* productId) {
    const SK_PRODUCT product = IAPToolsManager::Get()->FindSKProduct(productId);
    std::string message;
    if (TextManager* texts = TextManager::GetInstance()) {
        const char* format = texts->GetText(kProductAlertText);
        message = format ? format : "";
    }
    // The text's one "%s" takes the title; the text itself is never used as a format.
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, product.localizedTitle);
    StoreShowAlert({kGameName, message, {StoreTableText(kOkTexts, g_storeLanguage)}});
}

// The depth counter guards against nested calls. If a callback calls update again, the inner call
// leaves the retired clients alone, since one of them may still be running further up the stack;
// the outermost call destroys them.
void CStoreFacade::update() {
    ++m_updateDepth;
    m_backend.pump();
    if (m_serverClient) m_serverClient->Update();
    --m_updateDepth;
    if (m_updateDepth == 0) m_retiredClients.clear();
}

namespace {
CStoreFacade* TheFacade() { return static_cast<CStoreFacade*>(g_storeFacade); }
} // namespace

void SK_Init() {
    delete TheFacade();
    // Cleared before the new facade is built, so an SK_ call made during construction finds no
    // facade and does nothing, instead of using the deleted one.
    g_storeFacade = nullptr;
    g_storeFacade = new CStoreFacade(platform::store::storeBackend());
    g_storeAvailable = true;
}

bool SK_IsAvailable() { return g_storeAvailable; }
// Like the other request functions, answers false when no facade exists.
bool SK_RequestProducts() { return TheFacade() && TheFacade()->requestProduct(); }
bool SK_RequestProductData() { return TheFacade() && TheFacade()->sendProductDataLink(); }
bool SK_RequestPromoData() { return TheFacade() && TheFacade()->sendPromoDataLink(); }

void SK_CancelProductRequest(bool skipNetworkCheck) {
    if (TheFacade()) TheFacade()->cancelProductRequest(skipNetworkCheck);
}

void SK_SetReady() {
    if (TheFacade()) TheFacade()->setReady();
}

void SK_BuyWithRequest(const char* productId) {
    if (g_storeAvailable && TheFacade()) TheFacade()->buyWithRequest(productId);
}

int32_t SK_GetState() { return g_storeAvailable && TheFacade() ? TheFacade()->getState() : 0; }
int32_t SK_GetSubState() { return g_storeAvailable && TheFacade() ? TheFacade()->getSubState() : 0; }

void SK_ResetObserver() {
    if (TheFacade()) TheFacade()->resetObserver();
}

void SK_StarsRequired(int32_t stars) {
    if (TheFacade()) TheFacade()->starsRequiredRequest(stars);
}

void SK_MoneyRequired(int32_t money) {
    if (TheFacade()) TheFacade()->moneyRequiredRequest(money);
}

void SK_ShowProductAlert(const char* productId) {
    if (TheFacade()) TheFacade()->showProductAlert(productId);
}

void SK_SetLanguage(int32_t language) {
    std::printf("SK setLanguage %d\n", language);
    g_storeLanguage = language;
}

// The text lives in one static string that each call assigns again. Use the pointer at once, or
// copy it if it has to outlast another call.
const char* SK_GetDeviceId() {
    static std::string id;
    id = platform::device::installIdentifier();
    return id.c_str();
}

void SK_Update() {
    if (TheFacade()) TheFacade()->update();
}

// The facade goes first, because its destructor still consults the completed ids through
// cancelAllTransactions. Clearing the set earlier would leave completed purchases unfinished.
void SK_Shutdown() {
    delete TheFacade();
    ResetStoreGlobals();
    CompletedStoreTransactions().clear();
}

void StartStoreEngine() {
    // Suppresses the no-network notice while the facade's constructor checks the connection. It is
    // cleared afterwards, so the first real attempt can raise the notice.
    g_noNetworkNoticeGiven = true;
    SK_Init();
    g_noNetworkNoticeGiven = false;
    g_contentWaitShown = false;
    // Comes after SK_Init because product requests need the facade: without one SK_RequestProducts
    // just returns false.
    IAPToolsManager::Get()->initialise();
}

void StopStoreEngine() {
    SK_Shutdown();
    delete IAPToolsManager::m_pInstance;
    // A later start asks for the platform list again.
    sSKRequestBlocked = false;
}
