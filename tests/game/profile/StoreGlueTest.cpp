// The store glue inside a running game object: delivery per pack kind into the profile, the
// screens each delivery refreshes, the purchase source codes, the pending item id, delivery
// exactly once per transaction (ledger, restart, a process killed between its two saves), the
// ledger's file, and the store watchdog as a table of frames.
#include "game/profile/CareerTestSupport.h"
#include "game/profile/ProfileGameFixture.h"

#include "profile/CStoreFacade.h"
#include "profile/GameTracking.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "profile/ProfileManager.h"
#include "profile/SaveFile.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/StoreLedger.h"
#include "profile/StoreLog.h"
#include "profile/StoreWatchdog.h"

#include "core/ItemManagers.h"
#include "platform/device/Documents.h"
#include "platform/net/Connectivity.h"
#include "platform/store/LocalStore.h"
#include "support/HelperProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace store_glue_test {

namespace {

using careertest::cup;
using careertest::event;

constexpr const char* kStars3 = "com.quorvex.starpack3";
constexpr const char* kStars10 = "com.quorvex.starpack10";
constexpr const char* kMoney = "com.quorvex.moneypack500";
constexpr const char* kUpgrade = "com.quorvex.upgradepack";
constexpr const char* kSponsor = "com.quorvex.sponsorpack";
constexpr const char* kDecal = "com.quorvex.decalpack";

KV_PRODUCT Pack(const char* id, int32_t amount) {
    KV_PRODUCT p;
    p.id = id;
    p.amount = amount;
    return p;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StoreGlueTest : public ProfileGameFixture {
protected:
    void SetUp() override {
        ProfileGameFixture::SetUp();
        if (HasFatalFailure()) return;
        game->GetSponsorMng()->Init();
        game->GetTuningManager()->Init();
        game->GetDecalsManager()->Init();
        // Events 3, 4, 8, ... 54 locked, except 9 which the table lacks; three cups waiting for
        // one star more than the player has.
        std::vector<EventRecord> events = {event(0, 1)};
        for (int k = 0; k <= 10; ++k)
            for (int id : {5 * k + 3, 5 * k + 4})
                if (id != 9) events.push_back(event(id, 0));
        ASSERT_TRUE(careertest::loadEvents(*game->GetEventManager(), events));
        game->GetProfileManager()->SelectSlot(1);
        ResetIAPGlue();
        ResetStoreHooks();
        IAPGlue::InstallStoreHooks();
        GetStoreHooks().currentStateId = [this] { return stateId; };
        GetStoreHooks().hideStoreWaitAlert = [this] { ++waitHidden; };
        SetStoreLogSink([this](const std::string& line) { log.push_back(line); });
        IAPGlueScreens& screens = GetIAPGlueScreens();
        screens = IAPGlueScreens();
        screens.refreshCarPanel = [this] { calls.push_back("refreshCarPanel"); };
        screens.buyShownCar = [this] { calls.push_back("buyShownCar"); };
        screens.refreshDecalPanel = [this] { calls.push_back("refreshDecalPanel"); };
        screens.callRoot = [this](const char* m) { calls.push_back(std::string("_root.") + m); };
        screens.openUnlocks = [this](int32_t back) { calls.push_back("unlocks " + std::to_string(back)); };
        catalogue = IAPToolsManager::Get();
        for (const KV_PRODUCT& p : {Pack(kStars3, 3), Pack(kStars10, 10), Pack(kMoney, 500), Pack(kUpgrade, 1),
                                    Pack(kSponsor, 1), Pack(kDecal, 1)})
            catalogue->m_aKVProducts.push_back(p);
        catalogue->KVstatus = kListObtained;
        catalogue->SKstatus = kListObtained;
    }
    void TearDown() override {
        GetIAPGlueScreens() = IAPGlueScreens();
        ResetStoreHooks();
        SetStoreLogSink({});
        g_deliveryTransactionId.clear();
        ResetIAPGlue();
        ProfileGameFixture::TearDown();
    }

    Profile& P() { return *GetCurrentProfile(); }
    void Pending(const char* id) { std::snprintf(P().m_pendingItemId, sizeof P().m_pendingItemId, "%s", id); }
    void LoadCups(int32_t starsNeeded) {
        ASSERT_TRUE(careertest::loadCups(*game->GetCareerManager(),
                                         {cup(0, 2, 0, {0}), cup(1, 0, starsNeeded, {0}), cup(2, 0, starsNeeded, {0}),
                                          cup(3, 0, starsNeeded, {0})}));
    }
    int CupsOpen() {
        int n = 0;
        for (int i = 1; i <= 3; ++i) n += game->GetCareerManager()->GetCupState(i) != 0;
        return n;
    }
    int32_t EventState(int32_t id) {
        EventManager* events = game->GetEventManager();
        return events->GetEventState(events->FindEvent(id));
    }
    // The saved profile file read back.
    Profile Saved() {
        Profile saved;
        const std::vector<uint8_t> bytes = ReadAll(ProfileManager::GetSaveFilePath(1));
        profilesave::ReadContext context;
        EXPECT_TRUE(profilesave::ReadFile(bytes.data(), bytes.size(), saved, context).ok);
        return saved;
    }
    void Deliver(const char* transaction) {
        g_deliveryTransactionId = transaction;
        IAPGlue::DeliverPendingItem();
        g_deliveryTransactionId.clear();
    }
    // Delivers the transaction in a child process, which the armed hook kills; the parent waits
    // for it to die by the signal.
    void DeliverInKilledChild(const char* transaction, const std::function<void()>& arm) {
        std::fflush(nullptr);
        const pid_t child = qxtest::forkHelper();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TrackingRecorder quiet;
            arm();
            Deliver(transaction);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
    }
    // The restart after a kill: the profile as saved, a fresh glue, the ledger loaded.
    void Restart(const Profile& saved) {
        static_cast<ProfileRecord&>(P()) = static_cast<const ProfileRecord&>(saved);
        ResetIAPGlue();
        IAPGlue::LoadLedger();
    }

    IAPToolsManager* catalogue = nullptr;
    int stateId = 5;
    int waitHidden = 0;
    std::vector<std::string> calls;
    std::vector<std::string> log;
};

struct StarRow {
    const char* pack;
    int32_t amount;
    int32_t startStars;
    int32_t lastK; // events 5k+3 and 5k+4 open up to this k
};

class StoreGlueStarTest : public StoreGlueTest, public ::testing::WithParamInterface<StarRow> {};

TEST_P(StoreGlueStarTest, StarPackAddsItsStarsOneByOneAndOpensEventsByStarTotal) {
    const StarRow row = GetParam();
    LoadCups(row.startStars + 1);
    P().m_extraStars = row.startStars;
    Pending(row.pack);
    stateId = 24;
    TrackingRecorder tracking;
    IAPGlue::DeliverPendingItem();

    EXPECT_EQ(P().m_extraStars, row.startStars + row.amount);
    // One cup a check: all three open only when each star was checked.
    EXPECT_EQ(CupsOpen(), 3);
    for (int k = 0; k <= 10; ++k)
        for (int id : {5 * k + 3, 5 * k + 4})
            if (id != 9) EXPECT_EQ(EventState(id), k <= row.lastK ? 1 : 0) << "event " << id;
    EXPECT_STREQ(P().m_pendingItemId, "0");
    EXPECT_STREQ(Saved().m_pendingItemId, "0");
    EXPECT_EQ(Saved().m_extraStars, row.startStars + row.amount);
    EXPECT_EQ(calls, std::vector<std::string>{"unlocks 24"});
    const TrackingRecorder::Call* sent = nullptr;
    for (const auto& call : tracking.Calls())
        if (call.eventId == 1656) sent = &call;
    ASSERT_NE(sent, nullptr);
    ASSERT_GE(sent->values.size(), 6u);
    EXPECT_EQ(sent->values[0].text, row.pack);
    EXPECT_EQ(sent->values[1].i, 1782);
    EXPECT_EQ(sent->values[3].i, row.startStars + row.amount);
    EXPECT_EQ(sent->values[5].i, row.amount);
}

INSTANTIATE_TEST_SUITE_P(Packs, StoreGlueStarTest,
                         ::testing::Values(StarRow{kStars3, 3, 0, 0},     // 3 stars: events 3, 4
                                           StarRow{kStars3, 3, 12, 1},    // 15: also 8 (9 is missing)
                                           StarRow{kStars3, 3, 147, 10},  // 150: up to 53 and 54
                                           StarRow{kStars10, 10, 200, 10} // never past k = 10
                                           ));

TEST_F(StoreGlueTest, StarPackWithoutUnlockStaysOnTheScreen) {
    LoadCups(1000);
    Pending(kStars3);
    IAPGlue::DeliverPendingItem();
    EXPECT_EQ(P().m_extraStars, 3);
    EXPECT_EQ(CupsOpen(), 0);
    EXPECT_EQ(EventState(3), 0);
    EXPECT_TRUE(calls.empty());
}

struct MoneyRow {
    int32_t state;
    int32_t money;
    int32_t carPrice;
    int32_t moneyAfter;
    std::vector<std::string> calls;
};

class StoreGlueMoneyTest : public StoreGlueTest, public ::testing::WithParamInterface<MoneyRow> {};

TEST_P(StoreGlueMoneyTest, MoneyPackAddsSaturatingAndBuysTheShowroomCarItCovers) {
    const MoneyRow& row = GetParam();
    stateId = row.state;
    P().m_money = row.money;
    catalogue->m_carPrice = row.carPrice;
    Pending(kMoney);
    IAPGlue::DeliverPendingItem();
    EXPECT_EQ(P().m_money, row.moneyAfter);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(catalogue->m_carPrice, 0);
    EXPECT_STREQ(Saved().m_pendingItemId, "0");
    EXPECT_EQ(Saved().m_money, row.moneyAfter);
}

INSTANTIATE_TEST_SUITE_P(
    States, StoreGlueMoneyTest,
    ::testing::Values(MoneyRow{14, 600, 1000, 1100, {"refreshCarPanel", "buyShownCar"}},
                      MoneyRow{14, 100, 1000, 600, {"refreshCarPanel"}}, // still short: price forgotten
                      MoneyRow{14, 100, 0, 600, {"refreshCarPanel"}},
                      MoneyRow{17, 100, 0, 600, {"_root.init_tunning_shop", "_root.setCareerStuff"}},
                      MoneyRow{5, INT32_MAX - 5, 0, INT32_MAX, {}}));

struct ContentPackRow {
    const char* pack;
    int64_t trackedItem;
    std::vector<std::string> calls;
};

class StoreGlueContentPackTest : public StoreGlueTest, public ::testing::WithParamInterface<ContentPackRow> {};

TEST_P(StoreGlueContentPackTest, UpgradeSponsorAndDecalPacksUnlockAllAndCallTheirMovies) {
    const ContentPackRow& row = GetParam();
    Pending(row.pack);
    TrackingRecorder tracking;
    IAPGlue::DeliverPendingItem();
    EXPECT_EQ(game->GetTuningManager()->AreAllUnlocked(), row.pack == kUpgrade);
    EXPECT_EQ(game->GetSponsorMng()->AreAllUnlocked(), row.pack == kSponsor);
    EXPECT_EQ(game->GetDecalsManager()->AreAllUnlocked(), row.pack == kDecal);
    EXPECT_EQ(calls, row.calls);
    ASSERT_FALSE(tracking.Calls().empty());
    EXPECT_EQ(tracking.Calls().back().eventId, 1656);
    EXPECT_EQ(tracking.Calls().back().values[0].i, row.trackedItem);
    EXPECT_STREQ(P().m_pendingItemId, "0");
}

INSTANTIATE_TEST_SUITE_P(
    Packs, StoreGlueContentPackTest,
    ::testing::Values(
        ContentPackRow{kUpgrade, 1778, {"_root.setUpgradeButton", "_root.init_tunning_shop", "_root.checkUnlockTuning"}},
        ContentPackRow{kSponsor,
                   1777,
                   {"_root.setUpgradeButton", "_root.checkUnlockSponsor", "_root.enableSponsorArrows",
                    "_root.init_sponsor"}},
        ContentPackRow{kDecal, 1779, {"_root.setUpgradeButton", "_root.hideDecalBtn", "refreshDecalPanel"}}));

class StoreGlueNothingTest : public StoreGlueTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoreGlueNothingTest, NothingPendingOrAnUnknownIdDeliversNothingButSaves) {
    P().m_money = 100;
    Pending(GetParam());
    std::remove(ProfileManager::GetSaveFilePath(1).c_str());
    Deliver("T-nothing");
    EXPECT_EQ(P().m_money, 100);
    EXPECT_EQ(P().m_extraStars, 0);
    EXPECT_STREQ(Saved().m_pendingItemId, GetParam());
    EXPECT_GE(waitHidden, 1);
}

INSTANTIATE_TEST_SUITE_P(Ids, StoreGlueNothingTest, ::testing::Values("0", "com.quorvex.unknown"));

TEST_F(StoreGlueTest, DeliveryWaitsForThePlatformListAndHappensWhenItCompletes) {
    catalogue->SKstatus = kListRequested;
    Pending(kMoney);
    Deliver("T-wait");
    EXPECT_EQ(P().m_money, 0);
    EXPECT_TRUE(catalogue->m_bDeliverWhenReady);
    EXPECT_STREQ(P().m_pendingItemId, kMoney);

    catalogue->onAllSKProductsObtained();
    EXPECT_EQ(P().m_money, 500);
    EXPECT_STREQ(P().m_pendingItemId, "0");
    // The postponed delivery was recorded under its transaction.
    StoreLedger ledger;
    ASSERT_TRUE(ledger.Load());
    EXPECT_TRUE(ledger.IsDelivered("T-wait"));
}

TEST_F(StoreGlueTest, PurchaseSourceByStateAndANativesCodeUsedOnce) {
    const std::pair<int, int> table[] = {{14, 1787}, {16, 1787}, {17, 1785}, {22, 1781}, {24, 1782}, {26, 1780},
                                         {29, 1780}, {27, 1784}, {28, 1784}, {5, 0},     {23, 0}};
    for (auto [state, code] : table) EXPECT_EQ(PurchaseSourceForState(state), code) << state;
    game->m_bStoreTabFlag = true;
    EXPECT_EQ(PurchaseSourceForState(24), 1783);
    game->m_bStoreTabFlag = false;

    TrackingRecorder tracking;
    stateId = 22;
    sPurchaseSource = 1784;
    Pending(kMoney);
    IAPGlue::DeliverPendingItem();
    Pending(kMoney);
    IAPGlue::DeliverPendingItem();
    std::vector<int64_t> sources;
    for (const auto& call : tracking.Calls())
        if (call.eventId == 1656) sources.push_back(call.values[1].i);
    EXPECT_EQ(sources, (std::vector<int64_t>{1784, 1781}));
    EXPECT_EQ(sPurchaseSource, 0);
}

TEST_F(StoreGlueTest, StoreLanguageFromTheLanguageCode) {
    const std::pair<int, int> table[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 0}, {8, 0}, {-3, 0}};
    for (auto [code, language] : table) {
        IAPGlue::SetStoreLanguage(code);
        EXPECT_EQ(g_storeLanguage, language) << code;
    }
}

