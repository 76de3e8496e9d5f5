// The menu layer's static part and the per-object vocabulary: set-up and shutdown, loading,
// path lookups, collections, frames, texts, positions, alpha and the frame clock.
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/RenderFX.h"

#include "swfplayer/as_native.h"
#include "swfplayer/bitmap_font.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/string_table.h"
#include "swfplayer/tag_loader.h"

#include "IReadFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_layer_test {

using namespace swfplayer;

// a (at depth 2 of the root) holds b; x holds another a holding b, one level deeper.
const char* kTree = R"(movie version=8 width=200 height=200 rate=30
shape id=1 w=10 h=10 fill=ff0000
sprite id=2
place depth=1 id=1 name=b
frame
endsprite
sprite id=3
place depth=1 id=2 name=a
frame
endsprite
place depth=1 id=3 name=x
place depth=2 id=2 name=a
frame
)";

// btn_a holds a text field btn_label; hidden holds btn_h; off holds btn_off; an unnamed shape.
const char* kButtons = R"(movie version=8 width=200 height=200 rate=30
shape id=1 w=10 h=10 fill=ff0000
font id=5 name=_sans
edittext id=6 w=100 h=20 font=5 size=12 text=Hello
sprite id=2
place depth=1 id=1
place depth=2 id=6 name=btn_label
frame
endsprite
sprite id=3
place depth=1 id=1 name=btn_h
frame
endsprite
sprite id=4
place depth=1 id=1 name=btn_off
frame
endsprite
sprite id=7
place depth=1 id=1
frame
label pressed
frame
endsprite
place depth=1 id=2 name=btn_a
place depth=2 id=3 name=hidden
place depth=3 id=4 name=off
place depth=4 id=1
place depth=5 id=7 name=anim x=5 y=5 sx=2 sy=3 rot=30
place depth=6 id=6 name=title
actions
Push "anim"
GetVariable
Push "mark"
DefineFunction "" (v) {
Push "_root"
GetVariable
Push "marked"
Push "v"
GetVariable
SetMember
}
SetMember
endactions
frame
frame
)";

// Each test runs between a start and a shutdown of the layer. The layer's state is global, so a
// test that shuts it down itself starts it again at its end; the next test and TearDown then find
// it as they expect.
class MenuLayer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr); }
    // The menu goes before the layer, so its movie is released while the context still exists. The
    // opposite order has a test of its own further down.
    void TearDown() override {
        Menu.reset();
        RenderFX::Shutdown();
    }

    // Writes the description as a movie file, loads it into a new menu and hands that menu out. A
    // second call in a test writes the same file name and destroys the previous menu, so
    // references and characters from an earlier call are then dead. A failed load is an EXPECT
    // because ASSERT macros need a function that returns void.
    RenderFX& load(const char* description) {
        Menu = std::make_unique<RenderFX>();
        const std::string path = menutest::writeMovie(Folder, "movie", description);
        EXPECT_NE(Menu->Load(path.c_str()), nullptr);
        return *Menu;
    }

    qxtest::TempDir Folder;
    std::unique_ptr<RenderFX> Menu;
};

// Keeps the order of the result and turns an unnamed character into an empty string, so the
// expected lists can check both.
std::vector<std::string> names(const array<character*>& found) {
    std::vector<std::string> out;
    for (character* ch : found) out.push_back(ch->get_name().c_str());
    return out;
}

