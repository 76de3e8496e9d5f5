/*
 * Plays one movie on a screen: it turns elapsed time into movie frames, draws the movie through
 * the render handler, and maps between screen pixels and the stage. The host calls advance with
 * the time passed and display to draw; most other calls are forwarded to the root movie and fall
 * back to a neutral result when there is none. Two rectangles drive the mapping: the viewport,
 * which is the screen area drawn to, and the fitted area, which is where the whole stage lands and
 * may be larger or smaller than the viewport. Both must be set before axis_scales, begin_display
 * and screen_to_stage give meaningful results.
 */
#include "swfplayer/root.h"

#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"
#include "swfplayer/character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_random.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/sprite_instance.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace swfplayer {

namespace {

// Stage size in pixels (twips / 20); 0 without a definition.
void stage_size(movie_definition_sub* def, float* w, float* h) {
    *w = def ? def->width_in_pixels() : 0.0f;
    *h = def ? def->height_in_pixels() : 0.0f;
}

// The stage rectangle in twips.
rect stage_frame(movie_definition_sub* def) {
    // A full movie definition has its own frame rectangle, which need not start at 0. Any other
    // definition gets one built from its pixel size, at 20 twips to the pixel.
    if (def && def->is(AS_MOVIE_DEF)) return static_cast<movie_def_impl*>(def)->get_frame_size();
    float w, h;
    stage_size(def, &w, &h);
    return rect(0, w * 20.0f, 0, h * 20.0f);
}

bool usable_scale(float s) { return std::isfinite(s) && s > 0.0f; }

// Time within this of a whole frame counts as the frame: deltas such as 0.1 s are not exact in
// float and would otherwise leave a frame a few nanoseconds short.
constexpr float FRAME_TOLERANCE = 1e-6f;

} // namespace

// The player is stored before the viewport is fitted, because fitting also publishes the script
// object "Viewport" through the player's global object.
root::root(player* p, movie_definition_sub* def) : m_def(def) {
    m_player = p;
    m_drag.m_bound_x0 = 0;
    m_drag.m_bound_y0 = 0;
    m_drag.m_bound_x1 = 1;
    m_drag.m_bound_y1 = 1;
    if (def) {
        const int width = static_cast<int>(def->width_in_pixels());
        const int height = static_cast<int>(def->height_in_pixels());
        if (m_viewport_x0 != 0 || m_viewport_y0 != 0 || m_viewport_width != width || m_viewport_height != height) {
            m_viewport_x0 = 0;
            m_viewport_y0 = 0;
            m_viewport_width = width;
            m_viewport_height = height;
            set_display_viewport_fit(0, 0, width, height, 0);
        }
        const float fps = def->frames_per_second();
        // A definition without a positive frame rate plays at 30 frames per second, which also
        // keeps the frame time from being infinite.
        m_frame_time = fps > 0 ? 1.0f / fps : 1.0f / 30.0f;
    }
    if (p) p->set_root(this);
}

// References are dropped in a fixed order, characters before the definition and the definition
// before the player, instead of in the order the members' own destruction would give.
root::~root() {
    m_deferred.clear();
    m_focus = nullptr;
    m_clip = nullptr;
    m_movie = nullptr;
    m_def = nullptr;
    m_player = nullptr;
}

// Returns null without a definition or a player. The root keeps the original definition for size
// and frame rate even when the clip plays the empty substitute.
smart_ptr<root> create_root(movie_definition_sub* def) {
    player* p = def ? def->get_player() : nullptr;
    if (!p) return nullptr;
    smart_ptr<root> r(new root(p, def));
    smart_ptr<movie_definition_sub> played(def);
    // A movie that failed to load still plays: one empty frame.
    if (def->get_frame_count() < 1) played = new sprite_definition(p, nullptr);
    smart_ptr<sprite_instance> clip(p->create_sprite_instance(played.get_ptr(), r.get_ptr(), nullptr, -1));
    r->set_root_movie(clip.get_ptr());
    as_value version;
    version.set_string_copy(*intern_string(p, rt_string("swfPlayer")));
    clip->set_member(rt_string("$version"), version);
    return r;
}