// The glue inside the store facade: a ready store, the recording platform store.
class StoreGlueFacadeTest : public StoreGlueTest {
protected:
    void SetUp() override {
        StoreGlueTest::SetUp();
        if (HasFatalFailure()) return;
        network = std::make_shared<platform::net::ScriptedConnectivityBackend>();
        network->linkLocal = true;
        platform::net::setConnectivityBackend(network);
        backend = std::make_shared<platform::store::RecordingStoreBackend>();
        platform::store::setStoreBackend(backend);
        IAPGlue::CreateStore();
    }
    void TearDown() override {
        SK_Shutdown();
        platform::store::setStoreBackend(nullptr);
        platform::net::setConnectivityBackend(nullptr);
        StoreGlueTest::TearDown();
    }
    std::shared_ptr<platform::net::ScriptedConnectivityBackend> network;
    std::shared_ptr<platform::store::RecordingStoreBackend> backend;
};

TEST_F(StoreGlueFacadeTest, PendingIdOnlyInTheReadyStateAndNeverCut) {
    const std::string longest(127, 'p'), tooLong(128, 'p');
    // Asking for the product list leaves the ready state.
    ASSERT_TRUE(IAPGlue::RequestProducts());
    ASSERT_EQ(IAPGlue::GetStoreState(), kStoreRequesting);
    EXPECT_FALSE(IAPGlue::SetPendingItemId(kMoney));
    EXPECT_STREQ(P().m_pendingItemId, "0");

    IAPGlue::SetStoreReady(false);
    ASSERT_EQ(IAPGlue::GetStoreState(), kStoreReady);
    log.clear();
    EXPECT_FALSE(IAPGlue::SetPendingItemId(tooLong.c_str()));
    EXPECT_STREQ(P().m_pendingItemId, "0");
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("IAPGlue", 0) != 0; }),
              log.end());
    EXPECT_EQ(log, std::vector<std::string>{"IAPGlue: an item id of 128 characters is not bought (at most 127)"});
    const size_t asked = backend->requests.size();
    EXPECT_FALSE(IAPGlue::SetPendingItemId(tooLong.c_str()));
    EXPECT_EQ(backend->requests.size(), asked);

    EXPECT_TRUE(IAPGlue::SetPendingItemId(longest.c_str()));
    EXPECT_EQ(std::string(P().m_pendingItemId), longest);
    EXPECT_EQ(std::string(Saved().m_pendingItemId), longest);
    EXPECT_TRUE(IAPGlue::HasPendingItem());
    ASSERT_EQ(backend->requests.size(), asked + 1);
    EXPECT_EQ(backend->requests.back().ids, std::vector<std::string>{longest});
}