// Globals are compared in three states: running, shut down, and running again. The builtin
// hasOwnProperty serves as the probe for the native method table: registered, gone, registered.
TEST_F(MenuLayer, InitializeTwiceGivesOneContextAndShutdownEmptiesEveryTable) {
    player_context* first = RenderFX::GetContext();
    RenderFX::InitRecord other;
    // The second record differs from the first on purpose: the running context must come back even
    // when other sizes are asked for.
    other.glyphTextureWidth = 64;
    EXPECT_EQ(RenderFX::Initialize(other), first);
    EXPECT_EQ(get_file_opener_callback(), &RenderFX::OpenFile);
    EXPECT_EQ(get_fscommand_callback(), &RenderFX::FSCommandHandler);
    EXPECT_NE(get_game_file_opener(), nullptr) << "font files open like the movies";
    EXPECT_TRUE(get_registered_native(BUILTIN_OBJECT_METHOD, rt_string("hasOwnProperty"), nullptr));

    load(kTree);
    EXPECT_TRUE(tag_loaders_registered());
    // The movie is unloaded first, so that nothing of it still holds libraries or strings when the
    // tables are counted below. The emptied menu object itself lives on until the last load
    // replaces it.
    Menu->Unload();
    RenderFX::Shutdown();
    EXPECT_EQ(RenderFX::GetContext(), nullptr);
    EXPECT_EQ(get_render_handler(), nullptr);
    EXPECT_FALSE(tag_loaders_registered());
    EXPECT_EQ(get_libraries().size(), 0);
    EXPECT_FALSE(get_registered_native(BUILTIN_OBJECT_METHOD, rt_string("hasOwnProperty"), nullptr));
    EXPECT_EQ(get_global_string_table()->size(), 0);
    EXPECT_EQ(get_file_opener_callback(), nullptr);
    EXPECT_EQ(get_game_file_opener(), nullptr);
    EXPECT_EQ(get_fscommand_callback(), nullptr);

    // A later start is clean and complete again.
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
    EXPECT_TRUE(get_registered_native(BUILTIN_OBJECT_METHOD, rt_string("hasOwnProperty"), nullptr));
    EXPECT_NE(load(kTree).FindCharacter("a.b"), nullptr);
}

// Starts the layer once for each record and reads the sizes back from the two glyph providers,
// then checks which log handler is installed with verbose output off and on.
TEST_F(MenuLayer, TheInitRecordSizesTheGlyphCachesAndVerboseOutputGetsTheLayersLogHandler) {
    // The fixture has already started the layer with a default record, and a further Initialize
    // would only return that context, so it has to go first.
    RenderFX::Shutdown();
    struct Case {
        int width, height;
        bool cache;
    };
    // The bitmap glyph cache needs both sides: 64 x 0 and 0 x 64 give none, just like 0 x 0, and
    // only 64 x 32 makes one.
    const Case cases[] = {{0, 0, false}, {64, 0, false}, {0, 64, false}, {64, 32, true}};
    for (const Case& c : cases) {
        RenderFX::InitRecord init;
        init.glyphTextureWidth = 128;
        init.glyphTextureHeight = 256;
        init.bitmapCacheWidth = c.width;
        init.bitmapCacheHeight = c.height;
        init.glyphScale = 2.0f;
        player_context* context = RenderFX::Initialize(init);
        ASSERT_NE(context, nullptr);
        // The cast checks the kind of provider as well as its presence: null here means either no
        // provider or one of another type.
        auto* truetype = dynamic_cast<freetype_provider*>(context->get_glyph_provider());
        ASSERT_NE(truetype, nullptr);
        ASSERT_NE(truetype->get_cache(), nullptr);
        EXPECT_EQ(truetype->get_cache()->get_width(), 128);
        EXPECT_EQ(truetype->get_cache()->get_height(), 256);
        EXPECT_FLOAT_EQ(truetype->m_scale, 2.0f);
        auto* bitmaps = dynamic_cast<bitmap_glyph_provider*>(context->get_bitmap_glyph_provider());
        ASSERT_NE(bitmaps, nullptr);
        EXPECT_EQ(bitmaps->get_cache() != nullptr, c.cache) << c.width << " x " << c.height;
        // In the other three cases the cache pointer is null, so the texel size is read only where
        // a cache is expected.
        if (c.cache) EXPECT_EQ(bitmaps->get_cache()->bytes_per_texel(), 4);
        // Without verbose output the player's own log handler stays.
        EXPECT_NE(get_log_callback(), &RenderFX::LogHandler);
        // Without this shutdown the next pass would get the same context back and see the sizes of
        // the previous record.
        RenderFX::Shutdown();
    }
    const log_callback before = get_log_callback();
    // The flag is set before the start, because Initialize is where the layer's log handler goes
    // in. Shutdown then puts the standard handler back.
    set_verbose_output(true);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
    EXPECT_EQ(get_log_callback(), &RenderFX::LogHandler);
    RenderFX::Shutdown();
    // Verbose output is global state. Left on, it would bring the layer's log handler into the
    // start below and into later tests.
    set_verbose_output(false);
    EXPECT_EQ(get_log_callback(), &standard_log_handler);
    set_log_callback(before);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
}