// m_clip is the same object as m_movie, or null when the movie is not a sprite instance; advance
// then skips the init actions and class construction of the first frame.
void root::set_root_movie(character* movie) {
    assert(movie && "movie != NULL");
    m_movie = movie;
    m_clip = dynamic_cast<sprite_instance*>(movie);
}

void root::get_mouse_state(int* x, int* y, int* buttons) {
    assert(x && y && buttons);
    *x = m_mouse_x;
    *y = m_mouse_y;
    *buttons = m_mouse_buttons;
}

// The label is looked up in the root's definition. The result tells whether the label exists, so
// it is true even when there is no movie to move.
bool root::jump_to_label(const char* label) {
    int frame = 0;
    if (!m_def || !label || !m_def->find_frame_label(rt_string(label), &frame)) return false;
    if (m_movie) m_movie->goto_frame(frame);
    return true;
}

void root::set_playing(int play_state) {
    if (m_movie) m_movie->set_play_state(play_state);
}

int root::playing() const { return m_movie ? m_movie->get_play_state() : 1; }

void root::set_variable(const char* path, const char* value) {
    if (m_movie) m_movie->set_variable(path, value);
}

// Converts the text to UTF-8 and forwards it. A null value is passed on as null, not as an empty
// string.
void root::set_variable(const char* path, const std::uint16_t* value) {
    if (!m_movie) return;
    if (!value) {
        m_movie->set_variable(path, static_cast<const char*>(nullptr));
        return;
    }
    rt_string text;
    text.encode_utf8_from_wchar(value);
    m_movie->set_variable(path, text.c_str());
}

const char* root::get_variable(const char* path) const { return m_movie ? m_movie->get_variable(path) : ""; }

const char* root::call_method(const char* method_name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* result = call_method_args(method_name, format, args);
    va_end(args);
    return result;
}

// A null result becomes an empty string, so callers of this and of the variadic form can use the
// result without a null check.
const char* root::call_method_args(const char* method_name, const char* format, va_list args) {
    assert(m_movie && "m_movie != NULL");
    const char* result = m_movie ? m_movie->call_method_args_va(method_name, format, args) : nullptr;
    return result ? result : "";
}

rt_string root::call_method(const char* method_name, const as_value* args, int nargs) {
    assert(m_movie && "m_movie != NULL");
    return m_movie ? m_movie->call_method(method_name, args, nargs) : rt_string();
}

// Hiding stops drawing but not time: advance does not look at visibility.
void root::show(bool visible) {
    if (m_movie) m_movie->set_visible(visible);
}

bool root::is_shown() const { return m_movie && m_movie->get_visible(); }

int root::movie_version() const { return m_def ? m_def->swf_version() : 0; }

int root::movie_width() const { return m_def ? static_cast<int>(m_def->width_in_pixels()) : 0; }

int root::movie_height() const { return m_def ? static_cast<int>(m_def->height_in_pixels()) : 0; }

float root::movie_frame_rate() const { return m_def ? m_def->frames_per_second() : 0.0f; }