TEST_F(StoreGlueTest, SameTransactionDeliveredOnceThroughPurchaseRestoreAndResume) {
    LoadCups(1000);
    Pending(kStars3);
    Deliver("T-1");
    EXPECT_EQ(P().m_extraStars, 3);
    // Restored: the same transaction again, its product pending once more.
    Pending(kStars3);
    Deliver("T-1");
    EXPECT_EQ(P().m_extraStars, 3);
    EXPECT_STREQ(P().m_pendingItemId, "0");
    // A new run: the ledger read from its file, the purchase resumed.
    ResetIAPGlue();
    IAPGlue::LoadLedger();
    Pending(kStars3);
    Deliver("T-1");
    EXPECT_EQ(P().m_extraStars, 3);
    EXPECT_EQ(Saved().m_extraStars, 3);
    // Another transaction of the same pack is delivered.
    Pending(kStars3);
    Deliver("T-2");
    EXPECT_EQ(P().m_extraStars, 6);
}

TEST_F(StoreGlueTest, ProcessKilledBetweenProfileSaveAndLedgerSaveDeliversNothingMoreAfterRestart) {
    LoadCups(1000);
    Pending(kStars3);
    game->GetProfileManager()->Save();
    DeliverInKilledChild("T-kill", [] { GetIAPGlueScreens().afterDeliverySave = [] { raise(SIGKILL); }; });
    if (HasFatalFailure()) return;

    // The restart: profile and ledger as the killed run left them.
    const Profile saved = Saved();
    EXPECT_EQ(saved.m_extraStars, 3);
    EXPECT_STREQ(saved.m_pendingItemId, "0");
    Restart(saved);
    StoreLedger onDisk;
    ASSERT_TRUE(onDisk.Load());
    EXPECT_TRUE(onDisk.IsDelivered("T-kill"));
    // The platform hands the unfinished transaction over again, even with its product pending.
    Pending(kStars3);
    Deliver("T-kill");
    EXPECT_EQ(P().m_extraStars, 3);
}

