/*
 * Fetches two product lists in sequence and answers questions that need both. updateProgress is
 * the state machine that starts whichever request is due, and it turns to the platform list only
 * once the server list is complete. Entries arrive through the add methods; the two completion
 * methods then sort by price, set the status and call updateProgress again. That price order is
 * relied on by the discounts, by the choice of a covering pack and by the numbering of the pack
 * texts.
 */
#include "profile/IAPToolsManager.h"

#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"

#include "menus/TextManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

bool sSKRequestBlocked = false;
std::string sDiscountFormat;

namespace {

constexpr int32_t kDiscountLabelText = 0x20088;
constexpr size_t kPackTextLimit = 63;

void logDashes() { StoreLog("%s", std::string(40, '-').c_str()); }

bool ContainsText(const std::string& id, const char* part) { return id.find(part) != std::string::npos; }

} // namespace

// The match is case-sensitive and can sit anywhere in the id, so an id containing two kind texts
// belongs to both kinds. A null kind matches nothing.
bool ProductIsOfKind(const std::string& id, const char* kind) {
    if (!kind) return false;
    if (std::strcmp(kind, "special") == 0)
        return ContainsText(id, "upgradepack") || ContainsText(id, "sponsorpack") || ContainsText(id, "decalpack");
    return ContainsText(id, kind);
}

IAPToolsManager::IAPToolsManager() {
    m_pInstance = this;
    StoreLog("IAPToolsManager created.");
}

IAPToolsManager::~IAPToolsManager() { StoreLog("IAPToolsManager ~destroyed."); }

IAPToolsManager* IAPToolsManager::Get() {
    // The result of new can be dropped because the constructor stores this in m_pInstance.
    if (!m_pInstance) new IAPToolsManager();
    return m_pInstance;
}

void IAPToolsManager::initialise() {
    StoreLog("IAPToolsManager: initialise");
    updateProgress();
}

// Each call takes at most one step. The first switch returns unless the server list is obtained,
// and a pending request sends nothing, so repeated calls do not stack up requests.
void IAPToolsManager::updateProgress() {
    StoreLog("IAPToolsManager: updateProgress");
    switch (KVstatus) {
    case kListNone:
        StoreLog("IAPToolsManager: KVstatus = none");
        requestKVProducts();
        return;
    case kListRequested:
        StoreLog("IAPToolsManager: KVstatus = requested");
        return;
    case kListObtained:
        StoreLog("IAPToolsManager: KVstatus = obtained");
        break;
    default:
        return;
    }
    switch (SKstatus) {
    case kListNone:
        StoreLog("IAPToolsManager: SKstatus = none");
        if (!sSKRequestBlocked) {
            requestSKProducts();
            // Read after the request, so one attempt is made even when the notice has been given;
            // later ones wait for ClearSKRequestBlock. A failed request leaves SKstatus at none,
            // and without the block each call would try again.
            sSKRequestBlocked = g_noNetworkNoticeGiven;
        }
        break;
    case kListRequested:
        StoreLog("IAPToolsManager: SKstatus = requested");
        break;
    case kListObtained:
        StoreLog("IAPToolsManager: SKstatus = obtained");
        break;
    default:
        break;
    }
}

void IAPToolsManager::requestKVProducts() {
    if (StoreSendProductDataLink()) {
        StoreLog("IAPToolsManager: KV products requested");
        KVstatus = kListRequested;
    } else {
        StoreLog("IAPToolsManager: KV products request fail");
        KVstatus = kListNone;
    }
}

void IAPToolsManager::requestSKProducts() {
    StoreLog("IAPToolsManager: requestSKProducts");
    m_bRefreshSent = false;
    if (m_aKVProducts.empty()) {
        StoreLog("IAPToolsManager: m_aKVProducts.size() = 0");
        // With no server entries the platform list counts as obtained at once.
        // onAllSKProductsObtained is not run on this path, so no texts, discounts, pending
        // delivery or refresh follow.
        SKstatus = kListObtained;
        return;
    }
    SKstatus = StoreRequestProducts() ? kListRequested : kListNone;
}

void IAPToolsManager::cancelRequestKVProducts() {
    StoreLog("IAPToolsManager: cancelRequestKVProducts");
    if (KVstatus != kListRequested) return;
    StoreLog("IAPToolsManager: KV products request canceled");
    m_aKVProducts.clear();
    KVstatus = kListNone;
}