TEST_F(MenuLayer, ViewportsAndTextOnTopReachTheRoot) {
    RenderFX& menu = load(kTree);
    // The 200 x 200 stage shrinks to fit 400 x 200: the scale is the smaller of 400/200 and
    // 200/200, so 1. The picture stays 200 wide and is centred, which leaves (400 - 200) / 2 = 100
    // at its left.
    menu.SetViewportScaled(0, 0, 400, 200, RenderFX::FIT_SHRINK);
    int x, y, w, h;
    menu.GetRoot()->get_fitted_area(&x, &y, &w, &h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 200);
    // The plain viewport call stretches instead: the same 400 x 200 area is filled from its left
    // edge, with no border.
    menu.SetViewport(0, 0, 400, 200);
    menu.GetRoot()->get_fitted_area(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 400);
    menu.SetTextOnTop(true);
    EXPECT_TRUE(menu.GetRoot()->text_on_top());
    menu.SetTextOnTop(false);
    EXPECT_FALSE(menu.GetRoot()->text_on_top());
    // An empty object ignores both.
    RenderFX empty;
    empty.SetViewportScaled(0, 0, 10, 10, RenderFX::FIT_EXPAND);
    empty.SetTextOnTop(true);
}

// A render handler that was registered before the start belongs to whoever made it. The layer uses
// it, and Shutdown neither deletes nor unregisters it.
TEST_F(MenuLayer, ShutdownFreesOnlyTheRenderHandlerItMade) {
    RenderFX::Shutdown();
    struct OwnHandler : render_handler {
        // The destructor reports through a flag outside the object, so the test can tell whether
        // the handler was deleted without touching freed memory.
        ~OwnHandler() override { *alive = false; }
        bool* alive = nullptr;
    };
    bool alive = true;
    auto* own = new OwnHandler;
    own->alive = &alive;
    // Registered while the layer is down, so that Initialize finds a handler already in place.
    set_render_handler(own);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
    load(kTree);
    Menu.reset();
    RenderFX::Shutdown();
    EXPECT_TRUE(alive);
    EXPECT_EQ(get_render_handler(), own);
    // Unregistered before the delete, or the global pointer would be left on a freed handler when
    // the layer starts again.
    set_render_handler(nullptr);
    delete own;
    EXPECT_FALSE(alive);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
}

// The opener is a plain function pointer that receives nothing but the path, so its count has to
// live outside it.
int s_gameOpens = 0;
zorvik::io::IReadFile* gameOpener(const char* path) {
    s_gameOpens++;
    return zorvik::io::createReadFile(path);
}

TEST_F(MenuLayer, TheGamesOwnFileOpenerIsKeptAndReadsTheMovies) {
    RenderFX::Shutdown();
    // Set between shutdown and start, so Initialize meets an opener that is already there and has
    // to leave it alone.
    set_game_file_opener(gameOpener);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
    EXPECT_EQ(get_game_file_opener(), &gameOpener);
    // Cleared just before the load, so opens during the start do not count and the expected 1 is
    // the movie file alone.
    s_gameOpens = 0;
    load(kTree);
    EXPECT_EQ(s_gameOpens, 1);
    Menu.reset();
    RenderFX::Shutdown();
    EXPECT_EQ(get_game_file_opener(), &gameOpener) << "the game's opener is the game's to remove";
    // The layer leaves this opener in place even after Shutdown, so the test removes it; otherwise
    // the start below would keep it too.
    set_game_file_opener(nullptr);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
}

