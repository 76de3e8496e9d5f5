// Implements the local product-list backend, its product list reader and the recording backend.
// Not here: any network, any real payment.
#include "platform/store/LocalStore.h"

#include "platform/json/JsonReader.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace platform::store {

namespace {

// Reads one text member of an object, which the callers have already checked to be an object. An
// absent member and an explicit null count as the same; when not required, both succeed and leave
// out untouched, so its earlier value serves as the default. The limit counts bytes, not
// characters. An empty text passes even for a required key.
bool readText(const Json::Value& object, const char* key, bool required, size_t limit, std::string& out,
              std::string& error, const std::string& where) {
    const Json::Value& v = object[key];
    if (v.isNull()) {
        if (!required) return true;
        error = where + ": \"" + key + "\" is missing";
        return false;
    }
    if (!v.isString()) {
        error = where + ": \"" + key + "\" is not a text";
        return false;
    }
    out = v.asString();
    if (out.size() > limit) {
        error = where + ": \"" + key + "\" is longer than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

bool hasControlBytes(const std::string& text) {
    // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would
    // otherwise be negative and count as control bytes.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

// Reads the first word, then what that word allows after it. "failed 3 Card declined" gives code 3
// and the description "Card declined"; "failed 3" alone gets the standard description. out may
// already be changed when the answer is false, as for "purchased now", so use it only on success.
bool parsePaymentOutcome(const std::string& text, PaymentOutcome& out) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    if (word == "purchased") {
        out = PaymentOutcome::purchased();
    } else if (word == "cancelled") {
        out = PaymentOutcome::cancelled();
    } else if (word == "never") {
        out = PaymentOutcome::neverAnswered();
    } else if (word == "failed") {
        std::string code;
        in >> code;
        // At most nine digits, so the largest code, 999999999, fits an int and atoi cannot
        // overflow. Signs are refused too.
        if (code.empty() || code.size() > 9 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        std::string description;
        std::getline(in, description);
        const size_t start = description.find_first_not_of(' ');
        description = start == std::string::npos ? std::string("Payment failed.") : description.substr(start);
        out = PaymentOutcome::failed(std::atoi(code.c_str()), description);
    } else {
        return false;
    }
    std::string rest;
    // The other words must stand alone, while "failed" may carry free text after its code.
    return word == "failed" || !(in >> rest);
}

bool parseProductList(const std::string& text, ProductList& out, std::string& error) {
    out = {};
    if (text.size() > kMaxProductListBytes) {
        error = "the product list is larger than 1 MiB";
        return false;
    }
    Json::Value root;
    std::string parseError;
    platform::json::ReadRules rules;
    rules.strict = true;
    if (!platform::json::ParseJson(text, root, &parseError, rules)) {
        error = "the product list is not JSON: " + parseError;
        return false;
    }
    if (!root.isObject()) {
        error = "the product list is not a JSON object";
        return false;
    }
    std::string locale, currencyCode, currencySymbol;
    if (!readText(root, "locale", true, 64, locale, error, "product list") ||
        !readText(root, "currencyCode", true, 16, currencyCode, error, "product list") ||
        !readText(root, "currencySymbol", true, 16, currencySymbol, error, "product list"))
        return false;
    const Json::Value& products = root["products"];
    if (!products.isArray()) {
        error = "product list: \"products\" is not a list";
        return false;
    }
    if (products.size() > kMaxProducts) {
        error = "product list: more than " + std::to_string(kMaxProducts) + " products";
        return false;
    }
    // Filled aside and moved to out only at the end, so an error in the last product or outcome
    // does not leave the earlier ones in out.
    ProductList list;
    std::set<std::string> ids;
    for (Json::ArrayIndex i = 0; i < products.size(); ++i) {
        const Json::Value& p = products[i];
        const std::string where = "product " + std::to_string(i);
        if (!p.isObject()) {
            error = where + " is not an object";
            return false;
        }
        LocalProduct lp;
        Product& product = lp.product;
        if (!readText(p, "id", true, kMaxProductIdLength, product.id, error, where) ||
            !readText(p, "title", true, kMaxProductTextLength, product.title, error, where) ||
            !readText(p, "description", false, kMaxProductTextLength, product.description, error, where) ||
            !readText(p, "formattedPrice", true, 64, product.formattedPrice, error, where))
            return false;
        // readText lets an empty text through, so a required id still needs the check for
        // emptiness.
        if (product.id.empty() || hasControlBytes(product.id) || product.id.find(',') != std::string::npos) {
            error = where + ": the id is empty or holds a comma or control character";
            return false;
        }
        // find returns the first product with an id, so a second one under the same id could never
        // be reached.
        if (!ids.insert(product.id).second) {
            error = where + ": the id " + product.id + " is listed twice";
            return false;
        }
        const Json::Value& price = p["price"];
        // The order counts: asDouble fails on a text or an object, so isNumeric goes first.
        // Not-a-number would slip through both range comparisons, hence isfinite. Both ends, 0 and
        // 10000000, are accepted.
        if (!price.isNumeric() || !std::isfinite(price.asDouble()) || price.asDouble() < 0 ||
            price.asDouble() > 1e7) {
            error = where + ": \"price\" is not a number from 0 to 10000000";
            return false;
        }
        product.price = price.asDouble();
        const Json::Value& consumable = p["consumable"];
        if (!consumable.isNull() && !consumable.isBool()) {
            error = where + ": \"consumable\" is not true or false";
            return false;
        }
        lp.consumable = consumable.isNull() || consumable.asBool();
        if (!readText(p, "preview", false, 64, lp.preview, error, where)) return false;
        // An empty text and an absent member both end as the default name.
        if (lp.preview.empty()) lp.preview = "none";
        if (lp.preview.find_first_of(",|") != std::string::npos || hasControlBytes(lp.preview)) {
            error = where + ": \"preview\" holds a comma, a bar or a control character";
            return false;
        }
        if (!readText(p, "amount", false, 32, lp.amounts, error, where)) return false;
        if (lp.amounts.empty()) lp.amounts = "0";
        {
            // Only checks the form; the text itself is stored unsplit. "500|50" is checked as 500
            // and 50, and "500" as 500 with 0 for the missing second part. "500|" fails on its
            // empty second part, and "1|2|3" because "2|3" is not all digits. Ten digits may
            // exceed 32 bits, which matters to code that converts them.
            const size_t bar = lp.amounts.find('|');
            const std::string first = lp.amounts.substr(0, bar);
            const std::string second = bar == std::string::npos ? "0" : lp.amounts.substr(bar + 1);
            auto digits = [](const std::string& s) {
                return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
            };
            if (!digits(first) || !digits(second)) {
                error = where + ": \"amount\" is not N or N|PROMO in digits";
                return false;
            }
        }
        // The locale and currency are given once for the whole list and copied into each product,
        // so a Product can be handed out without its list.
        product.localeIdentifier = locale;
        product.currencyCode = currencyCode;
        product.currencySymbol = currencySymbol;
        list.products.push_back(std::move(lp));
    }
    const Json::Value& outcomes = root["outcomes"];
    // Without outcomes the queue starts empty, and payments then succeed for listed products.
    if (!outcomes.isNull()) {
        if (!outcomes.isArray() || outcomes.size() > kMaxProducts) {
            error = "product list: \"outcomes\" is not a list of at most 1000 outcomes";
            return false;
        }
        for (Json::ArrayIndex i = 0; i < outcomes.size(); ++i) {
            PaymentOutcome o;
            if (!outcomes[i].isString() || !parsePaymentOutcome(outcomes[i].asString(), o)) {
                error = "outcome " + std::to_string(i) +
                        " is not purchased, cancelled, never or failed CODE [description]";
                return false;
            }
            list.outcomes.push_back(std::move(o));
        }
    }
    out = std::move(list);
    return true;
}

LocalStoreBackend::LocalStoreBackend() {
    std::random_device device;
    // Two 32-bit draws fill the high and low halves of the run number. Printed as 16 hex digits
    // after "local-" it takes 22 characters, which fit the buffer with the closing zero.
    const uint64_t run = (static_cast<uint64_t>(device()) << 32) ^ device();
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "local-%016llx", static_cast<unsigned long long>(run));
    setTransactionIdPrefix(prefix);
}

bool LocalStoreBackend::loadProductList(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the product list " + path;
        return false;
    }
    std::string text;
    char chunk[4096];
    // The last read usually comes up short and fails, yet its bytes count. A file of 5000 bytes
    // gives 4096, then a failed read with 904, then one with 0 that ends the loop.
    while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(file.gcount()));
        // Stops at most one chunk past the limit, however large the file; parseProductList then
        // refuses the text for its size.
        if (text.size() > kMaxProductListBytes) break;
    }
    ProductList list;
    if (!parseProductList(text, list, error)) {
        error = path + ": " + error;
        return false;
    }
    // Reached only after a full parse, so a bad file leaves the current products and outcomes in
    // place.
    setProductList(std::move(list));
    return true;
}