void root::advance(float delta_seconds, bool catch_up) {
    // Script run below may release the last outside reference to this root; this one keeps it
    // alive until the call returns.
    smart_ptr<root> hold(this);
    if (player* p = get_player()) p->restart_script_budget();
    // A broken clock must not stop the movie for good (a NaN remainder never reaches a frame).
    if (!std::isfinite(delta_seconds) || delta_seconds < 0) delta_seconds = 0;
    // Listeners get the time of every call, including those too short to run a frame.
    m_advance_listeners.advance(delta_seconds);

    m_time_remainder += delta_seconds;
    m_collection_timer -= delta_seconds;
    if (m_time_remainder + FRAME_TOLERANCE < m_frame_time) return;

    // Script randomness depends on the number of frames run.
    rt_random::next();

    player* p = m_player.get_ptr();
    // The variables are set before the first frame runs, so that its scripts already find them.
    if (!m_first_frame && p) load_url_variables(p->get_url_variables().c_str());

    // Held locally, so the loop and the marking below keep using the same movie even if script
    // replaces m_movie.
    smart_ptr<character> movie(m_movie);
    while (m_time_remainder + FRAME_TOLERANCE >= m_frame_time) {
        // Queued init actions and registered classes come before the first advance, since the
        // frame's own scripts may rely on them.
        if (!m_first_frame && m_clip) {
            m_clip->run_queued_init_actions();
            m_clip->construct_registered_classes();
        }
        if (movie) movie->advance(catch_up ? m_frame_time : delta_seconds);
        // LOAD is sent once, after the first frame has run. The flag is set before the event, so a
        // display call made from a handler does not start the first frame again.
        if (!m_first_frame) {
            m_first_frame = true;
            if (movie) movie->handle_event(event_id(event_id::LOAD));
        }
        m_time_remainder -= m_frame_time;
        if (!catch_up) break;
    }

    // The timer runs down on every call, but collection waits for a call that ran a frame. The
    // order matters: a new mark is started, then the listeners and the movie are marked, and only
    // then is garbage collected.
    if (m_collection_timer <= 0 && p) {
        p->advance_mark();
        m_advance_listeners.mark_reachable();
        if (movie) movie->mark_reachable();
        p->collect_garbage();
        p->set_released_flag(false);
        m_collection_timer = COLLECTION_PERIOD;
    }

    // Whole overdue frames are discarded here. The tolerance can leave the remainder slightly
    // below zero or just short of a full frame; both become 0, so the next call does not run a
    // frame too early.
    double rest = std::fmod(static_cast<double>(m_time_remainder), static_cast<double>(m_frame_time));
    if (rest < 0 || rest + FRAME_TOLERANCE >= m_frame_time) rest = 0;
    m_time_remainder = static_cast<float>(rest);
}

void root::display() {
    if (!m_movie || !m_movie->get_visible()) return;
    smart_ptr<root> hold(this);
    // A movie drawn before any advance would have nothing set up. One second covers a frame at any
    // rate of 1 per second or more, and without catch_up just one frame runs.
    if (!m_first_frame) advance(1.0f, false);

    begin_display();
    m_movie->display();
    // Deferred characters are drawn after the movie and so on top of it, in the order they were
    // deferred, still within the same begin and end of the display.
    if (m_deferred.size() > 0) {
        m_drawing_deferred = true;
        // Taken out first: drawing may defer again (which then draws next frame).
        array<smart_ptr<character>> deferred;
        deferred.swap(m_deferred);
        for (const smart_ptr<character>& ch : deferred) ch->display();
        m_drawing_deferred = false;
    }
    render_end_display();
}

// The list holds a reference, so the character stays alive until it is drawn. One deferred twice
// is drawn twice.
void root::defer_display(character* ch) {
    if (ch) m_deferred.push_back(smart_ptr<character>(ch));
}

bool root::rotated() const {
    // Without a handler the screen is taken as upright.
    render_handler* r = get_render_handler();
    const int orientation = r ? r->get_orientation() : 0;
    return orientation == 1 || orientation == 3;
}

// Gives screen pixels per stage pixel: a stage 400 wide fitted to 800 gives 2. When rotated, the
// fitted width is compared with the stage height. Both results are positive and finite, so callers
// may divide by them.
void root::axis_scales(float* sx, float* sy) const {
    float w, h;
    stage_size(m_def.get_ptr(), &w, &h);
    if (rotated()) std::swap(w, h);
    *sx = w > 0 ? m_fit_width / w : 0.0f;
    *sy = h > 0 ? m_fit_height / h : 0.0f;
    // A stage or fitted area without size maps one to one.
    if (!usable_scale(*sx)) *sx = 1.0f;
    if (!usable_scale(*sy)) *sy = 1.0f;
}

