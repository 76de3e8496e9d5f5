// The sample menu pages in the headless game: every page's movie loads with its captions in the
// player's language (English, then French after the language change), the fields bound to game
// data show the game's values, the buttons' presses reach the game, the store shows its
// unavailable error with the offline store, and a drawn frame of the main menu lays out the packs'
// words.
#include "game/core/SwfGameSupport.h"

#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/GarageManager.h"
#include "menus/GS_MenuMain.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "core/InputKind.h"
#include "net/NetworkManager.h"
#include "net/PlayerInfo.h"
#include "profile/CareerManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"

#include "platform/device/Documents.h"

#include "swfplayer/character.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/glyph_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_pages_game_test {

using namespace swfgametest;

// Drives the pages through the movie manager at 480 x 320, with a profile in a temporary documents
// folder. English, index 1, is the language at the start of each test.
class MenuPages : public SwfGameTest {
protected:
    void SetUp() override {
        // The size must be set before the base set-up, which prepares the game; the default would
        // be 64 x 48.
        m_headless.SetScreenSize(480, 320);
        SwfGameTest::SetUp();
        m_savedDocuments = platform::device::documentsPath();
        // This comes before the slot is selected, so the profile is read from and written to the
        // temporary folder.
        platform::device::setDocumentsPath(m_documents.path().string());
        m_game->GetProfileManager()->SelectSlot(1);
        m_game->m_nDeviceModel = 0;
        // The profile takes the language as well, so this waits until a slot is selected.
        setLanguage(1);
    }
    void TearDown() override {
        // English is put back while the text manager and the movies still exist, that is before
        // the base tear-down.
        setLanguage(1);
        platform::device::setDocumentsPath(m_savedDocuments);
        SwfGameTest::TearDown();
    }
    // Changes the language in three places: the text manager, the current profile if there is one,
    // and the movies. The broadcast comes last because the name it sends is read from the text
    // manager after the change.
    void setLanguage(int32_t language) {
        TextManager* texts = TextManager::GetInstance();
        ASSERT_NE(texts, nullptr);
        texts->SetLanguageIndex(language);
        if (Profile* profile = GetCurrentProfile()) profile->SetLanguage(language);
        m_manager->BroadcastLanguageChange(texts->GetLanguageName());
    }
    T_SWFMovie* movie(int32_t id) { return m_manager->GetMovie(id); }
    // Each update advances the movies by 34 ms, so 30 frames make about one second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) m_manager->Update(34);
    }
    std::string field(int32_t id, const char* path) {
        T_SWFMovie* m = movie(id);
        swfplayer::character* ch = m ? m->FindCharacter(path) : nullptr;
        // A missing clip gives a text with its path, so it cannot pass for an empty caption and a
        // failed comparison names the clip.
        return ch ? std::string(ch->to_string()) : std::string("(missing ") + path + ")";
    }
    // A missing clip counts as not shown. The flag is the clip's own, so a visible clip inside a
    // hidden parent still gives true; shownAlong below also checks the parents.
    bool shown(int32_t id, const char* path) {
        T_SWFMovie* m = movie(id);
        swfplayer::character* ch = m ? m->FindCharacter(path) : nullptr;
        return ch && ch->get_visible();
    }
    std::string packText(const char* key) {
        const std::string k = key;
        // Splits at the first colon: "MENU_TEXTS:MM_CAREER" gives the pack MENU_TEXTS and the text
        // MM_CAREER. The result is in the language set at the time of the call, so expected texts
        // are fetched after setLanguage.
        const std::string pack = k.substr(0, k.find(':')), name = k.substr(k.find(':') + 1);
        const char* text = TextManager::GetInstance()->GetTextByName(pack.c_str(), name.c_str());
        return text ? text : "(no text)";
    }
    void press(int32_t id, const char* path) {
        T_SWFMovie* m = movie(id);
        ASSERT_NE(m, nullptr);
        // The release handler is called directly on the clip, so neither a cursor position nor a
        // drawn frame is needed. CallMethod must report that it found and ran the handler.
        ASSERT_TRUE(m->CallMethod(path, "onRelease", nullptr, 0)) << path;
    }
    std::string clicked() {
        // The last button name the movies stored in the shared data base, with null turned into an
        // empty string.
        const char* name = FlashDataBase::ManageInstance()->GetString(FV_BUTTON_CLICK);
        return name ? name : "";
    }

    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
};

