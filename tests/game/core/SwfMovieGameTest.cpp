// The game's menu player: its natives (sounds through the sound hooks, texts by "pack:name", the
// language change in its order, key state), and the player hooks over the sample data folder
// (fonts by language, images by device and language).
#include "game/core/SwfGameSupport.h"

#include "core/GamePage.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/TextManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"

#include "IDevice.h"
#include "platform/device/Documents.h"
#include "video/CTextureManager.h"
#include "video/EDriverOptions.h"
#include "video/IVideoDriver.h"

#include "swfplayer/glyph_texture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// Everything below stays inside this file when unity builds join test files.
namespace swf_movie_game_test {

using namespace swfgametest;

// Swaps the global sound hooks for recorders, so a test can compare the exact hook calls a movie
// makes, written as short strings such as "play 7 loop". Nothing is really played.
class SwfMovieNatives : public SwfGameTest {
protected:
    void SetUp() override {
        SwfGameTest::SetUp();
        MenuSoundHooks& sound = GetMenuSoundHooks();
        // Only "menu_click" exists here, with id 7. The -1 stands for a sound that was not found,
        // and the tests below expect no play or stop call to follow it.
        sound.findSound = [](const char* name) { return std::string(name) == "menu_click" ? 7 : -1; };
        sound.play = [this](int32_t id, bool loop) {
            m_sounds.push_back("play " + std::to_string(id) + (loop ? " loop" : ""));
        };
        sound.stop = [this](int32_t id, int32_t fade) {
            m_sounds.push_back("stop " + std::to_string(id) + " " + std::to_string(fade));
        };
        sound.stopAll = [this] { m_sounds.push_back("stop all"); };
    }
    void TearDown() override {
        // The lambdas hold a pointer to this fixture, and the hooks are global. Assigning a
        // default object drops them before the fixture is destroyed, so no later call can reach a
        // dead fixture.
        GetMenuSoundHooks() = MenuSoundHooks();
        SwfGameTest::TearDown();
    }
    // Calls in the order they were made. It is filled by the hooks and emptied by the tests
    // between cases.
    std::vector<std::string> m_sounds;
};

TEST_F(SwfMovieNatives, SoundsAndKeysAnswerAsTheTableSays) {
    T_SWFMovie movie;
    struct Case {
        bool play;
        const char* name;
        bool loop;
        bool answer;
        std::vector<std::string> sounds;
    };
    // Play answers whether the name was found, so an unknown name gives false and no call. Stop
    // answers true even for an unknown name, but still makes no call. The 50 in "stop 7 50" is the
    // fade that stopSound hands to the hook.
    const Case cases[] = {
        {true, "nothing_such", false, false, {}},
        {true, "menu_click", true, true, {"play 7 loop"}},
        {true, "menu_click", false, true, {"play 7"}},
        {false, "", false, true, {"stop all"}},
        {false, "menu_click", false, true, {"stop 7 50"}},
        {false, "nothing_such", false, true, {}},
    };
    for (const Case& c : cases) {
        // Without this the log would still hold the calls of earlier rows, and the comparison
        // below is for the whole vector.
        m_sounds.clear();
        RenderFXGame::SoundRequest request;
        request.name = c.name;
        request.loop = c.loop;
        const bool answer = c.play ? movie.playSound(request) : movie.stopSound(request);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(m_sounds, c.sounds) << c.name;
    }
    RenderFXGame::KeyState keys;
    keys.a = 1;
    keys.b = 65;
    EXPECT_EQ(movie.getKeyState(keys), 0);
}

TEST_F(SwfMovieNatives, GetStringTakesPackColonNameAndRefusesOtherForms) {
    T_SWFMovie movie;
    // Together with ":BUY_CAR_CONFIRM" this makes a key of 80 characters. An overlong pack name
    // must end as an empty text, like an unknown one.
    const std::string longPack(64, 'P');
    struct Case {
        const char* group;
        std::string key;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, "MENU_TEXTS:BUY_CAR_CONFIRM", "Buy this car for %s?"},
        // The first of two arguments is not used.
        {"anything", "General:NEXT_EVENT", "Next event"},
        {nullptr, "BUY_CAR_CONFIRM", ""},
        {nullptr, ":BUY_CAR_CONFIRM", ""},
        {nullptr, "MENU_TEXTS:", ""},
        {nullptr, "NO_SUCH_PACK:BUY_CAR_CONFIRM", ""},
        {nullptr, longPack + ":BUY_CAR_CONFIRM", ""},
        {nullptr, "MENU_TEXTS:BUY_CAR_CONFIRM:extra", ""},
    };
    // The right side is a std::string, so this compares characters and not pointers. A refused key
    // must therefore give an empty string, not null.
    for (const Case& c : cases) EXPECT_EQ(movie.getString(c.group, c.key.c_str()), c.text) << c.key;
    EXPECT_STREQ(movie.getString(nullptr, nullptr), "");
}

