// The unlocks screen over the sample movie and scene: what each unlock kind shows, the voice
// lines, the ways out (next, skip, a return state), the main menu telling it where to return,
// and, on Mesa, the unlocked car drawn inside the movie's "RenderUnlockedCar" character only.
#include "game/core/SwfGameSupport.h"

#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/GarageLoader.h"
#include "menus/RaceResultPages.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "menus/UnlocksPage.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/UnlockManager.h"
#include "race/CarManager.h"
#include "render/GameSceneManager.h"
#include "track/TrackList.h"

#include "platform/device/Documents.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"

#include "IDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"
#include "swfplayer/as_object.h"
#include "swfplayer/character.h"
#include "video/IVideoDriver.h"
#include "zorvikTask.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace unlocks_page_game_test {

using namespace swfgametest;

class UnlockCar final : public MenuCar {
public:
    explicit UnlockCar(int32_t index) : carIndex(index) { ++sLive; }
    ~UnlockCar() override {
        --sLive;
        // The car holds one reference of its own, so the node is still valid after remove() has
        // detached it from a parent. drop() gives up that last hold and must come second. A car
        // built without a node skips both.
        if (node) {
            if (node->getParent()) node->remove();
            node->drop();
        }
    }
    void SetNodeVisible(bool v) override {
        if (node) node->setVisible(v);
    }
    void SetBodyVisible(bool v) override { bodyVisible = v; }
    void SetNodeName(const char*) override {}
    void AttachToScene() override {}
    void DetachFromScene() override {}
    void PlaceAt(zorvik::scene::ISceneNode*) override {}
    void SetYaw(float) override {}
    void ClearFrameFlags() override {}
    zorvik::scene::ISceneNode* GetNode() override { return node; }
    static int sLive;
    // Held by the car (one reference).
    zorvik::scene::ISceneNode* node = nullptr;
    int32_t carIndex;
    bool bodyVisible = true;
};
int UnlockCar::sLive = 0;

class UnlockCarFactory final : public MenuCarFactory {
public:
    // The factory ignores the cancel flag and records the index of each finished build, so the
    // size of built tells how many times the page asked for a car, including repeats of the same
    // one.
    MenuCar* Build(int32_t carIndex, const std::atomic<bool>*) override {
        auto* car = new UnlockCar(carIndex);
        if (makeNode) car->node = makeNode();
        built.push_back(carIndex);
        return car;
    }
    // Left empty by the plain page tests, whose cars then have a null node. The drawing tests set
    // it to supply a real model.
    std::function<zorvik::scene::ISceneNode*()> makeNode;
    std::vector<int32_t> built;
};

// Fixture for the page tests. It swaps the car factory, the sound hooks and the documents folder
// for its own, so a test can read which cars were built, which sounds were asked for and what was
// saved. Its helpers drive the page through the state stack and the flash variables, as the game
// would.
class UnlocksPage : public SwfGameTest {
protected:
    void SetUp() override {
        m_headless.SetScreenSize(480, 320);
        SwfGameTest::SetUp();
        m_savedDocuments = platform::device::documentsPath();
        // The documents path moves to the temporary folder before slot 1 is selected, so that
        // profile1.sav, which the purchase test looks for, is written there and not among the real
        // documents.
        platform::device::setDocumentsPath(m_documents.path().string());
        m_game->GetProfileManager()->SelectSlot(1);
        m_game->m_nDeviceModel = 0;
        GetCurrentProfile()->SetLanguage(1);
        GarageLoader::Get().SetFactory(&m_factory);
        UnlocksPageHooks& hooks = GetUnlocksPageHooks();
        // Both hooks capture the fixture, which is why TearDown has to put back empty hooks before
        // the fixture goes away. Sounds are recorded in the order they were asked for, and the
        // tests rely on that order.
        hooks.play = [this](int32_t id) { m_played.push_back(id); };
        // The presence of the id in the map decides, not the stored bool, so a test ends a voice
        // by clearing the map and not by setting false.
        hooks.isPlaying = [this](int32_t id) { return m_playing.count(id) != 0; };
        page = GP_Unlocks::Find();
        ASSERT_NE(page, nullptr);
        unlocks().ClearPending();
        // The voice test repeats the page's random sequence starting from the same seed, 0. A
        // different seed here would break its expected line numbers.
        GP_Unlocks::SetRandomSeed(0);
    }
    void TearDown() override {
        // The order matters. The states are left and the page deactivated first, because that is
        // what deletes the shown car, and then the live count can be checked. The factory is a
        // member of this fixture, so the loader must let go of it before the fixture is destroyed.
        stack().PopAll();
        if (page) page->Deactivate();
        EXPECT_EQ(UnlockCar::sLive, 0) << "every unlocked car was deleted";
        GarageLoader::Get().SetFactory(nullptr);
        GetUnlocksPageHooks() = UnlocksPageHooks{};
        platform::device::setDocumentsPath(m_savedDocuments);
        SwfGameTest::TearDown();
    }
    StateStack& stack() { return *m_game->GetStateStack(); }
    UnlockManager& unlocks() { return *UnlockManager::ManageInstance(); }
    FlashDataBase& flash() { return *FlashDataBase::ManageInstance(); }
    CarManager& cars() { return *m_game->GetCarManager(); }
    Profile& profile() { return *GetCurrentProfile(); }

