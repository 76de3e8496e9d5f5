// The game in windows of four shapes (phone-sized, wide, portrait, square), one game per shape
// over the sample content: the main menu over the garage and a race on the sample track, each
// frame read back in English, French, German and Japanese. A frame shows the whole 3D view in the
// game's view (black bars only beside a view narrower than the window), the movies upright, their
// texts inside the window, apart from one another and drawn where they lie; the race's HUD reads
// "5/6" and "Lap 1/1" in the player's language over the scene, its minimap inside the view, and
// the pause menu stands upright over it. The race also takes a resize to another shape and back.
#include "game/core/HeadlessGame.h"
#include "WindowShapes.h"

#include "app/AppShell.h"
#include "core/AirplayManager.h"
#include "core/InputKind.h"
#include "core/LoadingScreen.h"
#include "core/ScreenLayout.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/CareerNatives.h"
#include "menus/GS_MenuMain.h"
#include "menus/GarageLoader.h"
#include "menus/MenuNavigator.h"
#include "menus/OptionsPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "platform/device/Documents.h"
#include "platform/store/StoreBackend.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceEndPages.h"
#include "race/RaceSeeds.h"
#include "track/MenuScene.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "video/IVideoDriver.h"
#include "zorvikTask.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace window_shapes_game_test {

using namespace window_shapes;

struct Language {
    const char* name; // as the language buttons pass it to "setLanguage"
    int index;
};
constexpr Language kLanguages[] = {{"english", 1}, {"french", 2}, {"german", 3}, {"japanese", 6}};
// The menus of the phone-sized, the wide and the full HD window are read in every language.
constexpr Language kAllLanguages[] = {{"english", 1}, {"french", 2},   {"german", 3},    {"spanish", 4},  {"italian", 5},
                                      {"japanese", 6}, {"brazilian", 7}, {"chinese", 8}, {"korean", 9}};
// A career event with two goals: the loading screen shows their amounts in colour.
constexpr int32_t kEventWithGoals = 2;
constexpr int32_t kQuickRaceState = 35;
constexpr int32_t kPauseMenuMovie = 12;
constexpr int32_t kResultsMovie = 13;
// The top bar over the garage and the main menu's movie on the garage's back wall.
constexpr int32_t kHudMovie = 7, kBackWallMovie = 2;

class WindowShapes : public ::testing::Test {
protected:
    // `allLanguages`: the menus in every language, not four; `walkPages`: the pages also walked by
    // the keys and the mouse (one shape does: what it checks does not depend on the shape).
    // `race`: the race's frames after the menus'.
    WindowShapes(int width, int height, bool allLanguages = false, bool walkPages = false, bool race = true)
        : m_width(width), m_height(height), m_allLanguages(allLanguages), m_walkPages(walkPages), m_raceToo(race) {}

    void SetUp() override {
        // The game reaches the shell as it does in the program; the shell chose the layout for
        // the window before the game was made.
        InstallAppShell();
        m_logger.install();
        m_headless.SetScreenSize(m_width, m_height);
        m_headless.Prepare();
        platform::device::setDocumentsPath(m_documents.path().string());
        if (m_localStore) {
            // The store sells the data folder's products, as `--store local` makes it do.
            std::string error;
            std::shared_ptr<platform::store::StoreBackend> local = platform::store::createBackend(
                "local:" + qxtest::sourceDir() + "/content/store/products.json", error);
            ASSERT_TRUE(local) << error;
            platform::store::setStoreBackend(std::move(local));
        }
        SetScreenLayout(ScreenLayoutForView(m_width, m_height));
        Game::Create();
        m_game = Game::GetInstance();
        ASSERT_TRUE(m_game && m_game->GetDevice());
        // The default device row (12) as the application's set-up applies it before the game's:
        // the race draws through its post effect, as a player's window does.
        ApplyDeviceDetailSettings(false);
        m_game->Init();
        ASSERT_EQ(m_game->m_nDeviceModel, 12);
        SeedRaceWorld(0);
        GS_Race::GetServices() = GS_Race::Services();
        zorvik::task::startWorkerThreads(1);
        m_game->GetProfileManager()->SelectSlot(1);
        InstallMenuSceneHooks();
        m_menu = dynamic_cast<GS_MenuMain*>(sGameStates[3].state);
        ASSERT_NE(m_menu, nullptr);
    }
    void TearDown() override {
        if (StateStack* stack = StateStack::FindInstance()) stack->PopAll();
        if (m_menu) m_menu->UnloadGarage();
        GS_Race::GetServices() = GS_Race::Services();
        zorvik::task::CTaskQueue::instance().quit();
        zorvik::task::joinWorkerThreads();
        ClearScreenLayout();
        m_headless.Release();
        platform::device::setDocumentsPath("");
        if (m_localStore) platform::store::setStoreBackend(nullptr);
        m_logger.uninstall();
    }