TEST_F(SwfMovieNatives, SetLanguageReloadsTextsClearsFontsSavesAndBroadcastsInThatOrder) {
    qxtest::TempDir documents;
    const std::string savedDocuments = platform::device::documentsPath();
    platform::device::setDocumentsPath(documents.path().string());
    m_game->GetProfileManager()->SelectSlot(1);
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // Starting from 1 makes the 2 expected after "french" a real change in the profile.
    profile->SetLanguage(1);

    // The result screen's movie (the sample's) is loaded and shown; its broadcast handler records
    // the text the packs give at that moment and what its field shows.
    writeDescription("result_screen.swf", R"SWF(movie version=8 width=64 height=48 rate=30
font id=1 name=_sans
edittext id=2 w=60 h=10 font=1 size=8 var=shown text=old
sprite id=3
frame
endsprite
place depth=1 id=2 name=caption
place depth=2 id=3 name=panel
actions
Push "_root"
GetVariable
Push "shown"
Push "before"
SetMember
Push "_root"
GetVariable
Push "panel"
GetMember
Push "onChangeLanguage"
DefineFunction "" (l) {
Push "broadcast "
Push "l"
GetVariable
Add2
Push " "
Add2
Push "General:NEXT_EVENT"
Push 1
Push "getString"
CallFunction
Add2
Trace
}
SetMember
Stop
endactions
frame
)SWF");
    // The script above hangs onChangeLanguage on the child clip "panel" and not on the root, so
    // the broadcast has to reach nested clips. The handler calls getString itself, which ties the
    // traced text to the packs loaded at that moment.
    useTestFolder();
    enterSet(36);
    T_SWFMovie* movie = m_manager->GetMovie(13);
    ASSERT_NE(movie, nullptr);
    // At rate=30 a frame lasts 1000/30 = 33.3 ms, so 34 is just over one frame. The first frame's
    // actions must have run by now, or no handler would be there to hear the broadcast.
    movie->Update(34, 0);
    // Throws away what was traced so far, so the lines taken after setLanguage come from that
    // call.
    takeTraces();
    // Any save written earlier is removed, so finding the file again at the end proves that
    // setLanguage wrote it.
    std::filesystem::remove(documents.file("profile1.sav"));
    // Taken just before the call. The check below asks for a different number and not for an exact
    // step, so several clears in one change are fine.
    const std::uint32_t generation = swfplayer::glyph_source_generation();

    EXPECT_TRUE(movie->setLanguage("french"));
    EXPECT_EQ(TextManager::GetInstance()->GetLanguageIndex(), 2);
    // The order shows in the text: a broadcast sent before the reload would trace the old
    // language's words for General:NEXT_EVENT instead of the French ones.
    const std::vector<std::string> lines = takeTraces();
    // The broadcast came after the packs were reloaded.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "broadcast french Épreuve suivante"), lines.end());
    // The fonts were cleared: the glyph sources were dropped.
    EXPECT_NE(swfplayer::glyph_source_generation(), generation);
    EXPECT_EQ(profile->GetLanguage(), 2);
    EXPECT_TRUE(std::filesystem::exists(documents.file("profile1.sav")));

    // An unknown name selects the identifier language 0.
    EXPECT_TRUE(movie->setLanguage("klingon"));
    EXPECT_EQ(TextManager::GetInstance()->GetLanguageIndex(), 0);
    platform::device::setDocumentsPath(savedDocuments);
}

// A page that takes every menu event it is given.
struct TakingPage : GamePage {
    void OnFlashCall(const MenuEvent* event) override {
        seen.push_back(event->type);
        // The event arrives as const, yet the reply travels back in its handled field, hence the
        // cast. The field is assigned for each event: PRESS sets it to true, any other type sets
        // it to false.
        const_cast<MenuEvent*>(event)->handled = event->type == RenderFXEvent::PRESS;
    }
    // Event types in order of arrival, whether handled or not.
    std::vector<int> seen;
};