// Replaces the outcomes as well, including those added with queueOutcome and not yet used.
// Restorable purchases and the count of unanswered payments stay. Pointers obtained from find or
// products() before this call must not be used after it.
void LocalStoreBackend::setProductList(ProductList list) {
    m_products = std::move(list.products);
    m_outcomes.assign(list.outcomes.begin(), list.outcomes.end());
}

const LocalProduct* LocalStoreBackend::find(const std::string& id) const {
    for (const LocalProduct& p : m_products)
        if (p.product.id == id) return &p;
    return nullptr;
}

// Sorts the ids into products on the list and invalid ones, in the order of first mention, and
// queues the answer instead of calling the delegate from here. Asking for "a", "b", "a" when only
// "a" is listed answers one product and one invalid id. Without a delegate a request number is
// still used up, but nothing is queued.
uint64_t LocalStoreBackend::requestProducts(const std::vector<std::string>& ids, ProductsDelegate* delegate) {
    const uint64_t request = nextRequest();
    if (!delegate) return request;
    std::vector<Product> found;
    std::vector<std::string> invalid;
    std::set<std::string> seen;
    for (const std::string& id : ids) {
        if (!seen.insert(id).second) continue;
        if (const LocalProduct* p = find(id))
            found.push_back(p->product);
        else
            invalid.push_back(id);
    }
    queueProducts(request, delegate, std::move(found), std::move(invalid));
    return request;
}