// Widens or narrows the stage rectangle to what the whole viewport shows. With a 400x300 stage
// fitted at x 400, size 800x600, in a 1600x600 viewport, x 0..8000 twips becomes -4000..12000: the
// 400-pixel bar on the left is 4000 twips at scale 2.
void root::begin_display() {
    render_handler* r = get_render_handler();
    if (!r) return;
    const rect frame = stage_frame(m_def.get_ptr());
    float sx, sy;
    axis_scales(&sx, &sy);
    // An empty fitted area counts as one pixel, which avoids dividing by zero in the mapping.
    const float fit_w = m_fit_width > 0 ? static_cast<float>(m_fit_width) : 1.0f;
    const float fit_h = m_fit_height > 0 ? static_cast<float>(m_fit_height) : 1.0f;
    const float vw = static_cast<float>(m_viewport_width), vh = static_cast<float>(m_viewport_height);
    auto map = [&](float x, float y, float* ox, float* oy) {
        if (rotated()) {
            *ox = x * (vh / fit_h) - 20.0f * m_fit_y0 / sy;
            *oy = y * (vw / fit_w) - 20.0f * m_fit_x0 / sx;
        } else {
            *ox = x * (vw / fit_w) - 20.0f * m_fit_x0 / sx;
            *oy = y * (vh / fit_h) - 20.0f * m_fit_y0 / sy;
        }
    };
    float x0, y0, x1, y1;
    map(frame.m_x_min, frame.m_y_min, &x0, &y0);
    map(frame.m_x_max, frame.m_y_max, &x1, &y1);
    r->set_blend_mode(0);
    player* p = m_player.get_ptr();
    r->set_context(p ? p->get_context() : nullptr);
    r->begin_display(m_background, m_viewport_x0, m_viewport_y0, m_viewport_width, m_viewport_height, x0, x1, y0, y1);
}

// The namespace qualifier is needed; without it the method would call itself.
void root::render_end_display() { swfplayer::render_end_display(); }

// An unchanged viewport returns early, so repeating the same rectangle keeps a fit mode chosen
// through set_display_viewport_fit. A changed one goes back to mode 0.
void root::set_display_viewport(int x0, int y0, int width, int height) {
    if (x0 == m_viewport_x0 && y0 == m_viewport_y0 && width == m_viewport_width && height == m_viewport_height) return;
    m_viewport_x0 = x0;
    m_viewport_y0 = y0;
    m_viewport_width = width;
    m_viewport_height = height;
    set_display_viewport_fit(x0, y0, width, height, 0);
}

// Mode 1 fills the area and lets the stage overflow, mode 2 shows the whole stage and leaves bars,
// and other modes stretch. For a 400x300 stage in 1600x600 the ratio is 2 / 4 = 0.5: mode 1 gives
// height 1200 at y -300, mode 2 gives width 800 at x 400.
void root::set_display_viewport_fit(int x0, int y0, int w, int h, int fit_mode) {
    float a, b;
    stage_size(m_def.get_ptr(), &a, &b);
    if (rotated()) std::swap(a, b);
    // A stage or screen area without size keeps the scale and the fitted area as they are.
    if (!(a > 0) || !(b > 0) || w <= 0 || h <= 0) return;
    const float ratio = (static_cast<float>(h) / b) / (static_cast<float>(w) / a);
    if (fit_mode == 1) {
        if (ratio >= 1) {
            const int w2 = static_cast<int>(w * ratio);
            x0 -= (w2 - w) / 2;
            w = w2;
        } else {
            const int h2 = static_cast<int>(h / ratio);
            y0 -= (h2 - h) / 2;
            h = h2;
        }
    } else if (fit_mode == 2) {
        if (ratio >= 1) {
            const int h2 = static_cast<int>(h / ratio);
            y0 -= (h2 - h) / 2;
            h = h2;
        } else {
            const int w2 = static_cast<int>(w * ratio);
            x0 -= (w2 - w) / 2;
            w = w2;
        }
    }
    if (x0 == m_fit_x0 && y0 == m_fit_y0 && w == m_fit_width && h == m_fit_height) return;
    m_fit_x0 = x0;
    m_fit_y0 = y0;
    m_fit_width = w;
    m_fit_height = h;
    m_screen_scale = std::fmax(w / a, h / b);

    player* p = m_player.get_ptr();
    as_object* global = p ? p->get_global() : nullptr;
    // Without a global object the new fit still holds; just the script object is not published.
    if (!global) return;
    smart_ptr<as_object> viewport(new as_object(p));
    // Screen point 0,0 and the far corner of the viewport are converted to stage pixels. This has
    // to follow the storing of the fitted area, which screen_to_stage reads.
    float x_min = 0, y_min = 0;
    float x_max = static_cast<float>(m_viewport_x0 + m_viewport_width);
    float y_max = static_cast<float>(m_viewport_y0 + m_viewport_height);
    screen_to_stage(&x_min, &y_min);
    screen_to_stage(&x_max, &y_max);
    viewport->set_member(rt_string("xMin"), as_value(x_min));
    viewport->set_member(rt_string("yMin"), as_value(y_min));
    viewport->set_member(rt_string("xMax"), as_value(x_max));
    viewport->set_member(rt_string("yMax"), as_value(y_max));
    global->set_member(rt_string("Viewport"), as_value(viewport.get_ptr()));
}

