// The catalogue of purchasable packs: the store server's product list (what a pack holds) and
// the platform store's list (what the player pays), joined by product id, with the two list
// requests, price order, the "free" percentage of star and money packs, the pack covering a
// missing amount, the store's currency text, its discount label and the pack-size texts.
// A pack's kind is a substring of its id: "starpack", "moneypack", "upgradepack", "sponsorpack",
// "decalpack"; "special" stands for the last three. Main thread only.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

struct KV_PRODUCT {
    std::string id;
    std::string previewImage = "none";
    int32_t amount = 0;
    int32_t promo = 0;
    double price = 0;
    double extraValue = 0;
    int32_t extraCount = 0;
};

struct SK_PRODUCT {
    std::string id;
    std::string description;
    std::string localizedTitle;
    double price = 0;
    std::string priceF;
    std::string priceLocale;
    std::string currencySymbol;
    int32_t discount = 0;
};

enum IAPListStatus : int32_t { kListNone = 0, kListRequested = 1, kListObtained = 2 };

class IAPToolsManager : public USingleton<IAPToolsManager> {
public:
    IAPToolsManager();
    ~IAPToolsManager() override;

    // The instance, made on first use.
    static IAPToolsManager* Get();

    void initialise();
    void updateProgress();
    void requestKVProducts();
    void requestSKProducts();
    void cancelRequestKVProducts();
    void cancelRequestSKProducts();
    void addKVProduct(const KV_PRODUCT& product);
    void addSKProduct(const SK_PRODUCT& product);
    void onAllKVProductsObtained();
    void onAllSKProductsObtained();
    void calculateProductsFree();

    std::vector<KV_PRODUCT> GetKVProducts(const char* kind) const;
    std::vector<SK_PRODUCT> GetSKProducts(const char* kind) const;
    KV_PRODUCT FindKVProduct(const char* id) const;
    SK_PRODUCT FindSKProduct(const char* id) const;
    std::string GetMoneyPackFor(int32_t need);
    std::string GetStarPackFor(int32_t need);

    void SetCurrency(const char* code);
    const std::string& GetCurrency() const { return m_currency; }
    void ClearSKRequestBlock();

    void OnPromo(const std::string& items, int32_t reduction, const std::string& serverTime, const std::string& start,
                 const std::string& end);
    void OnPromosDone();

    const std::vector<KV_PRODUCT>& KVProducts() const { return m_aKVProducts; }
    const std::vector<SK_PRODUCT>& SKProducts() const { return m_aSKProducts; }

    std::vector<KV_PRODUCT> m_aKVProducts;
    std::vector<SK_PRODUCT> m_aSKProducts;
    int32_t KVstatus = kListNone;
    int32_t SKstatus = kListNone;
    int32_t m_starsNeeded = 0;
    int32_t m_moneyNeeded = 0;
    int32_t m_carPrice = 0;
    bool m_bDeliverWhenReady = false;

private:
    std::string GetPackFor(const char* kind, int32_t need);

    std::string m_currency = "US$";
    // The refresh of the server list that a completed platform list asks for went out; cleared
    // when the platform list is asked for again.
    bool m_bRefreshSent = false;
};

// While set, updateProgress starts no platform list request.
extern bool sSKRequestBlocked;
// The store page's discount label (a format with one "%d").
extern std::string sDiscountFormat;

// True when the id holds the kind's text ("special": upgrade, sponsor or decal pack).
bool ProductIsOfKind(const std::string& id, const char* kind);

void BuyMoneyPackFor(int32_t need);
void BuyStarPackFor(int32_t need);
void InitAStoreLocale();
void SetPackTextStubs();
std::string FormatShortAmount(int32_t amount);
void SplitByChar(const std::string& text, char separator, std::vector<std::string>& out);