    std::string shapeName() const { return std::to_string(m_width) + "x" + std::to_string(m_height); }
    StateStack& stack() { return *m_game->GetStateStack(); }
    T_SWFManager& movies() { return *T_SWFManager::FindInstance(); }
    void update(int frames) {
        for (int k = 0; k < frames; ++k) {
            stack().Update();
            m_game->Update(33);
        }
    }
    // The game's drawing of one frame, read back from the window's surface.
    Frame draw() {
        return drawn([&] { m_game->Render(); });
    }
    template <typename Render>
    Frame drawn(Render render) {
        const int w = m_width, h = m_height;
        m_game->BeginScreen();
        render();
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        m_game->EndScreen();
        return Frame(w, h, std::move(rgba));
    }
    // The language as its button on the first-language page sets it, shown by the next update.
    void setLanguage(const Language& language) {
        T_SWFMovie* any = nullptr;
        for (int slot = 0; slot < T_SWFManager::kPlayerCount && !any; ++slot)
            if (T_SWFMovie* player = movies().GetMovieInSlot(slot); player && player->IsLoaded()) any = player;
        ASSERT_NE(any, nullptr);
        any->setLanguage(language.name);
        update(2);
        ASSERT_EQ(TextManager::GetInstance()->GetLanguageIndex(), language.index);
    }

    // The main menu over the garage, its camera moved to its place.
    void enterMainMenu() {
        m_game->ChangeState(5, true, false);
        update(1);
        if (stack().GetCurrentId() != 5) stack().RequestChange(5, true);
        update(90);
        ASSERT_EQ(stack().GetCurrentId(), 5);
    }
    // The sample track with five opponents, from its loading to the running race.
    void startRace() {
        m_game->m_nCurrentTrack = 0;
        m_game->m_carIndices[0] = 0;
        for (int k = 1; k < 6; ++k) m_game->m_carIndices[k] = -1;
        m_game->m_nLapCount = 1;
        m_game->ChangeState(GS_Race::kStateLoad, true, true);
        for (int f = 0; f < 600 && stack().GetCurrentId() != GS_Race::kStateRace; ++f) update(1);
        ASSERT_EQ(stack().GetCurrentId(), GS_Race::kStateRace);
        m_race = GS_Race::FindInstance();
        ASSERT_NE(m_race, nullptr);
        // The race under way, the countdown's figure gone. The program draws every frame: the first
        // one drawn picks the race's post effect, which shows the scene from the next frame on.
        update(40);
        draw();
    }

    // The HUD's texts as the window shows them, by field name.
    const Caption* hudText(const std::vector<ScreenMovie>& shown, const char* name) {
        for (const ScreenMovie& m : shown)
            if (m.file.rfind("hud", 0) == 0)
                for (const Caption& c : m.captions)
                    if (c.name == name) return &c;
        return nullptr;
    }
    void expectHudReads(const Frame& frame, const Language& language) {
        const std::vector<ScreenMovie> shown = screenMovies(movies());
        const RaceCar* player = m_race->GetTrackScene()->GetRaceCar(0);
        ASSERT_NE(player, nullptr);
        const char* lap = TextManager::GetInstance()->GetTextByName("General", "HUD_LAP");
        ASSERT_TRUE(lap && *lap);
        // In reading order, left to right on one row: "5/6", then "Lap 1/1".
        const struct {
            const char* field;
            std::string text;
        } row[] = {{"hud_playerPosition", std::to_string(player->m_racePosition)},
                   {"txt_placeOf", "/"},
                   {"totalPlayers", "6"},
                   {"txt_lap", lap},
                   {"hud_playerLap", "1"},
                   {"txt_lapOf", "/"},
                   {"totalLap", "1"}};
        const Box view = viewBox();
        float right = -1.f;
        for (const auto& cell : row) {
            SCOPED_TRACE(cell.field);
            const Caption* c = hudText(shown, cell.field);
            ASSERT_NE(c, nullptr) << "shown in " << language.name;
            EXPECT_EQ(c->text, cell.text);
            EXPECT_TRUE(inside(c->box, view)) << describe(c->box) << " in the view " << describe(view);
            EXPECT_TRUE(inked(frame, *c)) << "drawn over the scene";
            EXPECT_GE(c->box.x0, right - 1.f) << "after the one before it";
            right = c->box.x1;
        }
        // The corner minimap of the race view stays inside the view too.
        const AirplayRect map =
            ComputeAirplayLayout(5, view.width(), view.height(), view.width() * view.height() <= 480 * 320).minimap;
        EXPECT_GE(map.left, 0.f);
        EXPECT_GE(map.top, 0.f);
        EXPECT_LE(map.right, view.width());
        EXPECT_LE(map.bottom, view.height());
    }

