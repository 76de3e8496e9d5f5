// Tuning kits and sponsors over a car catalogue without files (every parameter set by the test),
// the three item lists and text packs written by the content tool's writers: kit costs, the kit
// list, the statistics preview and its figures, the purchase, the sponsor browser and the
// locked-item flags, called as the tuning movies call them.
#include "menus/TuningKits.h"

#include "menus/CareerNatives.h"
#include "menus/TextManager.h"

#include "TextPackWriter.h"

#include "core/ItemManagers.h"
#include "net/CNetworkClock.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "race/CarManager.h"

#include "IReadFile.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "support/MemoryTextPacks.h"
#include "support/NativeCallSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace tuning_kits_test {

namespace {

using swfplayer::as_value;
using namespace textpacks;

// Only UK and FR are filled. The rows sit at fixed places in UPGRADES: for sponsor s the company
// is at 1 + s, the slogan at 8 + s, the brand at 15 + s and the two descriptions at 23 + 2s and 24
// + 2s; kit k is at 38 + k. Sponsor 3 thus has its first description at 29, and kit 9 its name at
// 47.
const char kTable[] =
    "pack\tindex\tname\tUK\tFR\tDE\tSP\tIT\tJP\tBR\tSC\tKR\n"
    "UPGRADES\t1\tCIE_0\tVoltara Energy\tVoltara Énergie\n"
    "UPGRADES\t4\tCIE_3\tArdent Motors\tArdent Moteurs\n"
    "UPGRADES\t6\tCIE_5\tIronvale Steel\tIronvale Acier\n"
    "UPGRADES\t8\tSLOGAN_0\tPower that lasts\tL'énergie\n"
    "UPGRADES\t11\tSLOGAN_3\tBorn to race\tNé pour courir\n"
    "UPGRADES\t15\tBRAND_0\tVoltara\tVoltara\n"
    "UPGRADES\t18\tBRAND_3\tArdent\tArdent\n"
    "UPGRADES\t23\tDESC_A0\tFirst of 0\tPremier 0\n"
    "UPGRADES\t24\tDESC_B0\tSecond of 0\tSecond 0\n"
    "UPGRADES\t29\tDESC_A3\tFirst of 3\tPremier 3\n"
    "UPGRADES\t30\tDESC_B3\tSecond of 3\tSecond 3\n"
    "UPGRADES\t38\tKIT_0\tEngine\tMoteur\n"
    "UPGRADES\t46\tKIT_8\tWeight\tPoids\n"
    "UPGRADES\t47\tKIT_9\tAero\tAéro\n"
    "General\t202\tKMH\tkm/h\tkm/h\n"
    "General\t203\tMPH\tmph\tmph\n"
    "General\t205\tHP\thp\tch\n"
    "General\t214\tCURRENCY\t$\t$\n"
    "General\t215\tSECONDS\ts\ts\n"
    "General\t216\tG\tg\tg\n"
    "MENU_TEXTS\t48\tBUY\tBuy this car for %s?\tAcheter pour %s ?\n";

constexpr int32_t kCar = 7;

// Gives each test fresh singletons, one car with known values and a script player to call natives
// through. Tests change car parameters, item states and the profile directly, then look at what
// the menu code makes of them.
class TuningKitsTest : public ::testing::Test {
protected:
    // The text packs come first, as Language needs them to load from. The three lists are created
    // and then given their states by Init, which leaves their items locked.
    void SetUp() override {
        texts = TextManager::CreateInstance();
        const std::string error = qxtest::ServeTextPacks(kTable, files, texts);
        ASSERT_TRUE(error.empty()) << error;
        Language(1);

        cars = CarManager::ManageInstance();
        // The opener finds no file, yet LoadCars still yields 45 cars. Their parameters are what
        // the test writes, so no game data can shift the expected numbers.
        cars->SetFileOpener([](const char*) -> zorvik::io::IReadFile* { return nullptr; });
        cars->LoadCars();
        ASSERT_EQ(cars->GetCarCount(), 45);
        // A fitted level of -1 means that the kit is not on the car; 0 to 2 are real levels.
        for (int k = 0; k < 10; ++k) cars->SetCarKitParam(kCar, k, -1);
        for (int m = 0; m < 6; ++m) {
            // Parameters 26 to 31 are the six ratings and 32 to 37 the figures shown beside them.
            // A figure of -1 means there is none, and the rating stands in for it.
            cars->SetCarParam(kCar, 26 + m, 100);
            cars->SetCarParam(kCar, 32 + m, -1);
        }
        tuning = TuningManager::ManageInstance();
        sponsors = SponsorMng::ManageInstance();
        decals = DecalsManager::ManageInstance();
        tuning->Init();
        sponsors->Init();
        decals->Init();
        // The source hands out the address of the fixture's own profile, so a test can change
        // money or units at any time and the next call sees it. TearDown has to clear it before
        // the fixture goes away.
        SetCurrentProfileSource([this] { return &profile; });
        profile.m_money = 0;
        profile.m_unitsKmh = 0;
        player = new swfplayer::player;
        env = new swfplayer::as_environment(player.get_ptr());
    }
    // The environment was built on the player, so it goes before the player is released. Clearing
    // the clock keeps a network game from one test out of the next, and destroying the singletons
    // does the same for item states and car parameters.
    void TearDown() override {
        delete env;
        player = nullptr;
        SetCurrentProfileSource(nullptr);
        CNetworkClock::SetInstance(nullptr);
        DestroySingletons<TuningManager, SponsorMng, DecalsManager, CarManager>();
        TextManager::DestroyInstance();
    }

