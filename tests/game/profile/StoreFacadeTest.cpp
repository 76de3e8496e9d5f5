// The store facade's transitions, driven through the recording platform store (no store server
// set, so every report hears "no reply" at once), with the log lines each step writes.
#include "StoreTestSupport.h"

#include "profile/StoreFiles.h"

namespace store_facade_test {

using namespace store_test;
using platform::store::Transaction;
using platform::store::TransactionState;

// A test hands the recording platform store an answer or a transaction, lets SK_Update deliver it,
// and then checks the facade's state, the recorded calls and the log. The helpers build on one
// another: StartStore first, then BuyAndPay, then Update to move the payment on.
class StoreFacadeTest : public StoreFixture {
protected:
    // The server list is filled in by hand and marked obtained, so a platform request has three
    // ids to ask for although no server answers.
    void StartStore() {
        SK_Init();
        catalogue = IAPToolsManager::Get();
        catalogue->m_aKVProducts = {KvPack("qx.starpack.10", 10, 0.99), KvPack("qx.moneypack.50000", 50000, 0.99),
                                    KvPack("qx.upgradepack", 0, 2.99)};
        catalogue->KVstatus = kListObtained;
    }
    static KV_PRODUCT KvPack(const std::string& id, int32_t amount, double price) {
        KV_PRODUCT p;
        p.id = id;
        p.amount = p.promo = amount;
        p.price = price;
        return p;
    }
    // A payment in progress for the product (the one-product request answered).
    void BuyAndPay(const std::string& id) {
        // The buy call only asks the platform for this one product. The payment begins when
        // SK_Update handles the answer.
        SK_BuyWithRequest(id.c_str());
        backend->answerProducts({MakeProduct(id, 0.99, "$0.99")}, {});
        SK_Update();
        // Inside a helper a fatal check leaves only the helper, so the calling test goes on after
        // a failure here.
        ASSERT_EQ(SK_GetState(), kStorePaying);
    }
    // One call sends the transaction and runs one facade update, so the observer has dealt with it
    // on return. The returned copy carries the transaction id, which tests compare with the
    // finished list.
    Transaction Update(const std::string& id, TransactionState state, int32_t code = 0, const std::string& why = "") {
        Transaction t;
        t.productId = id;
        t.state = state;
        t.errorCode = code;
        t.errorDescription = why;
        // The receipt contains a zero byte and 0xff, so code that handled it as text would cut or
        // change it. A failed payment brings no receipt.
        if (state != TransactionState::Failed) t.receipt = {'r', 'e', 'c', 0x00, 0xff};
        t = backend->updateTransaction(t);
        SK_Update();
        return t;
    }
    IAPToolsManager* catalogue = nullptr;
};

// Before SK_Init the queries give 0 or false, and buying and updating do nothing: no platform call
// and no log line.
TEST_F(StoreFacadeTest, NothingAnswersBeforeTheStoreExists) {
    EXPECT_EQ(SK_GetState(), 0);
    EXPECT_EQ(SK_GetSubState(), 0);
    EXPECT_FALSE(SK_IsAvailable());
    EXPECT_FALSE(SK_RequestProducts());
    EXPECT_FALSE(SK_RequestProductData());
    SK_BuyWithRequest("qx.starpack.10");
    SK_Update();
    EXPECT_TRUE(backend->calls.empty());
    EXPECT_TRUE(log.empty());
}

// With a network the facade goes through state 1 to 3. Without one it goes from 1 to -1, with the
// missing network as the sub-state. The log is compared whole, so an extra line or another order
// fails the test.
TEST_F(StoreFacadeTest, InitialisationWithAndWithoutNetwork) {
    SK_Init();
    EXPECT_TRUE(SK_IsAvailable());
    EXPECT_EQ(SK_GetState(), kStoreReady);
    const std::vector<std::string> withNetwork = {"CStoreFacade::init", "CStoreFacade: SetState: 1",
                                                  "CStoreFacade: WI-FI found", "CStoreFacade: SetState: 3", "18"};
    EXPECT_EQ(log, withNetwork);
    SK_Shutdown();

    // Without a network: the error, and the no-internet notice only outside states 0, 1, 4, 5.
    network->linkLocal = false;
    // The loop does not reset the alert code, so the four silent states come first, while it is
    // still -1. After state 11 has set it to 2, a silent state could no longer be told apart.
    for (int state : {0, 1, 4, 5, 11, 22}) {
        SCOPED_TRACE(state);
        gameState = state;
        log.clear();
        SK_Init();
        EXPECT_EQ(SK_GetState(), kStoreError);
        EXPECT_EQ(SK_GetSubState(), kStoreNoNetwork);
        EXPECT_EQ(g_storeAlertCode, state == 11 || state == 22 ? 2 : -1);
        const std::vector<std::string> without = {"CStoreFacade::init",        "CStoreFacade: SetState: 1",
                                                  "CStoreFacade: No WI-FI!!",  "CStoreFacade::setError",
                                                  "CStoreFacade: SetState: -1", "CStoreFacade: WI-FI not found!",
                                                  "18"};
        EXPECT_EQ(log, without);
        SK_Shutdown();
    }
}

// A request for all products only collects what arrives. One product is the telling count, because
// the same answer to a buy request would start a payment.
TEST_F(StoreFacadeTest, AllProductsAnswersNeverStartAPayment) {
    for (size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        StartStore();
        ASSERT_TRUE(SK_RequestProducts());
        // The request went past the catalogue, so the catalogue's status is set by hand before the
        // answer arrives.
        catalogue->SKstatus = kListRequested;
        EXPECT_EQ(SK_GetState(), kStoreRequesting);
        // The ids asked for are those of the server list, in its order and joined by commas.
        ASSERT_EQ(backend->calls.back(), "request qx.starpack.10,qx.moneypack.50000,qx.upgradepack");
        std::vector<platform::store::Product> products;
        const char* ids[] = {"qx.starpack.10", "qx.moneypack.50000", "qx.upgradepack"};
        for (size_t i = 0; i < count; ++i) products.push_back(MakeProduct(ids[i], 0.99 + i, "$" + std::to_string(i)));
        backend->answerProducts(products, {});
        const size_t mark = log.size();
        SK_Update();
        EXPECT_TRUE(backend->payments.empty());
        EXPECT_EQ(Facade()->GetProductInfo().size(), count);
        EXPECT_EQ(catalogue->SKProducts().size(), count);
        // The end of an answer leaves -1 / -3; what arrived is kept.
        EXPECT_EQ(SK_GetState(), kStoreError);
        EXPECT_EQ(SK_GetSubState(), kStoreServerError);
        // Only an answer that brought at least one product completes the list. An empty one puts
        // the status back to none.
        EXPECT_EQ(catalogue->SKstatus, count ? kListObtained : kListNone);
        EXPECT_TRUE(Logged("CStoreFacade::callbackStoreProduct: product == 0", mark));
        if (count) EXPECT_EQ(Facade()->GetProductInfo()[0].formattedPrice, u"$0");
        SK_Shutdown();
        // The catalogue is an instance of its own beside the facade, deleted here so that the next
        // round does not begin with this round's platform products.
        delete IAPToolsManager::m_pInstance;
        backend->calls.clear();
    }
}

// Two requests in a row log state 2 once, since the second finds the facade already in it.
TEST_F(StoreFacadeTest, AStateAlreadyHeldWritesNoStateLine) {
    StartStore();
    const size_t mark = log.size();
    SK_RequestProducts();
    SK_RequestProducts();
    EXPECT_EQ(StatesLogged(mark), std::vector<int>{2});
    // This call moves the facade to ready without writing a state line, so the logged states stay
    // at the single 2.
    SK_SetReady();
    EXPECT_EQ(SK_GetState(), kStoreReady);
    EXPECT_EQ(StatesLogged(mark), std::vector<int>{2});
}

// The error ends in the same state and log line in both rounds, but only game state 22 shows its
// text to the player. In state 40 it stays in the log.
TEST_F(StoreFacadeTest, RequestErrorsShowTheirTextOnTheStoreScreens) {
    for (int state : {22, 40}) {
        SCOPED_TRACE(state);
        gameState = state;
        StartStore();
        SK_RequestProducts();
        backend->failProducts({platform::store::kErrorUnknown, "Cannot connect to the store"});
        // The recorded alerts pile up over the rounds, so the check is on the growth and not on
        // the total.
        const size_t alertsBefore = alerts.size();
        SK_Update();
        EXPECT_EQ(SK_GetState(), kStoreError);
        EXPECT_EQ(SK_GetSubState(), kStoreServerError);
        EXPECT_TRUE(Logged("CStoreFacade::callbackStoreProductError: Cannot connect to the store"));
        if (state == 22) {
            ASSERT_EQ(alerts.size(), alertsBefore + 1);
            EXPECT_EQ(alerts.back().message, "Cannot connect to the store");
            EXPECT_EQ(alerts.back().buttons, std::vector<std::string>{"OK"});
        } else {
            EXPECT_EQ(alerts.size(), alertsBefore);
        }
        SK_Shutdown();
        delete IAPToolsManager::m_pInstance;
    }
}

// The platform names two ids as invalid and returns no product, which raises a single alert for
// the whole list and not one for each id.
TEST_F(StoreFacadeTest, AnEmptyAnswerWithInvalidIdsShowsTheProductsListAlertOnce) {
    gameState = 22;
    StartStore();
    SK_RequestProducts();
    catalogue->SKstatus = kListRequested;
    backend->answerProducts({}, {"qx.starpack.10", "qx.moneypack.50000"});
    SK_Update();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Quorvex");
    EXPECT_EQ(alerts[0].message, "AStore error.\n(Products list is not available)");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"Cancel"});
    EXPECT_EQ(alerts[0].tag, CStore::kProductsListAlertTag);
    EXPECT_TRUE(Facade()->GetStoreFront()->IsProductsListAlertUp());
    // Dismissing it leaves the store screen for state 5.
    Facade()->GetStoreFront()->alertViewDidDismiss(CStore::kProductsListAlertTag, 0);
    EXPECT_EQ(stateChanges, std::vector<int>{5});
}

