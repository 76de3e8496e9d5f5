/*
 * Answers the store movies' questions about packs and raises the purchase prompts when money or
 * stars run short. Opening the store records a tab and the current state in file-wide variables
 * before the state changes; the movies then fetch the tab, and closing goes back to the recorded
 * state. The pack queries translate a movie's kind name into a catalogue kind and give -1, an
 * empty text or undefined until the platform list is obtained. The prompts work out a shortfall,
 * note it on the catalogue singleton and only then call IAPGlue.
 */
#include "menus/AStorePage.h"

#include "menus/CareerNatives.h"
#include "menus/StoreAlerts.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/ItemManagers.h"
#include "profile/CareerManager.h"
#include "profile/GameTracking.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "profile/Profile.h"
#include "profile/StoreHooks.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ResetAStorePage repeats these three start values, so a change here has to be made there too.
int32_t sAStoreType = -1;
int32_t sAStoreReturnState = 5;
int32_t sProductPollCountdown = 0;

namespace {

constexpr int32_t kStoreState = 22;
constexpr int32_t kDiscountText = 0x20088;
constexpr int32_t kPromptTracking = 1661;

// Pairs the name a movie passes with the kind string the catalogue lists are asked for.
struct KindRow {
    const char* name;
    const char* catalogueKind;
};
constexpr KindRow kKinds[] = {
    {"stars", "starpack"},         {"money", "moneypack"},     {"decals", "decalpack"},
    {"sponsors", "sponsorpack"},   {"upgrades", "upgradepack"}, {"special", "special"},
};

// Checks nargs first, so the natives can ask for the kind without testing whether the movie passed
// one.
std::string kindArg(const swfplayer::fn_call& fn) { return fn.nargs > 0 ? std::string(fn.arg(0).to_string()) : ""; }

void returnText(const swfplayer::fn_call& fn, const std::string& value) {
    fn.result->set_string_copy(swfplayer::rt_string(value.c_str(), static_cast<int>(value.size())));
}

IAPToolsManager* catalogue() { return IAPToolsManager::Get(); }

// Without a profile the player counts as having no money: a price of 100 is then 100 short in
// NativeBuyCar and 101 short in AskForMoneyToBuyCar.
int32_t money() {
    const Profile* profile = GetCurrentProfile();
    return profile ? profile->m_money : 0;
}

int32_t totalStars() {
    const CareerManager* career = CareerManager::FindInstance();
    return career ? career->GetTotalStars() : 0;
}

// A changeState hook replaces the game's own state change entirely. With neither a hook nor a Game
// the request is dropped.
void changeState(int32_t id) {
    if (GetStoreHooks().changeState) {
        GetStoreHooks().changeState(id);
        return;
    }
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}

// What is missing, as a 64-bit difference held inside int32.
int32_t missing(int64_t need, int64_t have) {
    // The operands arrive widened, so 2147483647 - (-1) gives 2147483648 and is clamped to
    // INT32_MAX instead of overflowing. A negative result is a surplus, which is why the prompts
    // test for less than 1.
    return static_cast<int32_t>(std::clamp<int64_t>(need - have, INT32_MIN, INT32_MAX));
}

constexpr int32_t kPackOwnedText = 0x20302;
constexpr int32_t kPackKitsText = 0x20303;
constexpr int32_t kPackSponsorsText = 0x20304;
constexpr int32_t kPackDecalsText = 0x20305;

std::string packText(int32_t id, const std::vector<std::string>& arguments = {}) {
    TextManager* texts = TextManager::GetInstance();
    const char* format = texts ? texts->GetText(id) : nullptr;
    return FormatStoreText(format ? format : "", arguments);
}

} // namespace

std::string AStoreUnlockPackQuantity(const std::string& id) {
    // Ownership is tested first, so an owned pack shows the owned text instead of its count.
    if (IAPGlue::IsPackOwned(id)) return packText(kPackOwnedText);
    // The pack is recognised by a part of its product id, so a new id must contain the catalogue's
    // spelling of the kind to get a count.
    if (id.find("upgradepack") != std::string::npos)
        return packText(kPackKitsText, {std::to_string(TuningManager::kKitCount)});
    if (id.find("sponsorpack") != std::string::npos)
        return packText(kPackSponsorsText, {std::to_string(SponsorMng::kSponsorCount)});
    if (id.find("decalpack") != std::string::npos)
        return packText(kPackDecalsText, {std::to_string(DecalsManager::kItemCount)});
    return "";
}