    // Changing the index is not enough by itself: the pack is loaded again to get the texts of
    // that language. In these tests 1 gives English and 2 French.
    void Language(int language) {
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        ASSERT_EQ(texts->LoadPacks(1), 0);
    }
    // The tuning list is flat, three levels to a kit: level 1 of kit 3 is item 3 * 3 + 1 = 10.
    // State 1 is unlocked, 0 locked.
    void UnlockKit(int kit, std::initializer_list<int> levels) {
        for (int l : levels) tuning->SetItemState(3 * kit + l, 1);
    }

    as_value Call(void (*native)(const swfplayer::fn_call&), std::initializer_list<as_value> args = {}) {
        return qxtest::CallNative(env, native, args);
    }
    static std::string Text(const as_value& v) { return qxtest::NativeValueText(v); }
    static as_value Member(swfplayer::as_object* object, const char* name) {
        as_value v;
        object->get_member(name, &v);
        return v;
    }
    // The kit entries of a page as "iconID label [states]" lines.
    std::vector<std::string> Entries(int32_t page) {
        swfplayer::smart_ptr<swfplayer::as_array> array = new swfplayer::as_array(player.get_ptr());
        AppendKitEntries(kCar, page, *array, player.get_ptr());
        std::vector<std::string> out;
        for (int i = 0; i < array->size(); ++i) {
            swfplayer::as_object* entry = array->elements()[i].to_object();
            // The label is read with to_string because Text puts quotes around strings.
            out.push_back(Text(Member(entry, "iconID")) + " " + Member(entry, "label").to_string() + " " +
                          Text(Member(entry, "state")));
        }
        return out;
    }
    std::vector<int> States() {
        std::vector<int> out;
        for (int i = 0; i < 7; ++i) out.push_back(sponsors->GetItemState(i));
        return out;
    }
    // Slots behind the last listed sponsor read -1.
    std::vector<int> List() {
        std::vector<int> out;
        for (int i = 0; i < 7; ++i) out.push_back(sponsors->GetListed(i));
        return out;
    }

    // Kept as a member so that it outlives SetUp: Language loads packs again in the middle of a
    // test.
    std::map<std::string, std::string> files;
    TextManager* texts = nullptr;
    CarManager* cars = nullptr;
    TuningManager* tuning = nullptr;
    SponsorMng* sponsors = nullptr;
    DecalsManager* decals = nullptr;
    Profile profile{};
    swfplayer::smart_ptr<swfplayer::player> player;
    swfplayer::as_environment* env = nullptr;
};

} // namespace