// Covers the order that TearDown avoids: the layer goes first and the movie outlives it. Shutdown
// has to clear the player's context pointer, since the player is still used and destroyed
// afterwards.
TEST_F(MenuLayer, ShutdownWithAMovieAliveDetachesItsPlayer) {
    load(kTree);
    // A borrowed pointer: it stays good across the Shutdown because the menu still holds its
    // player, and it is not used after the menu is reset.
    player* p = Menu->GetPlayer();
    ASSERT_EQ(p->get_context(), RenderFX::GetContext());
    RenderFX::Shutdown();
    EXPECT_EQ(p->get_context(), nullptr);
    // The menu object goes later, with its movie, and never reaches the freed context.
    Menu->Update(34, 0);
    Menu.reset();
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
}

TEST_F(MenuLayer, LoadOfAMissingOrBrokenMovieLeavesTheObjectEmpty) {
    RenderFX menu;
    EXPECT_EQ(menu.Load(Folder.file("missing.swf").c_str()), nullptr);
    EXPECT_EQ(menu.GetRootMovie(), nullptr);
    EXPECT_EQ(menu.GetPlayer(), nullptr);
    // This file exists but holds no movie, so the failure comes from reading its content and not
    // from opening it as with the missing one.
    qxtest::writeFileBytes(Folder.file("broken.swf"), "not a movie at all");
    EXPECT_EQ(menu.Load(Folder.file("broken.swf").c_str()), nullptr);
    EXPECT_FALSE(menu.IsLoaded());
    // Every operation of an empty object does nothing.
    menu.Update(34, 0);
    menu.Render();
    menu.UpdateCursor(RenderFX::Cursor{10, 10, 0, 1}, 0);
    EXPECT_EQ(menu.FindCharacter("a"), nullptr);
    EXPECT_FALSE(menu.CallMethod("a", "play", nullptr, 0));

    // Without a context nothing loads either.
    RenderFX::Shutdown();
    // The movie is valid this time, so only the absent context can make the load fail. The same
    // object loads the same path once the layer is up, which shows that failed loads leave it
    // usable.
    const std::string path = menutest::writeMovie(Folder, "tree", kTree);
    EXPECT_EQ(menu.Load(path.c_str()), nullptr);
    ASSERT_NE(RenderFX::Initialize(RenderFX::InitRecord()), nullptr);
    ASSERT_NE(menu.Load(path.c_str()), nullptr);
    // The working directory is the movie's folder with a closing slash.
    EXPECT_STREQ(menu.GetPlayer()->get_working_directory(), (Folder.path().string() + "/").c_str());
    EXPECT_EQ(menu.GetPlayer()->get_owner(), &menu);
}

