// The playing instance of one loaded movie: owns the root movie clip, turns elapsed time into
// frames at the movie's frame rate (with or without catch-up), collects the player's garbage every
// 2 s of movie time, maps the stage onto the screen viewport (stretch, expand or shrink; upright or
// rotated screens), brackets each frame's drawing on the render handler, keeps the mouse, cursor,
// drag and focus state, and forwards the game's calls to the root movie clip.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/character.h"
#include "swfplayer/listener.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/swf_types.h"

#include <cstdarg>
#include <cstdint>

namespace swfplayer {

class as_value;
class character;
class movie_definition_sub;
class player;
class sprite_instance;

class root : public ref_counted {
public:
    // Seconds of movie time between two collections.
    static constexpr float COLLECTION_PERIOD = 2.0f;

    root(player* p, movie_definition_sub* def);
    ~root() override;

    // The game-facing operations (forwarded to the root movie clip where they concern it).
    virtual void get_mouse_state(int* x, int* y, int* buttons);
    virtual float screen_scale() const { return m_screen_scale; }
    virtual bool jump_to_label(const char* label);
    virtual void set_playing(int play_state);
    virtual int playing() const;
    virtual void set_variable(const char* path, const char* value);
    virtual void set_variable(const char* path, const std::uint16_t* value);
    virtual const char* get_variable(const char* path) const;
    // The formatted forms go through the interpreter's argument parser (call_method_parsed).
    virtual const char* call_method(const char* method_name, const char* format, ...);
    virtual const char* call_method_args(const char* method_name, const char* format, va_list args);
    virtual rt_string call_method(const char* method_name, const as_value* args, int nargs);
    virtual void show(bool visible);
    virtual bool is_shown() const;
    virtual int get_user_value() const { return m_user_value; }
    virtual void set_user_value(int value) { m_user_value = value; }
    virtual int movie_version() const;
    virtual int movie_width() const;
    virtual int movie_height() const;
    virtual float movie_frame_rate() const;

    character* get_root_movie() const { return m_movie.get_ptr(); }
    // The root movie as a movie clip (null for any other character standing in for one).
    sprite_instance* root_clip() const { return m_clip; }
    // Called once, by the definition's create_root.
    void set_root_movie(character* movie);
    movie_definition_sub* get_movie_definition() const { return m_def.get_ptr(); }
    player* get_player() const { return m_player.get_ptr(); }

    // dt in seconds: runs at most one frame, or with catch_up every whole frame that fits.
    void advance(float delta_seconds, bool catch_up = false);
    void display();
    void begin_display();
    void render_end_display();

    void set_display_viewport(int x0, int y0, int width, int height);
    void set_display_viewport_fit(int x0, int y0, int width, int height, int fit_mode);
    // Screen pixels to stage pixels, in place.
    void screen_to_stage(float* x, float* y) const;
    void get_viewport(int* x0, int* y0, int* width, int* height) const;
    void get_fitted_area(int* x0, int* y0, int* width, int* height) const;

    // 1 to 120 frames per second; other rates change nothing.
    void set_frame_rate(float fps);
    float get_frame_time() const { return m_frame_time; }
    float get_time_remainder() const { return m_time_remainder; }
    float get_collection_timer() const { return m_collection_timer; }
    bool first_frame_done() const { return m_first_frame; }

    void store_mouse_state(int x, int y, int buttons);
    void set_cursor(float x, float y, int index);
    float get_cursor_x() const { return m_cursor_x; }
    float get_cursor_y() const { return m_cursor_y; }
    int get_cursor_index() const { return m_cursor_index; }

    // Drag: the character must be given; it and its ancestors are marked changed.
    void start_drag(character* ch, bool lock_center, bool bounded, const rect& bounds);
    void stop_drag();
    const drag_state& get_drag_state() const { return m_drag; }
    void set_drag_state(const drag_state& state) { m_drag = state; }

    void set_background(const rgba& color) { m_background = color; }
    const rgba& get_background() const { return m_background; }
    float background_alpha() const { return m_background.m_a / 255.0f; }
    void set_focus(character* ch) { m_focus = ch; }
    character* get_focus() const { return m_focus.get_ptr(); }
    void set_text_on_top(bool on) { m_text_on_top = on; }
    bool text_on_top() const { return m_text_on_top; }
    bool drawing_deferred() const { return m_drawing_deferred; }
    // A text field drawn after everything else of the frame (text on top).
    void defer_display(character* ch);

    // name=value pairs separated by ",": string members of the root movie clip.
    void load_url_variables(const char* text);

    // Objects advanced every call (interval timers, movie clip loaders).
    listener& get_advance_listeners() { return m_advance_listeners; }
    // The characters that answer has_key_press_handler (the display lists add and remove them).
    listener& get_key_listeners() { return m_key_listeners; }

private:
    // The fitted area's axis scales (stage pixels to screen pixels).
    bool rotated() const;
    void axis_scales(float* sx, float* sy) const;

    smart_ptr<movie_definition_sub> m_def;
    smart_ptr<character> m_movie;
    sprite_instance* m_clip = nullptr;
    int m_viewport_x0 = 0, m_viewport_y0 = 0, m_viewport_width = 1, m_viewport_height = 1;
    int m_fit_x0 = 0, m_fit_y0 = 0, m_fit_width = 1, m_fit_height = 1;
    float m_screen_scale = 1.0f;
    rgba m_background{0, 0, 0, 255};
    int m_mouse_x = 0, m_mouse_y = 0, m_mouse_buttons = 0;
    float m_cursor_x = 0, m_cursor_y = 0;
    int m_cursor_index = 0;
    int m_user_value = 0;
    drag_state m_drag;
    bool m_first_frame = false;
    bool m_text_on_top = false;
    bool m_drawing_deferred = false;
    smart_ptr<character> m_focus;
    float m_time_remainder = 0;
    float m_frame_time = 1.0f / 30.0f;
    float m_collection_timer = 0;
    array<smart_ptr<character>> m_deferred;
    listener m_advance_listeners;
    listener m_key_listeners;
    weak_ptr<player> m_player;
};

// A new root of the definition with its root movie clip (a definition without frames plays one
// empty frame); the clip's "$version" member holds the player's version text. Frame 0 has not run.
smart_ptr<root> create_root(movie_definition_sub* def);

} // namespace swfplayer