    // The loading screen of a career event with goals, drawn as the race start draws it: its texts
    // laid out apart and formatted (the goals' amounts in colour, no markup), on a ground the road's
    // lines do not run through.
    void expectLoadingScreenReads(const Language& language) {
        EventManager* events = m_game->GetEventManager();
        ASSERT_NE(events, nullptr);
        ASSERT_GE(events->FindEvent(kEventWithGoals), 0);
        m_game->m_bEventRace = true;
        m_game->m_nEventId = kEventWithGoals;
        m_game->m_nRaceType = 5;
        ShowLoadingScreen(true);
        const Frame frame = drawn([] { RenderLoadingScreen(); });
        frame.keep(shapeName() + "-loading-" + language.name);
        // Drawn over the game's view, where the window shows it.
        const Box view = viewBox();
        const ScreenMovie loading = loadingScreenTexts(GetLoadingMovie(), view.x0, view.y0);
        bool goal = false;
        for (const Caption& c : loading.captions) goal = goal || c.name == "txt_bonus_title1";
        EXPECT_TRUE(goal) << "the first goal shows";
        expectReadableMovies(frame, {loading});
        expectNoMarkupShown(loading);
        expectLinesInsideFields(loading);
        expectNoColourUnderTexts(frame, loading, {0xf0, 0xd0, 0x40}, "a road line");
        HideLoadingScreen();
        m_game->m_bEventRace = false;
        m_game->m_nRaceType = 0;
    }

    // A text field of a movie of the set as it reads now ("(none)" without the movie or field).
    std::string fieldText(int32_t movie, const char* path) {
        T_SWFMovie* player = movies().GetMovie(movie);
        swfplayer::character* field = player && player->IsLoaded() ? player->FindCharacter(path) : nullptr;
        return field ? field->to_string() : "(none)";
    }
    std::string packText(const char* pack, const char* name) {
        const char* text = TextManager::GetInstance()->GetTextByName(pack, name);
        return text ? text : "(no text)";
    }