// In this tree x lies at depth 1 and the root's a at depth 2. A depth-first search would enter x
// first and return the a inside it; breadth first, both children of the root are compared before
// anything below them.
TEST_F(MenuLayer, PathsAreSearchedBreadthFirstByExactName) {
    RenderFX& menu = load(kTree);
    sprite_instance* root = menu.GetRootMovie();
    character* a = root->get_display_list().get_character_at_depth(2);
    character* x = root->get_display_list().get_character_at_depth(1);
    ASSERT_TRUE(a && x);
    EXPECT_EQ(menu.FindCharacter("a"), a);
    character* b = menu.FindCharacter("a.b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_parent(), a);
    // Any depth below the previous match: x.b skips x's a.
    character* deep = menu.FindCharacter("x.b");
    ASSERT_NE(deep, nullptr);
    // The parent of this b is the a inside x, and the parent of that is x, so the search went two
    // levels down for one step of the path.
    EXPECT_EQ(deep->get_parent()->get_parent(), x);
    EXPECT_EQ(menu.FindCharacterFrom("b", x), deep);
    // Names match by case; the search alone does not find "A".
    EXPECT_EQ(menu.FindCharacterFrom("A.b", root), nullptr);
    EXPECT_EQ(menu.FindCharacter("a.c"), nullptr);
    EXPECT_EQ(menu.FindCharacterFrom(nullptr, root), nullptr);
    EXPECT_EQ(menu.FindCharacterFrom("a", nullptr), nullptr);
    // What the search cannot name, the script's target resolution can.
    EXPECT_EQ(menu.FindCharacter("_root.a.b"), b);
    EXPECT_EQ(menu.FindCharacter("/x"), x);
}

// A path found once is found again as the movie changes: a removed character, a renamed one and
// one named back in between two lookups.
TEST_F(MenuLayer, APathsFindFollowsRemovalsAndRenames) {
    RenderFX& menu = load(kTree);
    sprite_instance* root = menu.GetRootMovie();
    character* x = root->get_display_list().get_character_at_depth(1);
    ASSERT_NE(x, nullptr);
    character* inner = static_cast<sprite_instance*>(x)->get_display_list().get_character_at_depth(1);
    ASSERT_NE(inner, nullptr);
    // These lookups come before any change on purpose: each path has been found once, so an answer
    // remembered from here would show up below as the removed or renamed character.
    ASSERT_NE(menu.FindCharacter("a"), nullptr);
    ASSERT_NE(menu.FindCharacter("a"), inner);
    ASSERT_NE(menu.FindCharacter("a.b"), nullptr);

    // The root's a goes: the search reaches x's a, one level down.
    root->get_display_list().remove_display_object(2, -1);
    EXPECT_EQ(menu.FindCharacter("a"), inner);
    character* b = menu.FindCharacter("a.b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_parent(), inner);

    const rt_string other("z");
    inner->set_name(&other);
    EXPECT_EQ(menu.FindCharacter("z"), inner);
    EXPECT_EQ(menu.FindCharacter("z.b"), b);
    // The root's a is removed and the inner one is now z, so no a is left. FindCharacterFrom is
    // the bare search, without the script's target resolution that FindCharacter can fall back on.
    EXPECT_EQ(menu.FindCharacterFrom("a", root), nullptr);
    const rt_string back("a");
    // The old name returns, so a.b must lead to the same b again, while z, found a moment ago,
    // must be forgotten by both kinds of lookup.
    inner->set_name(&back);
    EXPECT_EQ(menu.FindCharacter("a.b"), b);
    EXPECT_EQ(menu.FindCharacterFrom("z", root), nullptr);
    EXPECT_EQ(menu.FindCharacter("z"), nullptr);
}

// The filter is a set of bits: 4 leaves out unnamed characters, 1 invisible ones and 2 disabled
// ones. Results come parent first, then its children by depth, unlike the breadth-first path
// search. With filter 0 the starting clip is part of the result, as the leading empty name.
TEST_F(MenuLayer, FindCharactersFiltersByPatternVisibilityEnabledAndName) {
    RenderFX& menu = load(kButtons);
    sprite_instance* root = menu.GetRootMovie();
    struct Case {
        const char* pattern;
        int filter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"btn", 4, {"btn_a", "btn_label", "btn_h", "btn_off"}},
        {nullptr, 4, {"btn_a", "btn_label", "hidden", "btn_h", "off", "btn_off", "anim", "title"}},
        {nullptr, 0, {"", "btn_a", "", "btn_label", "hidden", "btn_h", "off", "btn_off", "", "anim", "", "title"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(menu.FindCharacters(root, c.pattern, c.filter)), c.expected) << c.filter;

    // The clips around btn_h and btn_off are changed, not the buttons themselves. A hidden or
    // disabled clip takes everything inside it out of the result, so 4 | 1 loses btn_h, 4 | 2
    // loses btn_off and 7 loses both.
    menu.FindCharacter("hidden")->set_visible(false);
    static_cast<sprite_instance*>(menu.FindCharacter("off"))->set_enabled(false);
    EXPECT_EQ(names(menu.FindCharacters(root, "btn", 4 | 1)), (std::vector<std::string>{"btn_a", "btn_label", "btn_off"}));
    EXPECT_EQ(names(menu.FindCharacters(root, "btn", 4 | 2)), (std::vector<std::string>{"btn_a", "btn_label", "btn_h"}));
    EXPECT_EQ(names(menu.FindCharacters(root, "btn", 7)), (std::vector<std::string>{"btn_a", "btn_label"}));
}

TEST_F(MenuLayer, GotoFrameMovesToALabelAndSetsThePlayState) {
    RenderFX& menu = load(kButtons);
    character* anim = menu.FindCharacter("anim");
    ASSERT_NE(anim, nullptr);
    // Play state 0 is playing and 1 is stopped. Starting from playing shows that a missing label
    // changes neither the state nor the frame.
    anim->set_play_state(0);
    EXPECT_FALSE(menu.GotoFrame(anim, "missing", false));
    EXPECT_EQ(anim->get_play_state(), 0);
    EXPECT_EQ(anim->get_current_frame(), 0);
    // Frames count from 0. The label pressed stands after the clip's first frame, so it names
    // frame 1.
    EXPECT_TRUE(menu.GotoFrame(anim, "pressed", false));
    EXPECT_EQ(anim->get_current_frame(), 1);
    EXPECT_EQ(anim->get_play_state(), 1);
    EXPECT_TRUE(menu.GotoAndPlay(anim, "pressed"));
    EXPECT_EQ(anim->get_play_state(), 0);
    // Only movie clips have frames.
    EXPECT_FALSE(menu.GotoFrame(menu.FindCharacter("title"), "pressed", true));
    EXPECT_FALSE(menu.GotoFrame(nullptr, "pressed", true));
}

TEST_F(MenuLayer, SetPositionKeepsScaleAndRotation) {
    RenderFX& menu = load(kButtons);
    character* anim = menu.FindCharacter("anim");
    ASSERT_NE(anim, nullptr);
    // Copied, because the character's own matrix is about to change and the old scale and rotation
    // are needed for the comparison.
    const matrix before = anim->get_matrix();
    menu.SetPosition(anim, 10, 20);
    const matrix& after = anim->get_matrix();
    // The matrix holds its translation in twips, 20 to a pixel: 10 becomes 200 and 20 becomes 400.
    EXPECT_FLOAT_EQ(after.m_[0][2], 200.0f);
    EXPECT_FLOAT_EQ(after.m_[1][2], 400.0f);
    EXPECT_NEAR(after.get_x_scale(), before.get_x_scale(), 1e-4);
    EXPECT_NEAR(after.get_y_scale(), before.get_y_scale(), 1e-4);
    EXPECT_NEAR(after.get_rotation(), before.get_rotation(), 1e-4);
    // Ties the result to the placement's sx=2. Comparing before with after alone would also pass
    // if the scale had been lost while loading.
    EXPECT_NEAR(after.get_x_scale(), 2.0f, 1e-3);
    menu.SetPosition(nullptr, 1, 1);
}

TEST_F(MenuLayer, AlphaTextAndDisplayCallbacksReachTheCharacterOfAPath) {
    RenderFX& menu = load(kButtons);
    menu.SetAlpha("anim", 0.25f);
    EXPECT_FLOAT_EQ(menu.GetAlpha(menu.FindCharacter("anim")), 0.25f);
    // An alpha that is not finite must not reach the colour transform; infinity ends up as 0, so
    // the clip is fully transparent.
    menu.SetAlpha("anim", INFINITY);
    EXPECT_FLOAT_EQ(menu.GetAlpha(menu.FindCharacter("anim")), 0.0f);
    EXPECT_FLOAT_EQ(menu.GetAlpha(nullptr), 0.0f);

    menu.SetText("title", "Start", false);
    auto* title = static_cast<edit_text_character*>(menu.FindCharacter("title"));
    EXPECT_STREQ(title->get_text().c_str(), "Start");
    // A path to something other than a text field, and a path to nothing, are both ignored without
    // an error.
    menu.SetText("anim", "ignored", false);
    menu.SetText("nothing", "ignored", false);

    static int calls = 0;
    calls = 0;
    // Without captures the lambda converts to a plain function pointer, so the counter travels
    // through the user argument. The unary plus below forces that conversion for the comparison.
    auto callback = [](const display_info&, void* user) { *static_cast<int*>(user) += 1; };
    EXPECT_TRUE(menu.SetDisplayCallback("anim", callback, &calls));
    EXPECT_FALSE(menu.SetDisplayCallback("nothing", callback, &calls));
    EXPECT_EQ(menu.FindCharacter("anim")->get_custom()->m_display_callback, +callback);
}

TEST_F(MenuLayer, UpdateAdvancesTheMovieByTheFrameTime) {
    RenderFX& menu = load(kButtons);
    // The first update only sets a starting point. Update takes milliseconds and the collection
    // timer counts down in seconds, so another 100 must lower it by 0.1.
    menu.Update(100, 0);
    const float timer = menu.GetRoot()->get_collection_timer();
    menu.Update(100, 0);
    EXPECT_NEAR(timer - menu.GetRoot()->get_collection_timer(), 0.1f, 1e-5);
}

// ClearFonts is static and works across movies, so three are loaded: the fixture's menu, a second
// menu, and a player with no menu behind it.
TEST_F(MenuLayer, ClearFontsEmptiesEveryTextFieldOfEveryMovieAndTheFontTables) {
    RenderFX& first = load(kButtons);
    RenderFX second;
    ASSERT_NE(second.Load(menutest::writeMovie(Folder, "second", kButtons).c_str()), nullptr);
    // A movie nobody owns keeps its texts.
    smart_ptr<player> loose(new player(RenderFX::GetContext()));
    smart_ptr<root> looseRoot(loose->load_file(menutest::writeMovie(Folder, "loose", kButtons).c_str()));
    ASSERT_NE(looseRoot, nullptr);
    // There is no menu to look up a path for this movie, so its title is fetched from the root
    // clip's display list at depth 6, where the description places it.
    auto* looseTitle = dynamic_cast<edit_text_character*>(
        looseRoot->root_clip()->get_display_list().get_character_at_depth(6));
    ASSERT_NE(looseTitle, nullptr);
    looseTitle->set_text_value(rt_string("Three"), false);
    first.SetText("title", "One", false);
    second.SetText("title", "Two", false);
    auto* truetype = static_cast<freetype_provider*>(RenderFX::GetContext()->get_glyph_provider());
    // Asks for a face first, so that the zero count afterwards comes from clearing a table that
    // has been used.
    truetype->get_face("_sans", false, false);

    RenderFX::ClearFonts();
    // Filter 0 visits every character of both menus, so btn_label inside btn_a is checked along
    // with title.
    for (RenderFX* menu : {&first, &second})
        for (character* ch : menu->FindCharacters(menu->GetRootMovie(), nullptr, 0))
            if (ch->is(AS_EDIT_TEXT)) EXPECT_STREQ(static_cast<edit_text_character*>(ch)->get_text().c_str(), "");
    EXPECT_STREQ(looseTitle->get_text().c_str(), "Three");
    EXPECT_EQ(truetype->face_count(), 0);
    EXPECT_EQ(static_cast<bitmap_glyph_provider*>(RenderFX::GetContext()->get_bitmap_glyph_provider())->font_count(), 0);
}

TEST_F(MenuLayer, InvokeMethodNeedsAClipAndCallsItsScript) {
    RenderFX& menu = load(kButtons);
    // The method mark is defined by a script on the root's first frame. The movie is stepped
    // before the call so that this script has run.
    menu.Update(34, 0);
    character* anim = menu.FindCharacter("anim");
    const as_value arg("yes");
    EXPECT_TRUE(menu.CallMethod("anim", "mark", &arg, 1));
    // The script stores its argument as marked on _root, so reading that variable shows that the
    // method ran and that the argument arrived.
    EXPECT_STREQ(menu.GetRoot()->get_variable("marked"), "yes");
    // True means that there was a clip to call on, not that the method exists. Only a null
    // character or a path that finds nothing gives false.
    EXPECT_TRUE(menu.InvokeMethod(anim, "noSuchMethod", nullptr, 0));
    EXPECT_FALSE(menu.InvokeMethod(nullptr, "mark", &arg, 1));
    EXPECT_FALSE(menu.CallMethod("nothing", "mark", &arg, 1));
    // A text field on the root runs in the root's environment.
    EXPECT_TRUE(menu.CallMethod("title", "noSuchMethod", nullptr, 0));
}

} // namespace menu_layer_test