    // Enters the state afresh (the stack emptied first): its page activated over its movies.
    void enter(int id = 51) {
        // Emptying the stack first makes a second enter() with the same id a real entry that
        // activates the page again. RequestChange leaves a request behind, and Update carries it
        // out.
        stack().PopAll();
        stack().RequestChange(id, true);
        stack().Update();
        ASSERT_EQ(stack().GetCurrentId(), id);
    }
    // The state a handler asked for: the pending request, else the new current id (a state of
    // the same state object), else -1.
    int requested(const std::function<void()>& handler) {
        // The id is noted before the handler runs, because a change may either wait as a request
        // or have taken effect at once. For example, a button that asks for the race summary gives
        // 53, and one that asks for nothing gives -1.
        const int before = stack().GetCurrentId();
        handler();
        if (stack().GetRequestKind() != StateStack::None) return stack().GetPendingId();
        return stack().GetCurrentId() != before ? stack().GetCurrentId() : -1;
    }
    void press(const char* button) {
        // The event itself carries no argument, so the page has to find the button's name in the
        // flash variable, and the name must be set before the event is sent.
        flash().SetString(FV_BUTTON_CLICK, button);
        page->OnFlashEvent("buttonClick", nullptr);
    }
    std::string var(const char* name) {
        const swfplayer::as_value& v = flash().GetValue(FlashDataBase::FindVariable(name));
        // An undefined variable reads as "-", which keeps it apart from one that was set to an
        // empty text. The sponsor row needs the difference: it expects sponsor_name to be set and
        // empty, while the untouched names must read "-".
        if (v.is_undefined()) return "-";
        swfplayer::rt_string scratch;
        return v.convert_to_string(scratch).c_str();
    }
    std::string text(int32_t id) {
        const char* t = TextManager::GetInstance()->GetText(id);
        return t ? t : "";
    }
    std::string money(int32_t amount) {
        std::string out;
        TextManager::GetInstance()->FormatMoney(amount, out, 2);
        return out;
    }
    // The unlock object the movie's "screen" kept from its last "init_unlockables_screen".
    std::string member(const char* name) {
        // Two different answers tell two failures apart: "no object" means the movie, its screen
        // or unlock0 is missing, and "-" means that the object exists but does not have the named
        // member.
        T_SWFMovie* movie = m_manager->GetMovie(GP_Unlocks::kMovie);
        swfplayer::character* screen = movie ? movie->FindCharacter("screen") : nullptr;
        swfplayer::as_value object;
        if (!screen || !screen->get_member(swfplayer::rt_string("unlock0"), &object) || !object.to_object())
            return "no object";
        swfplayer::as_value v;
        swfplayer::rt_string scratch;
        if (!object.to_object()->get_member(swfplayer::rt_string(name), &v) || v.is_undefined()) return "-";
        return v.convert_to_string(scratch).c_str();
    }
    // Every variable a shown unlock may set, back to undefined.
    void forgetUnlockVariables() {
        // Without this reset, a value left by an earlier unlock would pass for one set by the
        // current one, and the checks that a kind leaves the other variables alone would mean
        // nothing.
        for (const char* name : kUnlockVariables) flash().SetValue(FlashDataBase::FindVariable(name), swfplayer::as_value());
    }
    int32_t carId(int32_t index) { return cars().GetCarParam(index, 0); }

    static constexpr const char* kUnlockVariables[] = {
        "unlock_type",  "unlock_icon",     "car_name",   "car_stat_1", "car_stat_2", "car_stat_3",
        "car_stat_4",   "car_stat_5",      "car_price",  "buy_now",    "career_cash", "tuning_kit_name",
        "decal_name",   "event_name",      "cup_name",   "sponsor_name", "map_name"};

    GP_Unlocks* page = nullptr;
    UnlockCarFactory m_factory;
    std::vector<int32_t> m_played;
    std::map<int32_t, bool> m_playing;
    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
};

