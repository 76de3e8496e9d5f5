// The store, currency and screen natives called as a movie calls them, over a catalogue filled
// in the test, the recording platform store and a profile of the test's own.
#include "menus/StoreNatives.h"

#include "game/profile/CareerTestSupport.h"

#include "profile/CareerManager.h"
#include "profile/CStoreFacade.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "profile/Profile.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLog.h"

#include "platform/device/Documents.h"
#include "platform/store/LocalStore.h"
#include "support/NativeCallSupport.h"
#include "support/TestSupport.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace store_natives_test {

namespace {

using swfplayer::as_value;

// Sets amount and promo to the same number, so a test gets one value whichever of the two the code
// under test reads. A pack made with 0 still takes its place in the server list.
KV_PRODUCT kvPack(const std::string& id, int32_t amount) {
    KV_PRODUCT p;
    p.id = id;
    p.amount = p.promo = amount;
    return p;
}

SK_PRODUCT skPack(const std::string& id, double price) {
    SK_PRODUCT p;
    p.id = id;
    p.price = price;
    return p;
}

// The natives work on process-wide state: the store hooks, the log sink, the platform backend, the
// profile source and the two store globals. SetUp points these at objects of the fixture and
// TearDown undoes it, so no test sees values left by another.
class StoreNativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Redirected first, so the documents path already names the temporary folder when the
        // managers below are made.
        platform::device::setDocumentsPath(documents.path().string());
        SetStoreLogSink([](const std::string&) {});
        // Shared with the platform store, so the fixture can read the recorded requests while the
        // store goes on using the backend.
        backend = std::make_shared<platform::store::RecordingStoreBackend>();
        platform::store::setStoreBackend(backend);
        profile.SetLanguage(1);
        // The value the tests take as "no purchase pending"; a test that expects nothing to start
        // checks that it is still "0".
        std::snprintf(profile.m_pendingItemId, sizeof profile.m_pendingItemId, "0");
        // The source hands out the address of a fixture member, so it must be cleared before the
        // fixture is destroyed. TearDown does that.
        SetCurrentProfileSource([this] { return &profile; });
        events = EventManager::ManageInstance();
        career = CareerManager::ManageInstance();
        player = new swfplayer::player;
        env = new swfplayer::as_environment(player.get_ptr());
        sPurchaseSource = 0;
        sStarPreValue = 0;
    }
    void TearDown() override {
        // The environment was built on the player's raw pointer, so it goes before the player's
        // reference is dropped.
        delete env;
        player = nullptr;
        // The store is stopped while its backend and the profile source are still in place; both
        // are taken away further down.
        SK_Shutdown();
        // The catalogue exists only if a test or a native asked for it. Deleting a null pointer
        // does nothing, so tests that never made one need no special case.
        delete IAPToolsManager::m_pInstance;
        // The managers are handled in the reverse of the order in which SetUp got them.
        CareerManager::ManageInstance(true);
        EventManager::ManageInstance(true);
        SetCurrentProfileSource(nullptr);
        ResetStoreHooks();
        SetStoreLogSink({});
        platform::store::setStoreBackend(nullptr);
        platform::device::setDocumentsPath("");
        sPurchaseSource = 0;
        sStarPreValue = 0;
    }

    // A catalogue with both lists complete.
    IAPToolsManager* Catalogue(std::vector<KV_PRODUCT> server, std::vector<SK_PRODUCT> platformList) {
        // Fills the one shared catalogue that the natives look up themselves, so no list request
        // has to be answered first.
        IAPToolsManager* catalogue = IAPToolsManager::Get();
        catalogue->m_aKVProducts = std::move(server);
        catalogue->m_aSKProducts = std::move(platformList);
        // Both lists must count as obtained. With a fresh catalogue the buying native only asks
        // for the lists and buys nothing, as BuyingMakesTheCatalogueAndAsksForItsListsFirst shows.
        catalogue->KVstatus = kListObtained;
        catalogue->SKstatus = kListObtained;
        return catalogue;
    }
    // The store started and ready to buy.
    void ReadyStore() {
        SK_Init();
        SK_SetReady();
        // A failed ASSERT leaves only this helper, not the calling test, which would go on with a
        // store that is not ready.
        ASSERT_EQ(SK_GetState(), 3);
    }
    // The product ids the platform store was asked for, one request each.
    std::vector<std::string> Requested() const {
        // Flattens the requests in the order they were made. Two requests and one request with two
        // ids both give two strings, so a match with a one-element list proves that exactly one id
        // was asked for.
        std::vector<std::string> out;
        for (const auto& request : backend->requests)
            for (const std::string& id : request.ids) out.push_back(id);
        return out;
    }

    // The default empty list serves the natives that take no argument and the test of a missing
    // one. Tests of side effects ignore the returned value.
    as_value Call(void (*native)(const swfplayer::fn_call&), std::initializer_list<as_value> args = {}) {
        return qxtest::CallNative(env, native, args);
    }

    // Declared first and therefore destroyed last, so the folder outlives the other members.
    qxtest::TempDir documents;
    std::shared_ptr<platform::store::RecordingStoreBackend> backend;
    Profile profile;
    EventManager* events = nullptr;
    CareerManager* career = nullptr;
    swfplayer::smart_ptr<swfplayer::player> player;
    // Owned by the fixture through a plain pointer; TearDown deletes it.
    swfplayer::as_environment* env = nullptr;
};