void IAPToolsManager::cancelRequestSKProducts() {
    StoreLog("IAPToolsManager: cancelRequestSKProducts");
    if (SKstatus != kListRequested) return;
    StoreLog("IAPToolsManager: SK products request canceled");
    // addSKProduct ignores ids it already holds, so leftovers of a half-received list would keep
    // their old data when the list is asked for again.
    m_aSKProducts.clear();
    SKstatus = kListNone;
    m_bRefreshSent = false;
}

// Ids stay unique. A known id is overwritten in place, so a refresh can change a pack without
// growing the list; its position may not match its new price until onAllKVProductsObtained sorts
// again.
void IAPToolsManager::addKVProduct(const KV_PRODUCT& product) {
    for (KV_PRODUCT& listed : m_aKVProducts) {
        if (listed.id == product.id) {
            StoreLog("KVProduct updated");
            listed = product;
            return;
        }
    }
    m_aKVProducts.push_back(product);
    logDashes();
    StoreLog("IAPToolsManager: we have new KV Product:");
    StoreLog("IAPToolsManager: id=%s\n", product.id.c_str());
    StoreLog("IAPToolsManager: price=%3.2f\n", product.price);
    StoreLog("IAPToolsManager: amount=%d\n", product.amount);
    StoreLog("IAPToolsManager: promo=%d\n", product.promo);
    StoreLog("IAPToolsManager: previewImage=%s\n", product.previewImage.c_str());
    logDashes();
}

void IAPToolsManager::addSKProduct(const SK_PRODUCT& product) {
    for (const SK_PRODUCT& listed : m_aSKProducts)
        if (listed.id == product.id) return;
    m_aSKProducts.push_back(product);
    SK_PRODUCT& added = m_aSKProducts.back();
    if (!added.description.empty() && added.description.back() == '\n') added.description.pop_back();
    logDashes();
    StoreLog("IAPToolsManager: we have new SK Product:");
    StoreLog("IAPToolsManager: id=%s\n", added.id.c_str());
    StoreLog("IAPToolsManager: price=%3.2f\n", added.price);
    StoreLog("IAPToolsManager: priceF=%s\n", added.priceF.c_str());
    StoreLog("IAPToolsManager: localizedTitle=%s\n", added.localizedTitle.c_str());
    StoreLog("IAPToolsManager: priceLocale=%s\n", added.priceLocale.c_str());
    StoreLog("IAPToolsManager: description=%s\n", added.description.c_str());
    logDashes();
}

void IAPToolsManager::onAllKVProductsObtained() {
    std::stable_sort(m_aKVProducts.begin(), m_aKVProducts.end(),
                     [](const KV_PRODUCT& a, const KV_PRODUCT& b) { return a.price < b.price; });
    // Set before updateProgress runs, since this status is what lets it go on to the platform
    // list. When that list is already there, the call only logs.
    KVstatus = kListObtained;
    StoreLog("IAPToolsManager: All KV products obtained. Count: %d\n", static_cast<int>(m_aKVProducts.size()));
    updateProgress();
}

void IAPToolsManager::onAllSKProductsObtained() {
    // Sorting comes first because calculateProductsFree divides by the price of the first pack of
    // a kind, and InitAStoreLocale reads the first product.
    std::stable_sort(m_aSKProducts.begin(), m_aSKProducts.end(),
                     [](const SK_PRODUCT& a, const SK_PRODUCT& b) { return a.price < b.price; });
    SetPackTextStubs();
    calculateProductsFree();
    StoreLog("IAPToolsManager: InitAStoreLocale()");
    InitAStoreLocale();
    SKstatus = kListObtained;
    StoreLog("IAPToolsManager: All SK products obtained. Count: %d\n", static_cast<int>(m_aSKProducts.size()));
    updateProgress();
    if (m_bDeliverWhenReady) {
        // Cleared before the delivery, so a completion arriving during that call does not deliver
        // again.
        m_bDeliverWhenReady = false;
        StoreDeliverPendingItem();
    }
    // One refresh of the server list per completed platform list: a refresh answered with an
    // empty list completes the platform list again and would otherwise ask once more, forever.
    if (!m_bRefreshSent) {
        m_bRefreshSent = true;
        StoreSendProductDataLink();
    }
}

