#include "profile/StoreReplies.h"

#include "IReadFile.h"
#include "IXMLReader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

bool ParseStoreInt(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size() || text.size() - i > 12) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool ParseStoreDecimal(const std::string& text, double low, double high, double& out) {
    if (text.empty() || text.size() > 32) return false;
    size_t i = 0;
    if (text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (i != text.size() || digits == 0) return false;
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value) || value < low || value > high) return false;
    out = value;
    return true;
}

ProductListReply ParseProductListReply(const char* reply) {
    ProductListReply out;
    if (!reply) return out;
    const size_t length = strnlen(reply, kMaxStoreReplyBytes + 1);
    if (length > kMaxStoreReplyBytes) {
        out.kind = ProductListReply::kUnknown;
        out.skipped.push_back("the reply is larger than 256 KiB");
        return out;
    }
    std::vector<std::string> fields;
    SplitByChar(std::string(reply, length), ',', fields);
    if (fields.size() < 2) {
        out.kind = fields[0] == "0"    ? ProductListReply::kNoProducts
                   : fields[0] == "-1" ? ProductListReply::kRequestError
                                       : ProductListReply::kUnknown;
        return out;
    }
    int64_t count = 0;
    if (!ParseStoreInt(fields[0], 0, kMaxListedProducts, count)) {
        out.kind = ProductListReply::kUnknown;
        out.skipped.push_back("the product count \"" + fields[0].substr(0, 32) + "\" is not a count of 0 to 1000");
        return out;
    }
    out.kind = ProductListReply::kProducts;
    out.announced = static_cast<int32_t>(count);
    const size_t complete = (fields.size() - 1) / 4;
    if (complete < static_cast<size_t>(count))
        out.skipped.push_back("the reply announces " + std::to_string(count) + " products and carries " +
                              std::to_string(complete));
    for (size_t i = 0; i < static_cast<size_t>(count) && i < complete; ++i) {
        const std::string& id = fields[1 + 4 * i];
        const std::string& preview = fields[2 + 4 * i];
        const std::string& amounts = fields[3 + 4 * i];
        const std::string& price = fields[4 + 4 * i];
        const std::string where = "product " + std::to_string(i) + ": ";
        if (id.empty() || id.size() > kMaxServerProductId) {
            out.skipped.push_back(where + "the id is empty or longer than 127 characters");
            continue;
        }
        if (preview.size() > kMaxServerText) {
            out.skipped.push_back(where + "the preview name is longer than 255 characters");
            continue;
        }
        std::vector<std::string> parts;
        SplitByChar(amounts, '|', parts);
        int64_t amount = 0, promo = 0;
        if (!ParseStoreInt(parts[0], 0, kMaxPackAmount, amount) ||
            (parts.size() == 2 && !ParseStoreInt(parts[1], 0, kMaxPackAmount, promo))) {
            out.skipped.push_back(where + "the amount is not a number of 0 to 1000000000");
            continue;
        }
        if (parts.size() != 2) promo = amount;
        double value = 0;
        if (!ParseStoreDecimal(price, 0.0, kMaxPackPrice, value)) {
            out.skipped.push_back(where + "the price is not a number of 0 to 10000000");
            continue;
        }
        KV_PRODUCT p;
        p.id = id;
        p.previewImage = preview;
        p.amount = static_cast<int32_t>(amount);
        p.promo = static_cast<int32_t>(promo);
        p.price = value;
        out.products.push_back(std::move(p));
    }
    return out;
}