// One caption to check: the set to enter, the movie of that set, the path of the text field and
// its "pack:name" key.
struct CaptionCase {
    int set;
    int32_t movie;
    const char* field;
    const char* key;
};

// One caption of each page, by movie set (the state table's column).
const CaptionCase kCaptions[] = {
    {1, 1, "touch", "MENU_TEXTS:MM_TOUCH_TO_START"},
    {2, 7, "main_panel.btnCareer.label", "MENU_TEXTS:MM_CAREER"},
    {2, 7, "top_bar.money_title", "MENU_TEXTS:MM_MONEY"},
    {2, 2, "career_panel.career_title", "MENU_TEXTS:MM_CAREER_PROGRESS"},
    {3, 3, "message", "MENU_TEXTS:MM_UPDATE_OFFER"},
    {6, 4, "events_title", "MENU_TEXTS:CR_EVENTS"},
    {9, 6, "btn_time_attack.label", "General:RACE_TYPE_2"},
    {17, 20, "txt_master_title", "MENU_TEXTS:OP_MASTER"},
    {17, 20, "opt_camera_0.btn_camera_0.label", "General:CAMERA_FAR"},
    {42, 29, "btn_close_info.label", "MENU_TEXTS:MM_BACK"},
    {18, 21, "stars_column.stars_title", "MENU_TEXTS:ST_STARS_TAB"},
    {19, 22, "btn_close_store.label", "MENU_TEXTS:MM_CLOSE"},
    {21, 24, "money_column.money_title", "MENU_TEXTS:ST_MONEY_TAB"},
    {20, 23, "btn_star_unlock.label", "MENU_TEXTS:ST_UNLOCK_STARS"},
    {13, 19, "title", "MENU_TEXTS:TU_KITS"},
    {12, 18, "color_menu.part0.btn_custom_color_prim.label", "MENU_TEXTS:PT_PRIMARY"},
    {14, 8, "title", "MENU_TEXTS:MM_CHOOSE_CAR"},
    {8, 5, "menu_main.btn_option_online.label", "Multiplayer:MP_ONLINE"},
    {8, 5, "menu_10.login_fields.pass_title", "Multiplayer:MP_PASSWORD"},
    {38, 15, "btn_next.label", "MENU_TEXTS:UL_CONTINUE"},
    {37, 14, "btnMainMenu.label", "Multiplayer:MP_MAIN_MENU"},
    {29, 12, "igm_panel.resume_btn.label", "PauseMenu:PM_RESUME"},
    {29, 12, "igm_panel.return_btn.label", "PauseMenu:PM_QUIT_RACE"},
    {29, 12, "custom_panel.reset_controls_pos_btn.label", "PauseMenu:PM_RESET"},
    {8, 5, "menu_2.btn_back_lobby.label", "Multiplayer:MP_FIND_RACE"},
    {8, 5, "menu_2.rooms.btn_play_now.label", "Multiplayer:MP_PLAY_NOW"},
    {8, 5, "menu_lobby.btn_back_lobby.label", "Multiplayer:MP_LEAVE"},
    {6, 4, "details.goals_title", "General:LOADING_GOALS"},
    {36, 13, "rate_panel.rate_prompt", "MENU_TEXTS:RT_PROMPT"},
    {36, 13, "rate_panel.btn_rate_no.label", "MENU_TEXTS:RT_NO"},
    {39, 16, "rate_panel.btn_rate_yes.label", "MENU_TEXTS:RT_YES"},
    {39, 16, "rate_panel.btn_rate_later.label", "MENU_TEXTS:MM_LATER"},
};