    MenuNavigator& navigator() { return movies().GetNavigator(); }
    std::string focus() { return navigator().GetFocusName(); }
    // Updates until the focus is on the button (a page opening takes some frames).
    ::testing::AssertionResult focusReaches(const char* button, int frames = 150) {
        for (int f = 0; f < frames && focus() != button; ++f) update(1);
        if (focus() == button) return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "the focus is on \"" << focus() << "\", not " << button << " (state " << stack().GetCurrentId()
                << "); the buttons and their ranks:";
        for (const MenuNavigator::Target& t : navigator().CollectTargets(movies()))
            failure << " " << t.name << "=" << MenuNavigator::FocusRank(t.character.get_ptr());
        return failure;
    }
    struct Arrow {
        MenuKey key;
        const char* to;
    };
    // Arrow keys in turn, each landing on its button.
    void walkArrows(std::initializer_list<Arrow> arrows) {
        for (const Arrow& a : arrows) {
            key(a.key);
            EXPECT_EQ(focus(), a.to);
        }
    }
    // The key just pressed started a race: its track loads and its first pages run.
    void expectRaceStarts(const char* what) {
        SCOPED_TRACE(what);
        const auto running = [&] {
            const int32_t id = stack().GetCurrentId();
            return id > GS_Race::kStateLoad && id <= GS_Race::kStateRace && GS_Race::FindInstance() &&
                   m_game->GetCurrentState() == GS_Race::FindInstance();
        };
        for (int f = 0; f < 1200 && !running(); ++f) update(1);
        ASSERT_TRUE(running()) << "state " << stack().GetCurrentId();
    }
    // Out of a race to the main menu, as its results' main menu leads, its focus on Career.
    void backToMainMenu() {
        m_game->ChangeState(5, true, false);
        for (int f = 0; f < 900 && stack().GetCurrentId() != 5; ++f) {
            update(1);
            if (stack().GetCurrentId() != 5 && stack().GetRequestKind() == StateStack::None) stack().RequestChange(5, true);
        }
        ASSERT_EQ(stack().GetCurrentId(), 5);
        EXPECT_TRUE(focusReaches("btnCareer", 900)) << "back on the main menu";
        settle();
    }
    // A page's camera and panels come to rest before the player presses on, and a frame is drawn
    // as the program draws every one: until a frame is drawn after a page opens, the keys reach no
    // button of the right-hand column of its garage screen.
    void settle() {
        update(45);
        draw();
    }
    void key(MenuKey k, int frames = 2) {
        NoteInputKind(InputKind::Keyboard);
        navigator().QueueKey(k);
        update(frames);
    }
    // The value a slider of the options page shows, as the page's _root holds it.
    double optionValue(const char* member) {
        T_SWFMovie* focused = navigator().GetFocusMovie();
        swfplayer::as_value v;
        if (!focused || !focused->GetRootMovie()->get_member(member, &v)) return -1;
        return v.to_number();
    }
    // A mouse click at a window point, as the view's input makes one.
    void click(float x, float y) {
        NoteInputKind(InputKind::Touch);
        NoteTouchFromMouse(true);
        m_game->Push(0, static_cast<int32_t>(x), static_cast<int32_t>(y), nullptr);
        update(1);
        m_game->Push(2, static_cast<int32_t>(x), static_cast<int32_t>(y), nullptr);
        update(2);
    }
    const MenuNavigator::Target* target(const std::vector<MenuNavigator::Target>& targets, const char* name) {
        for (const MenuNavigator::Target& t : targets)
            if (t.name == name) return &t;
        return nullptr;
    }

    // The pages walked with the keys only: each page's focus starts on its main action (Career on
    // the main menu, the first open event, "Start race" once the event's panel opens in the
    // right-hand column, Race! on the quick race), never on the store's "Get more"; the arrows
    // reach the buttons of both columns; "Start race" and Race! start their races. The options'
    // volume slider moves by its step with Left and Right and a click on its track sets the value
    // there; on a desktop the options offer fullscreen and the language.
    void walkThePages() {
        navigator().Reset();
        key(MenuKey::Down);
        EXPECT_TRUE(focusReaches("btnCareer"));
        key(MenuKey::Press);
        EXPECT_TRUE(focusReaches("btn_event_0")) << "the first open event";
        settle();
        key(MenuKey::Press);
        EXPECT_TRUE(focusReaches("btn_start_race")) << "the event's panel opens on its main action";
        settle();
        walkArrows({{MenuKey::Down, "btn_select_car"}, {MenuKey::Left, "btn_event_2"}, {MenuKey::Right, "btn_start_race"}});
        key(MenuKey::Press);
        ASSERT_NO_FATAL_FAILURE(expectRaceStarts("the career's Start race"));
        EXPECT_TRUE(m_game->m_bEventRace);
        ASSERT_NO_FATAL_FAILURE(backToMainMenu());

        key(MenuKey::Down);
        EXPECT_EQ(focus(), "btnQuickRace");
        key(MenuKey::Press);
        for (int f = 0; f < 150 && stack().GetCurrentId() != kQuickRaceState; ++f) update(1);
        settle();
        EXPECT_TRUE(focusReaches("btn_race")) << "the quick race's main action";
        T_SWFMovie* quickRace = navigator().GetFocusMovie();
        ASSERT_NE(quickRace, nullptr);
        swfplayer::character* race = quickRace->FindCharacter("btn_race");
        ASSERT_NE(race, nullptr);
        EXPECT_EQ(MenuNavigator::FocusRank(race), 1);
        walkArrows({{MenuKey::Down, "btn_normal_race"}, {MenuKey::Up, "btn_race"}});
        key(MenuKey::Press);
        ASSERT_NO_FATAL_FAILURE(expectRaceStarts("the quick race's Race!"));
        EXPECT_FALSE(m_game->m_bEventRace) << "a quick race, not the career's event raced before";
        ASSERT_NO_FATAL_FAILURE(backToMainMenu());

        // The options: Tab to the master volume.
        for (int k = 0; k < 5; ++k) key(MenuKey::Down);
        EXPECT_EQ(focus(), "btnOptions");
        key(MenuKey::Press);
        settle();
        for (int k = 0; k < 40 && focus() != "sld_master"; ++k) key(MenuKey::Next, 1);
        ASSERT_EQ(focus(), "sld_master");
        const double before = optionValue("sound_master_lvl");
        key(MenuKey::Left);
        EXPECT_EQ(focus(), "sld_master") << "Left moves the slider, not the focus";
        const double lower = optionValue("sound_master_lvl");
        EXPECT_EQ(lower, std::max(0.0, before - 5)) << "one step of five";
        key(MenuKey::Right);
        key(MenuKey::Right);
        EXPECT_EQ(optionValue("sound_master_lvl"), std::min(100.0, lower + 10));
        Profile* profile = GetCurrentProfile();
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->m_masterVolume, static_cast<int>(optionValue("sound_master_lvl"))) << "the game took it";
        // Return on the focused slider keeps its value (no tap at its centre).
        const double stepped = optionValue("sound_master_lvl");
        key(MenuKey::Press);
        EXPECT_EQ(optionValue("sound_master_lvl"), stepped);
        EXPECT_EQ(focus(), "sld_master");
        // A click a quarter along the track sets the value there.
        const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(movies());
        const MenuNavigator::Target* slider = target(targets, "sld_master");
        ASSERT_NE(slider, nullptr);
        click(slider->x0 + (slider->x1 - slider->x0) * 0.25f, slider->CentreY());
        const double clicked = optionValue("sound_master_lvl");
        EXPECT_GT(clicked, 5);
        EXPECT_LT(clicked, 40);
        EXPECT_EQ(profile->m_masterVolume, static_cast<int>(clicked));