TEST_F(StoreGlueTest, ProcessKilledBeforeTheProfileSaveDeliversAfterRestart) {
    LoadCups(1000);
    Pending(kStars3);
    game->GetProfileManager()->Save();
    DeliverInKilledChild("T-early", [] {
        // Writes: the profile and its copy naming the item, the ledger's prepared entry, then the
        // delivered profile, killed as it opens.
        static int writes = 0;
        platform::device::setDurableFaultHook([](platform::device::DurableStep step, int) {
            if (step == platform::device::DurableStep::Open && ++writes == 4) raise(SIGKILL);
            return 0;
        });
    });
    if (HasFatalFailure()) return;

    const Profile saved = Saved();
    EXPECT_EQ(saved.m_extraStars, 0);
    EXPECT_STREQ(saved.m_pendingItemId, kStars3);
    Restart(saved);
    Deliver("T-early");
    EXPECT_EQ(P().m_extraStars, 3);
}

TEST(StoreLedgerTest, EncodesDecodesAndRefusesDamagedFiles) {
    StoreLedger ledger;
    ASSERT_TRUE(ledger.Prepare("T1", "com.quorvex.starpack3"));
    ASSERT_TRUE(ledger.Prepare("T2", "com.quorvex.moneypack500"));
    ledger.MarkDelivered("T1");
    EXPECT_FALSE(ledger.Prepare("", "x"));
    EXPECT_FALSE(ledger.Prepare(std::string(128, 'a'), "x"));
    const std::vector<uint8_t> bytes = ledger.Encode();
    StoreLedger back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size()));
    ASSERT_EQ(back.Entries().size(), 2u);
    EXPECT_TRUE(back.IsDelivered("T1"));
    EXPECT_FALSE(back.IsDelivered("T2"));
    EXPECT_EQ(back.Find("T2")->productId, "com.quorvex.moneypack500");

    struct Bad {
        const char* why;
        std::vector<uint8_t> bytes;
    };
    std::vector<Bad> bad = {{"empty", {}}, {"magic", bytes}, {"cut", bytes}, {"trailing", bytes},
                            {"state", bytes}, {"twice", {}}};
    bad[1].bytes[0] = 'X';
    bad[2].bytes.pop_back();
    bad[3].bytes.push_back(0);
    bad[4].bytes[6] = 7;
    {
        StoreLedger twice;
        twice.Prepare("T1", "a");
        std::vector<uint8_t> b = twice.Encode();
        b[5] = 2;
        b.insert(b.end(), b.begin() + 6, b.end());
        bad[5].bytes = b;
    }
    for (const Bad& b : bad) {
        StoreLedger keep = back;
        std::string error;
        EXPECT_FALSE(keep.Decode(b.bytes.data(), b.bytes.size(), &error)) << b.why;
        EXPECT_FALSE(error.empty()) << b.why;
        EXPECT_EQ(keep.Entries().size(), 2u) << b.why; // a refused file changes nothing
    }
}