// No events or cups are loaded here, so the career adds nothing and the star total equals the
// profile's 17 extra stars.
TEST_F(StoreNativesTest, MoneyAndStarsComeFromTheProfileAndTheCareer) {
    profile.m_money = 123456;
    profile.m_extraStars = 17;
    EXPECT_EQ(Call(NativeGetMoney).to_number(), 123456);
    EXPECT_EQ(Call(NativeGetStars).to_number(), 17);
}

TEST_F(StoreNativesTest, StarUnlockNeedsFifteenPerFiveAndAtLeastTen) {
    struct Row {
        int preValue;
        int stars;
        int expected;
    };
    // The price is 15 for each full 5 of the stored value, less the stars owned, and at least 10.
    // 44 has 8 full fives, so 120 - 100 = 20; 45 has 9, so 135 - 100 = 35. 40 with 115 stars
    // leaves 5 and 40 with 200 leaves -80, and both are raised to 10.
    const Row rows[] = {{40, 100, 20}, {40, 115, 10}, {44, 100, 20}, {45, 100, 35}, {0, 0, 10}, {4, 0, 10}, {40, 200, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.preValue << " " << row.stars);
        profile.m_extraStars = row.stars;
        Call(NativeSetStarPreValue, {as_value(row.preValue)});
        EXPECT_EQ(sStarPreValue, row.preValue);
        EXPECT_EQ(Call(NativeBuyStarUnlock).to_number(), row.expected);
    }
    // A fraction is cut toward zero; no argument reads as 0.
    Call(NativeSetStarPreValue, {as_value(19.9)});
    EXPECT_EQ(sStarPreValue, 19);
    // The global still holds 19 from the call before, so reading 0 afterwards proves that the
    // missing argument was written as 0 and not skipped.
    Call(NativeSetStarPreValue);
    EXPECT_EQ(sStarPreValue, 0);
}