// Each row lists the complete set of variables that its unlock may set, and every other name in
// kUnlockVariables must stay undefined. Odd values are covered too: event 7 sets nothing but the
// type and cup -1 sets nothing at all, yet both still play the jingle and initialise the screen.
TEST_F(UnlocksPage, EachKindSetsItsFlashDataPlaysTheJingleAndInitialisesTheScreen) {
    enter();
    ASSERT_NE(m_manager->GetMovie(GP_Unlocks::kMovie), nullptr) << "unlocks_screen.swf is loaded in state 51";
    const int32_t cupId = m_game->GetCareerManager()->GetCupId(1);
    const std::string cupName = text(m_game->GetCareerManager()->GetCupNameText(1));
    TrackList* tracks = TrackList::FindInstance();
    const int32_t trackId = tracks->GetHeaderWord(0, 0);
    const std::string trackName = text(GetTrackNameText(trackId));
    ASSERT_FALSE(trackName.empty());
    profile().m_money = 12345;

    struct Row {
        int32_t type, value;
        std::map<std::string, std::string> set;
    };
    // For kits, cups and sponsors the icon is the value plus one, so kit 3 expects "4" and sponsor
    // 5 expects "6". The map row differs: its icon is the track id itself.
    const std::vector<Row> rows = {
        {1, 3, {{"unlock_type", "1"}, {"tuning_kit_name", text(589829)}, {"unlock_icon", "4"}}},
        {2, 2, {{"unlock_type", "2"}, {"decal_name", text(589828)}}},
        {3, 0, {{"unlock_type", "3"}, {"event_name", text(589824)}}},
        {3, 1, {{"unlock_type", "3"}, {"event_name", text(589825)}}},
        {3, 7, {{"unlock_type", "3"}}},
        {4, cupId, {{"unlock_type", "4"}, {"cup_name", cupName}, {"unlock_icon", std::to_string(cupId + 1)}}},
        {4, -1, {}},
        {5, 5, {{"unlock_type", "5"}, {"sponsor_name", ""}, {"unlock_icon", "6"}}},
        {6, trackId, {{"unlock_type", "6"}, {"map_name", trackName}, {"unlock_icon", std::to_string(trackId)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("type " + std::to_string(row.type) + " value " + std::to_string(row.value));
        forgetUnlockVariables();
        m_played.clear();
        // The traces gathered so far are thrown away here, so that the count below covers the
        // calls made by this one ShowUnlock.
        takeTraces();
        const UnlockInfos entry{row.type, row.value};
        EXPECT_TRUE(ShowUnlock(*page, &entry));
        for (const char* name : kUnlockVariables) {
            // career_cash is written for every kind, even the row that sets nothing else, so it is
            // checked by itself after the loop.
            if (std::string(name) == "career_cash") continue;
            const auto it = row.set.find(name);
            EXPECT_EQ(var(name), it == row.set.end() ? "-" : it->second) << name;
        }
        EXPECT_EQ(var("career_cash"), money(12345));
        ASSERT_FALSE(m_played.empty());
        // The last sound is compared and not the whole list, because kits and decals play a voice
        // line before the jingle.
        EXPECT_EQ(m_played.back(), GP_Unlocks::kJingle);
        const std::vector<std::string> lines = takeTraces();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("screen.init_unlockables_screen(", 0) == 0; }),
                  1);
        // Only a car fills the unlock object.
        EXPECT_EQ(member("title1"), "-");
        EXPECT_EQ(page->GetCar(), nullptr);
    }
    EXPECT_FALSE(ShowUnlock(*page, nullptr));
}

// The page describes a car twice, in flash variables and in the unlock0 object handed to the
// movie, and both must agree. The bars value1 to value4 come from parameters 27, 26, 30 and 29,
// while the texts string1 to string4 come from 33, 32, 36 and 35, so neither group follows the
// parameter order.
TEST_F(UnlocksPage, ACarShowsItsStatisticsItsObjectAndItsModel) {
    enter();
    const int32_t index = 3;
    const int32_t id = carId(index);
    // The argument reads the other way round from the method's name: 0 gives the "0 - 100"
    // caption, and 1, used further down, gives "0 - 60".
    profile().SetUnitsKmh(0);
    // The figures behind the object's four texts.
    cars().SetCarParam(index, 33, 250);
    // Parameters 32 and 36 are shown as hundredths with two decimals, so 425 becomes "4.25" and
    // 150 becomes "1.50". Parameters 33 and 35 are shown as whole numbers.
    cars().SetCarParam(index, 32, 425);
    cars().SetCarParam(index, 36, 150);
    cars().SetCarParam(index, 35, 300);
    forgetUnlockVariables();
    const UnlockInfos entry{0, id};
    ASSERT_TRUE(ShowUnlock(*page, &entry));
    auto param = [&](int n) { return cars().GetCarParam(index, n); };
    EXPECT_EQ(var("unlock_type"), "0");
    EXPECT_EQ(var("car_name"), std::string(cars().GetCarText(index, 1, 0)) + " " + cars().GetCarText(index, 1, 1));
    EXPECT_EQ(var("car_stat_1"), std::to_string(param(27)));
    EXPECT_EQ(var("car_stat_2"), std::to_string(param(26)));
    EXPECT_EQ(var("car_stat_3"), std::to_string(param(30)));
    EXPECT_EQ(var("car_stat_4"), std::to_string(param(29)));
    EXPECT_EQ(var("car_stat_5"), "0");
    EXPECT_EQ(var("buy_now"), "true");
    EXPECT_EQ(var("car_price"), money(param(5)));
    EXPECT_EQ(var("unlock_icon"), "-");

    EXPECT_EQ(member("value1"), std::to_string(param(27)));
    EXPECT_EQ(member("value2"), std::to_string(param(26)));
    EXPECT_EQ(member("value3"), std::to_string(param(30)));
    EXPECT_EQ(member("value4"), std::to_string(param(29)));
    EXPECT_EQ(member("title1"), text(393493));
    EXPECT_EQ(member("title2"), "0 - 100 " + text(393418));
    EXPECT_EQ(member("title3"), text(393495));
    EXPECT_EQ(member("title4"), text(393494));
    EXPECT_EQ(member("string1"), "250 " + text(393418));
    EXPECT_EQ(member("string2"), "4.25 " + text(393431));
    EXPECT_EQ(member("string3"), "1.50 " + text(393432));
    EXPECT_EQ(member("string4"), "300 " + text(393418));
    EXPECT_EQ(member("generalTitle"), text(589834));

    ASSERT_NE(page->GetCar(), nullptr);
    EXPECT_EQ(m_factory.built, std::vector<int32_t>{index});
    // The page hides the car's body when it shows the unlock. The cast holds because the fixture's
    // factory built this car.
    EXPECT_FALSE(static_cast<UnlockCar*>(page->GetCar())->bodyVisible);
    // The miles caption.
    profile().SetUnitsKmh(1);
    ASSERT_TRUE(ShowUnlock(*page, &entry));
    EXPECT_EQ(member("title2"), "0 - 60 " + text(393419));
    // Showing the same entry again builds a new car and does not reuse the old one, so two builds
    // are expected but just one car may be alive.
    EXPECT_EQ(m_factory.built.size(), 2u);
    EXPECT_EQ(UnlockCar::sLive, 1) << "the previous car is deleted";
    // An unknown car id builds nothing and still shows the screen.
    m_played.clear();
    // With an id that matches no car, the previous car must be gone and no voice is chosen, which
    // leaves the jingle as the one sound played.
    const UnlockInfos unknown{0, 9999};
    EXPECT_TRUE(ShowUnlock(*page, &unknown));
    EXPECT_EQ(page->GetCar(), nullptr);
    EXPECT_EQ(m_played, std::vector<int32_t>{GP_Unlocks::kJingle});
    EXPECT_TRUE(m_logger.contains("no car with id 9999"));
}

