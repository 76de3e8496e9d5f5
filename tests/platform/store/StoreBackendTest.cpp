// The platform store's backends: answers come from the next pump, never inside the call; the
// offline store refuses everything; the local store serves its product list, plays its scripted
// payment outcomes and restores what is not consumed; the table chooses by the setting.
#include "platform/store/LocalStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace store_backend_test {

using namespace platform::store;

// Stands in for both listeners a store has, the delegate of product requests and the observer of
// transactions. It keeps what it hears in order of arrival, so a test can look at the counts
// before and after a pump. Request ids are dropped, so a test that makes several requests has to
// tell them apart by position or by count.
struct Heard : ProductsDelegate, TransactionObserver {
    std::vector<std::vector<Product>> answers;
    std::vector<std::vector<std::string>> invalid;
    std::vector<StoreError> errors;
    std::vector<Transaction> updates;
    int restores = 0;
    // The products and the ids that were not found are pushed together, so answers[n] and
    // invalid[n] belong to the same reply.
    void productsReceived(uint64_t, const std::vector<Product>& p, const std::vector<std::string>& i) override {
        answers.push_back(p);
        invalid.push_back(i);
    }
    void productsFailed(uint64_t, const StoreError& e) override { errors.push_back(e); }
    // Batches are joined into one list, so the tests can index transactions in order without
    // depending on how many calls the store used to deliver them.
    void transactionsUpdated(const std::vector<Transaction>& t) override {
        updates.insert(updates.end(), t.begin(), t.end());
    }
    void restoreFinished() override { ++restores; }
};

// The first product leaves out "consumable" and the second sets it to false, which is what the
// restore test relies on: only the second can come back. The outcomes are used up one per payment:
// the first fails with code 3, the second is cancelled, the third gets no answer, and later
// payments for a listed product succeed.
const char* kList = R"({"locale": "fr_FR@currency=EUR", "currencyCode": "EUR", "currencySymbol": "€",
  "products": [
    {"id": "a.starpack", "title": "A", "description": "d", "price": 0.99, "formattedPrice": "0,99 €"},
    {"id": "b.upgradepack", "title": "B", "price": 2.99, "formattedPrice": "2,99 €", "consumable": false}],
  "outcomes": ["failed 3 Card declined", "cancelled", "never"]})";

// Gives a store that already holds kList, with all three scripted outcomes still to be spent. The
// check is an EXPECT because gtest's ASSERT macros return without a value and so cannot be used in
// a function that returns one.
LocalStoreBackend LoadedStore() {
    LocalStoreBackend store;
    ProductList list;
    std::string error;
    EXPECT_TRUE(parseProductList(kList, list, error)) << error;
    store.setProductList(list);
    return store;
}

TEST(StoreBackendTest, OfflineRefusesAtTheNextPump) {
    OfflineStoreBackend store;
    Heard heard;
    store.addObserver(&heard);
    store.requestProducts({"a"}, &heard);
    store.addPayment("a");
    // Both calls above have already returned, so an answer given inside either of them would show
    // up here.
    EXPECT_TRUE(heard.errors.empty());
    EXPECT_TRUE(heard.updates.empty());
    store.pump();
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0].description, "store unavailable");
    ASSERT_EQ(heard.updates.size(), 1u);
    EXPECT_EQ(heard.updates[0].state, TransactionState::Failed);
    // A refused payment still arrives as a transaction, in state Failed and with no receipt, and
    // not as a product error.
    EXPECT_TRUE(heard.updates[0].receipt.empty());
    // A cancelled request is never answered.
    const uint64_t r = store.requestProducts({"a"}, &heard);
    store.cancelProductsRequest(r);
    store.pump();
    // The one error is still that of the first request; an answer to the cancelled one would make
    // it two.
    EXPECT_EQ(heard.errors.size(), 1u);
}