namespace {

struct XmlHandles {
    zorvik::io::IReadFile* file = nullptr;
    zorvik::io::IXMLReaderUTF8* reader = nullptr;
    ~XmlHandles() {
        if (reader) reader->drop();
        if (file) file->drop();
    }
};

bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool ParsePromoReply(const char* text, size_t length, PromoReply& out, std::string* error) {
    out = PromoReply();
    if (!text || length < 3) return fail(error, "the reply is too short");
    if (length > kMaxStoreReplyBytes) return fail(error, "the reply is larger than 256 KiB");
    if (static_cast<unsigned char>(text[0]) == 0xEF || static_cast<unsigned char>(text[0]) == 0xFE ||
        static_cast<unsigned char>(text[0]) == 0xFF)
        return fail(error, "the reply begins with a byte-order mark");
    if (std::memchr(text, 0, length)) return fail(error, "the reply holds a zero byte");
    XmlHandles h;
    h.file = zorvik::io::createMemoryReadFile(text, static_cast<zorvik::s32>(length), "promos.xml", false);
    h.reader = h.file ? zorvik::io::createXMLReaderUTF8(h.file) : nullptr;
    if (!h.reader) return fail(error, "the reply cannot be read");

    std::vector<std::string> open;
    int roots = 0;
    bool rootIsPromos = false;
    std::map<std::string, std::string> fields;
    bool inPromo = false;
    std::string textOf;
    PromoReply reply;
    // The reader also ends an empty element; that end is not looked at again.
    bool endOfEmpty = false;
    while (h.reader->read()) {
        switch (h.reader->getNodeType()) {
        case zorvik::io::EXN_ELEMENT: {
            endOfEmpty = false;
            const std::string name = h.reader->getNodeName() ? h.reader->getNodeName() : "";
            if (open.empty()) {
                if (++roots > 1) return fail(error, "the reply has more than one root element");
                rootIsPromos = name == "price_promos";
                if (!rootIsPromos) return fail(error, "the root element is not price_promos");
            }
            if (open.size() >= 32) return fail(error, "the elements nest deeper than 32");
            if (open.size() == 1 && name == "promo") {
                inPromo = true;
                fields.clear();
            }
            textOf.clear();
            if (h.reader->isEmptyElement()) {
                if (inPromo && open.size() == 2) fields[name] = "";
                if (open.size() == 1 && name == "server_time") reply.serverTime.clear();
                if (open.size() == 1 && name == "promo") {
                    inPromo = false;
                    reply.skipped.push_back("a promo without its five children");
                }
                endOfEmpty = true;
            } else {
                open.push_back(name);
            }
            break;
        }
        case zorvik::io::EXN_ELEMENT_END: {
            if (endOfEmpty) {
                endOfEmpty = false;
                break;
            }
            const std::string name = h.reader->getNodeName() ? h.reader->getNodeName() : "";
            if (open.empty() || open.back() != name) return fail(error, "an element ends that is not open: " + name);
            open.pop_back();
            if (open.size() == 2 && inPromo) fields[name] = trimmed(textOf);
            if (open.size() == 1 && name == "server_time") reply.serverTime = trimmed(textOf).substr(0, kMaxServerText);
            if (open.size() == 1 && name == "promo" && inPromo) {
                inPromo = false;
                static const char* const kChildren[] = {"promo_id", "promo_start", "promo_end",
                                                        "reduction_percentage", "items_list"};
                bool complete = true;
                for (const char* child : kChildren) complete = complete && fields.count(child);
                PromoRecord p;
                int64_t id = 0, percent = 0;
                if (!complete) {
                    reply.skipped.push_back("a promo without its five children");
                } else if (!ParseStoreInt(fields["promo_id"], INT32_MIN, INT32_MAX, id) ||
                           !ParseStoreInt(fields["reduction_percentage"], 0, 100, percent)) {
                    reply.skipped.push_back("a promo whose id or percentage is not a number in range");
                } else if (fields["promo_start"].size() > kMaxServerText || fields["promo_end"].size() > kMaxServerText ||
                           fields["items_list"].size() > 4096) {
                    reply.skipped.push_back("a promo with a text too long");
                } else {
                    p.id = static_cast<int32_t>(id);
                    p.percent = static_cast<int32_t>(percent);
                    p.start = fields["promo_start"];
                    p.end = fields["promo_end"];
                    p.items = fields["items_list"];
                    reply.promos.push_back(std::move(p));
                }
            }
            textOf.clear();
            break;
        }
        case zorvik::io::EXN_TEXT:
        case zorvik::io::EXN_CDATA:
            endOfEmpty = false;
            if (open.empty()) {
                const char* data = h.reader->getNodeData();
                for (const char* c = data; c && *c; ++c)
                    if (!std::isspace(static_cast<unsigned char>(*c))) return fail(error, "text outside the root element");
            } else if (textOf.size() < 8192) {
                const char* data = h.reader->getNodeData();
                if (data) textOf += data;
            }
            break;
        default:
            break;
        }
    }
    if (roots == 0) return fail(error, "the reply has no element");
    if (!open.empty()) return fail(error, "the element " + open.back() + " is not closed");
    out = std::move(reply);
    return true;
}