// The result is in stage pixels, not twips. When rotated, x is measured from the fitted area's y
// origin with the vertical scale, and y from its x origin with the horizontal one, matching
// begin_display.
void root::screen_to_stage(float* x, float* y) const {
    float sx, sy;
    axis_scales(&sx, &sy);
    if (rotated()) {
        const float sx_in = *x, sy_in = *y;
        *x = (sx_in - m_fit_y0) / sy;
        *y = (sy_in - m_fit_x0) / sx;
    } else {
        *x = (*x - m_fit_x0) / sx;
        *y = (*y - m_fit_y0) / sy;
    }
}

void root::get_viewport(int* x0, int* y0, int* width, int* height) const {
    *x0 = m_viewport_x0;
    *y0 = m_viewport_y0;
    *width = m_viewport_width;
    *height = m_viewport_height;
}

void root::get_fitted_area(int* x0, int* y0, int* width, int* height) const {
    *x0 = m_fit_x0;
    *y0 = m_fit_y0;
    *width = m_fit_width;
    *height = m_fit_height;
}

void root::set_frame_rate(float fps) {
    // Written so that NaN fails too; a rate outside 1 to 120 leaves the current one in place.
    if (!(fps >= 1.0f && fps <= 120.0f)) return;
    m_frame_time = 1.0f / fps;
    if (m_def && m_def->is(AS_MOVIE_DEF)) static_cast<movie_def_impl*>(m_def.get_ptr())->store_frame_rate(fps);
}

void root::store_mouse_state(int x, int y, int buttons) {
    m_mouse_x = x;
    m_mouse_y = y;
    m_mouse_buttons = buttons;
}

void root::set_cursor(float x, float y, int index) {
    m_cursor_x = x;
    m_cursor_y = y;
    m_cursor_index = index;
}

// Replaces any drag in progress. The bounds are stored even when bounded is false, and m_bound
// tells whether they count.
void root::start_drag(character* ch, bool lock_center, bool bounded, const rect& bounds) {
    assert(ch && "ch != NULL");
    if (!ch) return;
    m_drag.reset();
    m_drag.m_character = ch;
    m_drag.m_lock_center = lock_center;
    m_drag.m_bound = bounded;
    m_drag.m_bound_x0 = bounds.m_x_min;
    m_drag.m_bound_y0 = bounds.m_y_min;
    m_drag.m_bound_x1 = bounds.m_x_max;
    m_drag.m_bound_y1 = bounds.m_y_max;
    m_drag.m_origin_set = false;
    // The dragged character and its ancestors are advanced (and so redrawn) from now on.
    for (character* c = ch; c; c = c->get_parent()) c->set_need_advance(true);
}

// Clearing the character is what ends the drag; the other fields stay until start_drag resets
// them.
void root::stop_drag() { m_drag.m_character = nullptr; }

// Reads name=value pairs separated by commas and sets them as string members of the movie:
// "a=1,b=2" sets a to "1" and b to "2". A value may contain '=' but not a comma, "a=" gives an
// empty string, and trailing text without '=' is ignored.
void root::load_url_variables(const char* text) {
    if (!text || !m_movie) return;
    const char* pos = text;
    for (;;) {
        const char* eq = std::strchr(pos, '=');
        if (!eq) break;
        const char* comma = std::strchr(eq + 1, ',');
        const char* value_end = comma ? comma : eq + 1 + std::strlen(eq + 1);
        rt_string name(pos, static_cast<int>(eq - pos));
        rt_string value(eq + 1, static_cast<int>(value_end - (eq + 1)));
        m_movie->set_member(name, as_value(value));
        if (!comma) break;
        pos = comma + 1;
    }
}

} // namespace swfplayer