// Ten kits at four to a page fill pages 0 and 1 and leave kits 8 and 9 for page 2. Pages on either
// side of that range add no entries.
TEST_F(TuningKitsTest, PagesHoldFourKitsAndTheLastTwo) {
    EXPECT_EQ(Entries(0).size(), 4u);
    EXPECT_EQ(Entries(1).size(), 4u);
    EXPECT_EQ(Entries(2), (std::vector<std::string>{"8 Weight [0,0,0]", "9 Aero [0,0,0]"}));
    EXPECT_TRUE(Entries(3).empty());
    EXPECT_TRUE(Entries(-1).empty());
    // The native appends to the array it is given.
    swfplayer::smart_ptr<swfplayer::as_array> array = new swfplayer::as_array(player.get_ptr());
    array->push(as_value("kept"));
    Call(NativeInitTuning, {as_value(2), as_value(array.get_ptr())});
    // The one value pushed before the call plus the two kits of page 2.
    EXPECT_EQ(array->size(), 3);
    EXPECT_EQ(Text(array->elements()[0]), "\"kept\"");
}

// A locked level shows 0 whatever is fitted. An unlocked one shows 5 up to the fitted level and 1
// above it. With level 2 fitted and only level 1 unlocked, the result is therefore [0,5,0].
TEST_F(TuningKitsTest, LevelStatesShowLockedFittedAndOpenLevels) {
    const struct {
        int fitted;
        std::initializer_list<int> unlocked;
        const char* states;
    } rows[] = {
        {-1, {}, "[0,0,0]"},     {-1, {0, 1, 2}, "[1,1,1]"}, {0, {0, 1, 2}, "[5,1,1]"},
        {1, {0, 1, 2}, "[5,5,1]"}, {2, {0, 1, 2}, "[5,5,5]"}, {2, {1}, "[0,5,0]"},
        {0, {1, 2}, "[0,1,1]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.states);
        // Locks everything again; without it the levels unlocked by earlier rows would still be
        // open in this one.
        tuning->Init();
        UnlockKit(0, row.unlocked);
        cars->SetCarKitParam(kCar, 0, row.fitted);
        EXPECT_EQ(Entries(0).front(), std::string("0 Engine ") + row.states);
    }
}

// The cost adds up the prices from level 0 to the wanted one, leaving out those that are both
// fitted and unlocked. Kit 0 costs 500, 1000 and 2500. With level 0 fitted but locked, going to
// level 2 takes all three, 4000; with it unlocked, 3500.
TEST_F(TuningKitsTest, UpgradeCostCountsLockedAndMissingLevels) {
    const struct {
        int kit, fitted;
        std::initializer_list<int> unlocked;
        int level, cost;
    } rows[] = {
        {0, 0, {0, 1, 2}, 2, 1000 + 2500},
        {0, 0, {1, 2}, 2, 500 + 1000 + 2500},
        {0, -1, {0, 1, 2}, 1, 500 + 1000},
        {0, 2, {0, 1, 2}, 2, 0},
        {0, 2, {0, 2}, 2, 1000}, // a locked level is paid even when fitted
        {0, 0, {0, 1, 2}, -1, 0},
        {0, 0, {0, 1, 2}, 7, 3500}, // nothing past the third level
        {9, -1, {}, 0, 1000},
        {12, -1, {}, 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "kit " << row.kit << " level " << row.level);
        tuning->Init();
        // Kit 12 is past the ten kits, so it has neither list items nor a car parameter to set up.
        if (row.kit < 10) {
            UnlockKit(row.kit, row.unlocked);
            cars->SetCarKitParam(kCar, row.kit, row.fitted);
        }
        EXPECT_EQ(KitUpgradeCost(kCar, row.kit, row.level), row.cost);
    }
}

TEST_F(TuningKitsTest, BuyingNeedsMoreMoneyThanTheCost) {
    UnlockKit(3, {0, 1, 2});
    const int32_t cost = KitUpgradeCost(kCar, 3, 1);
    ASSERT_EQ(cost, 3500);
    TrackingRecorder recorder;
    profile.m_money = cost;
    EXPECT_FALSE(BuyKitLevel(kCar, 3, 1));
    EXPECT_EQ(profile.m_money, cost);
    // The fitted levels are car parameters 47 to 56, so this reads what SetCarKitParam writes for
    // kit 3.
    EXPECT_EQ(cars->GetCarParam(kCar, 47 + 3), -1);
    EXPECT_TRUE(recorder.Calls().empty());

    // The comparison is strict: a balance equal to the cost was refused above, and one more is
    // enough. The purchase then leaves exactly that 1.
    profile.m_money = cost + 1;
    EXPECT_TRUE(BuyKitLevel(kCar, 3, 1));
    EXPECT_EQ(profile.m_money, 1);
    EXPECT_EQ(cars->GetCarParam(kCar, 47 + 3), 1);
    ASSERT_EQ(recorder.Calls().size(), 1u);
    const TrackingRecorder::Call& call = recorder.Calls()[0];
    EXPECT_EQ(call.eventId, 1659);
    ASSERT_EQ(call.values.size(), 3u);
    EXPECT_EQ(call.values[0].i, kCarTrackingIds[kCar]);
    // The item's tracking id counts three levels to a kit, as the item list does: 1730 + 9 + 1 =
    // 1740.
    EXPECT_EQ(call.values[1].i, 1730 + 3 * 3 + 1);
    EXPECT_EQ(call.values[2].i, cost);

    // Kits and levels outside the table buy nothing.
    profile.m_money = 100000;
    // There is money enough for any of these, so a refusal can come only from the kit or level
    // being out of range.
    for (auto [kit, level] : {std::pair{10, 0}, {-1, 0}, {3, 3}, {3, -1}}) EXPECT_FALSE(BuyKitLevel(kCar, kit, level));
    // Cars run from 0 to 44, so 45 is the first one past the end.
    EXPECT_FALSE(BuyKitLevel(45, 3, 2));
    EXPECT_EQ(profile.m_money, 100000);
    EXPECT_EQ(cars->GetCarParam(kCar, 47 + 3), 1);
    EXPECT_EQ(CarTrackingId(44), 1693);
    EXPECT_EQ(CarTrackingId(45), 0);
    EXPECT_EQ(CarTrackingId(-1), 0);
}

TEST_F(TuningKitsTest, EveryFittedKitRaisesARatingByAtLeastItsMark) {
    // A kit raises a rating by rating x bonus or by its level's mark, whichever is larger. The
    // mark is 1 for level 0 and 3 for level 2. It applies only to stats the kit has a bonus on,
    // which is why kit 4 leaves the rating at 100.
    const struct {
        int rating, kit, level;
        float current;
    } rows[] = {
        {50, 1, 0, 51},      // 50 x 0.01 = 0.5 is below the mark 1
        {200, 1, 0, 202},    // 200 x 0.01 = 2
        {100, 1, 2, 103},    // 3 is the mark itself: the fraction
        {20, 1, 2, 23},      // 0.6 below the mark 3
        {100, 4, 2, 100},    // no bonus on stat 0
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rating);
        cars->SetCarParam(kCar, 26, row.rating);
        for (int k = 0; k < 10; ++k) cars->SetCarKitParam(kCar, k, k == row.kit ? row.level : -1);
        const KitStatPreview p = ComputeKitStatPreview(kCar, 0, 0, false);
        EXPECT_FLOAT_EQ(p.base[0], float(row.rating));
        EXPECT_FLOAT_EQ(p.current[0], row.current);
        EXPECT_FLOAT_EQ(p.preview[0], row.current) << "the preview off shows the current state";
    }
    // Two kits below their marks: both marks add up.
    cars->SetCarParam(kCar, 26, 50);
    cars->SetCarKitParam(kCar, 1, 0);
    cars->SetCarKitParam(kCar, 2, 2);
    // The mark is taken kit by kit, not on the sum. The fractions are 0.5 and 2, so a single
    // comparison would give a smaller rise than 1 + 3.
    EXPECT_FLOAT_EQ(ComputeKitStatPreview(kCar, 0, 0, false).current[0], 50.f + 1.f + 3.f);
}