TEST(StoreBackendTest, LocalServesItsListAndItsOutcomes) {
    LocalStoreBackend store = LoadedStore();
    Heard heard;
    store.addObserver(&heard);
    // An id asked for twice comes back as one product, and an id that is not in the list is
    // reported as invalid without failing the rest of the request.
    store.requestProducts({"a.starpack", "missing", "a.starpack"}, &heard);
    store.pump();
    ASSERT_EQ(heard.answers.size(), 1u);
    ASSERT_EQ(heard.answers[0].size(), 1u);
    EXPECT_EQ(heard.answers[0][0].formattedPrice, "0,99 €");
    // The locale and the currency stand once at the top of the list, yet each is read here from
    // the product itself.
    EXPECT_EQ(heard.answers[0][0].localeIdentifier, "fr_FR@currency=EUR");
    EXPECT_EQ(heard.answers[0][0].currencySymbol, "€");
    EXPECT_EQ(heard.invalid[0], std::vector<std::string>{"missing"});

    // The file's outcomes first, then purchased; an unknown product fails.
    for (int i = 0; i < 4; ++i) store.addPayment("a.starpack");
    store.addPayment("nothing.here");
    store.pump();
    // Five payments give four updates: failed with code 3, cancelled, nothing for "never",
    // purchased, and invalid for the unknown product. That is why updates[2] belongs to the fourth
    // payment and updates[3] to the fifth.
    ASSERT_EQ(heard.updates.size(), 4u);
    EXPECT_EQ(heard.updates[0].errorCode, 3);
    EXPECT_EQ(heard.updates[0].errorDescription, "Card declined");
    EXPECT_EQ(heard.updates[1].errorCode, kErrorPaymentCancelled);
    EXPECT_EQ(heard.updates[2].state, TransactionState::Purchased);
    EXPECT_FALSE(heard.updates[2].receipt.empty());
    EXPECT_EQ(heard.updates[3].errorCode, kErrorPaymentInvalid);
    EXPECT_EQ(store.unansweredPayments(), 1u);
    // Failed and cancelled transactions count as unfinished too, until finishTransaction is called
    // for them; the payment that got no answer is counted apart.
    EXPECT_EQ(store.unfinished().size(), 4u);
}

// Each run makes its own local store: its purchases' ids are never those of an earlier run, whose
// deliveries the game keeps by transaction id.
TEST(StoreBackendTest, LocalTransactionIdsNeverRepeatFromOneStoreToTheNext) {
    // Declared outside the loop, so ids are compared across the three stores as well as within
    // one: six purchases must give six different ids.
    std::set<std::string> ids;
    for (int run = 0; run < 3; ++run) {
        // The loop after this line spends the scripted outcomes so that later payments are
        // purchases. It never pumps, so it ends only because addPayment itself takes an outcome
        // off the list.
        LocalStoreBackend store = LoadedStore();
        while (store.pendingOutcomes()) store.addPayment("a.starpack");
        Heard heard;
        store.addObserver(&heard);
        store.pump();
        // Drops the scripted failure and cancellation heard in the first pump, leaving room for
        // just the two purchases that follow.
        heard.updates.clear();
        store.addPayment("a.starpack");
        store.addPayment("a.starpack");
        store.pump();
        ASSERT_EQ(heard.updates.size(), 2u);
        for (const Transaction& t : heard.updates) {
            // Searching backwards from position 0 can match only at the start, so this checks the
            // prefix.
            EXPECT_EQ(t.transactionId.rfind("local-", 0), 0u) << t.transactionId;
            EXPECT_LE(t.transactionId.size(), 127u);
            // The second member of insert's result is false when the set already held the id.
            EXPECT_TRUE(ids.insert(t.transactionId).second) << t.transactionId << " repeats";
        }
    }
}

// Three purchases cover the three situations: a consumable that is finished, a lasting product
// that is finished, and the same lasting product left unfinished. Only the middle one may be
// restored.
TEST(StoreBackendTest, OnlyFinishedPurchasesOfLastingProductsAreRestored) {
    LocalStoreBackend store = LoadedStore();
    while (store.pendingOutcomes()) store.addPayment("a.starpack");
    Heard heard;
    store.addObserver(&heard);
    store.pump();
    heard.updates.clear();
    store.addPayment("a.starpack");
    store.addPayment("b.upgradepack");
    store.addPayment("b.upgradepack");
    store.pump();
    ASSERT_EQ(heard.updates.size(), 3u);
    // The ids are read out of heard.updates, so both calls must come before the list is cleared.
    store.finishTransaction(heard.updates[0].transactionId);
    store.finishTransaction(heard.updates[1].transactionId);
    heard.updates.clear();
    store.restoreCompletedTransactions();
    store.pump();
    // One update also shows that the unfinished purchase, which this observer has already heard,
    // is not delivered to it again by the restore.
    ASSERT_EQ(heard.updates.size(), 1u);
    EXPECT_EQ(heard.updates[0].state, TransactionState::Restored);
    EXPECT_EQ(heard.updates[0].originalProductId, "b.upgradepack");
    EXPECT_EQ(heard.restores, 1);
}

// The payments are made and pumped while nobody observes, so what the late observer hears can only
// come from the store's unfinished transactions.
TEST(StoreBackendTest, ANewObserverHearsWhatIsStillUnfinished) {
    LocalStoreBackend store = LoadedStore();
    while (store.pendingOutcomes()) store.addPayment("a.starpack");
    store.addPayment("a.starpack");
    store.pump();
    Heard later;
    store.addObserver(&later);
    store.pump();
    EXPECT_EQ(later.updates.size(), store.unfinished().size());
    store.pump();
    // The second pump must add nothing: an observer hears each waiting transaction once, even
    // though it stays unfinished.
    EXPECT_EQ(later.updates.size(), store.unfinished().size());
}

