// What a frame of the game shows in a window of some shape, read back: the game's view in the
// window, the 3D view inside it, the texts of the movies on the screen (where they lie, their ink)
// and the ways they must look to a player. The window-shape suites (WindowShapesGameTest.cpp) run
// one game per shape through the menus and a race and use these checks on each frame; more checks
// of a frame go here.
#pragma once

#include "core/Game.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"

#include "swfplayer/character.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/fill_style.h"
#include "swfplayer/glyph_run.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/sprite_instance.h"

#include "platform/gl/GLContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace window_shapes {

// A rectangle of window pixels, right and bottom excluded.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

inline std::string describe(const Box& b) {
    return "(" + std::to_string(static_cast<int>(b.x0)) + ", " + std::to_string(static_cast<int>(b.y0)) + ")-(" +
           std::to_string(static_cast<int>(b.x1)) + ", " + std::to_string(static_cast<int>(b.y1)) + ")";
}

// The frame the window shows, read back from the surface (OpenGL's rows, bottom up).
class Frame {
public:
    Frame() = default;
    Frame(int width, int height, std::vector<unsigned char> rgba)
        : m_width(width), m_height(height), m_rgba(std::move(rgba)) {}
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Red, green, blue at a window pixel; -1s outside.
    std::array<int, 3> at(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {-1, -1, -1};
        const unsigned char* p = &m_rgba[(static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Written as a PNG file when QX_WINDOW_SHAPES_FRAMES names a folder: to look at what a
    // failing check saw.
    void keep(const std::string& name) const {
        const char* folder = std::getenv("QX_WINDOW_SHAPES_FRAMES");
        if (!folder || !*folder || m_rgba.empty()) return;
        std::vector<unsigned char> rows = m_rgba;
        for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
        platform::gl::writePNG(std::string(folder) + "/" + name + ".png", m_width, m_height, rows);
    }
    // The share of the box's pixels that pass the test.
    template <typename Test>
    double share(const Box& box, Test test) const {
        const int x0 = std::max(0, static_cast<int>(box.x0)), y0 = std::max(0, static_cast<int>(box.y0));
        const int x1 = std::min(m_width, static_cast<int>(box.x1)), y1 = std::min(m_height, static_cast<int>(box.y1));
        if (x1 <= x0 || y1 <= y0) return 0.0;
        size_t hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(at(x, y))) ++hits;
        return static_cast<double>(hits) / (static_cast<double>(x1 - x0) * (y1 - y0));
    }

private:
    int m_width = 0, m_height = 0;
    std::vector<unsigned char> m_rgba;
};

// Anything but the black of the frame's clear.
inline bool notBlack(const std::array<int, 3>& c) { return std::max({c[0], c[1], c[2]}) > 24; }

// The sample track's road, lit and fogged: a dull grey, channels close together.
inline bool roadGrey(const std::array<int, 3>& c) {
    const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    return hi - lo <= 24 && lo >= 50 && hi <= 170;
}

// The game's view in the window: where the driver's logical screen lies.
inline Box viewBox() {
    int32_t w = 0, h = 0;
    Game::GetViewSize(w, h);
    float x0 = 0, y0 = 0, x1 = static_cast<float>(w), y1 = static_cast<float>(h);
    if (Game* game = Game::GetInstance()) {
        game->RotatePointFromOrientation(x0, y0);
        game->RotatePointFromOrientation(x1, y1);
    }
    return {x0, y0, x1, y1};
}

// A text of a movie on the screen, as the window shows it.
struct Caption {
    std::string name; // the field's instance name
    std::string text;   // as shown: markup laid out without its tags
    std::string markup; // as the field holds it
    bool html = false;
    Box box;          // the field's bound in window pixels
    float textBottom = 0; // the laid-out lines' lowest descent, window pixels
    std::array<int, 3> colour{};
    bool covered = false; // its lines lie under an opaque shape drawn after it: not seen
    Box ink;              // where its letters lie: its lines from their tops to their descents
};

// A movie of the set on the device screen, with the texts it shows.
struct ScreenMovie {
    int slot = -1;
    std::string file;
    // Where its stage's corners (0, 0), (100, 0) and (0, 100) land in the window.
    std::array<float, 6> axes{};
    std::vector<Caption> captions;
};

// A stage point of a movie slot's player to the window, as the game maps it.
inline bool stageToWindow(T_SWFManager& movies, int slot, T_SWFMovie& player, float sx, float sy, float& wx,
                          float& wy) {
    float x = sx, y = sy;
    return player.StageToScreen(x, y) && movies.MovieToScreen(slot, x, y, wx, wy);
}

// Counts the code points of a UTF-8 text.
inline int codePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The text a field shows: markup laid out as formatted text shows without its tags (and its
// entities read as their characters).
inline std::string shownText(const swfplayer::edit_text_character& field) {
    const std::string text = field.get_text().c_str();
    if (!field.is_html()) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        if (text[i] == '&') {
            static const std::pair<const char*, char> kEntities[] = {
                {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool named = false;
            for (const auto& [name, c] : kEntities)
                if (text.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    out += c;
                    i += std::char_traits<char>::length(name) - 1;
                    named = true;
                    break;
                }
            if (named) continue;
        }
        out += text[i];
    }
    return out;
}

// A movie's visible texts (fields holding more than blanks), their stage bounds mapped to the
// window by `toWindow`.
template <typename ToWindow>
ScreenMovie movieTexts(T_SWFMovie& player, int slot, ToWindow toWindow) {
    ScreenMovie movie;
    movie.slot = slot;
    movie.file = player.GetFileName();
    const float corners[3][2] = {{0, 0}, {100, 0}, {0, 100}};
    for (int k = 0; k < 3; ++k) toWindow(corners[k][0], corners[k][1], movie.axes[2 * k], movie.axes[2 * k + 1]);
    swfplayer::sprite_instance* root = player.GetRootMovie();
    const swfplayer::array<swfplayer::character*>& found = player.FindCharacters(root, nullptr, RenderFX::FILTER_VISIBLE);
    std::vector<swfplayer::character*> characters(found.begin(), found.end());
    // The opaque shapes in drawing order, each with the number of texts drawn before it.
    std::vector<std::pair<Box, size_t>> covers;
    for (swfplayer::character* ch : characters) {
        if (!ch || ch->is(swfplayer::AS_EDIT_TEXT) || ch->is(swfplayer::AS_SPRITE)) continue;
        const auto* shape = dynamic_cast<const swfplayer::shape_definition*>(ch->get_character_def());
        if (!shape || shape->get_fill_styles().size() == 0) continue;
        bool opaque = true;
        for (const swfplayer::fill_style& fill : shape->get_fill_styles())
            opaque = opaque && fill.m_type == swfplayer::fill_style::SOLID && fill.m_color.m_a == 255;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, ax = 0, ay = 0, bx = 0, by = 0;
        if (!opaque || !RenderFX::GetStageBounds(ch, x0, y0, x1, y1) || !toWindow(x0, y0, ax, ay) ||
            !toWindow(x1, y1, bx, by))
            continue;
        size_t textsBefore = 0;
        for (swfplayer::character* other : characters) {
            if (other == ch) break;
            if (other && other->is(swfplayer::AS_EDIT_TEXT)) ++textsBefore;
        }
        covers.push_back({{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)}, textsBefore});
    }
    size_t textIndex = 0;
    for (swfplayer::character* ch : characters) {
        if (!ch || !ch->is(swfplayer::AS_EDIT_TEXT)) continue;
        const size_t order = textIndex++;
        auto* field = static_cast<swfplayer::edit_text_character*>(ch);
        const std::string text = shownText(*field);
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!RenderFX::GetStageBounds(ch, x0, y0, x1, y1)) continue;
        Caption caption;
        caption.name = ch->get_name().c_str();
        caption.text = text;
        caption.markup = field->get_text().c_str();
        caption.html = field->is_html();
        float ax = 0, ay = 0, bx = 0, by = 0;
        if (!toWindow(x0, y0, ax, ay) || !toWindow(x1, y1, bx, by)) continue;
        caption.box = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
        float tx = field->get_text_bounds()[0], ty = field->get_text_bounds()[3];
        field->get_world_matrix().transform(&tx, &ty);
        float wx = 0;
        caption.textBottom = caption.box.y1;
        if (!toWindow(tx / 20.0f, ty / 20.0f, wx, caption.textBottom)) caption.textBottom = caption.box.y1;
        caption.colour = {field->m_color.m_r, field->m_color.m_g, field->m_color.m_b};
        // The letters' extent from the laid-out runs (twips of the field's own space).
        caption.ink = caption.box;
        float ix0 = 1e9f, iy0 = 1e9f, ix1 = -1e9f, iy1 = -1e9f;
        for (const swfplayer::glyph_run& run : field->get_runs()) {
            if (run.m_glyphs.size() == 0) continue;
            float advance = 0;
            for (const swfplayer::placed_glyph& g : run.m_glyphs) advance += g.m_advance;
            ix0 = std::min(ix0, run.m_x_offset);
            ix1 = std::max(ix1, run.m_x_offset + advance);
            iy0 = std::min(iy0, run.m_y_offset - run.m_height);
            iy1 = std::max(iy1, std::max(run.m_y_offset, field->get_text_bounds()[3]));
        }
        if (ix1 > ix0) {
            float corners[2][2] = {{ix0, iy0}, {ix1, iy1}};
            float w[2][2] = {};
            bool mapped = true;
            for (int k = 0; k < 2; ++k) {
                field->get_world_matrix().transform(&corners[k][0], &corners[k][1]);
                mapped = mapped && toWindow(corners[k][0] / 20.0f, corners[k][1] / 20.0f, w[k][0], w[k][1]);
            }
            if (mapped)
                caption.ink = {std::min(w[0][0], w[1][0]), std::min(w[0][1], w[1][1]), std::max(w[0][0], w[1][0]),
                               std::max(w[0][1], w[1][1])};
        }
        // Its letters' body (the line boxes less the room above and below the letters) under the shape.
        const float margin = caption.ink.height() / 4;
        const Box lines{caption.ink.x0, caption.ink.y0 + margin, caption.ink.x1, caption.ink.y1 - margin};
        for (const auto& [cover, textsBefore] : covers)
            if (textsBefore > order && lines.x0 >= cover.x0 - 1 && lines.y0 >= cover.y0 - 1 && lines.x1 <= cover.x1 + 1 &&
                lines.y1 <= cover.y1 + 1)
                caption.covered = true;
        movie.captions.push_back(caption);
    }
    return movie;
}

// Every movie drawn on the device screen now, with its visible texts.
inline std::vector<ScreenMovie> screenMovies(T_SWFManager& movies) {
    std::vector<ScreenMovie> out;
    for (int slot = 0; slot < T_SWFManager::kPlayerCount; ++slot) {
        T_SWFMovie* player = movies.GetMovieInSlot(slot);
        if (!player || !player->m_bShown || !player->m_b2D || player->m_bCode2 || !player->IsLoaded()) continue;
        out.push_back(movieTexts(*player, slot, [&](float sx, float sy, float& wx, float& wy) {
            return stageToWindow(movies, slot, *player, sx, sy, wx, wy);
        }));
    }
    return out;
}

// The movies the garage's 3D screens show now, with their visible texts in stage pixels: they are
// drawn into the screens' textures, whatever the window's size.
inline std::vector<ScreenMovie> garageScreenMovies(T_SWFManager& movies) {
    std::vector<ScreenMovie> out;
    for (int slot = 0; slot < T_SWFManager::kPlayerCount; ++slot) {
        T_SWFMovie* player = movies.GetMovieInSlot(slot);
        if (!player || !player->m_bShown || player->m_b2D || player->m_bCode2 || !player->IsLoaded()) continue;
        out.push_back(movieTexts(*player, slot, [](float sx, float sy, float& wx, float& wy) {
            wx = sx;
            wy = sy;
            return true;
        }));
    }
    return out;
}

// The loading screen's movie with its texts: drawn over the game's view, whose top left corner
// lies at (x0, y0) of the window.
inline ScreenMovie loadingScreenTexts(T_SWFMovie& loading, float x0, float y0) {
    return movieTexts(loading, -1, [&](float sx, float sy, float& wx, float& wy) {
        wx = sx;
        wy = sy;
        if (!loading.StageToScreen(wx, wy)) return false;
        wx += x0;
        wy += y0;
        return true;
    });
}

// The movie's stage runs across and down the window as it does on its stage: not turned, not
// mirrored.
inline ::testing::AssertionResult upright(const ScreenMovie& m) {
    const float ux = m.axes[2] - m.axes[0], uy = m.axes[3] - m.axes[1];
    const float vx = m.axes[4] - m.axes[0], vy = m.axes[5] - m.axes[1];
    if (ux > 0 && vy > 0 && std::abs(uy) < 0.01f * ux && std::abs(vx) < 0.01f * vy) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << m.file << ": its stage's x axis runs (" << ux << ", " << uy
                                         << "), its y axis (" << vx << ", " << vy << ")";
}

inline bool inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 - 1 && inner.y0 >= outer.y0 - 1 && inner.x1 <= outer.x1 + 1 && inner.y1 <= outer.y1 + 1;
}

// Two boxes share more than a pixel's seam.
inline bool overlap(const Box& a, const Box& b) {
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 1.f && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 1.f;
}

// The caption's letters are drawn inside its box, the right way up: pixels much nearer its colour
// than the box's ground is (the box's median colour; thin antialiased strokes count), spread
// across more than down for a one-line text of a few letters.
inline ::testing::AssertionResult inked(const Frame& frame, const Caption& c) {
    const int bx0 = std::max(0, static_cast<int>(c.box.x0)), by0 = std::max(0, static_cast<int>(c.box.y0));
    const int bx1 = std::min(frame.width(), static_cast<int>(c.box.x1));
    const int by1 = std::min(frame.height(), static_cast<int>(c.box.y1));
    std::array<std::vector<int>, 3> channels;
    for (int y = by0; y < by1; ++y)
        for (int x = bx0; x < bx1; ++x) {
            const std::array<int, 3> p = frame.at(x, y);
            for (int k = 0; k < 3; ++k) channels[k].push_back(p[k]);
        }
    if (channels[0].empty())
        return ::testing::AssertionFailure() << "\"" << c.text << "\" (" << c.name << ") lies off the window at "
                                             << describe(c.box);
    std::array<int, 3> ground{};
    for (int k = 0; k < 3; ++k) {
        std::vector<int>& v = channels[k];
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        ground[k] = v[v.size() / 2];
    }
    const auto distance = [&](const std::array<int, 3>& p) {
        return std::max({std::abs(p[0] - c.colour[0]), std::abs(p[1] - c.colour[1]), std::abs(p[2] - c.colour[2])});
    };
    const int groundDistance = distance(ground);
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
    for (int y = by0; y < by1; ++y)
        for (int x = bx0; x < bx1; ++x)
            if (2 * distance(frame.at(x, y)) < groundDistance) {
                ++count;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (count < 3)
        return ::testing::AssertionFailure() << "\"" << c.text << "\" (" << c.name << ") shows no ink in "
                                             << describe(c.box) << " (its ground " << ground[0] << ", " << ground[1]
                                             << ", " << ground[2] << ")";
    if (codePoints(c.text) >= 3 && c.text.find('\n') == std::string::npos && x1 - x0 < y1 - y0)
        return ::testing::AssertionFailure() << "\"" << c.text << "\" (" << c.name << ") is inked " << x1 - x0 + 1
                                             << " across and " << y1 - y0 + 1 << " down: turned";
    return ::testing::AssertionSuccess();
}

// The texts of each movie apart from one another (their letters' boxes; a text under an opaque shape is
// not seen); with a window, inside it.
inline void expectCaptionsApart(const std::vector<ScreenMovie>& movies, const Box* window) {
    for (const ScreenMovie& m : movies) {
        SCOPED_TRACE(m.file);
        for (size_t i = 0; i < m.captions.size(); ++i) {
            const Caption& a = m.captions[i];
            if (a.covered) continue;
            if (window)
                EXPECT_TRUE(inside(a.box, *window)) << "\"" << a.text << "\" (" << a.name << ") at " << describe(a.box);
            for (size_t j = i + 1; j < m.captions.size(); ++j)
                if (!m.captions[j].covered)
                    EXPECT_FALSE(overlap(a.ink, m.captions[j].ink))
                        << "\"" << a.text << "\" (" << a.name << ") at " << describe(a.ink) << " over \""
                        << m.captions[j].text << "\" (" << m.captions[j].name << ") at " << describe(m.captions[j].ink);
        }
    }
}

// What a menu frame must show a player: the movies upright, their texts inside the window, apart
// from one another and drawn where they lie.
inline void expectReadableMovies(const Frame& frame, const std::vector<ScreenMovie>& movies) {
    const Box window{0, 0, static_cast<float>(frame.width()), static_cast<float>(frame.height())};
    expectCaptionsApart(movies, &window);
    for (const ScreenMovie& m : movies) {
        SCOPED_TRACE(m.file);
        EXPECT_TRUE(upright(m));
        for (const Caption& a : m.captions)
            if (!a.covered) EXPECT_TRUE(inked(frame, a));
    }
}

// The 3D view fills the game's view (not the frame's black) from its top to its bottom: each of
// eight bands across it is drawn at least at the share; the bars beside a view narrower than the
// window stay black.
inline void expectViewDrawn(const Frame& frame, const Box& view, double minShare) {
    for (int k = 0; k < 8; ++k) {
        const Box band{view.x0, view.y0 + view.height() * k / 8, view.x1, view.y0 + view.height() * (k + 1) / 8};
        EXPECT_GE(frame.share(band, notBlack), minShare) << "the 3D view in " << describe(band) << " of "
                                                         << describe(view);
    }
    const Box above{0, 0, static_cast<float>(frame.width()), view.y0};
    const Box below{0, view.y1, static_cast<float>(frame.width()), static_cast<float>(frame.height())};
    for (const Box& bar : {above, below})
        if (bar.height() >= 1) EXPECT_LE(frame.share(bar, notBlack), 0.001) << "the bar " << describe(bar);
}

// A texture or a shape in one colour (the road's yellow lines) shows through none of the texts: no
// pixel of any caption's box lies within a few steps of that colour.
inline void expectNoColourUnderTexts(const Frame& frame, const ScreenMovie& m, const std::array<int, 3>& colour,
                                     const char* what) {
    for (const Caption& c : m.captions) {
        const double share = frame.share(c.box, [&](const std::array<int, 3>& p) {
            return std::max({std::abs(p[0] - colour[0]), std::abs(p[1] - colour[1]), std::abs(p[2] - colour[2])}) <= 24;
        });
        EXPECT_EQ(share, 0.0) << what << " through \"" << c.text << "\" (" << c.name << ") at " << describe(c.box);
    }
}

// Texts with markup are laid out as formatted text: no tag shows.
inline void expectNoMarkupShown(const ScreenMovie& m) {
    for (const Caption& c : m.captions) {
        EXPECT_EQ(c.text.find_first_of("<>"), std::string::npos)
            << "\"" << c.text << "\" (" << c.name << ") shows its markup";
        if (c.markup.find("<font") != std::string::npos) EXPECT_TRUE(c.html) << c.name << " holds markup as plain text";
    }
}

// Each text's lines end inside its field: a long line wrapped below the field would run over the
// text under it.
inline void expectLinesInsideFields(const ScreenMovie& m) {
    for (const Caption& c : m.captions)
        if (!c.covered)
            EXPECT_LE(c.textBottom, c.box.y1 + 2.f) << "\"" << c.text << "\" (" << c.name << ") runs below its field "
                                                << describe(c.box) << " to " << c.textBottom;
}

} // namespace window_shapes