// A purchase takes two steps: a request for the one product in buy mode, and a payment once the
// answer is in. The wait alert is shown when the request starts.
TEST_F(StoreFacadeTest, BuyWithRequestPaysForTheOneProductAndKeepsAnExistingStoreFront) {
    StartStore();
    SK_BuyWithRequest("qx.starpack.10");
    ASSERT_EQ(backend->calls.back(), "request qx.starpack.10");
    EXPECT_EQ(g_storeRequestMode, kRequestProductToBuy);
    EXPECT_EQ(waitShown, 1);
    EXPECT_EQ(SK_GetState(), kStoreRequesting);
    backend->answerProducts({MakeProduct("qx.starpack.10", 0.99, "$0.99")}, {});
    SK_Update();
    EXPECT_EQ(SK_GetState(), kStorePaying);
    EXPECT_EQ(backend->payments, std::vector<std::string>{"qx.starpack.10"});
    // The product that answers a buy request goes to the payment and is not added to the kept
    // product info.
    EXPECT_TRUE(Facade()->GetProductInfo().empty());

    // With a store front and its product info: both stay.
    SK_SetReady();
    SK_RequestProducts();
    backend->answerProducts({MakeProduct("qx.starpack.10", 0.99, "$0.99"), MakeProduct("qx.upgradepack", 2.99, "$2.99")},
                            {});
    SK_Update();
    ASSERT_EQ(Facade()->GetProductInfo().size(), 2u);
    CStore* front = Facade()->GetStoreFront();
    SK_SetReady();
    SK_BuyWithRequest("qx.upgradepack");
    // The store front is compared by address: the second purchase has to reuse it, or the two
    // products it holds would be lost.
    EXPECT_EQ(Facade()->GetStoreFront(), front);
    EXPECT_EQ(Facade()->GetProductInfo().size(), 2u);
    backend->answerProducts({MakeProduct("qx.upgradepack", 2.99, "$2.99")}, {});
    SK_Update();
    EXPECT_EQ(backend->payments.back(), "qx.upgradepack");
}