TEST_F(TuningKitsTest, ThePreviewReplacesTheFittedLevel) {
    cars->SetCarKitParam(kCar, 2, 2);
    const KitStatPreview lower = ComputeKitStatPreview(kCar, 2, 0, true);
    EXPECT_FLOAT_EQ(lower.current[0], 104.f);
    // The previewed level takes the place of the fitted one instead of adding to it. Level 0 of
    // this kit gives 100 x 0.015 = 1.5, above its mark of 1, so the preview falls from 104 to
    // 101.5.
    EXPECT_FLOAT_EQ(lower.preview[0], 101.5f);
    EXPECT_LT(lower.preview[0], lower.current[0]);
    const KitStatPreview other = ComputeKitStatPreview(kCar, 8, 2, true);
    // Previewing kit 8 leaves kit 2 on the car, so stat 0 keeps its 4 points while stat 2 gains 15
    // from the new kit.
    EXPECT_FLOAT_EQ(other.preview[0], 104.f);
    EXPECT_FLOAT_EQ(other.preview[2], 115.f);
    EXPECT_FLOAT_EQ(other.current[2], 100.f);
    // A kit without a bonus on a stat leaves it.
    EXPECT_FLOAT_EQ(other.preview[1], 100.f);
    // No car: nothing fitted, nothing raised but the previewed level.
    const KitStatPreview none = ComputeKitStatPreview(-1, 8, 2, true);
    EXPECT_FLOAT_EQ(none.current[2], 0.f);
    EXPECT_FLOAT_EQ(none.figure[2], 0.f);
}