const char* AStoreCatalogueKind(const std::string& kindName) {
    for (const KindRow& row : kKinds)
        if (kindName == row.name) return row.catalogueKind;
    return nullptr;
}

// The division drops the remainder, so the need rises every five events: event 4 gives 0 and is
// lifted to 10, events 5 to 9 give 15, event 10 gives 30.
int32_t AStoreEventStars(int32_t eventNumber) { return std::max<int32_t>(10, (eventNumber / 5) * 15); }

void OpenAStore(int32_t type) {
    sAStoreType = type;
    // Has to be read before the state changes; afterwards the store itself could be recorded, and
    // closing would lead back into it.
    sAStoreReturnState = StoreCurrentStateId();
    changeState(kStoreState);
}

void NativeGetTotalProducts(const swfplayer::fn_call& fn) {
    IAPToolsManager* c = catalogue();
    // While the list is pending, the movie's own polling drives the catalogue. The call that finds
    // the countdown at 0 advances it and sets 200, the next 200 calls count down, so
    // updateProgress runs on every 201st call.
    if (c->SKstatus != kListObtained) {
        fn.result->set_double(-1);
        if (sProductPollCountdown == 0) {
            c->updateProgress();
            sProductPollCountdown = 200;
        } else if (sProductPollCountdown >= 1) {
            --sProductPollCountdown;
        }
        return;
    }
    const char* kind = AStoreCatalogueKind(kindArg(fn));
    // An answer of 0 means the list is complete but has nothing of this kind, or the kind is
    // unknown; -1 is kept for a pending list.
    fn.result->set_double(kind ? static_cast<double>(c->GetSKProducts(kind).size()) : 0);
}

void NativeGetPrice(const swfplayer::fn_call& fn) {
    const char* kind = AStoreCatalogueKind(kindArg(fn));
    // A missing second argument reads as 0 and so means the first pack.
    const int32_t index = NativeIntArg(fn, 1);
    // Nothing is listed before the platform list is complete.
    if (!kind || index < 0 || catalogue()->SKstatus != kListObtained) return returnText(fn, "");
    const std::vector<SK_PRODUCT> products = catalogue()->GetSKProducts(kind);
    returnText(fn, static_cast<std::size_t>(index) < products.size() ? products[std::size_t(index)].priceF : "");
}

std::string AStoreDiscountText(const std::string& kindName, int32_t index) {
    const char* kind = AStoreCatalogueKind(kindName);
    if (index <= 0 || !kind || catalogue()->SKstatus != kListObtained) return "";
    const std::vector<SK_PRODUCT> s = catalogue()->GetSKProducts(kind);
    // Amounts come from a second list that is paired with the prices by position, so both must
    // keep the same order. The shorter list bounds the index.
    const std::vector<KV_PRODUCT> k = catalogue()->GetKVProducts(kind);
    const auto i = static_cast<std::size_t>(index);
    if (i >= s.size() || i >= k.size()) return "";
    // A pack without a price or an amount has no discount.
    if (s[0].price == 0 || k[i].amount == 0) return "";
    // The pack's price per unit divided by the first pack's. With 100 units for 1.00 and 550 units
    // for 4.95 this is 100 / 1 * 4.95 / 550 = 0.9.
    const float ratio = static_cast<float>(k[0].amount) / static_cast<float>(s[0].price) *
                        static_cast<float>(s[i].price) / static_cast<float>(k[i].amount);
    // The added 0.5 makes the cast below round to the nearest whole percent: a ratio of 0.9 gives
    // 10.5 and shows 10.
    const float value = (1.0f - ratio) * 100.0f + 0.5f;
    // A pack that costs as much per unit as the first, or more, ends below 1 here and gets no
    // text.
    if (!std::isfinite(value) || value < 1.0f || value > 2147483647.0f) return "";
    const int32_t d = static_cast<int32_t>(value);
    TextManager* texts = TextManager::GetInstance();
    const char* format = texts ? texts->GetText(kDiscountText) : nullptr;
    return FormatStoreText(format ? format : "", {std::to_string(d)});
}

