// Writes seed inputs for the store's fuzz targets: the sample store server's replies (the ones
// the loopback store server of the tests gives), the store files and the local product list,
// each good and in broken copies (cut, doubled, bytes flipped, counts and lengths made large).
//   storeseeds product-reply|promo-reply|store-files|store-ledger <corpus dir>
//   storeseeds product-list <products.json> <corpus dir>
#include "StoreServerTable.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Appends the lowest byte first by shifting, so the result is the same on any host: 169 becomes a9
// 00 00 00.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Each string follows its own four-byte length. The 40-character device used below therefore
// starts the output with 28 00 00 00.
std::string securityItems(const std::string& device, const std::string& receipt) {
    std::string out;
    put32(out, static_cast<uint32_t>(device.size()));
    out += device;
    put32(out, static_cast<uint32_t>(receipt.size()));
    return out + receipt;
}

// Same length-prefixed strings as securityItems, after a fixed leading number. With the
// 16-character device and "qx.upgradepack" (14) this gives 4 + 4 + 16 + 4 + 14 = 42 bytes.
std::string transactionInfo(const std::string& device, const std::string& product) {
    std::string out;
    put32(out, 169);
    put32(out, static_cast<uint32_t>(device.size()));
    out += device;
    put32(out, static_cast<uint32_t>(product.size()));
    return out + product;
}

// The delivered-transactions ledger: magic, format 1, count, then (state, id, product) entries.
std::string storeLedger(const std::vector<std::pair<std::string, std::string>>& entries, char state) {
    std::string out = "QXLG";
    out += '\1';
    // The count and both string lengths take one byte each, so callers must stay at 255 or below;
    // a larger value would lose its high bits in the cast.
    out += static_cast<char>(entries.size());
    for (const auto& [transaction, product] : entries) {
        out += state;
        out += static_cast<char>(transaction.size());
        out += transaction;
        out += static_cast<char>(product.size());
        out += product;
    }
    return out;
}

// The good input and its broken copies.
std::vector<std::string> withBrokenCopies(const std::string& good) {
    std::vector<std::string> out = {good};
    // For a single byte both cuts would be the same empty string, and for an empty input size() -
    // 1 would wrap round.
    if (good.size() > 1) {
        out.push_back(good.substr(0, good.size() / 2));
        out.push_back(good.substr(0, good.size() - 1));
    }
    out.push_back(good + good);
    std::string flipped = good;
    // Touches bytes 0, 7, 14 and so on, so the first byte of a non-empty input is hit every time.
    // XOR with a non-zero value changes each byte it visits: 'Q' (0x51) becomes 0x0b.
    for (size_t i = 0; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    out.push_back(flipped);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: storeseeds product-reply|promo-reply|store-files|store-ledger <corpus dir>\n"
                             "       storeseeds product-list <products.json> <corpus dir>\n");
        return 1;
    }
    const std::string kind = argv[1];
    // Taken from the end because product-list has the source file between the kind and the folder.
    const std::filesystem::path folder = argv[argc - 1];
    // Runs before the kind is checked, so an unknown kind still leaves the folder behind, but
    // without seeds.
    std::filesystem::create_directories(folder);
    std::vector<std::string> seeds;
    if (kind == "product-reply") {
        for (const std::string& s : withBrokenCopies(qxtools::SampleProductListReply())) seeds.push_back(s);
        for (const char* s : {"0", "-1", "1,a,b,5,0.99", "1,a,b,5|7,0.99", "3,a,b,5,0.99,c,d", "999999,a", "1,a,b,,",
                              "1,a,b,5|7|9,1e308"})
            seeds.push_back(s);
    } else if (kind == "promo-reply") {
        for (const std::string& s : withBrokenCopies(qxtools::SamplePromoReply())) seeds.push_back(s);
        for (const char* s : {"<price_promos/>", "<price_promos><promo><promo_id>1</promo_id></promo></price_promos>",
                              "<a><b></a></b>", "<price_promos><![CDATA[x]]></price_promos>"})
            seeds.push_back(s);
    } else if (kind == "store-files") {
        // Byte 0 chooses the file: even SecurityItems.info, odd Transaction.info.
        const std::string receipt = "{\"store\":\"local\",\"transaction\":\"local-1\",\"product\":\"qx.starpack.10\"}";
        // The chooser byte is added after the copies are broken. Cutting and flipping thus never
        // change which file a seed is for, and the doubled copy carries the byte only once.
        for (const std::string& s : withBrokenCopies(securityItems("0123456789abcdef0123456789abcdef01234567", receipt)))
            seeds.push_back(std::string(1, '\0') + s);
        for (const std::string& s : withBrokenCopies(transactionInfo("0123456789abcdef", "qx.upgradepack")))
            seeds.push_back(std::string(1, '\1') + s);
        std::string huge;
        // A length of 4294967295 with a single byte behind it.
        put32(huge, 0xffffffffu);
        seeds.push_back(std::string(1, '\0') + huge + "x");
        // Both strings empty: the chooser, the fixed number and two zero lengths, 13 bytes in all.
        seeds.push_back(std::string(1, '\1') + transactionInfo("", ""));
    } else if (kind == "store-ledger") {
        const std::vector<std::pair<std::string, std::string>> two = {{"local-1", "qx.starpack.10"},
                                                                      {"local-2", "qx.moneypack.500"}};
        for (const std::string& s : withBrokenCopies(storeLedger(two, '\2'))) seeds.push_back(s);
        // The same two entries with state byte 1 instead of 2.
        seeds.push_back(storeLedger(two, '\1'));
        // No entries, so just the six header bytes with a count of 0.
        seeds.push_back(storeLedger({}, '\2'));
        // Two entries share one transaction id but name different products.
        seeds.push_back(storeLedger({{"local-1", "a"}, {"local-1", "b"}}, '\2'));
        // 127 is the largest length whose byte is still positive when read as a signed char.
        seeds.push_back(storeLedger({{std::string(127, 't'), std::string(127, 'p')}}, '\2'));
        // The count byte says 255, yet no entry follows.
        seeds.push_back(std::string("QXLG\1\377", 6));
    } else if (kind == "product-list") {
        // Needs exactly the kind, the file and the folder; with one argument fewer, argv[2] would
        // be the folder itself.
        if (argc != 4) {
            std::fprintf(stderr, "storeseeds: product-list needs the product list file\n");
            return 1;
        }
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened and one that is empty both give empty text, so both end
        // here.
        if (text.str().empty()) {
            std::fprintf(stderr, "storeseeds: cannot read %s\n", argv[2]);
            return 1;
        }
        for (const std::string& s : withBrokenCopies(text.str())) seeds.push_back(s);
        seeds.push_back(R"({"locale":"en","currencyCode":"USD","currencySymbol":"$","products":[],"outcomes":["failed 3 x","never"]})");
        // Opening brackets with no closing ones: deep nesting that ends too early.
        seeds.push_back("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[");
    } else {
        std::fprintf(stderr, "storeseeds: unknown kind %s\n", kind.c_str());
        return 1;
    }
    int n = 0;
    for (const std::string& s : seeds) {
        std::ofstream out(folder / ("seed" + std::to_string(n++)), std::ios::binary);
        out << s;
    }
    return 0;
}