TEST_F(StoreNativesTest, TrackingSetsThePurchaseSourceForTheTwoStoreEntries) {
    struct Row {
        int value;
        int sourceBefore;
        int sourceAfter;
    };
    // Only 1798 and 1797 change the source, to 1786 and 1785. The last two rows start from a
    // nonzero source to show that other values leave it as it was.
    const Row rows[] = {{1798, 0, 1786}, {1797, 5, 1785}, {1790, 1777, 1777}, {0, 9, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        sPurchaseSource = row.sourceBefore;
        // A new recorder for each row, so the check for exactly one call counts this row alone.
        TrackingRecorder recorder;
        Call(NativeSendTracking, {as_value(row.value)});
        EXPECT_EQ(sPurchaseSource, row.sourceAfter);
        // Stops here when nothing was recorded, because the next lines index into the list.
        ASSERT_EQ(recorder.Calls().size(), 1u);
        EXPECT_EQ(recorder.Calls()[0].eventId, 1661);
        ASSERT_EQ(recorder.Calls()[0].values.size(), 2u);
        EXPECT_EQ(recorder.Calls()[0].values[0].i, 0);
        EXPECT_EQ(recorder.Calls()[0].values[1].i, row.value);
    }
    // Unlike the tracking native, this one stores its argument as the source without mapping it.
    Call(NativeSetPackLocation, {as_value(1783)});
    EXPECT_EQ(sPurchaseSource, 1783);
}

TEST_F(StoreNativesTest, MenuTrackingSendsTheValueAsSecondParameter) {
    TrackingRecorder recorder;
    SendMenuTrackingEvent(20236);
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_EQ(recorder.Calls()[0].eventId, 1661);
    EXPECT_EQ(recorder.Calls()[0].values[0].i, 0);
    EXPECT_EQ(recorder.Calls()[0].values[1].i, 20236);
}

TEST_F(StoreNativesTest, ServerItemNumbersChooseTheirProducts) {
    // Element numbers count within one kind, not over the whole list: 21 means the second money
    // pack although that is the fifth product here.
    Catalogue({kvPack("qx.starpack.10", 10), kvPack("qx.starpack.25", 25), kvPack("qx.starpack.60", 60),
               kvPack("qx.moneypack.50000", 50000), kvPack("qx.moneypack.150000", 150000),
               kvPack("qx.upgradepack", 0), kvPack("qx.sponsorpack", 0), kvPack("qx.decalpack", 0)},
              {});
    struct Row {
        int number;
        const char* id;
    };
    // Several products can be reached by two numbers: 12 and 2, 20 and 6, 25 and 30. An empty id
    // means that the number chooses no product.
    const Row rows[] = {
        {12, "qx.starpack.60"},   {2, "qx.starpack.60"},       {10, "qx.starpack.10"},     {0, "qx.starpack.10"},
        {20, "qx.moneypack.50000"}, {6, "qx.moneypack.50000"}, {21, "qx.moneypack.150000"}, {7, "qx.moneypack.150000"},
        {25, "qx.upgradepack"},   {30, "qx.upgradepack"},       {31, "qx.sponsorpack"},     {26, "qx.sponsorpack"},
        {27, "qx.decalpack"},
        // 10 to 19 are star slots first: 11 is the second star pack.
        {11, "qx.starpack.25"},
        {13, ""}, {32, "qx.decalpack"},
        // Elements the lists do not have, slot 5, slots past 13, negative numbers.
        {3, ""}, {8, ""}, {15, ""}, {5, ""}, {40, ""}, {14, ""}, {-1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(ServerItemIdForNumber(row.number), row.id);
    }
}

TEST_F(StoreNativesTest, ServerItemStartsThePurchaseInTheProfileLanguage) {
    // The platform list is empty, so this shows that a server item needs only the server list to
    // start a purchase.
    Catalogue({kvPack("qx.starpack.10", 10), kvPack("qx.starpack.25", 25), kvPack("qx.starpack.60", 60)}, {});
    ReadyStore();
    // Game language 3 (German) is store code 4, store language 3.
    profile.SetLanguage(3);
    Call(NativeSendServerItemId, {as_value(12)});
    EXPECT_EQ(g_storeLanguage, 3);
    // The chosen id has to reach two places, the pending item in the profile and the request to
    // the platform store.
    EXPECT_STREQ(profile.m_pendingItemId, "qx.starpack.60");
    EXPECT_EQ(Requested(), std::vector<std::string>{"qx.starpack.60"});
}

TEST_F(StoreNativesTest, ServerItemChoosingNothingStartsNothing) {
    Catalogue({kvPack("qx.starpack.10", 10)}, {});
    // One started store serves all three numbers, which works because none of them starts a
    // purchase.
    ReadyStore();
    for (int number : {15, 5, 40}) {
        SCOPED_TRACE(number);
        Call(NativeSendServerItemId, {as_value(number)});
        EXPECT_STREQ(profile.m_pendingItemId, "0");
        EXPECT_TRUE(Requested().empty());
    }
}

// The store is never made ready here, so the store language is set even when no purchase can
// follow.
TEST_F(StoreNativesTest, StoreLanguageCodesByGameLanguage) {
    Catalogue({kvPack("qx.starpack.10", 10)}, {});
    // English, French, German, Spanish, Italian, Japanese, Portuguese, Chinese, Korean.
    const int expected[9] = {0, 0, 3, 1, 2, 0, 4, 5, 0};
    for (int language = 1; language <= 9; ++language) {
        SCOPED_TRACE(language);
        profile.SetLanguage(language);
        // -1 is no expected code. Without it, a call that left the global alone would pass
        // wherever two neighbours share a code, as English and French do.
        g_storeLanguage = -1;
        Call(NativeSendServerItemId, {as_value(0)});
        EXPECT_EQ(g_storeLanguage, expected[language - 1]);
    }
}

TEST_F(StoreNativesTest, BuyingAPlatformProductReportsItThenStartsIt) {
    Catalogue({kvPack("qx.moneypack.50000", 50000), kvPack("qx.moneypack.150000", 150000)},
              {skPack("qx.moneypack.50000", 0.99), skPack("qx.moneypack.150000", 1.99), skPack("qx.starpack.10", 0.99),
               skPack("qx.upgradepack", 2.99)});
    ReadyStore();
    // Set by hand so that the third value of the report can be recognised.
    sPurchaseSource = 1786;
    TrackingRecorder recorder;
    Call(NativeBuyAStoreItem, {as_value("money"), as_value(1)});
    ASSERT_EQ(recorder.Calls().size(), 1u);
    // The report carries 0, the product id as text and the purchase source, in that order.
    const TrackingRecorder::Call& report = recorder.Calls()[0];
    EXPECT_EQ(report.eventId, 20225);
    ASSERT_EQ(report.values.size(), 3u);
    EXPECT_EQ(report.values[0].i, 0);
    EXPECT_EQ(report.values[1].text, "qx.moneypack.150000");
    EXPECT_EQ(report.values[2].i, 1786);
    EXPECT_STREQ(profile.m_pendingItemId, "qx.moneypack.150000");
    EXPECT_EQ(Requested(), std::vector<std::string>{"qx.moneypack.150000"});
}

TEST_F(StoreNativesTest, BuyingChoosesByKindAndRefusesIndexesOutsideTheList) {
    // The server list stays empty: this native chooses from the platform list. The index counts
    // within the kind, so "stars" 1 is the third product of the list.
    Catalogue({}, {skPack("qx.moneypack.50000", 0.99), skPack("qx.starpack.10", 0.99), skPack("qx.starpack.25", 1.99),
                   skPack("qx.upgradepack", 2.99), skPack("qx.decalpack", 1.99)});
    struct Row {
        const char* kind;
        double index;
        const char* id;  // empty: nothing reported, nothing started
    };
    // 0.7 is cut to 0. Kinds must match exactly, so "Stars" finds nothing, and an index below 0 or
    // past the kind's last product is refused.
    const Row rows[] = {
        {"stars", 1, "qx.starpack.25"}, {"stars", 0.7, "qx.starpack.10"}, {"special", 1, "qx.decalpack"},
        {"money", 0, "qx.moneypack.50000"}, {"stars", 2, ""}, {"stars", -1, ""}, {"money", -5, ""},
        {"cash", 0, ""}, {"", 0, ""}, {"Stars", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.kind << ":" << row.index);
        // A purchase started by an earlier row must not count for this one, so each row begins
        // with a stopped store, no recorded requests and no pending item.
        SK_Shutdown();
        backend->requests.clear();
        std::snprintf(profile.m_pendingItemId, sizeof profile.m_pendingItemId, "0");
        ReadyStore();
        TrackingRecorder recorder;
        Call(NativeBuyAStoreItem, {as_value(row.kind), as_value(row.index)});
        if (*row.id) {
            ASSERT_EQ(recorder.Calls().size(), 1u);
            EXPECT_EQ(recorder.Calls()[0].values[1].text, row.id);
            EXPECT_STREQ(profile.m_pendingItemId, row.id);
            EXPECT_EQ(Requested(), std::vector<std::string>{row.id});
        } else {
            EXPECT_TRUE(recorder.Calls().empty());
            EXPECT_STREQ(profile.m_pendingItemId, "0");
            EXPECT_TRUE(Requested().empty());
        }
    }
}

TEST_F(StoreNativesTest, BuyingMakesTheCatalogueAndAsksForItsListsFirst) {
    int listRequests = 0;
    // Stands in for the sending of the list request and reports success. It refers to a local
    // counter, so it is only good during the test body; TearDown resets the hooks.
    GetStoreHooks().sendProductDataLink = [&] {
        ++listRequests;
        return true;
    };
    ASSERT_EQ(IAPToolsManager::m_pInstance, nullptr);
    TrackingRecorder recorder;
    Call(NativeBuyAStoreItem, {as_value("stars"), as_value(0)});
    ASSERT_NE(IAPToolsManager::m_pInstance, nullptr);
    EXPECT_EQ(IAPToolsManager::m_pInstance->KVstatus, kListRequested);
    EXPECT_EQ(listRequests, 1);
    // The purchase itself is not reported, because there is no list yet to choose a product from.
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(SplashRelease, GoesToTheUpdateOfferOnlyForANewerVersion) {
    struct Row {
        const char* current;
        const char* latest;
        const char* stored;
        bool notice;
        int state;
    };
    // State 6 needs a latest version newer than both the current and the stored one. Otherwise the
    // notice decides: 7 with it, 5 without. 1.0.1 over a stored 1.0.2 is no offer, while 1.0.0a
    // counts as newer than 1.0.0.
    const Row rows[] = {
        {"1.0.0", "", "", false, 5},          {"1.0.0", "", "", true, 7},
        {"1.0.0", "1.0.1", "1.0.0", false, 6}, {"1.0.0", "1.0.1", "1.0.1", false, 5},
        {"1.0.0", "1.0.1", "1.0.2", true, 7},  {"1.0.1", "1.0.0", "", false, 5},
        {"1.0.0", "1.0.0", "", true, 7},       {"1.0.0", "1.0.0a", "1.0.0", false, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.current << " " << row.latest << " " << row.stored);
        EXPECT_EQ(SplashReleaseState(row.current, row.latest, row.stored, row.notice), row.state);
    }
}

TEST_F(StoreNativesTest, SetStateOpensTheCup) {
    ASSERT_TRUE(careertest::loadEvents(*events, {careertest::event(1), careertest::event(2)}));
    ASSERT_TRUE(careertest::loadCups(*career, {careertest::cup(1, 0, 0, {1}), careertest::cup(2, 0, 0, {2})}));
    // Set to 0 explicitly, so that state 1 afterwards can only come from the native.
    career->SetCupState(1, 0);
    Call(NativeSetState, {as_value(1)});
    EXPECT_TRUE(career->IsCupState(1, 1));
    // A cup the table does not have changes nothing.
    Call(NativeSetState, {as_value(7)});
    EXPECT_TRUE(career->IsCupState(1, 1));
}

} // namespace

} // namespace store_natives_test