std::vector<uint8_t> LocalStoreBackend::makeReceipt(const std::string& transactionId, const std::string& productId) {
    Json::Value receipt;
    receipt["store"] = "local";
    receipt["transaction"] = transactionId;
    receipt["product"] = productId;
    Json::StreamWriterBuilder writer;
    // No indentation keeps the receipt on a single line.
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, receipt);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Takes the next scripted outcome and turns it into a queued transaction. The outcome is used up
// even when the product is not listed: with "cancelled" then "purchased" scripted, a payment for
// an unknown product fails as invalid, and the next payment gets "purchased".
void LocalStoreBackend::addPayment(const std::string& productId) {
    PaymentOutcome outcome;
    if (!m_outcomes.empty()) {
        outcome = std::move(m_outcomes.front());
        m_outcomes.pop_front();
    }
    Transaction t;
    t.transactionId = nextTransactionId();
    t.productId = productId;
    // "never" wins over an unknown product, so a payment can be left hanging whatever its id.
    if (!find(productId) && outcome.kind != PaymentOutcome::NeverAnswered) {
        outcome = PaymentOutcome::failed(kErrorPaymentInvalid, "The product " + productId + " is not sold here.");
    }
    switch (outcome.kind) {
    case PaymentOutcome::Purchased:
        t.state = TransactionState::Purchased;
        t.receipt = makeReceipt(t.transactionId, productId);
        break;
    case PaymentOutcome::Failed:
    case PaymentOutcome::Cancelled:
        t.state = TransactionState::Failed;
        t.errorCode = outcome.code;
        t.errorDescription = outcome.description;
        break;
    case PaymentOutcome::NeverAnswered:
        // Nothing is queued, so the counter is the only trace of this payment; the transaction id
        // drawn above goes unused.
        ++m_unanswered;
        return;
    }
    queueTransaction(std::move(t));
}

// Closes a transaction and remembers it if it can be restored later. Whether the product is
// consumable is looked up in the list as it is now, so a product no longer listed is not
// remembered.
void LocalStoreBackend::finishTransaction(const std::string& transactionId) {
    Transaction t;
    if (!dropUnfinished(transactionId, &t)) return;
    const LocalProduct* p = find(t.productId);
    // The state check also keeps finished restorations out: they are Restored, not Purchased, so
    // restoring and finishing repeatedly does not multiply the entries.
    if (t.state == TransactionState::Purchased && p && !p->consumable) m_restorable.push_back(std::move(t));
}