void NativeGetDiscount(const swfplayer::fn_call& fn) { returnText(fn, AStoreDiscountText(kindArg(fn), NativeIntArg(fn, 1))); }

void NativeAStoreDescription(const swfplayer::fn_call& fn) {
    // Set up front, so each early return below leaves the movie with undefined instead of a
    // half-filled object.
    fn.result->set_undefined();
    IAPToolsManager* c = catalogue();
    const std::string kindName = kindArg(fn);
    if (c->SKstatus != kListObtained || c->SKProducts().empty()) return;
    // The other kinds in kKinds get no description. This test also ensures that
    // AStoreCatalogueKind finds a row below and does not give null.
    if (kindName != "stars" && kindName != "money" && kindName != "special") return;
    const std::vector<SK_PRODUCT> list = c->GetSKProducts(AStoreCatalogueKind(kindName));
    // The cast makes a negative index huge (-1 becomes 4294967295), so the single comparison below
    // rejects both ends.
    const auto index = static_cast<uint32_t>(NativeIntArg(fn, 1));
    if (index >= list.size()) return;
    const SK_PRODUCT& s = list[index];
    // Matched by product id, not by position as in AStoreDiscountText. An empty id in the answer
    // is taken as no record.
    const KV_PRODUCT k = c->FindKVProduct(s.id.c_str());
    if (k.id.empty()) return;
    // Created after the last early return, so the object always reaches fn.result.
    swfplayer::as_object* object = new swfplayer::as_object(fn.env ? fn.env->get_player() : nullptr);
    auto setText = [object](const char* name, const std::string& value) {
        object->set_member(name, swfplayer::as_value(value.c_str()));
    };
    setText("desc", s.description);
    setText("title", s.localizedTitle);
    setText("price", s.priceF);
    // A one-time pack has no amount: what it holds, or that the player owns it.
    setText("quantity", kindName == "money"   ? FormatShortAmount(k.amount)
                        : kindName == "special" ? AStoreUnlockPackQuantity(s.id)
                                                : std::to_string(k.amount));
    // promo is the whole raised amount, and the movie gets only the extra: 1000 with a promo of
    // 1500 shows the short form of 500. A promo of 0 means there is none.
    if (k.promo != 0 && k.amount < k.promo)
        setText("promoQuantity", FormatShortAmount(missing(k.promo, k.amount)));
    // The old price must be more than 0.1 higher before a reduction is shown; an old price of 0
    // means there is none.
    if (k.price != 0 && k.price - s.price > 0.1) {
        char promo[96];
        std::snprintf(promo, sizeof promo, "%s%2.2f", s.currencySymbol.c_str(), s.price);
        setText("promoPriceText", promo);
        // Cut to two decimals, not rounded: 4.999 becomes 4.99.
        object->set_member("promoPrice", swfplayer::as_value(std::floor(s.price * 100) / 100));
        object->set_member("oldPrice", swfplayer::as_value(std::floor(k.price * 100) / 100));
    }
    const SK_PRODUCT listed = c->FindSKProduct(s.id.c_str());
    // Below 1 the member is still set, to an empty text, so the movie can read it in either case.
    setText("discount", listed.discount >= 1 ? FormatStoreText(sDiscountFormat, {std::to_string(listed.discount)}) : "");
    fn.result->set_as_object(object);
}

void NativeGetAStoreType(const swfplayer::fn_call& fn) {
    fn.result->set_double(sAStoreType);
    sAStoreType = -1;
}

void NativeCloseAStore(const swfplayer::fn_call&) { changeState(sAStoreReturnState); }

