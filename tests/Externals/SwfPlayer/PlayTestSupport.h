// Helpers of the playing tests: movies from the SWF writer played by a root, action records the
// tests' action runner understands, a box character with a point test, and a render handler that
// records the display bracket and blend modes.
#pragma once

#include "swfplayer/character_def.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "swf/SwfMovie.h"

#include <cstdint>
#include <string>
#include <vector>

namespace playtest {

// Action records, each list closed by the end action. The runner installed by ActionRecorder
// records the text of a push of one string (a "mark"), goes to frame n (0-based) on the
// environment's clip for a GotoFrame, and ignores everything else.
std::vector<std::uint8_t> mark(const std::string& text);
std::vector<std::uint8_t> gotoFrame(int frame);
std::vector<std::uint8_t> actions(const std::vector<std::vector<std::uint8_t>>& records);

// Installs the runner for its lifetime and collects the marks it met, in order.
class ActionRecorder {
public:
    ActionRecorder();
    ~ActionRecorder();
    std::vector<std::string> take();
};

// A movie read from the writer's bytes with its root made (first frame run); the root is the
// player's current root.
class PlayedMovie {
public:
    // The player joins the context when one is given (its glyph providers serve text).
    explicit PlayedMovie(const qxtools::swf::Movie& movie, swfplayer::player_context* context = nullptr);
    ~PlayedMovie();
    swfplayer::player* player() const { return m_player.get_ptr(); }
    swfplayer::root* root() const { return m_root.get_ptr(); }
    swfplayer::sprite_instance* clip() const { return m_root->root_clip(); }
    swfplayer::movie_definition_sub* def() const { return m_root->get_movie_definition(); }
    // Advances by one frame time (the frame clock runs one frame).
    void frame(int count = 1);
    // A child clip by path of instance names below the root clip ("a.b"), or null.
    swfplayer::sprite_instance* child(const std::string& path) const;

private:
    swfplayer::smart_ptr<swfplayer::player> m_player;
    swfplayer::smart_ptr<swfplayer::root> m_root;
};

// Assembles the text (closed by End), runs it in the environment and gives the value it leaves on
// top of the stack (undefined if none); the stack is emptied before and after. An assembly error
// fails the test.
swfplayer::as_value evalActions(swfplayer::as_environment* env, const std::string& text);

// The depths of a clip's children in order.
std::vector<int> depths(swfplayer::sprite_instance* clip);

// A definition of a rectangle (twips) that answers point tests and bounds and records its draws.
struct box_def : swfplayer::character_def {
    box_def(swfplayer::player* p, float x0, float x1, float y0, float y1)
        : swfplayer::character_def(p), m_rect(x0, x1, y0, y1) {}
    bool point_test_local(float x, float y) override { return m_rect.point_test(x, y); }
    void get_bound(swfplayer::rect* bound) override { *bound = m_rect; }
    void display(swfplayer::character* instance) override;
    swfplayer::rect m_rect;
};

struct recording_handler : swfplayer::render_handler {
    void begin_display(swfplayer::rgba background, int vx, int vy, int vw, int vh, float x0, float x1, float y0,
                       float y1) override;
    void end_display() override { m_calls.push_back("end"); }
    void set_blend_mode(int mode) override { m_calls.push_back("blend " + std::to_string(mode)); }
    void set_context(swfplayer::player_context* context) override {
        m_calls.push_back(context ? "context" : "context null");
    }
    int get_orientation() override { return m_orientation; }
    std::vector<std::string> m_calls;
    float m_corners[4] = {0, 0, 0, 0}; // x0, x1, y0, y1
    int m_orientation = 0;
};

// Installs a recording handler for its lifetime (box draws are recorded in its calls).
struct ScopedHandler {
    ScopedHandler();
    ~ScopedHandler();
    recording_handler handler;
};

} // namespace playtest