TEST_F(UnlocksPage, VoiceLinesFirstTimeThenTheLaterLines) {
    enter();
    // Parameter 13 decides which group of lines a car draws from. Both cars get it set explicitly,
    // so the test does not depend on the sample data.
    const int32_t plain = 0, special = 1;
    cars().SetCarParam(special, 13, 1);
    cars().SetCarParam(plain, 13, 0);
    auto voiceOf = [&](int32_t type, int32_t value) {
        m_played.clear();
        const UnlockInfos entry{type, value};
        EXPECT_TRUE(ShowUnlock(*page, &entry));
        // Exactly two sounds are expected, the voice and then the jingle. Any other count returns
        // -1, which matches no line and so fails the caller's check as well.
        EXPECT_EQ(m_played.size(), 2u);
        EXPECT_EQ(m_played.back(), GP_Unlocks::kJingle);
        return m_played.size() == 2 ? m_played.front() : -1;
    };
    EXPECT_EQ(voiceOf(0, carId(plain)), 98);
    EXPECT_TRUE(profile().IsVoicePlayed(98));
    // Later cars: the page's generator picks the line.
    uint32_t seed = 0;
    auto next = [&] {
        seed = seed * 389569705u + 1196435762u;
        return seed >> 16;
    };
    for (int k = 0; k < 12; ++k) {
        const bool isSpecial = k % 2 == 1;
        const uint32_t r = next();
        const int32_t expected = isSpecial ? 187 + static_cast<int32_t>(r % 4) : 186 + static_cast<int32_t>(r % 5);
        const int32_t voice = voiceOf(0, carId(isSpecial ? special : plain));
        EXPECT_EQ(voice, expected) << k;
        EXPECT_GE(voice, isSpecial ? 187 : 186);
        EXPECT_LE(voice, 190);
    }
    // Kits and decals: a first-time line, then a fixed one.
    EXPECT_EQ(voiceOf(1, 0), 100);
    EXPECT_EQ(voiceOf(1, 1), 192);
    EXPECT_EQ(voiceOf(2, 0), 99);
    EXPECT_EQ(voiceOf(2, 3), 191);
    // The other kinds have no voice.
    for (int32_t type : {3, 4, 5, 6}) {
        m_played.clear();
        const UnlockInfos entry{type, 1};
        ShowUnlock(*page, &entry);
        EXPECT_EQ(m_played, std::vector<int32_t>{GP_Unlocks::kJingle}) << type;
    }
}

TEST_F(UnlocksPage, TheCarsNameLineFollowsTheUnlockVoiceOncePerProfile) {
    enter();
    const int32_t index = 2;
    const UnlockInfos entry{0, carId(index)};
    ASSERT_TRUE(ShowUnlock(*page, &entry));
    const int32_t nameLine = 212 + carId(index);
    // The first-time line and both ends of the range of later lines: the name must wait for any of
    // these, or the two voices would overlap.
    for (int32_t busy : {98, 186, 190}) {
        m_playing = {{busy, true}};
        m_played.clear();
        page->Update(33);
        EXPECT_TRUE(m_played.empty()) << "voice " << busy << " still playing";
    }
    m_playing.clear();
    m_played.clear();
    page->Update(33);
    EXPECT_EQ(m_played, std::vector<int32_t>{nameLine});
    EXPECT_TRUE(profile().IsVoicePlayed(nameLine));
    page->Update(33);
    EXPECT_EQ(m_played.size(), 1u) << "once per profile";
    // Without a car, nothing.
    page->Deactivate();
    // The played mark is cleared by hand, with the array indexed from kFirstVoiceId. Otherwise the
    // silence below could come from the once-per-profile rule and would prove nothing about the
    // missing car.
    profile().m_voicePlayed[nameLine - Profile::kFirstVoiceId] = 0;
    m_played.clear();
    page->Update(33);
    EXPECT_TRUE(m_played.empty());
}