TEST(StoreLedgerTest, BoundedOldestGoFirstAndSettlingFollowsTheProfile) {
    StoreLedger ledger;
    for (size_t i = 0; i < StoreLedger::kMaxEntries + 5; ++i) {
        ledger.Prepare("T" + std::to_string(i), "p");
        ledger.MarkDelivered("T" + std::to_string(i));
    }
    EXPECT_EQ(ledger.Entries().size(), StoreLedger::kMaxEntries);
    EXPECT_EQ(ledger.Find("T4"), nullptr);
    EXPECT_TRUE(ledger.IsDelivered("T5"));

    StoreLedger settle;
    settle.Prepare("A", "pack.a");
    settle.Prepare("B", "pack.b");
    EXPECT_TRUE(settle.Settle("pack.a"));
    EXPECT_EQ(settle.Find("A"), nullptr); // still pending in the profile: never delivered
    EXPECT_TRUE(settle.IsDelivered("B"));
    EXPECT_FALSE(settle.Settle("pack.a"));
}

TEST(StoreLedgerTest, DamagedFileIsKeptAsideAndReadAsEmpty) {
    qxtest::TempDir documents;
    platform::device::setDocumentsPath(documents.path().string());
    {
        std::ofstream out(StoreLedger::FilePath(), std::ios::binary);
        out << "QXLG\x01\x05garbage";
    }
    StoreLedger ledger;
    std::string error;
    EXPECT_FALSE(ledger.Load(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(ledger.Entries().empty());
    EXPECT_FALSE(ReadAll(StoreLedger::FilePath() + ".damaged").empty());
    ledger.Prepare("T", "p");
    ASSERT_TRUE(ledger.Save());
    StoreLedger back;
    ASSERT_TRUE(back.Load());
    EXPECT_NE(back.Find("T"), nullptr);
    platform::device::setDocumentsPath("");
}

// The watchdog against a recorded store.
class RecordedStore : public StoreWatchdogCalls {
public:
    bool IsStoreCreated() override { return created; }
    int32_t GetStoreState() override { return state; }
    int32_t GetStoreSubState() override { return subState; }
    bool HasPendingItem() override { return pending; }
    void SetStoreReady(bool clear) override { calls.push_back(clear ? "ready clear" : "ready keep"); }
    void CancelProductRequest(int32_t skip, bool alert) override {
        calls.push_back("cancel " + std::to_string(skip) + (alert ? " alert" : " quiet"));
    }
    void CancelPlatformList() override { calls.push_back("cancel list"); }
    void UpdateCatalogue() override { calls.push_back("update"); }
    void ShowPendingStoreAlert() override { calls.push_back("alert"); }

    bool created = true;
    int32_t state = 0;
    int32_t subState = 0;
    bool pending = false;
    std::vector<std::string> calls;
};

TEST(StoreWatchdogTest, FramesByStoreState) {
    using V = std::vector<std::string>;
    using Frames = std::vector<std::pair<int, int32_t>>; // (count, ms)
    const V timeout = {"ready clear", "cancel 1 alert", "cancel list"};
    const Frames threeMinutes = {{60, 3000}}, justOver = {{60, 3000}, {1, 1}};
    struct Row {
        const char* name;
        int32_t state, subState;
        bool pending;
        int32_t gameState;
        Frames frames;
        V calls;
        int32_t timerAfter;
    } rows[] = {
        {"requesting fires at 180001 ms", 2, 0, false, 5, justOver, timeout, 0},
        {"requesting at 180000 ms waits", 2, 0, false, 5, threeMinutes, {}, 180000},
        {"frames over 3000 ms not counted", 2, 0, false, 5, {{1, 3001}, {1, 100000}, {1, 3000}}, {}, 3000},
        {"on a store screen the catalogue updates", 2, 0, false, 24, justOver,
         {"ready clear", "cancel 1 alert", "cancel list", "update"}, 0},
        {"paying with an item pending", 5, 0, true, 5, justOver, timeout, 0},
        {"paying without an item", 5, 0, false, 5, justOver, {}, 0},
        {"ready without an item", 3, 0, false, 5, justOver, {}, 0},
        {"reporting with an item pending", 7, 0, true, 28, justOver,
         {"ready clear", "cancel 1 alert", "cancel list", "update"}, 0},
        {"another state with an item pending", 42, 0, true, 5, {{2, 1000}}, {}, 2000},
        {"initialising keeps the counter at 0", 1, 0, true, 5, justOver, {}, 0},
        {"delivered", 8, 0, true, 5, {{1, 16}}, {"ready clear"}, 0},
        {"error", -1, -3, false, 5, {{1, 16}}, {"ready clear", "cancel 1 quiet", "cancel list", "alert"}, 0},
        {"error not recorded keeps the pending item", -1, -8, false, 26, {{1, 16}},
         {"ready keep", "cancel 1 quiet", "cancel list", "update", "alert"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordedStore store;
        store.state = row.state;
        store.subState = row.subState;
        store.pending = row.pending;
        StoreWatchdog watchdog;
        for (auto [count, ms] : row.frames)
            for (int i = 0; i < count; ++i) watchdog.Step(ms, row.gameState, store);
        EXPECT_EQ(watchdog.timerMs, row.timerAfter);
        EXPECT_EQ(store.calls, row.calls);
    }
}

TEST(StoreWatchdogTest, StateChangeRestartsTheCounterAndNoStoreDoesNothing) {
    RecordedStore store;
    StoreWatchdog watchdog;
    store.state = 2;
    watchdog.Step(170000, 5, store);
    watchdog.Step(3000, 5, store);
    store.state = 3;
    store.pending = true;
    watchdog.Step(3000, 5, store); // the change restarts, then this frame counts
    EXPECT_EQ(watchdog.timerMs, 3000);
    EXPECT_TRUE(store.calls.empty());
    store.created = false;
    store.state = 8;
    watchdog.Step(16, 5, store);
    EXPECT_TRUE(store.calls.empty());
}

} // namespace

} // namespace store_glue_test