TEST_F(SwfMovieNatives, MenuEventsReachTheTopStatesPageAndComeBackHandled) {
    TakingPage page;
    // The page table is global and the page is a local of this test, so the old entry is kept and
    // put back at the end.
    GamePage* saved = sGamePages[17];
    sGamePages[17] = &page;
    m_game->ChangeState(49, true, false);
    m_game->GetStateStack()->Update();
    T_SWFMovie movie;
    RenderFXEvent press;
    press.type = RenderFXEvent::PRESS;
    movie.OnEvent(press);
    RenderFXEvent release;
    release.type = RenderFXEvent::RELEASE;
    movie.OnEvent(release);
    EXPECT_TRUE(press.handled);
    // The page did see the release, as the next check shows, so handled reports the page's reply
    // and not mere delivery.
    EXPECT_FALSE(release.handled);
    EXPECT_EQ(page.seen, (std::vector<int>{RenderFXEvent::PRESS, RenderFXEvent::RELEASE}));
    // The states are popped while the table still holds the test page. The entry is restored after
    // that, and both happen before the page goes out of scope.
    m_game->GetStateStack()->PopAll();
    sGamePages[17] = saved;
}

// ---- fonts ----

class SwfFonts : public SwfGameTest {};

TEST_F(SwfFonts, FacesMapToTheirRowsAndTheLanguagesChooseTheirOwnFaces) {
    struct Case {
        int language;
        const char* face;
        bool bold;
        const char* file;
    };
    // One face can give different files. "Bitstream Vera Sans" is Vera.ttf in language 1 and
    // wqyzenhei.ttf in language 8, and in language 9 even the bold flag makes no difference.
    const Case cases[] = {
        {1, "Bitstream Vera Sans", false, "Vera.ttf"},
        {1, "Bitstream Vera Sans", true, "Vera-Bold.ttf"},
        {1, "DejaVu Sans Bold", false, "DejaVuSans-Bold.ttf"},
        // A face that is not in the table: the language's default row.
        {1, "_sans", false, "DejaVuSans-Bold.ttf"},
        {2, "Times New Roman", false, "DejaVuSans-Bold.ttf"},
        {6, "_sans", false, "IPAGothic.ttf"},
        {8, "Bitstream Vera Sans", false, "wqyzenhei.ttf"},
        // Korean: every face is NanumGothic.
        {9, "Bitstream Vera Sans", true, "NanumGothic.ttf"},
        {9, "DejaVu Sans Bold", false, "NanumGothic.ttf"},
        {9, "_typewriter", false, "NanumGothic.ttf"},
    };
    for (const Case& c : cases) {
        // The lookup takes no language argument. It reads the index from the shared TextManager,
        // so the index must be set before each call.
        TextManager::GetInstance()->SetLanguageIndex(c.language);
        // Fresh and zeroed for each row, so a name left by the row before can't satisfy the check.
        char path[64] = {};
        // Every file is in the sample data folder.
        EXPECT_TRUE(OpenFlashFontFile(c.face, c.bold, false, path, sizeof path)) << c.face << " " << c.language;
        EXPECT_STREQ(path, c.file) << c.face << " " << c.language;
    }
    EXPECT_EQ(GetDefaultFlashFont(6), 1);
    EXPECT_EQ(GetDefaultFlashFont(8), 2);
    EXPECT_EQ(GetDefaultFlashFont(9), 3);
    EXPECT_EQ(GetDefaultFlashFont(0), 0);
    // A path buffer too small cuts the name, and the cut name opens nothing.
    TextManager::GetInstance()->SetLanguageIndex(1);
    // Room for four characters and the terminator, so "Vera.ttf" is cut to "Vera". The language
    // was set back to 1 first because the last row left 9, where this face gives NanumGothic.ttf.
    char small[5] = {};
    EXPECT_FALSE(OpenFlashFontFile("Bitstream Vera Sans", false, false, small, sizeof small));
    EXPECT_STREQ(small, "Vera");
}

// ---- images ----