TEST_F(UnlocksPage, ActivateSortsShowsTheFirstAndNextWalksThroughThePendingList) {
    // With no current cup there is no next event to go to, which is what makes the last press lead
    // to 53.
    m_game->m_nCurrentCup = -1;
    unlocks().InitPriorities();
    // The entries are added as decal, car, cup, but they must be shown as cup, car, decal. The
    // sort on activation has to reorder them by the priorities set up just before.
    unlocks().AddPending(2, 1);
    unlocks().AddPending(0, carId(0));
    unlocks().AddPending(4, m_game->GetCareerManager()->GetCupId(0));
    enter();
    // Cup first (sorted), shown and popped.
    EXPECT_EQ(var("unlock_type"), "4");
    // Showing an entry takes it off the list, so two of the three remain once the page is open.
    ASSERT_EQ(unlocks().Pending().size(), 2u);
    press("btn_next");
    EXPECT_EQ(var("unlock_type"), "0");
    EXPECT_NE(page->GetCar(), nullptr);
    press("btn_next");
    EXPECT_EQ(var("unlock_type"), "2");
    EXPECT_TRUE(unlocks().Pending().empty());
    // Nothing left and no next event: the race summary.
    EXPECT_EQ(requested([&] { press("btn_next"); }), 53);
}

// A return state wins over a next event for both next and skip. Without one, a next event leads to
// 52 and none leads to 53. The main menu button goes to 3 even when a return state is set, and
// still drops it.
TEST_F(UnlocksPage, TheWayOutByReturnStateAndNextEvent) {
    CareerManager* career = m_game->GetCareerManager();
    EventManager* events = m_game->GetEventManager();
    struct Row {
        const char* button;
        bool returnSet;
        bool nextEvent;
        int expected;
    };
    const Row rows[] = {
        {"btn_next", true, true, 5},      {"btn_next", false, true, 52},   {"btn_next", false, false, 53},
        {"skip_unlocks", true, false, 5}, {"skip_unlocks", false, true, 52}, {"skip_unlocks", false, false, 53},
        {"btn_back_to_main", true, true, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + (row.returnSet ? " with return" : "") + (row.nextEvent ? " next" : ""));
        // A next event needs both halves: events in state 1 and a current cup. The other rows put
        // every event in state 4 and clear the cup, so nothing is left to race.
        for (int32_t i = 0; i < events->GetEventCount(); ++i) events->SetEventState(i, row.nextEvent ? 1 : 4);
        m_game->m_nCurrentCup = row.nextEvent ? career->GetCupId(0) : -1;
        unlocks().ClearPending();
        unlocks().AddPending(3, 0);
        unlocks().AddPending(6, 1);
        // The return state is set before the page is entered, as the main menu does it, so it has
        // to survive the activation.
        if (row.returnSet) page->SetReturnState(5);
        enter();
        // One entry left after the first is shown; skip drops it, next shows it first.
        if (std::string(row.button) == "btn_next") {
            // Two entries were added and the first was shown on entry. This press shows the
            // second, so the press measured below is the one that finds the list empty and leaves.
            press("btn_next");
            EXPECT_TRUE(unlocks().Pending().empty());
        }
        EXPECT_EQ(requested([&] { press(row.button); }), row.expected);
        if (std::string(row.button) == "skip_unlocks") EXPECT_TRUE(unlocks().Pending().empty());
        // Used once, or dropped with the main menu button: a later visit goes its own way.
        EXPECT_FALSE(page->IsReturnPending());
        stack().PopAll();
    }
}

// The return state serves one visit. The first skip goes to 14, and the second visit, entered
// without setting it again, falls back to the race summary.
TEST_F(UnlocksPage, SkipWithAReturnStateReturnsThereAndTheNextVisitGoesToTheRacePages) {
    m_game->m_nCurrentCup = -1;
    unlocks().AddPending(5, 2);
    unlocks().AddPending(1, 4);
    page->SetReturnState(14);
    enter();
    EXPECT_EQ(requested([&] { press("skip_unlocks"); }), 14);
    EXPECT_TRUE(unlocks().Pending().empty());
    EXPECT_FALSE(page->IsReturnPending());
    stack().PopAll();
    unlocks().AddPending(5, 2);
    enter();
    EXPECT_EQ(requested([&] { press("skip_unlocks"); }), 53);
}