        // On a desktop the page offers fullscreen or a window and the language.
        EXPECT_EQ(target(targets, "btn_fullscreen"), nullptr) << "no window, no window options";
        key(MenuKey::Back);
        EXPECT_TRUE(focusReaches("btnCareer"));
        settle();
        static bool fullscreen = false;
        static int asked = -1;
        fullscreen = false;
        asked = -1;
        GetOptionsWindowHooks() = {[] { return true; }, [] { return fullscreen; }, [](bool on) { asked = on ? 1 : 0; }};
        for (int k = 0; k < 5; ++k) key(MenuKey::Down);
        key(MenuKey::Press);
        settle();
        for (int k = 0; k < 40 && focus() != "btn_fullscreen"; ++k) key(MenuKey::Next, 1);
        ASSERT_EQ(focus(), "btn_fullscreen");
        {
            SCOPED_TRACE("the options");
            const Frame options = draw();
            options.keep(shapeName() + "-options");
            expectReadableMovies(options, screenMovies(movies()));
        }
        key(MenuKey::Press);
        EXPECT_EQ(asked, 1) << "the window goes fullscreen";
        for (int k = 0; k < 40 && focus().rfind("btn_language_", 0) != 0; ++k) key(MenuKey::Next, 1);
        ASSERT_EQ(focus(), "btn_language_english");
        // Each press the next language: the top bar's amounts and the back wall's screen show in
        // it at once (the change empties every text field of every movie).
        const std::string money = fieldText(kHudMovie, "top_bar.money_value");
        const std::string stars = fieldText(kHudMovie, "top_bar.stars_value");
        EXPECT_NE(money.find_first_of("0123456789"), std::string::npos) << money;
        EXPECT_NE(stars.find_first_of("0123456789"), std::string::npos) << stars;
        const char* const kNext[] = {"btn_language_french", "btn_language_german", "btn_language_spanish"};
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE(kNext[press]);
            key(MenuKey::Press, 4);
            const int32_t language = press + 2;
            EXPECT_EQ(TextManager::GetInstance()->GetLanguageIndex(), language) << "the next language";
            EXPECT_EQ(GetCurrentProfile()->GetLanguage(), language) << "kept in the profile";
            EXPECT_EQ(fieldText(kHudMovie, "top_bar.money_value"), money);
            EXPECT_EQ(fieldText(kHudMovie, "top_bar.stars_value"), stars);
            EXPECT_EQ(fieldText(kHudMovie, "top_bar.money_title"), packText("MENU_TEXTS", "MM_MONEY"));
            EXPECT_EQ(fieldText(kBackWallMovie, "career_panel.career_title"), packText("MENU_TEXTS", "MM_CAREER_PROGRESS"))
                << "the back wall's screen";
            EXPECT_EQ(fieldText(kBackWallMovie, "career_panel.career_value"), CareerCompletionText());
            EXPECT_GE(movies().GetSlotScreen(1), 0) << "the back wall's movie draws into its screen";
            EXPECT_TRUE(focusReaches(kNext[press])) << "the button shows the language now in use";
        }
        {
            SCOPED_TRACE("the options in Spanish");
            const Frame options = draw();
            options.keep(shapeName() + "-options-spanish");
            expectReadableMovies(options, screenMovies(movies()));
        }
        key(MenuKey::Back);
        EXPECT_TRUE(focusReaches("btnCareer"));
        GetOptionsWindowHooks() = {};
        ASSERT_NO_FATAL_FAILURE(setLanguage(kLanguages[0]));
    }

    // The window sizes each page is read in, made by a resize as a player's window change does.
    static constexpr std::array<std::array<int, 2>, 3> kPageSizes{{{480, 320}, {1280, 720}, {1920, 1080}}};

    // The page on the screen now in each of the sizes: every movie's texts inside the window, apart
    // from one another, each line inside its field (a caption wrapped below its field runs over the
    // one under it); the garage's 3D screens' texts the same in their own stage.
    void expectPageReads(const std::string& page) {
        {
            SCOPED_TRACE(page + ", the garage's screens");
            const std::vector<ScreenMovie> screens = garageScreenMovies(movies());
            expectCaptionsApart(screens, nullptr);
            for (const ScreenMovie& m : screens) expectLinesInsideFields(m);
        }
        for (const auto& [w, h] : kPageSizes) {
            SCOPED_TRACE(page + " at " + std::to_string(w) + "x" + std::to_string(h));
            m_game->ResizeScreen(w, h);
            update(2);
            const std::vector<ScreenMovie> shown = screenMovies(movies());
            const Box window{0, 0, static_cast<float>(w), static_cast<float>(h)};
            expectCaptionsApart(shown, &window);
            for (const ScreenMovie& m : shown) expectLinesInsideFields(m);
        }
        m_game->ResizeScreen(m_width, m_height);
        update(2);
        if (const char* folder = std::getenv("QX_WINDOW_SHAPES_FRAMES"); folder && *folder) draw().keep(page);
    }
    // A button of a shown movie pressed as its script takes a release.
    void release(int32_t movieId, const char* button) {
        T_SWFMovie* movie = movies().GetMovie(movieId);
        ASSERT_NE(movie, nullptr) << button;
        ASSERT_TRUE(movie->CallMethod(button, "onRelease", nullptr, 0)) << button;
        update(4);
    }
    // The garage's page of a state, as its button opens it, come to rest.
    void openPage(int state) {
        m_game->ChangeState(state, true, true);
        for (int f = 0; f < 150 && stack().GetCurrentId() != state; ++f) update(1);
        ASSERT_EQ(stack().GetCurrentId(), state);
        settle();
    }

    // Every page a player reaches in the garage, in each language, and the race's pause menu, its
    // controls page and the pages after the race: each page read at each of the three sizes.
    void readEveryPage() {
        ASSERT_NO_FATAL_FAILURE(enterMainMenu());
        NoteInputKind(InputKind::Keyboard);
        // The garage's pages by state, with the press that opens a panel of the page.
        const struct {
            const char* name;
            int state;
            int32_t movie; // the movie the press goes to; 0: none
            const char* press;
            const char* push; // a sub-page the movie's pushMenu shows
        } pages[] = {
            {"career", 9, 0, nullptr, nullptr},
            {"career-event", 9, 4, "btn_event_0", nullptr},
            {"quick-race", 35, 0, nullptr, nullptr},
            {"quick-race-car", 13, 0, nullptr, nullptr},
            {"garage-car", 18, 0, nullptr, nullptr},
            {"tuning", 14, 0, nullptr, nullptr},
            {"tuning-shop", 17, 0, nullptr, nullptr},
            {"paint", 16, 0, nullptr, nullptr},
            {"store", 22, 0, nullptr, nullptr},
            {"store-stars", 23, 0, nullptr, nullptr},
            {"store-money", 28, 0, nullptr, nullptr},
            {"options", 21, 0, nullptr, nullptr},
            {"information", 37, 0, nullptr, nullptr},
            {"multiplayer", 11, 0, nullptr, nullptr},
            {"multiplayer-login", 11, 5, nullptr, "menu_10"},
        };
        for (const Language& language : kAllLanguages) {
            ASSERT_NO_FATAL_FAILURE(setLanguage(language));
            for (const auto& page : pages) {
                const std::string name = std::string(page.name) + "-" + language.name;
                SCOPED_TRACE(name);
                ASSERT_NO_FATAL_FAILURE(openPage(page.state));
                if (page.press) ASSERT_NO_FATAL_FAILURE(release(page.movie, page.press));
                if (page.push) {
                    const swfplayer::as_value sub(page.push);
                    movies().CallMethod(page.movie, "_root", "pushMenu", &sub, 1);
                    update(4);
                }
                expectPageReads(name);
            }
            ASSERT_NO_FATAL_FAILURE(openPage(5));
        }

        // The race's pause menu and its controls page (the keys in use), in each language.
        ASSERT_NO_FATAL_FAILURE(startRace());
        for (const Language& language : kAllLanguages) {
            SCOPED_TRACE(std::string("the pause menu, ") + language.name);
            ASSERT_NO_FATAL_FAILURE(setLanguage(language));
            m_race->OpenInGameMenu();
            update(2);
            expectPageReads(std::string("pause-") + language.name);
            ASSERT_NO_FATAL_FAILURE(release(kPauseMenuMovie, "igm_panel.custom_controls_btn"));
            T_SWFMovie* pause = movies().GetMovie(kPauseMenuMovie);
            ASSERT_NE(pause, nullptr);
            ASSERT_TRUE(pause->FindCharacter("controls_panel")->get_visible()) << "the controls page shows";
            expectPageReads(std::string("controls-") + language.name);
            ASSERT_NO_FATAL_FAILURE(release(kPauseMenuMovie, "controls_panel.back_controls_btn"));
            m_race->CloseInGameMenu();
            update(2);
        }
        // The race over: the ride after the finish, the podium with the results, then the pages
        // after the race. Each page opens in each language as it opens after a race (its texts are
        // filled as it opens): by way of its partner page, as the language changes only elsewhere.
        ASSERT_TRUE(m_race->CheckRaceEnd(true, true));
        update(2);
        const struct {
            const char* name;
            int state;
            int partner;
        } after[] = {{"outro", GS_Race::kStateOutro, GS_Race::kStateResults},
                     {"podium", GS_Race::kStateResults, GS_Race::kStateOutro},
                     {"results", kStateAfterResults, kStateAfterOutro},
                     {"race-summary", kStateAfterOutro, kStateAfterResults}};
        const auto enter = [&](int state) {
            if (stack().GetCurrentId() != state) m_game->ChangeState(state, true, true);
            for (int f = 0; f < 300 && stack().GetCurrentId() != state; ++f) update(1);
            ASSERT_EQ(stack().GetCurrentId(), state);
        };
        for (const auto& page : after)
            for (const Language& language : kAllLanguages) {
                SCOPED_TRACE(std::string(page.name) + ", " + language.name);
                ASSERT_NO_FATAL_FAILURE(setLanguage(language));
                if (stack().GetCurrentId() == page.state) ASSERT_NO_FATAL_FAILURE(enter(page.partner));
                ASSERT_NO_FATAL_FAILURE(enter(page.state));
                update(15);
                expectPageReads(std::string(page.name) + "-" + language.name);
                if (page.state == kStateAfterResults) {
                    // The results' labels are in the player's language, whichever language the
                    // page was last shown in.
                    T_SWFMovie* results = movies().GetMovie(kResultsMovie);
                    ASSERT_NE(results, nullptr);
                    EXPECT_STREQ(results->FindCharacter("prize_label")->to_string(),
                                 TextManager::GetInstance()->GetTextByName("General", "RESULT_PRIZE"));
                }
            }
    }

    // One game at the window's shape: the main menu in each language, then a race, resized to
    // another shape and back, its HUD and its pause menu in each language.
    void playEveryFrame() {
        ASSERT_NO_FATAL_FAILURE(enterMainMenu());
        const Box view = viewBox();
        EXPECT_EQ(view.width(), ScreenFrameInWindow(m_width, m_height, GetScreenLayout()).width);
        const std::span<const Language> menuLanguages =
            m_allLanguages ? std::span<const Language>(kAllLanguages) : std::span<const Language>(kLanguages);
        for (const Language& language : menuLanguages) {
            SCOPED_TRACE(std::string("main menu, ") + language.name);
            ASSERT_NO_FATAL_FAILURE(setLanguage(language));
            const Frame frame = draw();
            frame.keep(shapeName() + "-menu-" + language.name);
            expectViewDrawn(frame, viewBox(), 0.5);
            expectReadableMovies(frame, screenMovies(movies()));
        }
        for (const Language& language : kLanguages) {
            SCOPED_TRACE(std::string("loading screen, ") + language.name);
            ASSERT_NO_FATAL_FAILURE(setLanguage(language));
            expectLoadingScreenReads(language);
        }
        if (m_walkPages) {
            ASSERT_NO_FATAL_FAILURE(setLanguage(kLanguages[0]));
            ASSERT_NO_FATAL_FAILURE(walkThePages());
        }

        if (!m_raceToo) return;
        ASSERT_NO_FATAL_FAILURE(startRace());
        // A window made another shape during the race and back: the view follows each time.
        const int otherW = m_width > m_height ? m_height : m_width + m_width / 2;
        m_game->ResizeScreen(otherW, m_height);
        update(2);
        EXPECT_EQ(viewBox().width(), ScreenFrameInWindow(otherW, m_height, GetScreenLayout()).width);
        m_game->ResizeScreen(m_width, m_height);
        update(2);
        for (const Language& language : kLanguages) {
            SCOPED_TRACE(std::string("race, ") + language.name);
            ASSERT_NO_FATAL_FAILURE(setLanguage(language));
            const Frame frame = draw();
            frame.keep(shapeName() + "-race-" + language.name);
            const Box race = viewBox();
            expectViewDrawn(frame, race, 0.6);
            const Box lower{race.x0, race.y0 + race.height() / 2, race.x1, race.y1};
            EXPECT_GE(frame.share(lower, roadGrey), 0.05) << "the road below the horizon";
            expectHudReads(frame, language);

            m_race->OpenInGameMenu();
            update(2);
            const Frame paused = draw();
            paused.keep(shapeName() + "-pause-" + language.name);
            expectViewDrawn(paused, race, 0.6);
            const std::vector<ScreenMovie> shown = screenMovies(movies());
            bool pauseMenu = false;
            for (const ScreenMovie& m : shown) pauseMenu = pauseMenu || (m.file == "igMenu.swf" && !m.captions.empty());
            EXPECT_TRUE(pauseMenu) << "the pause menu's buttons show their captions";
            expectReadableMovies(paused, shown);
            m_race->CloseInGameMenu();
            update(2);
        }
    }

    int m_width, m_height;
    bool m_allLanguages, m_walkPages, m_raceToo;
    bool m_localStore = false;
    qxtest::RecordingLogger m_logger;
    HeadlessGame m_headless;
    qxtest::TempDir m_documents;
    Game* m_game = nullptr;
    GS_MenuMain* m_menu = nullptr;
    GS_Race* m_race = nullptr;
};