TEST_F(TuningKitsTest, FiguresFollowThePreviewBonuses) {
    // Stat 0 a time in hundredths, 2 a share in tenths, 4 in hundredths; 1 and 3 as they are.
    const int32_t shown[6] = {500, 220, 755, -1, 125, 300};
    for (int m = 0; m < 6; ++m) cars->SetCarParam(kCar, 32 + m, shown[m]);
    cars->SetCarKitParam(kCar, 0, 1);
    const KitStatPreview p = ComputeKitStatPreview(kCar, 0, 2, true);
    // A time gets shorter as the bonus grows, while the speed below gets higher. Figures use the
    // plain bonus without the mark: stat 0 takes 2 percent off its 5 seconds although its preview
    // rating rises by the mark of 3.
    EXPECT_FLOAT_EQ(p.figure[0], 5.f * (1.f - 0.02f));
    EXPECT_FLOAT_EQ(p.figure[1], 220.f * (1.f + 0.04f));
    EXPECT_FLOAT_EQ(p.figure[2], 75.5f);
    EXPECT_FLOAT_EQ(p.figure[3], 100.f) << "no figure: the rating";
    EXPECT_FLOAT_EQ(p.figure[4], 1.25f);

    swfplayer::smart_ptr<swfplayer::as_array> array = new swfplayer::as_array(player.get_ptr());
    FillKitPreviewArray(p, *array);
    // Each stat takes four entries: base, current and preview rating, then the text of the figure.
    // Stat 0 reads 100, 102, 103 and "4.90 s"; the six stats make 24 entries.
    EXPECT_EQ(Text(array.get_ptr()),
              "[100,102,103,\"4.90 s\",100,102,104,\"228 km/h\",100,100,100,\"75.5 %\",100,100,100,\"100 km/h\","
              "100,100,100,\"1.25 g\",100,100,100,\"300 hp\"]");
}