TEST(SwfImageNames, NamesFollowTheDeviceTheScreenTheLanguageAndTheRaceLoad) {
    struct Case {
        int model;
        int width;
        int height;
        int language;
        bool raceLoading;
        const char* name;
        const char* chosen;
    };
    // The panel rows fix the limit for "_hires": 960x640 gets it, while 959 wide or 640 less one
    // high does not, so both sides must reach it. Loading pictures go by model instead.
    // Loading02.tga on model 12 in language 8 becomes Loading02 + _chinese + _IPAD3, but on model
    // 3 it stays as it is. While a race loads, the track's name replaces the picture's on models 7
    // and 12; on model 3 that happens for LoadingAP.tga and not for Loading02.tga.
    const Case cases[] = {
        {7, 1024, 768, 1, false, "icon.tga", "icon_hires.tga"},
        {7, 1024, 768, 1, false, "button.tga", "button_hires.tga"},
        {12, 2048, 1536, 8, false, "Loading02.tga", "Loading02_chinese_IPAD3.tga"},
        {11, 1024, 768, 8, false, "LoadingAP.tga", "LoadingAP_chinese_IPAD.tga"},
        {12, 2048, 1536, 2, false, "Loading02.tga", "Loading02_IPAD3.tga"},
        {7, 1024, 768, 2, false, "Loading02.tga", "Loading02_IPAD.tga"},
        {3, 480, 320, 8, false, "Loading02.tga", "Loading02.tga"},
        {12, 2048, 1536, 1, false, "Hud.tga", "Hud_hires_x2.tga"},
        {11, 1024, 768, 1, false, "KVLive_pressed.tga", "KVLive_pressed_hires.tga"},
        {3, 960, 640, 1, false, "QuorvexStore.tga", "QuorvexStore.tga"},
        {3, 960, 640, 1, false, "panel.tga", "panel_hires.tga"},
        {3, 959, 640, 1, false, "panel.tga", "panel.tga"},
        {3, 960, 639, 1, false, "panel.tga", "panel.tga"},
        {12, 2048, 1536, 1, true, "Loading02.tga", "Alps_loading_IPAD3.tga"},
        {7, 1024, 768, 1, true, "Loading02.tga", "Alps_loading_IPAD.tga"},
        {3, 480, 320, 1, true, "LoadingAP.tga", "Alps_loading_ap.tga"},
        {3, 480, 320, 1, true, "Loading02.tga", "Loading02.tga"},
        // Names from the movie never reach another folder.
        {12, 2048, 1536, 1, false, "../profile1.sav", ""},
        {12, 2048, 1536, 1, false, "images/icon.tga", ""},
        {12, 2048, 1536, 1, false, "images\\icon.tga", ""},
        {12, 2048, 1536, 1, false, "", ""},
    };
    for (const Case& c : cases) {
        FlashImageContext context;
        context.model = c.model;
        context.screenWidth = c.width;
        context.screenHeight = c.height;
        context.language = c.language;
        // Other languages get a name too, so using it where it doesn't belong would show up as
        // "_other" in the result.
        context.languageName = c.language == 8 ? "chinese" : "other";
        context.raceLoading = c.raceLoading;
        // Set for every row, also when no race is loading, so those rows check that the track is
        // then ignored.
        context.trackBase = "Alps";
        EXPECT_EQ(ChooseFlashImageName(c.name, context), c.chosen) << c.name << " model " << c.model;
    }
}

TEST_F(SwfFonts, LoadingAnImageRestoresTheDriversOptionsAndRefusesFolders) {
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    zorvik::video::CTextureManager* textures = driver->getTextureManager();
    // Both options are given known, opposite values, so a load that leaves either one switched is
    // noticed below.
    driver->setOption(zorvik::video::EDO_TEXTURE_MIPMAPS, true);
    driver->setOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE, false);
    const zorvik::u32 flags = textures->getFlags();
    // The load fails, which is the path where an early return could skip putting the options and
    // flags back.
    EXPECT_EQ(LoadFlashImage("no_such_image.tga", 4, 4), nullptr);
    EXPECT_TRUE(driver->getOption(zorvik::video::EDO_TEXTURE_MIPMAPS));
    EXPECT_FALSE(driver->getOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE));
    EXPECT_EQ(textures->getFlags(), flags);
    // Both loads return null, so the result alone can't tell a refused name from a missing file.
    // The message can, and the log is emptied first so that it must come from the next call.
    m_logger.clear();
    EXPECT_EQ(LoadFlashImage("../../etc/passwd", 4, 4), nullptr);
    EXPECT_TRUE(m_logger.contains("refused the image name"));
}

} // namespace swf_movie_game_test