// Called on the facade without a request before it, so there is no platform product to pay for.
// The state still moves to paying, but the platform receives no payment.
TEST_F(StoreFacadeTest, BuyBeforeAnyRequestAddsNoPayment) {
    StartStore();
    Facade()->buy("qx.starpack.10");
    EXPECT_EQ(SK_GetState(), kStorePaying);
    EXPECT_TRUE(backend->payments.empty());
}

struct FailureCase {
    int32_t code;
    const char* description;
    int32_t alertCode;
};

// Code 3 ends in alert 1, whose text is the description passed on in g_storeAlertMessage. A
// payment cancelled by the player ends in alert 0, which has a text of its own, so the "x" is not
// checked.
TEST_F(StoreFacadeTest, FailedAndCancelledPaymentsEndInTheirAlert) {
    const FailureCase cases[] = {{3, "The card was declined.", 1}, {platform::store::kErrorPaymentCancelled, "x", 0}};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.code);
        StartStore();
        BuyAndPay("qx.starpack.10");
        const size_t mark = log.size();
        const Transaction t = Update("qx.starpack.10", TransactionState::Failed, c.code, c.description);
        EXPECT_EQ(SK_GetState(), kStoreError);
        EXPECT_EQ(SK_GetSubState(), kStorePaymentFailed);
        EXPECT_EQ(g_storeAlertCode, c.alertCode);
        if (c.alertCode == 1) EXPECT_EQ(g_storeAlertMessage, c.description);
        EXPECT_TRUE(Logged("Transaction is finished: qx.starpack.10", mark));
        // A failed transaction is finished in the same update; nothing is delivered.
        EXPECT_EQ(backend->finished, std::vector<std::string>{t.transactionId});
        EXPECT_EQ(deliveries, 0);
        SK_Shutdown();
        delete IAPToolsManager::m_pInstance;
        // The next round compares the whole list of finished transactions, so this round's id must
        // not stay in it.
        backend->finished.clear();
    }
}