// Values are cut, not rounded: 4.419 gives 4.41 and 228.8 gives 228. Unit 1 is miles, so 200 km/h
// becomes 124, and other units stay in km/h, whatever the name m_unitsKmh suggests. French uses a
// decimal comma, and a stat outside 0 to 5 gives an empty text.
TEST_F(TuningKitsTest, FigureTextsPerStatUnitAndLanguage) {
    const struct {
        int language, unit, stat;
        float value;
        const char* text;
    } rows[] = {
        {1, 0, 0, 4.419f, "4.41 s"}, {1, 0, 1, 228.8f, "228 km/h"}, {1, 1, 1, 200.f, "124 mph"},
        {1, 1, 3, 100.f, "62 mph"},  {1, 0, 2, 75.55f, "75.5 %"},   {1, 0, 4, 1.256f, "1.25 g"},
        {1, 0, 5, 300.7f, "300 hp"}, {1, 0, 6, 1.f, ""},            {1, 0, -1, 1.f, ""},
        {2, 0, 0, 4.419f, "4,41 s"},  {2, 0, 5, 300.f, "300 ch"},    {1, 2, 1, 200.f, "200 km/h"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Language(row.language);
        profile.m_unitsKmh = row.unit;
        EXPECT_EQ(FormatKitStatValue(row.stat, row.value), row.text);
    }
}

TEST_F(TuningKitsTest, TheCarPurchaseConfirmationNamesThePrice) {
    cars->SetCarParam(kCar, 5, 12500);
    EXPECT_EQ(BuyConfirmationText(kCar), "Buy this car for $12,500?");
    Language(2);
    // rfind with position 0 tests for a prefix. The rest is left open, since French may group
    // digits and place the currency differently.
    EXPECT_EQ(BuyConfirmationText(kCar).rfind("Acheter pour 12", 0), 0u);
}

TEST_F(TuningKitsTest, TheBrowsingListHoldsTheUnlockedSponsorsFirst) {
    for (int s : {0, 3, 5}) sponsors->SetItemState(s, 1);
    EXPECT_EQ(Text(Call(NativeGetNumberSponsor)), "3");
    // The count native has run by now, and the list is in place without a call to
    // BuildBrowsingList from the test. Slot 0 is page 1, slot 1 page 2 and so on.
    EXPECT_EQ(List(), (std::vector<int>{0, 3, 5, -1, -1, -1, -1}));
    EXPECT_EQ(sponsors->GetListedCount(), 3);

    swfplayer::smart_ptr<swfplayer::as_object> shown = new swfplayer::as_object(player.get_ptr());
    // Nothing equipped: the first listed sponsor is shown and equipped.
    EXPECT_EQ(Text(Call(NativeGetCurrentSponsor, {as_value(shown.get_ptr())})), "1");
    EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_page")), "1");
    EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_id")), "0");
    EXPECT_EQ(std::string(Member(shown.get_ptr(), "sponsor_cie").to_string()), "Voltara Energy");
    EXPECT_EQ(std::string(Member(shown.get_ptr(), "sponsor_brand").to_string()), "Voltara");
    EXPECT_EQ(std::string(Member(shown.get_ptr(), "sponsor_slogan").to_string()), "Power that lasts");
    EXPECT_EQ(std::string(Member(shown.get_ptr(), "sponsor_descA").to_string()), "First of 0");
    EXPECT_EQ(std::string(Member(shown.get_ptr(), "sponsor_descB").to_string()), "Second of 0");
    EXPECT_EQ(SponsorMng::GetActiveSponsor(), 0);

    // The buttons wrap round the three listed sponsors. From a page outside the list, such as 9,
    // next goes to the first and previous to the last.
    const struct {
        void (*native)(const swfplayer::fn_call&);
        int fromPage, page, id;
    } steps[] = {
        {NativeGetNextSponsor, 1, 2, 3},     {NativeGetNextSponsor, 3, 1, 0},
        {NativeGetPreviousSponsor, 1, 3, 5}, {NativeGetPreviousSponsor, 3, 2, 3},
        {NativeGetNextSponsor, 9, 1, 0},     {NativeGetPreviousSponsor, 9, 3, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.fromPage << " -> " << step.page);
        // The natives take the current page from the object, so writing it here chooses where the
        // step starts.
        shown->set_member("sponsor_page", as_value(double(step.fromPage)));
        // Read before the call, because the native returns the state the sponsor had and then
        // equips it, which changes that state to 5.
        const int before = sponsors->GetItemState(step.id);
        EXPECT_EQ(Text(Call(step.native, {as_value(shown.get_ptr())})), std::to_string(before));
        EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_page")), std::to_string(step.page));
        EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_id")), std::to_string(step.id));
        EXPECT_EQ(SponsorMng::GetActiveSponsor(), step.id) << "browsing equips the sponsor shown";
    }
    // The equipped sponsor's page.
    EXPECT_EQ(Text(Call(NativeGetCurrentSponsor, {as_value(shown.get_ptr())})), "5");
    // The page is worked out from the equipped sponsor: 5 is third in the list 0, 3, 5.
    EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_page")), "3");
    EXPECT_EQ(std::string(Member(shown.get_ptr(), "sponsor_cie").to_string()), "Ironvale Steel");
}

TEST_F(TuningKitsTest, EquippingOneSponsorUnequipsTheOther) {
    for (int s : {0, 3, 5}) sponsors->SetItemState(s, 1);
    // Pages are looked up in this list, so it has to be built before a page can be chosen.
    sponsors->BuildBrowsingList();
    sponsors->SetActiveSponsor(0);
    Call(NativeSetCurrentSponsor, {as_value(2)});
    // Page 2 is sponsor 3, which goes to 5, while sponsor 0 drops back to 1 and stays unlocked.
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 5, 0, 1, 0}));
    // Pages outside the list keep the equipped sponsor; a page of -1 unequips.
    Call(NativeSetCurrentSponsor, {as_value(0)});
    Call(NativeSetCurrentSponsor, {as_value(8)});
    EXPECT_EQ(SponsorMng::GetActiveSponsor(), 3);
    // Page 4 lies within the seven slots but behind the three sponsors, so its entry is -1 and the
    // equipped sponsor is taken off. Pages 0 and 8 have no slot and change nothing.
    Call(NativeSetCurrentSponsor, {as_value(4)});
    EXPECT_EQ(SponsorMng::GetActiveSponsor(), -1);
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 1, 0, 1, 0}));
}

