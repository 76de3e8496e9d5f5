// What the store page and store alert tests share: the store fixture with the store's texts in
// two languages, a catalogue filled by hand, a profile, the Flash player to call natives with,
// and the shell's alerts answered by the test.
#pragma once

#include "StoreTestSupport.h"

#include "menus/AStorePage.h"
#include "menus/StoreAlerts.h"
#include "menus/TextManager.h"

#include "TextPackWriter.h"
#include "support/RecordingGameShell.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/IAPGlue.h"
#include "profile/Profile.h"

#include "IReadFile.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "support/MemoryTextPacks.h"
#include "support/NativeCallSupport.h"

#include <initializer_list>

namespace store_page_test {

using swfplayer::as_value;

// Tab-separated columns, with the header row naming the languages. Language index 1 reads the UK
// column, 2 FR and 6 JP. Rows may stop early, so STARS_BUY has a UK text alone. In DISCOUNT, %d%%
// prints the number and a literal percent sign, as in "20% FREE".
inline const char kStoreTexts[] =
    "pack\tindex\tname\tUK\tFR\tDE\tSP\tIT\tJP\tBR\tSC\tKR\n"
    "MENU_TEXTS\t132\tSTARS_TITLE\tStars needed\tEtoiles\n"
    "MENU_TEXTS\t133\tSTARS_AMOUNT\tYou need %d more stars.\tIl manque %d etoiles.\n"
    "MENU_TEXTS\t134\tSTARS_BUY\tBuy stars\n"
    "MENU_TEXTS\t135\tSTARS_CANCEL\tNo thanks\n"
    "MENU_TEXTS\t136\tDISCOUNT\t%d%% FREE\t%d%% OFFERT\n"
    "MENU_TEXTS\t137\tMONEY_TITLE\tMoney needed\n"
    "MENU_TEXTS\t138\tMONEY_AMOUNT\tYou need %d more money.\n"
    "MENU_TEXTS\t139\tMONEY_BUY\tBuy money\n"
    "MENU_TEXTS\t140\tMONEY_CANCEL\tNot now\n"
    "MENU_TEXTS\t141\tOPEN_STORE\tOpen store\n"
    "MENU_TEXTS\t142\tOFFER\tGet %s for %s\n"
    "General\t389\tCANCELLED\tPurchase cancelled\tAchat annule\n";

// A negative promo means no promotion: the promotional amount then equals the normal one, so their
// difference is zero. An explicit 0 is kept as 0.
inline KV_PRODUCT Kv(const std::string& id, int32_t amount, double price, int32_t promo = -1) {
    KV_PRODUCT p;
    p.id = id;
    p.amount = amount;
    p.promo = promo < 0 ? amount : promo;
    p.price = price;
    return p;
}

// price is the number that discounts are computed from, while priceF is the text shown to the
// player, so a test that changes one has to consider the other.
inline SK_PRODUCT Sk(const std::string& id, double price, const std::string& priceF) {
    SK_PRODUCT p;
    p.id = id;
    p.price = price;
    p.priceF = priceF;
    p.localizedTitle = "Title " + id;
    p.description = "About " + id;
    p.currencySymbol = "$";
    return p;
}

class StorePageFixture : public store_test::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        texts = TextManager::CreateInstance();
        const std::string error = qxtest::ServeTextPacks(kStoreTexts, files, texts);
        // A failure here leaves SetUp at once, but googletest still runs TearDown, which is why
        // env and the other pointers start out null.
        ASSERT_TRUE(error.empty()) << error;
        Language(1);
        profile.m_money = 0;
        profile.m_extraStars = 0;
        // The source hands out the address of the fixture's own profile, so tests can change its
        // fields at any time. TearDown clears it before the profile is destroyed.
        SetCurrentProfileSource([this] { return &profile; });
        career = CareerManager::ManageInstance();
        catalogue = IAPToolsManager::Get();
        player = new swfplayer::player;
        env = new swfplayer::as_environment(player.get_ptr());
        ResetAStorePage();
        ResetStoreAlerts();
        shell.ClearAlerts();
        // A global that outlives the test, so it is zeroed both before and after each one.
        sPurchaseSource = 0;
    }
    void TearDown() override {
        shell.ClearAlerts();
        ResetStoreAlerts();
        ResetAStorePage();
        sPurchaseSource = 0;
        // env was built on the raw player pointer, so it goes before the smart pointer lets the
        // player go.
        delete env;
        player = nullptr;
        CareerManager::ManageInstance(true);
        EventManager::ManageInstance(true);
        SetCurrentProfileSource(nullptr);
        TextManager::DestroyInstance();
        StoreFixture::TearDown();
    }

    // The packs are loaded again after the index changes, so later lookups give texts in the new
    // language. A failed ASSERT leaves this helper but not its caller.
    void Language(int language) {
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        ASSERT_EQ(texts->LoadPacks(1), 0);
    }

    // Star packs of 100, 250, 600 at 0.99, 1.99, 3.99, money packs of 20000 and 1500000, an
    // upgrade pack; both lists obtained.
    void Catalogue() {
        // The order matters: the first pack of a kind is the reference for discounts, and tests
        // reach records by position, such as [4] for q.moneypack2. Products are appended, so
        // calling this twice would double them.
        for (const KV_PRODUCT& k : {Kv("q.starpack1", 100, 0.99), Kv("q.starpack2", 250, 1.99),
                                    Kv("q.starpack3", 600, 3.99), Kv("q.moneypack1", 20000, 0.99),
                                    Kv("q.moneypack2", 1500000, 4.99), Kv("q.upgradepack", 0, 2.99)})
            catalogue->m_aKVProducts.push_back(k);
        for (const SK_PRODUCT& s : {Sk("q.starpack1", 0.99, "$0.99"), Sk("q.starpack2", 1.99, "$1.99"),
                                    Sk("q.starpack3", 3.99, "$3.99"), Sk("q.moneypack1", 0.99, "$0.99"),
                                    Sk("q.moneypack2", 4.99, "$4.99"), Sk("q.upgradepack", 2.99, "$2.99")})
            catalogue->m_aSKProducts.push_back(s);
        // Both lists have to be obtained before the natives give real answers. Tests set one back
        // to kListRequested to see the pending answers.
        catalogue->KVstatus = kListObtained;
        catalogue->SKstatus = kListObtained;
    }

    as_value Call(void (*native)(const swfplayer::fn_call&), std::initializer_list<as_value> args = {}) {
        return qxtest::CallNative(env, native, args);
    }
    // Gives a default value both for a non-object and for a missing member. Use Has to tell
    // whether a member exists.
    static as_value Member(const as_value& object, const char* name) {
        as_value v;
        if (swfplayer::as_object* o = object.to_object()) o->get_member(name, &v);
        return v;
    }
    static bool Has(const as_value& object, const char* name) {
        as_value v;
        swfplayer::as_object* o = object.to_object();
        return o && o->get_member(name, &v);
    }

    // Alerts shown through the game's shell, answered by the tests.
    RecordingGameShell shell;
    std::map<std::string, std::string> files;
    TextManager* texts = nullptr;
    Profile profile;
    CareerManager* career = nullptr;
    IAPToolsManager* catalogue = nullptr;
    swfplayer::smart_ptr<swfplayer::player> player;
    // Owned by the fixture: created in SetUp and deleted in TearDown.
    swfplayer::as_environment* env = nullptr;
};

} // namespace store_page_test