TEST_F(MenuPages, EveryPageShowsItsCaptionsFromThePacksInThePlayersLanguage) {
    // A finger on a touch screen: the touch wording.
    NoteInputKind(InputKind::Touch);
    NoteTouchFromMouse(false);
    for (const CaptionCase& c : kCaptions) {
        SCOPED_TRACE(std::string(c.field) + " of movie " + std::to_string(c.movie));
        // The case before ended in French, so the language goes back to English before the page is
        // entered.
        setLanguage(1);
        enterSet(c.set);
        ASSERT_NE(movie(c.movie), nullptr) << "the movie loads";
        frames(1);
        // The expected words come from the same packs the page uses, so rewording a caption does
        // not break the test.
        const std::string english = packText(c.key);
        EXPECT_EQ(field(c.movie, c.field), english);
        // The language changes while the page is up and the set is not entered again, so the
        // broadcast alone has to renew the caption.
        setLanguage(2);
        frames(1);
        const std::string french = packText(c.key);
        EXPECT_EQ(field(c.movie, c.field), french) << "the language change reaches the caption";
    }
    // The input kind is not part of the fixture, so it is put back by hand for the tests that
    // follow.
    NoteInputKind(InputKind::Keyboard);
}

TEST_F(MenuPages, TouchWordedCaptionsSpeakOfTheKeysTheMouseOrTheControllerInUse) {
    // The suffix is added to the caption's key: Keyboard turns MM_TOUCH_TO_START into
    // MM_TOUCH_TO_START_KEYS.
    struct Wording {
        InputKind kind;
        bool mouse;
        const char* suffix;
    };
    // A mouse counts as Touch with the mouse flag set, so the second and the last row differ in
    // that flag alone. The empty suffix stands for the plain touch wording.
    const Wording wordings[] = {{InputKind::Keyboard, false, "_KEYS"},
                                {InputKind::Touch, true, "_MOUSE"},
                                {InputKind::Controller, false, "_PAD"},
                                {InputKind::Touch, false, ""}};
    setLanguage(1);
    // The page is entered once; the twelve combinations of language and wording all have to reach
    // this one loaded movie.
    enterSet(1);
    ASSERT_NE(movie(1), nullptr);
    for (const int language : {1, 2, 6}) {
        setLanguage(language);
        for (const Wording& w : wordings) {
            SCOPED_TRACE(std::string("language ") + std::to_string(language) + ", wording \"" + w.suffix + "\"");
            NoteInputKind(w.kind);
            NoteTouchFromMouse(w.mouse);
            // The movie manager lays the captions out again at its next update.
            frames(1);
            const std::string expected = packText((std::string("MENU_TEXTS:MM_TOUCH_TO_START") + w.suffix).c_str());
            // Makes sure the packs hold this wording in this language before it is compared with
            // the field.
            ASSERT_NE(expected, "(no text)");
            EXPECT_EQ(field(1, "touch"), expected);
        }
    }
    setLanguage(1);
    NoteInputKind(InputKind::Keyboard);
    frames(1);
    // The literal text checks the pack lookup itself, which the comparisons above use on both
    // sides.
    EXPECT_EQ(field(1, "touch"), "Press Return to start");
}