TEST_F(TuningKitsTest, WithoutUnlockedSponsorsTheBrowserShowsNone) {
    // An equipped sponsor, state 5, counts as unlocked for the list.
    sponsors->SetItemState(2, 5);
    EXPECT_EQ(Text(Call(NativeGetNumberSponsor)), "1");
    sponsors->SetItemState(2, 0);
    EXPECT_EQ(Text(Call(NativeGetNumberSponsor)), "0");
    swfplayer::smart_ptr<swfplayer::as_object> shown = new swfplayer::as_object(player.get_ptr());
    for (auto native : {NativeGetCurrentSponsor, NativeGetNextSponsor, NativeGetPreviousSponsor}) {
        // With an empty list the natives return undefined but still write to the object: id -1 and
        // page 0, without any texts.
        EXPECT_EQ(Text(Call(native, {as_value(shown.get_ptr())})), "undefined");
        EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_id")), "-1");
    }
    EXPECT_EQ(Text(Member(shown.get_ptr(), "sponsor_page")), "0");
    EXPECT_TRUE(Member(shown.get_ptr(), "sponsor_cie").is_undefined());
    // No object: nothing happens.
    EXPECT_EQ(Text(Call(NativeGetCurrentSponsor, {as_value(3)})), "undefined");
}

TEST_F(TuningKitsTest, SponsorBonusesCountOnlyWhenASponsorCountsInTheRace) {
    struct FixedClock : CNetworkClock {
        uint32_t GetTimeSource() override { return 0; }
    };
    EXPECT_EQ(SponsorMng::GetActiveSponsorBonus(8), 0.f);
    sponsors->SetItemState(3, 1);
    sponsors->SetActiveSponsor(3);
    // This test has installed no clock yet, which counts as no network game, so the bonus applies.
    EXPECT_EQ(SponsorMng::GetActiveSponsorBonus(8), 1500.f);
    EXPECT_FLOAT_EQ(SponsorMng::GetActiveSponsorBonus(3), 0.05f);
    // Indexes outside the bonus table give 0 instead of reading past it.
    EXPECT_EQ(SponsorMng::GetActiveSponsorBonus(11), 0.f);
    EXPECT_EQ(SponsorMng::GetActiveSponsorBonus(-1), 0.f);
    auto* clock = new FixedClock();
    CNetworkClock::SetInstance(clock);
    clock->SetNetworkGameActive(true);
    // The sponsor is still equipped; the running network game alone turns its bonus off. It counts
    // again once the game ends.
    EXPECT_EQ(SponsorMng::GetActiveSponsorBonus(8), 0.f);
    clock->SetNetworkGameActive(false);
    sponsors->SetActiveSponsor(5);
    EXPECT_EQ(SponsorMng::GetActiveSponsorBonus(5), 10.f);
}