// Queues a fresh transaction for each remembered purchase, with its own id and a receipt naming
// that new id; the id of the purchase goes into originalTransactionId. The entries stay, so a
// later restore delivers them again.
void LocalStoreBackend::restoreCompletedTransactions() {
    for (const Transaction& original : m_restorable) {
        Transaction t;
        t.transactionId = nextTransactionId();
        t.productId = original.productId;
        t.state = TransactionState::Restored;
        t.receipt = makeReceipt(t.transactionId, original.productId);
        t.originalTransactionId = original.transactionId;
        t.originalProductId = original.productId;
        queueTransaction(std::move(t));
    }
    // Queued after the restored transactions, and also when there are none, so the caller learns
    // of the end either way.
    queueRestoreFinished();
}

// 0 stands for the latest request, even a cancelled one. The pointer leads into the requests
// vector, so it must not be kept across another requestProducts, which may move the entries.
RecordingStoreBackend::ProductRequest* RecordingStoreBackend::findRequest(uint64_t request) {
    if (requests.empty()) return nullptr;
    if (request == 0) return &requests.back();
    for (ProductRequest& r : requests)
        if (r.request == request) return &r;
    return nullptr;
}

// Only notes the request; nothing is queued until answerProducts or failProducts. The delegate is
// kept as a plain pointer, so it must outlive its use there.
uint64_t RecordingStoreBackend::requestProducts(const std::vector<std::string>& ids, ProductsDelegate* delegate) {
    ProductRequest r;
    r.request = nextRequest();
    r.ids = ids;
    r.delegate = delegate;
    std::string line = "request ";
    for (size_t i = 0; i < ids.size(); ++i) line += (i ? "," : "") + ids[i];
    calls.push_back(line);
    requests.push_back(r);
    return r.request;
}

void RecordingStoreBackend::cancelProductsRequest(uint64_t request) {
    calls.push_back("cancel " + std::to_string(request));
    // The entry is marked, not removed, so a test can still inspect it and later answers to it are
    // dropped. The flag does nothing about an answer queued earlier; the base class gets the call
    // as well.
    if (ProductRequest* r = findRequest(request)) r->cancelled = true;
    QueuedStoreBackend::cancelProductsRequest(request);
}

// No transaction comes of this by itself: a test supplies one through updateTransaction.
void RecordingStoreBackend::addPayment(const std::string& productId) {
    calls.push_back("payment " + productId);
    payments.push_back(productId);
}

// The id is recorded whether or not dropUnfinished knows it, so a test sees mistaken calls too.
void RecordingStoreBackend::finishTransaction(const std::string& transactionId) {
    calls.push_back("finish " + transactionId);
    finished.push_back(transactionId);
    dropUnfinished(transactionId);
}

void RecordingStoreBackend::restoreCompletedTransactions() { calls.push_back("restore"); }

void RecordingStoreBackend::answerProducts(std::vector<Product> products, std::vector<std::string> invalidIds,
                                           uint64_t request) {
    ProductRequest* r = findRequest(request);
    // An answer with no matching request, for a cancelled one or without a delegate is dropped
    // silently. Requests are not marked as answered, so a test can answer the same one twice.
    if (!r || r->cancelled || !r->delegate) return;
    queueProducts(r->request, r->delegate, std::move(products), std::move(invalidIds));
}

void RecordingStoreBackend::failProducts(StoreError error, uint64_t request) {
    ProductRequest* r = findRequest(request);
    if (!r || r->cancelled || !r->delegate) return;
    // Passes the number stored in the entry, since the argument may be the 0 that means the
    // latest.
    queueFailure(r->request, r->delegate, std::move(error));
}

// Queues a copy and returns the transaction with its id filled in, so a test can name it later,
// for instance to finish it.
Transaction RecordingStoreBackend::updateTransaction(Transaction transaction) {
    if (transaction.transactionId.empty()) transaction.transactionId = nextTransactionId();
    queueTransaction(transaction);
    return transaction;
}

} // namespace platform::store