// What a store server would list beside the product, for a store without one: the amount (with
// its promotion's) and the preview image, "0" and "none" when not given.
TEST(StoreBackendTest, ProductsCarryTheirServerAmountsAndPreviews) {
    ProductList list;
    std::string error;
    ASSERT_TRUE(parseProductList(R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
        {"id":"a","title":"t","price":1,"formattedPrice":"1","amount":"25|30","preview":"stars_large"},
        {"id":"b","title":"t","price":1,"formattedPrice":"1"}]})", list, error)) << error;
    ASSERT_EQ(list.products.size(), 2u);
    // The text is kept whole, with the bar between the amount and its promotion; parsing does not
    // split it.
    EXPECT_EQ(list.products[0].amounts, "25|30");
    EXPECT_EQ(list.products[0].preview, "stars_large");
    EXPECT_EQ(list.products[1].amounts, "0");
    EXPECT_EQ(list.products[1].preview, "none");
}

// Each text is meant to break one rule of the format, and the name says which one when a check
// fails. A new rule in parseProductList can be covered by adding a row.
TEST(StoreBackendTest, ProductListsThatDoNotRead) {
    const std::string good = kList;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "{"},
        {"a list", "[]"},
        {"no locale", R"({"currencyCode":"USD","currencySymbol":"$","products":[]})"},
        {"products not a list", R"({"locale":"en","currencyCode":"USD","currencySymbol":"$","products":{}})"},
        {"an id twice", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a","title":"t","price":1,"formattedPrice":"1"},{"id":"a","title":"t","price":1,"formattedPrice":"1"}]})"},
        {"a negative price", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a","title":"t","price":-1,"formattedPrice":"1"}]})"},
        {"a price as text", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a","title":"t","price":"1","formattedPrice":"1"}]})"},
        {"a comma in the id", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a,b","title":"t","price":1,"formattedPrice":"1"}]})"},
        {"an amount that is no number", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a","title":"t","price":1,"formattedPrice":"1","amount":"10,5"}]})"},
        {"an amount with an empty promo", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a","title":"t","price":1,"formattedPrice":"1","amount":"10|"}]})"},
        {"a comma in the preview", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[
            {"id":"a","title":"t","price":1,"formattedPrice":"1","preview":"x,y"}]})"},
        {"an unknown outcome", R"({"locale":"en","currencyCode":"U","currencySymbol":"$","products":[],"outcomes":["maybe"]})"},
        {"too large", std::string(kMaxProductListBytes + 1, ' ')},
    };
    for (const auto& c : cases) {
        ProductList list;
        // A leftover product is put in first, so the check below proves that a failed parse
        // empties the caller's list and does not merely leave it alone.
        list.products.resize(1);
        std::string error;
        EXPECT_FALSE(parseProductList(c.text, list, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(list.products.empty()) << c.name;
    }
}

// Goes through the forms of the setting: "offline", empty, "local:" with a path, bare "local", and
// an unknown name. A backend that cannot be made comes back as null with the reason in error.
TEST(StoreBackendTest, TheSettingChoosesTheBackend) {
    qxtest::TempDir dir;
    qxtest::writeFileBytes(dir.file("list.json"), kList);
    std::string error;
    auto offline = createBackend("offline", error);
    ASSERT_TRUE(offline);
    EXPECT_STREQ(offline->name(), "offline");
    EXPECT_STREQ(createBackend("", error)->name(), "offline");
    auto local = createBackend("local:" + dir.file("list.json"), error);
    ASSERT_TRUE(local) << error;
    EXPECT_STREQ(local->name(), "local");
    EXPECT_FALSE(createBackend("local:" + dir.file("missing.json"), error));
    // The message has to name the file that could not be read, so that a wrong path in the setting
    // can be found.
    EXPECT_NE(error.find("missing.json"), std::string::npos);
    EXPECT_FALSE(createBackend("appstore", error));
    EXPECT_NE(error.find("unknown store backend"), std::string::npos);
    // A bare "local" reads store/products.json of the data folder; the sample list reads.
    setDefaultProductListFolder(qxtest::sourceDir() + "/content");
    auto sample = createBackend("local", error);
    ASSERT_TRUE(sample) << error;
    // The cast relies on "local" giving a LocalStoreBackend. The count is that of the sample list
    // in the content folder and has to change when products are added there or removed.
    EXPECT_EQ(static_cast<LocalStoreBackend*>(sample.get())->products().size(), 7u);
    // The folder outlives this test's objects, so it is emptied again for whatever runs next in
    // the process.
    setDefaultProductListFolder("");
    EXPECT_STREQ(backends().back().name, "offline");
}

} // namespace store_backend_test