TEST_F(TuningKitsTest, GreyOutFlagsTheListsWithLockedItems) {
    const auto unlock = [](ItemStateList& list) {
        for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, 1);
    };
    // One bit for each list that still holds a locked item: 1 tuning, 2 sponsors, 4 decals. After
    // SetUp all three are locked, 1 + 2 + 4 = 7.
    EXPECT_EQ(Text(Call(NativePassGreyOut)), "7");
    unlock(*tuning);
    unlock(*decals);
    sponsors->UnlockAll();
    // One locked sponsor out of seven is enough to set the bit.
    sponsors->SetItemState(6, 0);
    EXPECT_EQ(Text(Call(NativePassGreyOut)), "2");
    EXPECT_EQ(Text(Call(NativePassTuningUnlocked)), "true");
    EXPECT_EQ(Text(Call(NativePassSponsorUnlocked)), "false");
    EXPECT_EQ(Text(Call(NativePassDecalUnlocked)), "true");
    sponsors->UnlockAll();
    EXPECT_EQ(Text(Call(NativePassGreyOut)), "0");
    EXPECT_EQ(Text(Call(NativePassSponsorUnlocked)), "true");
    // The last of the thirty tuning items, level 2 of kit 9 at 3 * 9 + 2, so the check has to
    // reach the end of the list.
    tuning->SetItemState(29, 0);
    EXPECT_EQ(Text(Call(NativePassGreyOut)), "1");
    // The fixture's decals pointer is stale from here on, so the test goes on with natives alone.
    // Tuning item 29 is still locked, which makes the mask 1 + 4.
    DestroySingletons<DecalsManager>();
    EXPECT_EQ(Text(Call(NativePassGreyOut)), "5") << "no decal list: locked";
    EXPECT_EQ(Text(Call(NativePassDecalUnlocked)), "false");
}

TEST_F(TuningKitsTest, UnlockingAllKeepsTheEquippedSponsor) {
    sponsors->SetItemState(1, 5);
    sponsors->UnlockAll();
    // Sponsors keep their 5 when unlocked together. The plain lists do not: tuning item 4 goes
    // from 5 to 1 below.
    EXPECT_EQ(States(), (std::vector<int>{1, 5, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(sponsors->AreAllUnlocked());
    tuning->SetItemState(4, 5);
    EXPECT_FALSE(tuning->AreAllUnlocked());
    tuning->UnlockAll();
    EXPECT_TRUE(tuning->AreAllUnlocked());
    EXPECT_EQ(tuning->GetItemState(4), 1);
    decals->UnlockAll();
    EXPECT_TRUE(decals->AreAllUnlocked());
    // Lists whose states were never made are locked and stay empty.
    DestroySingletons<DecalsManager>();
    // The new instance gets no Init, so it has no states. UnlockAll does not create them, and an
    // empty list must not pass for fully unlocked.
    DecalsManager* fresh = DecalsManager::ManageInstance();
    fresh->UnlockAll();
    EXPECT_FALSE(fresh->AreAllUnlocked());
    EXPECT_FALSE(fresh->HasStates());
}

// No fixture is needed, as both functions are static and read the kit table alone.
TEST(TuningKitTable, KitBonusesAddTheFittedLevels) {
    const int32_t levels[10] = {2, -1, 0, 1, -1, -1, 2, -1, 3, -7};
    // The bonuses are added to what the array already holds, so the 1 in slot 0 stays part of the
    // result.
    float out[6] = {1.f, 0, 0, 0, 0, 0};
    TuningManager::AddKitBonuses(out, levels);
    EXPECT_FLOAT_EQ(out[0], 1.f + 0.02f + 0.015f + 0.02f);
    EXPECT_FLOAT_EQ(out[1], 0.04f + 0.02f);
    // Kit 8 gives 0.15 on this stat at level 2, but 3 is past the last level and adds nothing,
    // just like -1 and -7.
    EXPECT_FLOAT_EQ(out[2], 0.f) << "level 3 is no level";
    EXPECT_FLOAT_EQ(out[5], 0.15f);
    EXPECT_EQ(TuningManager::GetKitValue(8, 1, 6), 3500.f);
    EXPECT_EQ(TuningManager::GetKitValue(5, 2, 4), 0.045f);
    // Kit 10 and column 7 are each one past the end of the table and read as 0.
    EXPECT_EQ(TuningManager::GetKitValue(10, 0, 0), 0.f);
    EXPECT_EQ(TuningManager::GetKitValue(0, 0, 7), 0.f);
}

} // namespace tuning_kits_test