TEST_F(MenuPages, BoundFieldsShowTheGamesValues) {
    // State 4, the main menu, is entry 3 of the table, since ids count from 1.
    GS_MenuMain* menu = dynamic_cast<GS_MenuMain*>(sGameStates[3].state);
    ASSERT_NE(menu, nullptr);
    CarManager* cars = m_game->GetCarManager();
    // The main menu's car panel: a car that is not bought shows its price.
    enterSet(2);
    int32_t car = -1;
    // Takes the first car whose state is not 3, so the test does not depend on which cars the
    // sample data leaves unbought.
    for (int32_t i = 0; i < cars->GetCarCount() && car < 0; ++i)
        if (cars->GetCarState(i) != 3) car = i;
    ASSERT_GE(car, 0);
    menu->RefreshCarPanel(car);
    frames(1);
    // The panel joins two texts of the car with a space.
    const std::string name = std::string(cars->GetCarText(car, 1, 0)) + " " + cars->GetCarText(car, 1, 1);
    EXPECT_EQ(field(7, "main_panel.car_panel.car_name"), name);
    std::string price;
    // The price goes through the game's own formatter, so separators and currency marks match the
    // field's.
    TextManager::GetInstance()->FormatMoney(cars->GetCarParam(car, 5), price, 2);
    EXPECT_EQ(field(7, "main_panel.car_panel.price_row.price_value"), price);
    EXPECT_TRUE(shown(7, "main_panel.car_panel.price_row"));
    EXPECT_FALSE(shown(7, "main_panel.car_panel.owned_row"));
    // Money and stars of the career summary.
    GetCurrentProfile()->m_money = 12500;
    // The summary copies money and stars from the profile to the top bar, so it has to run after
    // the new amount is set.
    menu->ShowCareerSummary();
    frames(1);
    EXPECT_EQ(field(7, "top_bar.money_value"), "12,500");
    const std::string stars = std::to_string(m_game->GetCareerManager()->GetTotalStars());
    EXPECT_EQ(field(7, "top_bar.stars_value"), stars);
    // The showroom's car stats send a car's stars needed where the menus send the player's
    // stars: the top bar keeps showing the player's own.
    int32_t needing = -1;
    // The car's stars needed must differ from the player's total. With equal numbers the check
    // below would pass even if the car's value had replaced the player's.
    for (int32_t i = 0; i < cars->GetCarCount() && needing < 0; ++i)
        if (std::to_string(cars->GetCarParam(i, 57)) != stars) needing = i;
    ASSERT_GE(needing, 0);
    ShowGarageCarStats(needing);
    frames(1);
    EXPECT_EQ(field(7, "top_bar.stars_value"), stars);

    // The career wall: the cups' names and the first cup's first event's track.
    FlashDataBase::ManageInstance()->SetNumber(FlashDataBase::FindVariable("selectedCup"), 0);
    enterSet(6);
    frames(1);
    CareerManager* career = m_game->GetCareerManager();
    // GetCupNameText gives a text id, not a string, and GetText turns it into words.
    EXPECT_EQ(field(4, "cup_0.btn_cup_0.label"), TextManager::GetInstance()->GetText(career->GetCupNameText(0)));
    EXPECT_FALSE(field(4, "event_0.btn_event_0.label").empty());
    EXPECT_FALSE(shown(4, "details")) << "no event chosen yet";
    press(4, "event_0.btn_event_0");
    frames(1);
    EXPECT_TRUE(shown(4, "details"));
    // The details must name the track of the pressed event, which the event's own label already
    // shows.
    EXPECT_EQ(field(4, "details.track"), field(4, "event_0.btn_event_0.label"));
    // The sample career's first event: a wreck limit of 3 and money at 100 %.
    EXPECT_EQ(field(4, "details.goals"), packText("General:GOAL_TITLE_WRECKS") + ": 3");
    EXPECT_FALSE(shown(4, "details.no_goals"));
    // The two bytes are the UTF-8 multiplication sign, so the 100 % prize reads as times one. The
    // literal is split because a hex escape takes as many hex digits as follow: joined, the 1
    // would become part of the escape.
    EXPECT_EQ(field(4, "details.prize"), "\xC3\x97" "1");

    // The tuning shop: the kits' names from the packs.
    enterSet(13);
    frames(1);
    // A text id holds the pack in its upper 16 bits and the entry in the lower: pack 10, entry 38
    // is 655398. The kits' names are consecutive entries, so kit 9 has entry 38 + 9 = 47.
    EXPECT_EQ(field(19, "kit0.kit_label"), TextManager::GetInstance()->GetText(10 << 16 | 38));
    EXPECT_EQ(field(19, "kit9.kit_label"), TextManager::GetInstance()->GetText(10 << 16 | 47));

    // Each level shows one face: to buy, fitted or locked (a cover over a caption left the two
    // captions drawn one over the other).
    const auto shownAlong = [](swfplayer::character* ch) {
        // Climbs from the clip to the root and gives up at the first hidden ancestor, so true
        // means nothing above hides the clip. A null clip would also give true, hence the check
        // before the call below.
        for (; ch; ch = ch->get_parent())
            if (!ch->get_visible()) return false;
        return true;
    };
    for (int kit = 0; kit < 10; ++kit)
        for (int level = 0; level < 3; ++level) {
            const std::string at = "kit" + std::to_string(kit) + ".level" + std::to_string(level);
            SCOPED_TRACE(at);
            swfplayer::character* cell = movie(19)->FindCharacter(at.c_str());
            ASSERT_NE(cell, nullptr);
            int faces = 0;
            // The button's name carries kit and level, such as btn_kit4_level2, but "fitted" and
            // "locked" recur in the cells. That is why the search starts from the cell.
            for (const std::string& face :
                 {"btn_kit" + std::to_string(kit) + "_level" + std::to_string(level), std::string("fitted"), std::string("locked")}) {
                swfplayer::character* ch = movie(19)->FindCharacterFrom(face.c_str(), cell);
                ASSERT_NE(ch, nullptr) << face;
                faces += shownAlong(ch) ? 1 : 0;
            }
            // Exactly one: 0 would be an empty cell, and 2 would be captions drawn over each
            // other.
            EXPECT_EQ(faces, 1);
        }

    // The login page: the password masked.
    enterSet(8);
    ASSERT_NE(movie(5), nullptr);
    m_manager->CallMethod(5, "_root", "gotoLoggin", nullptr, 0);
    // True asks for masking: the six letters of "secret" become six stars, while the user name
    // passes through as it is.
    menu->SetLoginTextField("update_Password_txt", "secret", true);
    menu->SetLoginTextField("update_Username_txt", "driver", false);
    frames(1);
    EXPECT_EQ(field(5, "menu_10.login_fields.Password_txt"), "******");
    EXPECT_EQ(field(5, "menu_10.login_fields.UserName_txt"), "driver");
    EXPECT_TRUE(shown(5, "menu_10"));
    EXPECT_FALSE(shown(5, "menu_main")) << "the login page stands alone";
}