// One suite a shape, so the four run side by side.
class WindowShapesPhone : public WindowShapes {
protected:
    WindowShapesPhone() : WindowShapes(480, 320, true) {}
};
class WindowShapesWide : public WindowShapes {
protected:
    WindowShapesWide() : WindowShapes(1280, 720, true, true) {}
};
class WindowShapesFullHD : public WindowShapes {
protected:
    WindowShapesFullHD() : WindowShapes(1920, 1080, true, false, false) {}
};
class WindowShapesPortrait : public WindowShapes {
protected:
    WindowShapesPortrait() : WindowShapes(900, 1200) {}
};
class WindowShapesSquare : public WindowShapes {
protected:
    WindowShapesSquare() : WindowShapes(1000, 1000) {}
};

TEST_F(WindowShapesPhone, TheMenusAndARaceReadWellIn480x320) { playEveryFrame(); }
TEST_F(WindowShapesWide, TheMenusAndARaceReadWellIn1280x720) { playEveryFrame(); }
TEST_F(WindowShapesFullHD, TheMenusReadWellIn1920x1080InEveryLanguage) { playEveryFrame(); }
TEST_F(WindowShapesPortrait, TheMenusAndARaceReadWellIn900x1200) { playEveryFrame(); }
TEST_F(WindowShapesSquare, TheMenusAndARaceReadWellIn1000x1000) { playEveryFrame(); }

// One game through every page in the nine languages, each page read at 480x320, 1280x720 and
// 1920x1080.
class WindowShapesPages : public WindowShapes {
protected:
    WindowShapesPages() : WindowShapes(1280, 720, true, false, false) { m_localStore = true; }
};
TEST_F(WindowShapesPages, EveryPageReadsWellInEveryLanguageAndSize) { readEveryPage(); }

} // namespace window_shapes_game_test