// Buy buys the shown car: the money paid, the car owned and saved, the screen's money and buy
// button changed, the result screen told the money as plain digits. The money must pass the price.
TEST_F(UnlocksPage, BuyBuysTheShownCarWhenTheMoneyPassesItsPrice) {
    const int32_t row[18] = {15, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0};
    m_manager->SetMovieSetRow(row);
    const int32_t index = 3;
    const int32_t price = cars().GetCarParam(index, 5);
    cars().SetCarState(index, 2);
    unlocks().AddPending(0, carId(index));
    enter();
    ASSERT_EQ(var("buy_now"), "true");
    const std::string save = (m_documents.path() / "profile1.sav").string();
    // A save left from before would make both existence checks below meaningless: the first has to
    // show that a refused purchase writes nothing, the second that a completed one does.
    std::filesystem::remove(save);

    // The boundary case: money equal to the price is refused, because the page requires more than
    // the price.
    profile().m_money = price;
    takeTraces();
    press("btn_buy");
    EXPECT_EQ(cars().GetCarState(index), 2) << "no more money than the price buys nothing";
    EXPECT_EQ(profile().m_money, price);
    EXPECT_EQ(var("buy_now"), "true");
    EXPECT_FALSE(std::filesystem::exists(save));

    // Paying the price leaves exactly 1234567. That figure is then expected in two forms,
    // formatted in career_cash and as bare digits in the call traced from the movie.
    profile().m_money = price + 1234567;
    press("btn_buy");
    EXPECT_EQ(cars().GetCarState(index), 3);
    EXPECT_EQ(profile().m_money, 1234567);
    EXPECT_EQ(var("buy_now"), "false");
    EXPECT_EQ(var("career_cash"), money(1234567));
    EXPECT_TRUE(std::filesystem::exists(save)) << "the purchase is saved";
    const std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "screen.new_career_total(1234567)"), lines.end());
    // An owned car stays owned and costs nothing again.
    press("btn_buy");
    EXPECT_EQ(profile().m_money, 1234567);
    // A screen without a car buys nothing.
    press("btn_next");
    profile().m_money = 5000000;
    // The sponsor unlock replaces the car on the screen, so pressing buy must leave the money
    // alone even with 5000000 available.
    unlocks().AddPending(5, 2);
    press("btn_next");
    press("btn_buy");
    EXPECT_EQ(profile().m_money, 5000000);
}

// Buy with too little money asks for it; when the player went to the store from there, the screen
// that comes back shows the same car and then the unlocks after it, which the menus' scene set-up
// had dropped. Any other button forgets the car.
TEST_F(UnlocksPage, AStoreVisitForTheCarsMoneyComesBackToTheCarAndTheRest) {
    const int32_t dear = 3, next = 4;
    cars().SetCarState(dear, 2);
    cars().SetCarState(next, 2);
    unlocks().AddPending(0, carId(dear));
    unlocks().AddPending(0, carId(next));
    enter();
    const std::string dearName = var("car_name");
    // One unit short of the price, so the purchase is refused and the page remembers this car
    // together with the entries waiting after it.
    profile().m_money = cars().GetCarParam(dear, 5) - 1;
    press("btn_buy");
    EXPECT_EQ(cars().GetCarState(dear), 2);
    // The store page and back: the menus' set-up empties the list.
    page->Deactivate();
    // The list is emptied while the page is away, so both the car and the entry after it can come
    // back only from what the page itself kept.
    unlocks().ClearPending();
    // The name from the first visit is wiped, so the check after re-entry passes only if the new
    // visit has written it again.
    forgetUnlockVariables();
    enter();
    EXPECT_EQ(var("car_name"), dearName);
    ASSERT_EQ(unlocks().Pending().size(), 1u);
    EXPECT_EQ(unlocks().Pending()[0].id, carId(next));
    press("btn_next");
    EXPECT_NE(var("car_name"), dearName);
    EXPECT_TRUE(unlocks().Pending().empty());
    // Next was pressed: a later visit starts afresh.
    page->Deactivate();
    // A page that still remembered the car would show unlock type 0 here and not the sponsor.
    unlocks().AddPending(5, 2);
    enter();
    EXPECT_EQ(var("unlock_type"), "5");
}

TEST_F(UnlocksPage, LeavingDeletesTheCarAndTheUnlockSceneDoesNotPileUp) {
    GameSceneManager* manager = dynamic_cast<GameSceneManager*>(m_game->GetSceneManager());
    ASSERT_NE(manager, nullptr);
    // Counts the children of the scene root that either are the unlock root or contain it. Each
    // child adds at most one, so a second loaded copy shows up as 2.
    auto unlockRoots = [&] {
        int n = 0;
        for (zorvik::scene::ISceneNode* child : manager->getRootSceneNode()->getChildren())
            n += child->getSceneNodeFromName("unlock_root") != nullptr || std::string(child->getName()) == "unlock_root";
        return n;
    };
    // Two visits with different cars: a scene or car left over from the first would raise the
    // counts in the second.
    for (int visit = 0; visit < 2; ++visit) {
        unlocks().AddPending(0, carId(visit));
        enter();
        ASSERT_NE(page->GetUnlockScene(), nullptr) << "unlock.bdae loaded";
        ASSERT_NE(page->GetUnlockCamera(), nullptr) << "its 'daec' camera";
        EXPECT_EQ(manager->getActiveCamera(), page->GetUnlockCamera());
        EXPECT_EQ(unlockRoots(), 1);
        EXPECT_EQ(UnlockCar::sLive, 1);
        m_game->ChangeState(53, true, true);
        stack().Update();
        m_game->Update(1);
        ASSERT_EQ(stack().GetCurrentId(), 53);
        EXPECT_EQ(page->GetCar(), nullptr);
        EXPECT_EQ(UnlockCar::sLive, 0);
        EXPECT_EQ(unlockRoots(), 0) << "later scenes do not draw the unlock floor";
    }
}

