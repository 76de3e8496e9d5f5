// The sample store server's answers: the product list and promotions that the loopback store
// server of the tests gives and that the store fuzz targets are seeded with. The packs match
// content/store/products.json (the local store's product list).
#pragma once

#include <string>
#include <vector>

namespace qxtools {

struct SampleServerPack {
    const char* id;
    const char* preview;
    // "amount" or "amount|promo", as the server sends it.
    const char* amounts;
    const char* price;
};

inline const std::vector<SampleServerPack>& SampleServerPacks() {
    static const std::vector<SampleServerPack> packs = {
        {"qx.starpack.10", "stars_small", "10", "0.99"},
        {"qx.starpack.25", "stars_large", "25|30", "1.99"},
        {"qx.moneypack.50000", "money_small", "50000", "0.99"},
        {"qx.moneypack.150000", "money_large", "150000|180000", "1.99"},
        {"qx.upgradepack", "upgrades", "0", "2.99"},
        {"qx.sponsorpack", "sponsors", "0", "1.99"},
        {"qx.decalpack", "decals", "0", "0.99"},
    };
    return packs;
}

// "N,id,preview,amounts,price,..." for the packs.
inline std::string SampleProductListReply() {
    std::string reply = std::to_string(SampleServerPacks().size());
    for (const SampleServerPack& p : SampleServerPacks())
        reply += std::string(",") + p.id + "," + p.preview + "," + p.amounts + "," + p.price;
    return reply;
}

inline std::string SamplePromoReply() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<price_promos>\n"
           "  <server_time>2026-03-01 12:00:00</server_time>\n"
           "  <promo>\n"
           "    <promo_id>7</promo_id>\n"
           "    <promo_start>2026-03-01 00:00:00</promo_start>\n"
           "    <promo_end>2026-03-08 00:00:00</promo_end>\n"
           "    <reduction_percentage>20</reduction_percentage>\n"
           "    <items_list>qx.starpack.25,qx.moneypack.150000</items_list>\n"
           "  </promo>\n"
           "  <promo>\n"
           "    <promo_id>8</promo_id>\n"
           "    <promo_start>2026-03-10 00:00:00</promo_start>\n"
           "    <promo_end>2026-03-12 00:00:00</promo_end>\n"
           "    <reduction_percentage>50</reduction_percentage>\n"
           "    <items_list>qx.decalpack</items_list>\n"
           "  </promo>\n"
           "</price_promos>\n";
}

// The answer of a report the server recorded.
inline const char* SampleRecordedReply() { return "1"; }

} // namespace qxtools