// The receipt is written to the security file before the purchase is reported, and delivery waits
// for the report. Here the report gets no reply, so nothing is delivered and the transaction stays
// pending and unfinished, with its receipt on disk.
TEST_F(StoreFacadeTest, APurchaseIsWrittenDownAndReportedBeforeAnythingIsDelivered) {
    StartStore();
    BuyAndPay("qx.starpack.10");
    const Transaction t = Update("qx.starpack.10", TransactionState::Purchased);
    // No store server: the report hears no reply at once, the purchase stays pending.
    EXPECT_EQ(SK_GetState(), kStoreError);
    EXPECT_EQ(SK_GetSubState(), kStoreNotRecorded);
    EXPECT_EQ(deliveries, 0);
    EXPECT_TRUE(backend->finished.empty());
    EXPECT_TRUE(g_reportBlocked);
    ASSERT_TRUE(Facade()->hasPendingTransaction());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadStoreFile(kSecurityItemsFile, bytes));
    SecurityItems items;
    ASSERT_TRUE(DecodeSecurityItems(bytes.data(), bytes.size(), items));
    // The file ties the receipt to this device. Both parts are read back and compared, the receipt
    // byte for byte.
    EXPECT_EQ(items.deviceId, SK_GetDeviceId());
    EXPECT_EQ(items.receipt, t.receipt);
    EXPECT_TRUE(Logged("StoreLinkGrabber: getOnlineTransactionLink"));
    // Buying waits while no report gets through.
    SK_SetReady();
    // The facade is set to ready just above, so it is the blocked report and not the state that
    // keeps the buy call from reaching the platform.
    const size_t calls = backend->calls.size();
    SK_BuyWithRequest("qx.starpack.10");
    EXPECT_EQ(backend->calls.size(), calls);
}

// A completed purchase is written down whole and finished, whatever the length of its product id;
// a missing or over-long one gives way to the last reported purchase when there is one.
TEST_F(StoreFacadeTest, CompletionWritesTheWholeIdAndFinishesWhateverItsLength) {
    const struct {
        size_t idLength;
        bool lastReported; // a reported purchase is held
        bool longIdLine;
    } cases[] = {{20, false, false}, {128, false, false}, {129, false, true}, {300, false, true}, {300, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.idLength) + (c.lastReported ? " with a reported purchase" : ""));
        StartStore();
        Transaction t;
        // The prefix has 12 characters and the ones fill up the rest: a length of 20 gives the
        // prefix and eight ones.
        t.productId = "qx.starpack." + std::string(c.idLength - 12, '1');
        t.state = TransactionState::Purchased;
        t.receipt = {'r'};
        t = backend->updateTransaction(t);
        Transaction reported = t;
        if (c.lastReported) {
            reported.transactionId = "reported-1";
            reported.productId = "qx.moneypack.50000";
            // Nothing in the loop clears this global, so the row that sets it has to stay the
            // last.
            g_lastReportedTransaction = reported;
        }
        const size_t mark = log.size();
        // Called directly on the observer, without the report that comes first in a normal
        // purchase.
        Facade()->GetObserver()->completeTransaction(&t);
        EXPECT_EQ(Logged("CStoreObserver: product id of " + std::to_string(c.idLength) + " characters", mark),
                  c.longIdLine);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadStoreFile(kTransactionInfoFile, bytes));
        TransactionRecord record;
        ASSERT_TRUE(DecodeTransactionInfo(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.productId, c.lastReported ? reported.productId : t.productId);
        EXPECT_EQ(record.deviceId, SK_GetDeviceId());
        ASSERT_FALSE(backend->finished.empty());
        EXPECT_EQ(backend->finished.back(), c.lastReported ? reported.transactionId : t.transactionId);
        SK_Shutdown();
        delete IAPToolsManager::m_pInstance;
        backend->finished.clear();
    }
}