// A discount is the percentage by which a pack's price per unit lies below that of the cheapest
// pack of its kind. Take 1000 units for 1.00 as the cheapest and 5000 units for 4.00: ratio is
// 1000, 1000 * 4 / 5000 is 0.8, and (1 - 0.8) * 100 + 0.5 = 20.5 is cut to 20. The cheapest pack
// itself gets 0.
void IAPToolsManager::calculateProductsFree() {
    StoreLog("IAPToolsManager: calculateProductsFree");
    for (const char* kind : {"starpack", "moneypack"}) {
        const std::vector<SK_PRODUCT> packs = GetSKProducts(kind);
        int32_t ref = 0;
        for (const SK_PRODUCT& pack : packs) {
            const KV_PRODUCT* server = nullptr;
            for (const KV_PRODUCT& k : m_aKVProducts)
                if (k.id == pack.id) {
                    server = &k;
                    break;
                }
            if (!server) continue;
            if (ref == 0) ref = server->amount;
            // packs holds copies, so the result has to be written to the entry in m_aSKProducts.
            auto listed = std::find_if(m_aSKProducts.begin(), m_aSKProducts.end(),
                                       [&](const SK_PRODUCT& s) { return s.id == pack.id; });
            if (listed == m_aSKProducts.end()) continue;
            // A free cheapest pack or a pack of no units has no discount (nothing to divide by).
            if (ref <= 0 || packs[0].price <= 0 || server->amount <= 0) {
                listed->discount = 0;
                continue;
            }
            const float ratio = static_cast<float>(ref) / static_cast<float>(packs[0].price);
            const float free =
                (1.0f - ratio * static_cast<float>(pack.price) / static_cast<float>(server->amount)) * 100.0f + 0.5f;
            // Converting a float outside the int range is undefined, hence the clamp; isfinite is
            // tested first because clamp would let a NaN through.
            listed->discount = std::isfinite(free) ? static_cast<int32_t>(std::clamp(free, -100000.0f, 100.0f)) : 0;
        }
    }
}

std::vector<KV_PRODUCT> IAPToolsManager::GetKVProducts(const char* kind) const {
    std::vector<KV_PRODUCT> out;
    for (const KV_PRODUCT& p : m_aKVProducts)
        if (ProductIsOfKind(p.id, kind)) out.push_back(p);
    return out;
}

std::vector<SK_PRODUCT> IAPToolsManager::GetSKProducts(const char* kind) const {
    std::vector<SK_PRODUCT> out;
    for (const SK_PRODUCT& p : m_aSKProducts)
        if (ProductIsOfKind(p.id, kind)) out.push_back(p);
    return out;
}

KV_PRODUCT IAPToolsManager::FindKVProduct(const char* id) const {
    KV_PRODUCT none;
    if (!id) return none;
    for (const KV_PRODUCT& p : m_aKVProducts)
        if (p.id == id) return p;
    return none;
}

SK_PRODUCT IAPToolsManager::FindSKProduct(const char* id) const {
    if (id)
        for (const SK_PRODUCT& p : m_aSKProducts)
            if (p.id == id) return p;
    return SK_PRODUCT();
}

// Takes the first pack in price order that holds enough, or the dearest when none does. With packs
// of 1000, 5000 and 20000 units, a need of 3000 picks 5000 and a need of 50000 picks 20000.
// Without packs it returns an empty id and moves the list requests along.
std::string IAPToolsManager::GetPackFor(const char* kind, int32_t need) {
    const std::vector<KV_PRODUCT> packs = GetKVProducts(kind);
    if (packs.empty()) {
        updateProgress();
        return {};
    }
    for (const KV_PRODUCT& p : packs)
        if (p.amount >= need) return p.id;
    return packs.back().id;
}

std::string IAPToolsManager::GetMoneyPackFor(int32_t need) { return GetPackFor("moneypack", need); }
std::string IAPToolsManager::GetStarPackFor(int32_t need) { return GetPackFor("starpack", need); }

void IAPToolsManager::SetCurrency(const char* code) {
    if (!code) return;
    m_currency = std::strcmp(code, "USD") == 0 ? std::string("US$") : std::string(code);
}

void IAPToolsManager::ClearSKRequestBlock() {
    if (SKstatus != kListObtained) sSKRequestBlocked = false;
}

void IAPToolsManager::OnPromo(const std::string&, int32_t, const std::string&, const std::string&, const std::string&) {}

void IAPToolsManager::OnPromosDone() {}

void BuyMoneyPackFor(int32_t need) {
    const std::string id = IAPToolsManager::Get()->GetMoneyPackFor(need);
    if (!id.empty()) StoreSetPendingItemId(id.c_str());
}

void BuyStarPackFor(int32_t need) {
    const std::string id = IAPToolsManager::Get()->GetStarPackFor(need);
    if (!id.empty()) StoreSetPendingItemId(id.c_str());
}

