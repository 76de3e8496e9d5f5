// The store glue behind the whole store: the local platform store and the loopback store server,
// a pack bought, its purchase restored and handed over again, delivered into the profile once.
#include "StoreTestSupport.h"

#include "profile/GameTracking.h"
#include "profile/IAPGlue.h"
#include "profile/ProfileManager.h"
#include "profile/StoreLedger.h"

#include "core/ItemManagers.h"

namespace store_glue_end_to_end_test {

using namespace store_test;

class StoreGlueEndToEndTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(SetStoreServer(server.Base()));
        profiles = ProfileManager::ManageInstance();
        profiles->SelectSlot(1);
        kits = TuningManager::ManageInstance();
        kits->Init();
        ResetIAPGlue();
        IAPGlue::InstallStoreHooks();
        auto local = std::make_shared<platform::store::LocalStoreBackend>();
        std::string error;
        ASSERT_TRUE(local->loadProductList(qxtest::sourceDir() + "/content/store/products.json", error)) << error;
        localStore = local;
        platform::store::setStoreBackend(local);
        IAPGlue::CreateStore();
        IAPToolsManager::Get()->initialise();
    }
    void TearDown() override {
        StoreFixture::TearDown();
        ResetIAPGlue();
        TuningManager::ManageInstance(true);
        ProfileManager::ManageInstance(true);
    }
    int Deliveries(const TrackingRecorder& tracking) const {
        int n = 0;
        for (const auto& call : tracking.Calls()) n += call.eventId == 1656;
        return n;
    }

    platform::clock::ManualTimeSource clock{NextStoreClockBase()};
    platform::clock::ScopedTimeSource scopedClock{&clock};
    StoreTestServer server;
    std::shared_ptr<platform::store::LocalStoreBackend> localStore;
    ProfileManager* profiles = nullptr;
    TuningManager* kits = nullptr;
};

TEST_F(StoreGlueEndToEndTest, BoughtThenRestoredWithTheProductPendingAgainDeliversOnce) {
    IAPToolsManager* catalogue = IAPToolsManager::m_pInstance;
    ASSERT_TRUE(PumpUntil([&] { return catalogue->SKstatus == kListObtained; }, &clock));
    TrackingRecorder tracking;
    IAPGlue::SetStoreReady(false);
    ASSERT_TRUE(IAPGlue::SetPendingItemId("qx.upgradepack"));
    ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreDelivered || SK_GetState() == kStoreError; }, &clock));
    ASSERT_EQ(SK_GetState(), kStoreDelivered);
    EXPECT_TRUE(kits->AreAllUnlocked());
    EXPECT_EQ(Deliveries(tracking), 1);
    EXPECT_STREQ(IAPGlue::GetPendingItemId(), "0");
    StoreLedger ledger;
    ASSERT_TRUE(ledger.Load());
    ASSERT_EQ(ledger.Entries().size(), 1u);
    const std::string purchase = ledger.Entries()[0].transactionId;
    EXPECT_TRUE(ledger.IsDelivered(purchase));

    // A profile that still names the pack (an older copy), then the platform's restore of it.
    std::snprintf(GetCurrentProfile()->m_pendingItemId, 128, "%s", "qx.upgradepack");
    IAPGlue::SetStoreReady(false);
    log.clear();
    Facade()->restoreAllTransactions();
    ASSERT_TRUE(PumpUntil([&] { return SK_GetState() == kStoreDelivered || SK_GetState() == kStoreError; }, &clock));
    EXPECT_EQ(Deliveries(tracking), 1);
    EXPECT_STREQ(IAPGlue::GetPendingItemId(), "0");
    EXPECT_TRUE(Logged("IAPGlue: transaction " + purchase + " was delivered before; finished without delivering"));
    EXPECT_TRUE(localStore->unfinished().empty());
}