TEST_F(MenuPages, TheOfflineStoreShowsItsUnavailableError) {
    enterSet(18);
    // Two updates are 68 ms, well before the wait for the packs runs out.
    frames(2);
    EXPECT_TRUE(shown(21, "status")) << "waiting for the packs";
    EXPECT_TRUE(shown(21, "status.connecting"));
    EXPECT_FALSE(shown(21, "status.unavailable"));
    // The offline store never lists its packs: after five seconds the page says so.
    frames(200);
    // Two hundred updates of 34 ms make 6.8 seconds of game time, past the five-second limit.
    EXPECT_TRUE(shown(21, "status.unavailable"));
    EXPECT_EQ(field(21, "status.unavailable.unavailable_txt"), packText("MENU_TEXTS:ST_UNAVAILABLE"));
    EXPECT_FALSE(shown(21, "stars_column.stars_pack0")) << "no pack is offered";
}

// One press: the set to enter, the movie, the path of the button and the name expected back. Movie
// 7 serves sets 2, 11 and 27 with different panels, so the set matters as well as the movie.
struct PressCase {
    int set;
    int32_t movie;
    const char* path;
    const char* button;  // the button name the game receives
};

TEST_F(MenuPages, ButtonsTellTheGameTheirNames) {
    const PressCase cases[] = {
        {2, 7, "main_panel.btnCareer", "btnCareer"},
        {2, 7, "main_panel.btnOptions", "btnOptions"},
        {2, 7, "main_panel.btn_tunning", "btn_tunning"},
        {11, 7, "setup_panel.btn_race", "btn_race"},
        {11, 7, "setup_panel.btn_color", "btn_color"},
        {11, 7, "setup_panel.btn_free_view", "btn_free_view"},
        {27, 7, "plain_panel.btn_back", "btn_back"},
        {9, 6, "btn_duel", "btn_duel"},
        {8, 5, "menu_main.btn_option_local", "btn_option_local"},
        {8, 5, "menu_10.btn_comfirm_loggin", "btn_comfirm_loggin"},
        {38, 15, "btn_next", "btn_next"},
        {37, 14, "btnMainMenu", "btnMainMenu"},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.path);
        enterSet(c.set);
        // Emptied before the press, so the name left by the case before cannot pass for this one.
        FlashDataBase::ManageInstance()->SetString(FV_BUTTON_CLICK, "");
        press(c.movie, c.path);
        EXPECT_EQ(clicked(), c.button);
    }
}