// A first product with the locale "en_US@currency=USD" gives code en, language 1 and, from the
// text after the equals sign, the currency US$. Codes missing from kCodes also give language 1.
void InitAStoreLocale() {
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    if (!catalogue || catalogue->m_aSKProducts.empty()) return;
    const std::string locale = catalogue->m_aSKProducts.front().priceLocale;
    if (locale.size() < 2) return;
    std::string code = locale.substr(0, 2);
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Position plus one is the TextManager language index, so the order matters: ja is 6 and zh is
    // 8, the numbers FormatShortAmount tests for.
    static const char* const kCodes[] = {"en", "fr", "de", "es", "it", "ja", "pt", "zh", "ko"};
    int32_t language = 1;
    for (int32_t i = 0; i < 9; ++i)
        if (code == kCodes[i]) language = i + 1;
    // Without a currency code the current currency text stays.
    const size_t equals = locale.find('=');
    if (equals != std::string::npos) catalogue->SetCurrency(locale.substr(equals + 1).c_str());
    TextManager* texts = TextManager::GetInstance();
    if (!texts) return;
    const int32_t current = texts->GetLanguageIndex();
    // The language is switched just for this lookup and put back below. The label is copied into
    // sDiscountFormat before that, so it does not depend on the returned pointer staying valid.
    if (current != language) texts->SetLanguageIndex(language);
    const char* label = texts->GetText(kDiscountLabelText);
    sDiscountFormat = label ? label : "";
    if (current != language) texts->SetLanguageIndex(current);
}

// Numbers the packs from 1 in list order, so the server list must be sorted by then for {s1} to be
// the cheapest star pack. A money pack's short form goes under {m1} and its full number under
// {m1desc}.
void SetPackTextStubs() {
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    if (!catalogue) return;
    TextManager* texts = TextManager::GetInstance();
    auto setPackText = [texts](std::string name, std::string value) {
        if (name.size() > kPackTextLimit) name.resize(kPackTextLimit);
        if (value.size() > kPackTextLimit) value.resize(kPackTextLimit);
        if (texts) texts->SetStub(name.c_str(), value.c_str());
        StoreLog("Set stub=%s value=%s\n", name.c_str(), value.c_str());
    };
    int i = 1;
    for (const KV_PRODUCT& p : catalogue->GetKVProducts("starpack")) {
        setPackText("{s" + std::to_string(i) + "}", std::to_string(p.amount));
        setPackText("{s" + std::to_string(i) + "desc}", std::to_string(p.amount));
        ++i;
    }
    i = 1;
    for (const KV_PRODUCT& p : catalogue->GetKVProducts("moneypack")) {
        setPackText("{m" + std::to_string(i) + "}", FormatShortAmount(p.amount));
        setPackText("{m" + std::to_string(i) + "desc}", std::to_string(p.amount));
        ++i;
    }
}

// Languages 6 and 8 count in units of 10000 at any size; the others use K from 1000 and M from
// 1000000. There 1500 becomes 1.5K, 2000 becomes 2K and 999 stays as it is.
std::string FormatShortAmount(int32_t amount) {
    TextManager* texts = TextManager::GetInstance();
    const int32_t language = texts ? texts->GetLanguageIndex() : 1;
    char out[64];
    auto shortForm = [&out](float x, const char* unit) {
        const float whole = std::trunc(x);
        // The quotient is 1 when x has no fraction. For 0.5 whole is 0 and the division gives
        // infinity, which also selects the decimal form.
        if (x / whole == 1.0f)
            std::snprintf(out, sizeof(out), "%d%s", static_cast<int>(whole), unit);
        else
            std::snprintf(out, sizeof(out), "%.1f%s", static_cast<double>(x), unit);
    };
    if (language == 6 || language == 8) {
        shortForm(static_cast<float>(amount) / 10000.0f, "\xE4\xB8\x87");
    } else if (amount >= 1000000) {
        shortForm(static_cast<float>(amount) / 1000000.0f, "M");
    } else if (amount >= 1000) {
        shortForm(static_cast<float>(amount) / 1000.0f, "K");
    } else {
        std::snprintf(out, sizeof(out), "%d", amount);
    }
    return out;
}

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one empty piece. text must not
// be an element of out, which is cleared first.
void SplitByChar(const std::string& text, char separator, std::vector<std::string>& out) {
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) break;
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    out.push_back(text.substr(start));
}