// The local store alone (no store server) completes each purchase at once from its own receipt:
// packs bought one after the other each deliver what they hold, a one-time pack whose items the
// profile has is not bought again, and the next run (a store of its own, the ledger read again
// from the disk) delivers its purchases as well.
TEST_F(StoreGlueEndToEndTest, WithoutAStoreServerEveryPackBoughtInARowIsDelivered) {
    DecalsManager* decals = DecalsManager::ManageInstance();
    decals->Init();
    auto restartStore = [&] {
        StopStoreEngine();
        auto local = std::make_shared<platform::store::LocalStoreBackend>();
        std::string error;
        ASSERT_TRUE(local->loadProductList(qxtest::sourceDir() + "/content/store/products.json", error)) << error;
        localStore = local;
        platform::store::setStoreBackend(local);
        IAPGlue::CreateStore();
        IAPToolsManager::Get()->initialise();
        ASSERT_TRUE(PumpUntil([&] { return IAPToolsManager::m_pInstance->SKstatus == kListObtained; }, &clock));
    };
    // As the frame loop's watchdog leaves the store once a purchase is delivered.
    auto buy = [&](const char* id) {
        IAPGlue::SetStoreReady(true);
        if (!IAPGlue::SetPendingItemId(id)) return false;
        if (!PumpUntil([&] { return SK_GetState() == kStoreDelivered || SK_GetState() == kStoreError; }, &clock))
            return false;
        const bool delivered = SK_GetState() == kStoreDelivered;
        IAPGlue::SetStoreReady(true);
        return delivered;
    };
    ASSERT_TRUE(SetStoreServer(""));
    restartStore();
    TrackingRecorder tracking;
    Profile* profile = GetCurrentProfile();
    const int32_t money = profile->m_money;
    const int32_t stars = profile->m_extraStars;
    for (const char* pack : {"qx.moneypack.50000", "qx.starpack.10", "qx.upgradepack", "qx.decalpack"}) {
        SCOPED_TRACE(pack);
        EXPECT_TRUE(buy(pack));
        EXPECT_STREQ(IAPGlue::GetPendingItemId(), "0");
    }
    EXPECT_EQ(Deliveries(tracking), 4);
    EXPECT_EQ(profile->m_money, money + 50000);
    EXPECT_EQ(profile->m_extraStars, stars + 10);
    EXPECT_TRUE(kits->AreAllUnlocked());
    EXPECT_TRUE(decals->AreAllUnlocked());
    EXPECT_TRUE(localStore->unfinished().empty());
    StoreLedger ledger;
    ASSERT_TRUE(ledger.Load());
    ASSERT_EQ(ledger.Entries().size(), 4u);
    for (const StoreLedgerEntry& e : ledger.Entries()) EXPECT_TRUE(e.delivered) << e.transactionId;

    // Owned: not bought again, nothing asked of the platform store.
    EXPECT_TRUE(IAPGlue::IsPackOwned("qx.upgradepack"));
    EXPECT_FALSE(IAPGlue::IsPackOwned("qx.sponsorpack"));
    EXPECT_FALSE(IAPGlue::IsPackOwned("qx.moneypack.50000"));
    IAPGlue::SetStoreReady(true);
    EXPECT_FALSE(IAPGlue::SetPendingItemId("qx.upgradepack"));
    EXPECT_EQ(SK_GetState(), kStoreReady);
    EXPECT_TRUE(Logged("IAPGlue: qx.upgradepack is not bought again: everything in it is unlocked"));

    // The next run: its first purchase is its own, not one the ledger kept from this run.
    ResetIAPGlue();
    IAPGlue::LoadLedger();
    restartStore();
    EXPECT_TRUE(buy("qx.moneypack.50000"));
    EXPECT_EQ(Deliveries(tracking), 5);
    EXPECT_EQ(profile->m_money, money + 100000);
    DecalsManager::ManageInstance(true);
}

} // namespace store_glue_end_to_end_test
