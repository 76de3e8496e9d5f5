// A menu field bound to a member, given a least size, over the game's fonts: a text too long for
// the field at its size is laid out smaller until its lines end inside the field (never below the
// least size), and a short text afterwards is laid out at the field's own size again. A field
// without a least size keeps its size and wraps below itself, as before.
#include "game/core/SwfGameSupport.h"

#include "menus/T_SWFMovie.h"

#include "swfplayer/character.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/sprite_instance.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace menu_text_fit_game_test {

using namespace swfgametest;

// The information page's movie (id 29, set 42) stands in for any page.
constexpr int kInfoSet = 42;
constexpr int32_t kInfoMovie = 29;

class MenuTextFit : public SwfGameTest {
protected:
    void SetUp() override {
        SwfGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(useTestFolder());
        ASSERT_NO_FATAL_FAILURE(writeMenu("info_menu.swf", R"({"movie": "m", "children": [
            {"text": "fitted", "x": 0, "y": 0, "w": 90, "h": 14, "size": 12, "minSize": 6, "var": "_root.name"},
            {"text": "plain", "x": 0, "y": 40, "w": 90, "h": 14, "size": 12, "var": "_root.name"},
            {"clip": "panel", "x": 0, "y": 80, "w": 160, "h": 16, "children": [
              {"button": "btn_cup", "w": 90, "h": 16, "size": 12, "minSize": 6, "labelVar": "_root.name"}]}]})"));
        enterSet(kInfoSet);
        m_movie = m_manager->GetMovie(kInfoMovie);
        ASSERT_NE(m_movie, nullptr);
    }
    // The member shown, then the frames in which the fields read it and are fitted.
    void show(const char* text) {
        m_movie->GetRootMovie()->set_member(swfplayer::rt_string("name"), swfplayer::as_value(text));
        for (int i = 0; i < 3; ++i) m_manager->Update(34);
    }
    swfplayer::edit_text_character* field(const char* path) {
        swfplayer::character* ch = m_movie->FindCharacter(path);
        return ch && ch->is(swfplayer::AS_EDIT_TEXT) ? static_cast<swfplayer::edit_text_character*>(ch) : nullptr;
    }
    // The size the field lays its text out at, in pixels.
    static float size(const swfplayer::edit_text_character* f) { return f->m_text_height / 20.f; }
    // The laid-out lines end inside the field (twips).
    static bool linesInside(swfplayer::edit_text_character* f) {
        swfplayer::rect bound;
        f->get_bound(&bound);
        return f->get_text_bounds()[3] <= bound.m_y_max - bound.m_y_min;
    }

    T_SWFMovie* m_movie = nullptr;
};

TEST_F(MenuTextFit, ABoundFieldShrinksItsTextToFitAndGrowsBackForAShortOne) {
    const struct {
        const char* text;
        const char* what;
        bool smaller;    // laid out below the field's size
        bool leastSize;  // at the least size, too long even there
    } rows[] = {
        {"Cup", "a short name", false, false},
        {"Coupe des montagnes", "a name a line too long", true, false},
        {"City Cup", "a short name again", false, false},
        {"Coupe des montagnes, des villes et de la cote du monde entier", "too long at any size", true, true},
        {"", "no text", false, false},
    };
    for (const char* path : {"fitted", "panel.btn_cup.label"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(path) + ": " + row.what);
            show(row.text);
            swfplayer::edit_text_character* f = field(path);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(std::string(f->get_text().c_str()), row.text);
            if (row.smaller) {
                EXPECT_LT(size(f), 12.f);
            } else {
                EXPECT_EQ(size(f), 12.f) << "the field's own size";
            }
            EXPECT_GE(size(f), 6.f) << "never below the least size";
            if (row.leastSize) {
                EXPECT_EQ(size(f), 6.f);
            } else {
                EXPECT_TRUE(linesInside(f)) << "the lines end inside the field at " << size(f);
                // The largest size that fits: one more pixel would run below the field.
                if (row.smaller) {
                    swfplayer::as_object* format = new swfplayer::as_object(m_movie->GetPlayer());
                    swfplayer::smart_ptr<swfplayer::as_object> hold(format);
                    format->set_member(swfplayer::rt_string("size"), swfplayer::as_value(size(f) + 1));
                    const float fitted = size(f);
                    f->apply_text_format(format);
                    EXPECT_FALSE(linesInside(f)) << "one pixel more than " << fitted << " fits too";
                    format->set_member(swfplayer::rt_string("size"), swfplayer::as_value(fitted));
                    f->apply_text_format(format);
                }
            }
        }
    }
    // Without a least size the field keeps its size: the long name wraps below it.
    show("Coupe des montagnes");
    swfplayer::edit_text_character* plain = field("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(size(plain), 12.f);
    EXPECT_FALSE(linesInside(plain));
}

} // namespace menu_text_fit_game_test