// The flash data must not depend on the movie. The variables are set as usual, and since there is
// no screen to initialise, no script call may be traced.
TEST_F(UnlocksPage, AMissingMovieStillSetsTheFlashData) {
    const int32_t row[18] = {0};
    m_manager->SetMovieSetRow(row);
    enter();
    ASSERT_EQ(m_manager->GetMovie(GP_Unlocks::kMovie), nullptr);
    forgetUnlockVariables();
    takeTraces();
    const UnlockInfos entry{0, carId(1)};
    EXPECT_TRUE(ShowUnlock(*page, &entry));
    EXPECT_EQ(var("unlock_type"), "0");
    EXPECT_EQ(var("car_stat_1"), std::to_string(cars().GetCarParam(1, 27)));
    EXPECT_TRUE(takeTraces().empty());
}

// The red box standing in for the car's model, built from a scene file written here.
class UnlocksDrawing : public UnlocksPage {
protected:
    void SetUp() override {
        UnlocksPage::SetUp();
        Json::Value source;
        // The raw text is broken twice to insert the absolute paths of the colour shaders, so the
        // compiled scene does not depend on the working directory.
        ASSERT_TRUE(Json::Reader().parse(R"({
          "effects": [{"name": "Red", "techniques": [{"name": "Default", "passes": [{"renderState": {},
            "glsl": {"vertex": ")" + qxtest::sourceDir() + R"(/content/effects/glsl/Color.vsh",
                     "fragment": ")" + qxtest::sourceDir() + R"(/content/effects/glsl/Color.fsh"},
            "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]}],
          "materials": [{"name": "RedPaint", "effect": "Red"}],
          "meshes": [{"name": "Body", "box": [200, 80, 260], "color": [230, 20, 20, 255], "material": "RedPaint"}],
          "nodes": [{"name": "red_car", "mesh": "Body", "translation": [0, 40, 0]}]})",
                                         source));
        qxtools::scene::SceneFileWriter writer;
        std::string error;
        ASSERT_TRUE(qxtools::scene::compileSceneSource(source, ".", writer, &error)) << error;
        // The compiled scene goes into the test folder under the plain name that the factory's
        // node function loads later.
        qxtest::writeFileBytes(m_folder.file("red_car.bdae"), writer.finish());
        useTestFolder();
        m_factory.makeNode = [this]() -> zorvik::scene::ISceneNode* {
            auto* manager = dynamic_cast<GameSceneManager*>(m_game->GetSceneManager());
            zorvik::scene::ISceneNode* node =
                manager->AddColladaScene(nullptr, "red_car.bdae", 1, nullptr, nullptr, nullptr, true);
            // The model is taken out of the scene graph so that the scene's own render cannot draw
            // it. The node must outlive this call, because the car keeps it and drops its one
            // reference when it is deleted.
            if (node) node->remove();
            return node;
        };
    }
    zorvik::video::IVideoDriver* driver() { return m_game->GetDevice()->getVideoDriver(); }
    // Red pixels as (x, y from the top).
    std::vector<std::pair<int, int>> redPixels() {
        std::vector<unsigned char> px(static_cast<size_t>(480 * 320 * 4));
        // OpenGL returns the rows from the bottom up, so buffer row 0 is reported as y 319 from
        // the top. A row is 1920 bytes, a multiple of four, so the default packing adds no
        // padding.
        glReadPixels(0, 0, 480, 320, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const unsigned char* p = &px[static_cast<size_t>((y * 480 + x) * 4)];
                // The box is painted 230, 20, 20. The limits leave room for blending and rounding
                // but still reject white, grey and yellow.
                if (p[0] > 150 && p[1] < 70 && p[2] < 70) out.emplace_back(x, 319 - y);
            }
        return out;
    }
    // One frame of the game: the scene, then the state's movies.
    std::vector<std::pair<int, int>> gameFrame() {
        m_game->BeginScreen();
        m_game->Render();
        driver()->endScene();
        return redPixels();
    }
    // Returns the raw frame for comparing two pictures. The rows are still bottom-up here, so a
    // caller must turn y round before asking insideCharacter.
    std::vector<unsigned char> gameFramePixels() {
        m_game->BeginScreen();
        m_game->Render();
        driver()->endScene();
        std::vector<unsigned char> px(static_cast<size_t>(480 * 320 * 4));
        glReadPixels(0, 0, 480, 320, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // The rectangle is 240 by 180 pixels and excludes its right and lower edges: x runs from 120
    // to 359 and y from 70 to 249.
    static bool insideCharacter(int x, int yFromTop) { return x >= 120 && x < 360 && yFromTop >= 70 && yFromTop < 250; }
    // The scene alone, as the frame draws it (lists rebuilt only when due).
    std::vector<std::pair<int, int>> sceneOnly() {
        auto* manager = dynamic_cast<GameSceneManager*>(m_game->GetSceneManager());
        m_game->BeginScreen();
        // The state's movies are not rendered here, so the character gets no chance to draw the
        // car. Any red pixel would come from the scene itself.
        manager->drawAll(nullptr, false, false, false);
        driver()->endScene();
        return redPixels();
    }
};

TEST_F(UnlocksDrawing, TheCarIsDrawnInsideTheCharacterAndNowhereElse) {
    unlocks().AddPending(0, carId(0));
    enter();
    ASSERT_NE(page->GetCar(), nullptr);
    zorvik::scene::ISceneNode* node = page->GetCar()->GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->isVisible()) << "hidden outside the character's draw";
    // The character's rectangle in the movie (480 × 320 on a 480 × 320 screen).
    T_SWFMovie* movie = m_manager->GetMovie(GP_Unlocks::kMovie);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->FindCharacter("RenderUnlockedCar"), nullptr);
    for (int frame = 0; frame < 3; ++frame) m_game->Update(33);
    const std::vector<std::pair<int, int>> drawn = gameFrame();
    EXPECT_GT(drawn.size(), 2000u) << "the car is drawn";
    for (const auto& [x, y] : drawn) {
        EXPECT_TRUE(insideCharacter(x, y)) << x << "," << y;
        // Stops at the first stray pixel, since a misplaced car would otherwise report thousands
        // of failures.
        if (!insideCharacter(x, y)) break;
    }
    EXPECT_FALSE(node->isVisible());
    // The scene's own render, right after the character drew the car, shows no car.
    EXPECT_TRUE(sceneOnly().empty());
    // Without a car, the character draws nothing red.
    page->Deactivate();
    // The page is activated directly and not through enter(), so the current state and its movies
    // stay in place and just the shown unlock changes.
    unlocks().AddPending(3, 0);
    page->Activate();
    EXPECT_TRUE(gameFrame().empty());
}

TEST_F(UnlocksDrawing, AGameCarChangesOnlyTheCharactersPixels) {
    // Without the fixture's factory, the loader builds the game's own car. Its colours are not
    // known here, so this test compares two whole frames and does not search for red.
    GarageLoader::Get().SetFactory(nullptr);
    unlocks().AddPending(0, carId(0));
    enter();
    ASSERT_NE(page->GetCar(), nullptr);
    ASSERT_NE(page->GetCar()->GetRaceCar(), nullptr) << "the game's own car";
    for (int frame = 0; frame < 3; ++frame) m_game->Update(33);
    const std::vector<unsigned char> withCar = gameFramePixels();
    // The same screen without its car: the page lets the car go, the movie shows the same entry.
    page->Deactivate();
    EXPECT_EQ(page->GetCar(), nullptr);
    // The same number of updates as before the first frame, to give the movie time to settle again
    // before the comparison.
    for (int frame = 0; frame < 3; ++frame) m_game->Update(33);
    const std::vector<unsigned char> without = gameFramePixels();
    int changed = 0, outside = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x) {
            const size_t i = static_cast<size_t>((y * 480 + x) * 4);
            // Compares red, green and blue and leaves out alpha, because the end of the range, i +
            // 3, is not included.
            if (std::equal(&withCar[i], &withCar[i + 3], &without[i])) continue;
            ++changed;
            if (!insideCharacter(x, 319 - y)) ++outside;
        }
    EXPECT_GT(changed, 1000) << "the car is drawn";
    EXPECT_EQ(outside, 0);
}

// The main menu's notification close asks for the unlocks screen and tells it where to return.
class UnlocksFromTheMenu : public UnlocksPage {};

TEST_F(UnlocksFromTheMenu, ClosingTheNotificationLeadsToTheUnlocksAndBack) {
    // The menu's garage loads with the help of a worker thread, which is stopped again at the end
    // of the test.
    zorvik::task::startWorkerThreads(1);
    auto* menu = dynamic_cast<GS_MenuMain*>(sGameStates[3].state);
    ASSERT_NE(menu, nullptr);
    enter(5);
    for (int n = 0; n < 4 && menu->IsSceneReady(); ++n) m_game->Update(1);
    GarageLoader::PumpUntilIdle();
    unlocks().AddPending(6, 1);
    EXPECT_EQ(requested([&] {
                  // Unlike press(), this sends a buttonPress through the game, so the menu state
                  // handles it and not the unlocks page.
                  flash().SetString(FV_BUTTON_CLICK, FlashDataBase::GetButtonName(94));
                  m_game->OnFlashEvent("buttonPress", nullptr);
              }),
              51);
    EXPECT_TRUE(page->IsReturnPending());
    // The menu passes on the id it was entered with, 5, and not 3, although its state object was
    // looked up under 3.
    EXPECT_EQ(page->GetReturnState(), 5);
    EXPECT_FALSE(flash().GetBool(FlashDataBase::FindVariable("unlock_required")));
    stack().PopAll();
    menu->UnloadGarage();
    // The queue is told to quit before the join, so that a worker waiting for tasks can end.
    // Joining first could wait forever.
    zorvik::task::CTaskQueue::instance().quit();
    zorvik::task::joinWorkerThreads();
}

} // namespace unlocks_page_game_test