// A purchase whose receipt cannot be written down goes no further: it is not held as pending, not
// finished and not delivered, and the facade stays in the paying state.
TEST_F(StoreFacadeTest, ASecurityFileThatCannotBeWrittenHandsNothingOn) {
    StartStore();
    BuyAndPay("qx.starpack.10");
    // The documents folder is a file: nothing can be written under it.
    const std::string blocker = Documents.file("blocked");
    qxtest::writeFileBytes(blocker, "x");
    // Changed only once the payment is under way, so the write that fails is the one for this
    // purchase.
    platform::device::setDocumentsPath(blocker);
    Update("qx.starpack.10", TransactionState::Purchased);
    EXPECT_EQ(SK_GetState(), kStorePaying);
    EXPECT_FALSE(Facade()->hasPendingTransaction());
    EXPECT_TRUE(backend->finished.empty());
    EXPECT_EQ(deliveries, 0);
}

// A restored transaction is finished although its report gets no reply, where a new purchase in
// the same position stays unfinished.
TEST_F(StoreFacadeTest, RestoredTransactionsAreReportedAndFinished) {
    StartStore();
    const size_t mark = log.size();
    Transaction restored;
    restored.productId = "qx.upgradepack";
    restored.state = TransactionState::Restored;
    // The log line gives the original product id in brackets after the restored one. The Update
    // helper does not fill this field, so the transaction is built by hand.
    restored.originalProductId = "qx.upgradepack";
    restored.receipt = {1, 2, 3};
    restored = backend->updateTransaction(restored);
    SK_Update();
    EXPECT_TRUE(Logged("Restore transation for : qx.upgradepack(qx.upgradepack)", mark));
    EXPECT_TRUE(Logged("Transaction is being server-validated : qx.upgradepack", mark));
    // A content pack goes to the transaction report.
    EXPECT_TRUE(Logged("StoreLinkGrabber: getContentLink", mark));
    EXPECT_EQ(backend->finished, std::vector<std::string>{restored.transactionId});
    SK_SetReady();
    Facade()->restoreAllTransactions();
    EXPECT_EQ(backend->calls.back(), "restore");
}

// A payment that fails while there is no network is put on the observer's unfinished list. The
// next update with a network finishes its own transaction first and then the ones kept, the oldest
// leading: the third, then the first.
TEST_F(StoreFacadeTest, UnfinishedTransactionsAreFinishedOnceTheNetworkReturns) {
    StartStore();
    BuyAndPay("qx.starpack.10");
    // Taken away only after the payment has begun, because the store does not become ready without
    // a network.
    network->linkLocal = false;
    const Transaction failed = Update("qx.starpack.10", TransactionState::Failed, 3, "declined");
    EXPECT_TRUE(backend->finished.empty());
    ASSERT_EQ(Facade()->GetObserver()->unfinishedTransactions().size(), 1u);
    // Still none: an update without network finishes nothing.
    Update("qx.moneypack.50000", TransactionState::Failed, 3, "declined");
    EXPECT_TRUE(backend->finished.empty());
    network->linkLocal = true;
    const Transaction third = Update("qx.starpack.10", TransactionState::Failed, 3, "declined");
    ASSERT_EQ(backend->finished.size(), 3u);
    EXPECT_EQ(backend->finished[0], third.transactionId);
    EXPECT_EQ(backend->finished[1], failed.transactionId);
    EXPECT_TRUE(Facade()->GetObserver()->unfinishedTransactions().empty());
}

// In the ready state the call leaves the observer alone. During a request it goes through, shows
// the wait alert, and leaves Current() pointing at the observer the facade holds.
TEST_F(StoreFacadeTest, ResetObserverOnlyWhileBusy) {
    StartStore();
    CStoreObserver* first = Facade()->GetObserver();
    SK_ResetObserver();
    EXPECT_EQ(Facade()->GetObserver(), first);
    SK_RequestProducts();
    SK_ResetObserver();
    // Comparing with first would prove nothing here, as a new object may take the address of a
    // deleted one.
    EXPECT_NE(Facade()->GetObserver(), nullptr);
    EXPECT_EQ(CStoreObserver::Current(), Facade()->GetObserver());
    EXPECT_EQ(waitShown, 1);
}