namespace {

void promptForUpgradeMoney(int32_t need) {
    // The source and the shortfall are stored before MoneyRequired runs, so they are in place for
    // whatever it starts.
    sPurchaseSource = 1785;
    catalogue()->m_moneyNeeded = need;
    IAPGlue::MoneyRequired(need);
}

// Unlike the upgrade prompt, this one is tracked and also records the car's price.
void promptForCarMoney(int32_t price, int32_t need) {
    sPurchaseSource = 1784;
    TrackEvent(kPromptTracking, 0, 0, 1795);
    catalogue()->m_carPrice = price;
    catalogue()->m_moneyNeeded = need;
    IAPGlue::MoneyRequired(need);
}

// A purchase takes more money than its price: what is missing for that, 0 when nothing is.
int32_t shortOfBuying(int32_t price) {
    const int64_t have = money();
    // Holding exactly the price is not enough: for a price of 500, money of 500 gives 501 - 500 =
    // 1 and money of 501 gives 0. The addition is done in 64 bits, so a price of INT32_MAX cannot
    // overflow.
    return have > price ? 0 : missing(int64_t(price) + 1, have);
}

} // namespace

bool AskForMoneyToBuyUpgrade(int32_t cost) {
    const int32_t need = shortOfBuying(cost);
    if (need < 1) return false;
    promptForUpgradeMoney(need);
    return true;
}

bool AskForMoneyToBuyCar(int32_t price) {
    const int32_t need = shortOfBuying(price);
    if (need < 1) return false;
    promptForCarMoney(price, need);
    return true;
}

void NativeBuyUpgrade(const swfplayer::fn_call& fn) {
    // Measured against the cost itself, without the extra 1 of shortOfBuying: 500 money for a cost
    // of 500 raises no prompt here.
    const int32_t need = missing(NativeIntArg(fn, 0), money());
    if (need < 1) return;
    promptForUpgradeMoney(need);
}

void NativeBuyCar(const swfplayer::fn_call& fn) {
    const int32_t price = NativeIntArg(fn, 0);
    const int32_t need = missing(price, money());
    if (need < 1) return;
    promptForCarMoney(price, need);
}

bool AskForStarsToUnlockCar(int32_t stars) {
    // Stars are compared with the exact requirement: 30 held of 30 needed gives 0 and no prompt,
    // 25 held asks for 5.
    const int32_t need = missing(stars, totalStars());
    if (need < 1) return false;
    sPurchaseSource = 1784;
    TrackEvent(kPromptTracking, 0, 0, 1792);
    catalogue()->m_starsNeeded = need;
    IAPGlue::StarsRequired(need);
    return true;
}

void NativeUnlockCar(const swfplayer::fn_call& fn) { AskForStarsToUnlockCar(NativeIntArg(fn, 0)); }

void NativeUnlockEvent(const swfplayer::fn_call& fn) {
    // The argument is an event number, not a star count. Event 12 needs 30 stars, so a player with
    // 22 is asked for 8.
    const int32_t need = missing(AStoreEventStars(NativeIntArg(fn, 0)), totalStars());
    if (need < 1) return;
    sPurchaseSource = 1783;
    TrackEvent(kPromptTracking, 0, 0, 1791);
    catalogue()->m_starsNeeded = need;
    IAPGlue::StarsRequired(need);
}

void RegisterAStoreNatives(AStoreNativeRegistrar registrar) {
    // The movies call by these names, so a new native has to be added to this table to be
    // registered here.
    static const struct {
        const char* name;
        void (*fn)(const swfplayer::fn_call&);
    } kNatives[] = {
        {"NativeGetTotalProducts", NativeGetTotalProducts},
        {"NativeGetPrice", NativeGetPrice},
        {"NativeGetDiscount", NativeGetDiscount},
        {"NativeAStoreDescription", NativeAStoreDescription},
        {"NativeGetAStoreType", NativeGetAStoreType},
        {"NativeCloseAStore", NativeCloseAStore},
        {"NativeBuyUpgrade", NativeBuyUpgrade},
        {"NativeBuyCar", NativeBuyCar},
        {"NativeUnlockCar", NativeUnlockCar},
        {"NativeUnlockEvent", NativeUnlockEvent},
    };
    for (const auto& n : kNatives) {
        if (registrar)
            registrar(n.name, n.fn);
        else
            swfplayer::register_native_function(n.name, n.fn);
    }
}

// Covers only the three variables defined above; sPurchaseSource and the amounts noted on the
// catalogue keep their values.
void ResetAStorePage() {
    sAStoreType = -1;
    sAStoreReturnState = 5;
    sProductPollCountdown = 0;
}
