// The store server's replies as the store reads them: the product list ("N,id,preview,amount,price,
// ..." with an amount or "amount|promo") and the promotions (an XML document under price_promos).
// Both are outside input: every count, number and text is checked, and what does not pass is
// left out with a reason rather than read.
#pragma once

#include "profile/IAPToolsManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Replies longer than this are refused unread.
constexpr size_t kMaxStoreReplyBytes = 256u << 10;
constexpr int32_t kMaxListedProducts = 1000;
// A product id must fit the profile's pending item id (127 characters).
constexpr size_t kMaxServerProductId = 127;
constexpr size_t kMaxServerText = 255;
constexpr int32_t kMaxPackAmount = 1000000000;
constexpr double kMaxPackPrice = 10000000.0;

struct ProductListReply {
    enum Kind {
        kNoReply,      // no reply at all
        kNoProducts,   // "0"
        kRequestError, // "-1"
        kUnknown,      // any other single field, or a count that is not a count
        kProducts,
    };
    Kind kind = kNoReply;
    // The count the reply gave.
    int32_t announced = 0;
    std::vector<KV_PRODUCT> products;
    // Why records were left out (a short record at the end, a bad number, a long id).
    std::vector<std::string> skipped;
};

ProductListReply ParseProductListReply(const char* reply);

// A whole decimal number (an optional '-' and digits, nothing else) within [low, high].
bool ParseStoreInt(const std::string& text, int64_t low, int64_t high, int64_t& out);
// A decimal number with an optional fraction, finite, within [low, high].
bool ParseStoreDecimal(const std::string& text, double low, double high, double& out);

struct PromoRecord {
    int32_t id = 0;
    std::string start;
    std::string end;
    int32_t percent = 0;
    std::string items;
};

struct PromoReply {
    std::string serverTime;
    std::vector<PromoRecord> promos;
    std::vector<std::string> skipped;
};

// False with the reason when the text is not a well-formed document whose root is price_promos.
bool ParsePromoReply(const char* text, size_t length, PromoReply& out, std::string* error = nullptr);
