// The local store backend, for tests and demos: its products come from a product list file and
// its payments end as a queue of scripted outcomes says (purchased when the queue is empty).
// Finished purchases of products that are not consumed can be restored; receipts are local bytes
// naming the transaction and the product. Nothing leaves the machine.
//
// Product list file (JSON, at most 1 MiB):
//   { "locale": "en_US@currency=USD", "currencyCode": "USD", "currencySymbol": "$",
//     "products": [ { "id": "...", "title": "...", "description": "...", "price": 0.99,
//                     "formattedPrice": "$0.99", "consumable": true }, ... ],
//     "outcomes": [ "purchased", "failed 3 Card declined", "cancelled", "never" ] }
// "consumable" is true when absent; "outcomes" is optional.
#pragma once

#include "platform/store/StoreBackend.h"

#include <deque>
#include <string>
#include <vector>

namespace platform::store {

struct PaymentOutcome {
    enum Kind { Purchased, Failed, Cancelled, NeverAnswered };
    Kind kind = Purchased;
    int32_t code = kErrorUnknown;
    std::string description;

    static PaymentOutcome purchased() { return {}; }
    static PaymentOutcome failed(int32_t code, std::string description) {
        return {Failed, code, std::move(description)};
    }
    static PaymentOutcome cancelled() { return {Cancelled, kErrorPaymentCancelled, "Payment cancelled."}; }
    static PaymentOutcome neverAnswered() { return {NeverAnswered, 0, {}}; }
};

struct LocalProduct {
    Product product;
    bool consumable = true;
    // What the game's store server would list for the product, used when no store server is
    // set: "amount" ("N" or "N|PROMO", digits) and "preview" (an image name).
    std::string amounts = "0";
    std::string preview = "none";
};

struct ProductList {
    std::vector<LocalProduct> products;
    std::vector<PaymentOutcome> outcomes;
};

constexpr size_t kMaxProductListBytes = 1u << 20;
constexpr size_t kMaxProducts = 1000;
constexpr size_t kMaxProductIdLength = 255;
constexpr size_t kMaxProductTextLength = 4096;

// Reads a product list; false with the reason (and where) in error, out left empty.
bool parseProductList(const std::string& text, ProductList& out, std::string& error);
// One outcome word: "purchased", "cancelled", "never", "failed CODE [description]".
bool parsePaymentOutcome(const std::string& text, PaymentOutcome& out);

class LocalStoreBackend : public QueuedStoreBackend {
public:
    // Transaction ids are "local-<run>-<n>", <run> drawn afresh for each backend: like a platform
    // store's they never repeat from one run to the next, so what a run delivered is never taken
    // for a purchase of a later run.
    LocalStoreBackend();
    const char* name() const override { return "local"; }

    bool loadProductList(const std::string& path, std::string& error);
    void setProductList(ProductList list);
    const std::vector<LocalProduct>& products() const { return m_products; }

    // Outcomes of the next payments, in order.
    void queueOutcome(PaymentOutcome outcome) { m_outcomes.push_back(std::move(outcome)); }
    size_t pendingOutcomes() const { return m_outcomes.size(); }
    // Payments left unanswered by a "never" outcome.
    size_t unansweredPayments() const { return m_unanswered; }

    uint64_t requestProducts(const std::vector<std::string>& ids, ProductsDelegate* delegate) override;
    void addPayment(const std::string& productId) override;
    void finishTransaction(const std::string& transactionId) override;
    void restoreCompletedTransactions() override;

    // The receipt bytes of a local purchase.
    static std::vector<uint8_t> makeReceipt(const std::string& transactionId, const std::string& productId);

private:
    const LocalProduct* find(const std::string& id) const;

    std::vector<LocalProduct> m_products;
    std::deque<PaymentOutcome> m_outcomes;
    std::vector<Transaction> m_restorable;
    size_t m_unanswered = 0;
};

// Records every call and answers only when a test says so: the answers go to the delegate and
// observers given, at the next pump like any backend's.
class RecordingStoreBackend : public QueuedStoreBackend {
public:
    const char* name() const override { return "recording"; }

    struct ProductRequest {
        uint64_t request = 0;
        std::vector<std::string> ids;
        ProductsDelegate* delegate = nullptr;
        bool cancelled = false;
    };

    uint64_t requestProducts(const std::vector<std::string>& ids, ProductsDelegate* delegate) override;
    void cancelProductsRequest(uint64_t request) override;
    void addPayment(const std::string& productId) override;
    void finishTransaction(const std::string& transactionId) override;
    void restoreCompletedTransactions() override;

    // The answers a test gives to the last request (or to the one named).
    void answerProducts(std::vector<Product> products, std::vector<std::string> invalidIds, uint64_t request = 0);
    void failProducts(StoreError error, uint64_t request = 0);
    // A transaction update as the payment queue sends it; the id is made when empty.
    Transaction updateTransaction(Transaction transaction);
    void finishRestore() { queueRestoreFinished(); }

    // Every call in order: "request a,b", "cancel 1", "payment x", "finish t", "restore".
    std::vector<std::string> calls;
    std::vector<ProductRequest> requests;
    std::vector<std::string> payments;
    std::vector<std::string> finished;

private:
    ProductRequest* findRequest(uint64_t request);
};

} // namespace platform::store