// The glyph codes of a field's laid-out runs.
std::u32string laidOut(swfplayer::character* ch) {
    std::u32string out;
    // A null clip or one that is not a text field gives null here, and the result is then an empty
    // string.
    auto* field = dynamic_cast<swfplayer::edit_text_character*>(ch);
    if (!field) return out;
    // The runs are joined in their order with nothing between them, so a line break does not show
    // in the result.
    for (const swfplayer::glyph_run& run : field->get_runs())
        for (const swfplayer::placed_glyph& g : run.m_glyphs) out += char32_t(g.m_code);
    return out;
}

// Decodes UTF-8 into code points, to compare pack texts with glyph codes. It expects well-formed
// input and does not check the continuation bytes.
std::u32string codes(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The first byte tells the length of the sequence: 0x41 is one byte, 0xC3 begins two, 0xE2
        // three and 0xF0 four.
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the first byte. For C3 A9 the length is 2, so C3 & 1F
        // leaves 3; the next step gives 3 << 6 | 29 = E9, which is é. A sequence cut off by the
        // end of the text stops there without reading past it.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

TEST_F(MenuPages, ADrawnMainMenuLaysOutThePacksWordsOfEachLanguage) {
    std::u32string seen[2];
    for (int32_t language : {1, 2}) {
        setLanguage(language);
        enterSet(2);
        frames(1);
        m_manager->Render(true);
        m_manager->Render(false);
        T_SWFMovie* hud = movie(7);
        ASSERT_NE(hud, nullptr);
        const std::u32string career = laidOut(hud->FindCharacter("main_panel.btnCareer.label"));
        // Checks the glyphs that were laid out, not the field's string, which could be right while
        // the drawn text is still the old one.
        EXPECT_EQ(career, codes(packText("MENU_TEXTS:MM_CAREER"))) << "language " << language;
        // Languages 1 and 2 go into entries 0 and 1.
        seen[language - 1] = career;
    }
    // Guards against a layout that never changes, or stays empty, in both languages.
    EXPECT_NE(seen[0], seen[1]) << "English and French lay out different glyphs";
}

TEST_F(MenuPages, TheCreditsStartInsideTheirFieldWithTheTitleFirst) {
    enterSet(42);
    ASSERT_NE(movie(29), nullptr);
    frames(1);
    auto* credits = dynamic_cast<swfplayer::edit_text_character*>(movie(29)->FindCharacter("menu_About.credits"));
    ASSERT_NE(credits, nullptr);
    // The runs are read by index below, so an empty layout has to stop the test here.
    ASSERT_FALSE(credits->get_runs().empty());
    // The first line is the pack's title, its glyphs' tops at or below the field's top.
    const swfplayer::glyph_run& first = credits->get_runs()[0];
    // An empty first run gives code 0, which fails the comparison. The pack's side is cut to one
    // byte, so the title has to begin with an ASCII letter.
    EXPECT_EQ(std::u32string(1, char32_t(first.m_glyphs.empty() ? 0 : first.m_glyphs[0].m_code)),
              codes(packText("Credits:CREDITS_TITLE").substr(0, 1)));
    swfplayer::rect bound;
    credits->get_bound(&bound);
    // The runs are placed from the field's own top; its bound is where it stands in its clip.
    EXPECT_GE(first.m_y_offset - first.m_height, 0.f);
    float lowest = first.m_y_offset;
    // Y grows downwards, so the largest offset belongs to the lowest line.
    for (const swfplayer::glyph_run& run : credits->get_runs()) lowest = std::max(lowest, run.m_y_offset);
    // The bound's own position is taken out by the subtraction, which leaves the field's height to
    // compare with offsets that start at its top.
    EXPECT_LE(lowest, bound.m_y_max - bound.m_y_min) << "the last line within the field";
}

TEST_F(MenuPages, TheMultiplayerPagesShowTheLobbysSlotsTheRoomsAndTheErrors) {
    enterSet(8);
    ASSERT_NE(movie(5), nullptr);
    frames(1);
    NetworkManager& network = NetworkManager::GetInstance();
    // The network manager is a singleton that outlives the test, so the player list is emptied
    // here and again at the end.
    network.ClearPlayers();
    // The Wi-Fi game's page, then the room selection: with no session no room is found.
    m_manager->CallMethod(5, "_root", "pushMenu", std::vector<swfplayer::as_value>{"menu_2"}.data(), 1);
    frames(1);
    EXPECT_TRUE(shown(5, "menu_2"));
    EXPECT_FALSE(shown(5, "menu_2.rooms")) << "no list before the search";
    // Entering the room selection is what brings the list up; with no rooms it shows its "no
    // rooms" text and hides the first row.
    network.EnterRoomSelection();
    frames(1);
    EXPECT_TRUE(shown(5, "menu_2.rooms"));
    EXPECT_TRUE(shown(5, "menu_2.rooms.no_rooms"));
    EXPECT_EQ(field(5, "menu_2.rooms.no_rooms.searching"), packText("Multiplayer:MP_NO_ROOMS"));
    EXPECT_FALSE(shown(5, "menu_2.rooms.room_0"));

    // A room joined: the lobby with the local player in slot 0, the other five waiting.
    CarManager* cars = m_game->GetCarManager();
    network.AddNetworkPlayer(1, true);
    // The first player added after the list was emptied takes slot 0.
    PlayerInfo* own = network.GetPlayer(0);
    ASSERT_NE(own, nullptr);
    // snprintf cuts a longer name to the array and always ends it with a zero.
    std::snprintf(own->m_name, sizeof own->m_name, "%s", "Racer");
    // The player carries the car's id, which is parameter 0 of the car, and not its index in the
    // list. The lobby has to get from that id back to the car's name.
    own->m_carId = cars->GetCarParam(0, 0);
    m_manager->CallMethod(5, "_root", "gotoLobby", nullptr, 0);
    // The slots are filled one by one, the five without a player too, so that those show their
    // waiting text.
    for (int slot = 0; slot < 6; ++slot) network.RefreshSlot(slot);
    frames(1);
    EXPECT_TRUE(shown(5, "menu_lobby"));
    EXPECT_FALSE(shown(5, "menu_2"));
    EXPECT_EQ(field(5, "menu_lobby.slot_0.slot_name"), "Racer");
    EXPECT_EQ(field(5, "menu_lobby.slot_0.slot_car"), cars->GetCarText(0, 1, 0));
    // Over the LAN the seats carry no ready marks; the host's seat carries its mark.
    EXPECT_FALSE(shown(5, "menu_lobby.slot_0.ready_mark"));
    EXPECT_TRUE(shown(5, "menu_lobby.slot_0.host_mark"));
    EXPECT_FALSE(shown(5, "menu_lobby.slot_0.free"));
    // The first and the last of the five empty seats stand for the rest.
    for (const char* empty : {"menu_lobby.slot_1", "menu_lobby.slot_5"}) {
        SCOPED_TRACE(empty);
        EXPECT_TRUE(shown(5, (std::string(empty) + ".free").c_str()));
        EXPECT_FALSE(shown(5, (std::string(empty) + ".ready_mark").c_str()));
        EXPECT_EQ(field(5, (std::string(empty) + ".slot_name").c_str()), "");
    }
    EXPECT_EQ(field(5, "menu_lobby.slot_1.free.free_text"), packText("Multiplayer:MP_FREE_SLOT"));

    // Leaving the room goes back to the room list; an error of the network manager shows on screen.
    network.EnterRoomSelection();
    frames(1);
    EXPECT_TRUE(shown(5, "menu_2"));
    EXPECT_FALSE(shown(5, "menu_lobby"));
    EXPECT_FALSE(shown(5, "Multi_menu"));
    // An error is given by its text id, here pack 4, entry 0x72, along with the name of the clip
    // that shows it.
    network.ShowError(0x40072, "Multi_menu");
    frames(1);
    EXPECT_TRUE(shown(5, "Multi_menu"));
    EXPECT_EQ(field(5, "Multi_menu.error"), TextManager::GetInstance()->GetText(0x40072));
    // Without this, a missing text would be empty on both sides of the comparison above and pass.
    EXPECT_FALSE(field(5, "Multi_menu.error").empty()) << "the packs hold the network's error texts";
    // The close button hides the error clip through the movie's own handler, and the next update
    // must leave it hidden.
    press(5, "Multi_menu.btn_close_error");
    frames(1);
    EXPECT_FALSE(shown(5, "Multi_menu"));
    network.ClearPlayers();
}

} // namespace menu_pages_game_test