// The platform record with its localized title is added before the alert is asked for by id. The
// checks are on the alert's title and on its button, which reads Acep. in store language 3.
TEST_F(StoreFacadeTest, ThePurchaseAlertNamesThePack) {
    StartStore();
    SK_PRODUCT p;
    p.id = "qx.starpack.10";
    p.localizedTitle = "Handful of Stars";
    catalogue->addSKProduct(p);
    g_storeLanguage = 3;
    SK_ShowProductAlert("qx.starpack.10");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Quorvex");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"Acep."});
}

// Passing true is not enough to show the alert: g_storeTimeoutAlert has to be set as well. With
// both, the text comes in store language 2, and no products request is left.
TEST_F(StoreFacadeTest, TheTimeOutAlertOnlyWhenAsked) {
    StartStore();
    gameState = 22;
    SK_RequestProducts();
    SK_CancelProductRequest(true);
    EXPECT_TRUE(alerts.empty());
    g_storeTimeoutAlert = true;
    g_storeLanguage = 2;
    SK_CancelProductRequest(true);
    // Put back before the fatal check below, which would otherwise leave the test with the flag
    // still set for the tests after it.
    g_storeTimeoutAlert = false;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Zeitüberschreitung bei Verbindung zum App Store");
    EXPECT_FALSE(Facade()->GetStoreFront()->HasProductsRequest());
}

// The facade passes the amounts on unchanged, one prompt for each call and in the order of the
// calls.
TEST_F(StoreFacadeTest, PromptsGoToTheBuyingCode) {
    StartStore();
    SK_MoneyRequired(1200);
    SK_StarsRequired(3);
    EXPECT_EQ(prompts, (std::vector<std::string>{"money 1200", "stars 3"}));
    EXPECT_TRUE(Logged("CStore: moneyRequiredRequest"));
}

TEST(StoreFilesTest, RoundTripAndDamagedFiles) {
    const std::vector<uint8_t> receipt = {0, 1, 2, 255};
    const std::vector<uint8_t> security = EncodeSecurityItems("device", receipt);
    SecurityItems items;
    ASSERT_TRUE(DecodeSecurityItems(security.data(), security.size(), items));
    EXPECT_EQ(items.deviceId, "device");
    EXPECT_EQ(items.receipt, receipt);
    const std::vector<uint8_t> record = EncodeTransactionInfo("device", "qx.starpack.10");
    EXPECT_EQ(record[0], 169);
    // Four leading bytes that start with 169, a four-byte length and the 6 characters of the
    // device id, then another length and the 14 characters of the product id: 32 bytes.
    EXPECT_EQ(record.size(), 4 + 4 + 6 + 4 + 14u);
    TransactionRecord read;
    ASSERT_TRUE(DecodeTransactionInfo(record.data(), record.size(), read));
    EXPECT_EQ(read.productId, "qx.starpack.10");

    struct Damaged {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longDevice = security;
    // The first byte belongs to the length of the device id, which now claims far more than the 18
    // bytes of the file.
    longDevice[0] = 0xff;
    std::vector<uint8_t> longReceipt = security;
    // The device id's length and text take 4 + 6 bytes, so the receipt's length starts at byte 10.
    // It now claims many more than the 4 bytes that follow it.
    longReceipt[10] = 0x7f;
    std::vector<uint8_t> extra = security;
    extra.push_back(0);
    const Damaged damaged[] = {
        {"empty", {}},
        {"a device id longer than the file", longDevice},
        {"a receipt longer than the file", longReceipt},
        {"bytes after the receipt", extra},
        {"cut in the receipt length", std::vector<uint8_t>(security.begin(), security.begin() + 12)},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        SecurityItems out;
        // A failed read has to leave the caller's record as it was and say why in the error text.
        // The preset id shows whether anything was written.
        out.deviceId = "untouched";
        std::string error;
        EXPECT_FALSE(DecodeSecurityItems(d.bytes.data(), d.bytes.size(), out, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out.deviceId, "untouched");
    }
    std::vector<uint8_t> badTag = record;
    badTag[0] = 168;
    EXPECT_FALSE(DecodeTransactionInfo(badTag.data(), badTag.size(), read));
    // One byte short: the product id's length says 14, but only 13 characters are left.
    std::vector<uint8_t> cut(record.begin(), record.end() - 1);
    EXPECT_FALSE(DecodeTransactionInfo(cut.data(), cut.size(), read));
}

} // namespace store_facade_test
