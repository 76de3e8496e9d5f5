/*
 * Implements the script methods of movie clips as thin adapters: each finds its clip, checks and
 * converts the arguments, calls the sprite, display list, canvas or root, and stores any result.
 * When no clip is found, a method returns without touching the result. Script depths are shifted
 * by SCRIPT_DEPTH_OFFSET on the way in and back on the way out, and pixel coordinates for drawing,
 * hit tests and point mapping become twips, 20 to the pixel. Methods that go on using a clip after
 * a jump, swap or removal hold a smart pointer to it, so that it outlives the call.
 */
#include "swfplayer/as_movieclip.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/canvas.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/script_limits.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/sprite_instance.h"

#include <cmath>

namespace swfplayer {

namespace {

// Display depths are 16-bit.
constexpr int MAX_DISPLAY_DEPTH = 0xFFFF;

// The clip a method acts on: this when it is a clip, else the caller's target when that is one.
sprite_instance* clip_of(const fn_call& fn) {
    // The class id is tested before each cast; a method called as a plain function has no clip as
    // this and falls through to the caller's target.
    if (fn.this_ptr && fn.this_ptr->is(AS_SPRITE)) return static_cast<sprite_instance*>(fn.this_ptr);
    as_object* target = fn.env ? fn.env->get_target_object() : nullptr;
    return target && target->is(AS_SPRITE) ? static_cast<sprite_instance*>(target) : nullptr;
}

int arg_int(const fn_call& fn, int n) { return to_int32(fn.arg(n).to_number()); }

// A script depth as a display depth; false (with a log line naming the method) when it falls
// outside the 16-bit display depths.
bool display_depth(const fn_call& fn, int n, const char* method, int* depth) {
    // The fraction is dropped toward zero and NaN counts as script depth 0, so -0.5 and NaN both
    // give display depth 16384.
    const double d = std::trunc(fn.arg(n).to_number());
    const double shifted = (std::isnan(d) ? 0.0 : d) + SCRIPT_DEPTH_OFFSET;
    // Script depths -16384 to 49151 map to 0 to 65535. The test is made on the double, since
    // casting an infinite or huge value to int would be undefined.
    if (!(shifted >= 0 && shifted <= MAX_DISPLAY_DEPTH)) {
        log_error("%s: depth out of range\n", method);
        return false;
    }
    *depth = static_cast<int>(shifted);
    return true;
}

// Null for a clip without a parent, such as the root movie, and for a parent that is not a sprite;
// callers take that to mean there is no display list to change.
sprite_instance* live_parent_clip(character* ch) {
    character* parent = ch->get_parent();
    return parent && parent->is(AS_SPRITE) ? static_cast<sprite_instance*>(parent) : nullptr;
}

// The goto argument as frame text: strings unchanged, numbers (not NaN) as their text.
bool goto_text(const fn_call& fn, rt_string* text) {
    // Number 5 becomes "5", so one text-based goto serves both labels and frame numbers. Booleans,
    // undefined and objects give false and the caller does nothing. The caller must have checked
    // that there is an argument.
    const as_value& v = fn.arg(0);
    if (v.is_string()) {
        *text = v.to_tu_string();
        return true;
    }
    if (!v.is_number() || std::isnan(v.get_number())) return false;
    rt_string scratch;
    *text = v.convert_to_string(scratch);
    return true;
}

// Red, green and blue from the bits of an integer, opaque.
rgba rgb_of(int v) {
    // 0xFF8000 gives 255, 128, 0. Bits above the low 24 are dropped, and the unsigned copy keeps
    // the shifts well defined for negative input.
    const auto u = static_cast<unsigned>(v);
    return rgba(static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u),
                255);
}

double clamp_number(double v, double lo, double hi) {
    // Both comparisons below are false for NaN, so without this test it would pass through and
    // reach an integer cast.
    if (std::isnan(v)) return lo;
    return v < lo ? lo : v > hi ? hi : v;
}

void set_result_null(const fn_call& fn) { fn.result->set_null(); }

// Copies the members of an object argument onto a new clip.
void copy_init_object(const as_value& init, character* clip) {
    // An argument that is no object, or a clip that could not be made, leaves everything
    // unchanged.
    as_object* obj = init.to_object();
    if (obj && clip) obj->copy_members_to(clip);
}

} // namespace

// Builds a clip from a fresh definition of its own, with the root movie as parent. It is not put
// into a display list here. Without a player or root the result stays untouched.
void as_global_movieclip_ctor(const fn_call& fn) {
    player* p = fn.env ? fn.env->get_player() : nullptr;
    root* r = p ? p->get_root() : nullptr;
    if (!r) return;
    smart_ptr<sprite_definition> def(new sprite_definition(p, nullptr));
    smart_ptr<sprite_instance> clip(p->create_sprite_instance(def.get_ptr(), r, r->get_root_movie(), 0));
    fn.result->set_as_object(clip.get_ptr());
}

// Play state 0 is running and 1 is stopped; the goto and frame-step methods below use the same
// values.
void sprite_play(const fn_call& fn) {
    if (sprite_instance* clip = clip_of(fn)) clip->set_play_state(0);
}

void sprite_stop(const fn_call& fn) {
    if (sprite_instance* clip = clip_of(fn)) clip->set_play_state(1);
}

void sprite_goto_and_stop(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    if (fn.nargs < 1) {
        log_error("error: sprite_goto_and_stop needs one arg\n");
        return;
    }
    rt_string frame;
    if (!goto_text(fn, &frame)) return;
    smart_ptr<sprite_instance> hold(clip);
    clip->goto_frame_by_text(frame);
    // Stops even when the frame was not found, unlike gotoAndPlay, which changes the play state
    // only after a successful jump.
    clip->set_play_state(1);
}

void sprite_goto_and_play(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    if (fn.nargs < 1) {
        log_error("error: sprite_goto_and_play needs one arg\n");
        return;
    }
    rt_string frame;
    if (!goto_text(fn, &frame)) return;
    smart_ptr<sprite_instance> hold(clip);
    // An unknown frame leaves a stopped clip stopped.
    if (clip->goto_frame_by_text(frame)) clip->set_play_state(0);
}

void sprite_next_frame(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    smart_ptr<sprite_instance> hold(clip);
    if (clip->get_current_frame() < clip->get_frame_count()) clip->goto_frame(clip->get_current_frame() + 1);
    // The clip stops whether or not it moved; prevFrame does the same.
    clip->set_play_state(1);
}

void sprite_prev_frame(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    smart_ptr<sprite_instance> hold(clip);
    // Frames count from 0 here, so the first frame has nothing before it and the clip just stops.
    if (clip->get_current_frame() > 0) clip->goto_frame(clip->get_current_frame() - 1);
    clip->set_play_state(1);
}

void sprite_get_bytes_loaded(const fn_call& fn) {
    if (sprite_instance* clip = clip_of(fn)) fn.result->set_double(clip->get_bytes_loaded());
}

void sprite_get_bytes_total(const fn_call& fn) {
    if (sprite_instance* clip = clip_of(fn)) fn.result->set_double(clip->get_bytes_total());
}

// Takes either a depth or another clip. A depth that is free simply moves the clip there; an
// occupied one selects its occupant as the partner, and from there both forms share the same
// checks and the same swap.
void sprite_swap_depths(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    if (fn.nargs != 1) {
        log_error("swapDepths needs one arg\n");
        return;
    }
    const as_value& arg = fn.arg(0);
    smart_ptr<sprite_instance> hold(clip);
    character* target = nullptr;
    // NaN fails this test and is no object either, so it ends in the invalid argument branch.
    if (arg.is_number() && !std::isnan(arg.get_number())) {
        int depth = 0;
        if (!display_depth(fn, 0, "swapDepths", &depth)) return;
        // Already there, so this is no error, even for a clip without a parent.
        if (depth == clip->get_depth()) return;
        sprite_instance* parent = live_parent_clip(clip);
        if (!parent) {
            log_error("can't do _root.swapDepths\n");
            return;
        }
        target = parent->get_display_list().get_character_at_depth(depth);
        // Nothing to trade with: the display list moves the clip alone, and the swap below is
        // skipped.
        if (!target) {
            parent->get_display_list().change_depth(clip, depth);
            return;
        }
    } else if (arg.is_object()) {
        as_object* obj = arg.to_object();
        target = obj && obj->is(AS_CHARACTER) ? static_cast<character*>(obj) : nullptr;
    } else {
        log_error("swapDepths has received invalid arg\n");
        return;
    }
    // A shape or text standing at the depth is no clip to swap with, like a null object.
    if (!target || !target->is(AS_SPRITE)) {
        log_error("It is impossible to swap NULL character\n");
        return;
    }
    sprite_instance* parent = live_parent_clip(clip);
    // Depths are positions within one parent's display list, so clips under different parents have
    // nothing to exchange.
    if (!parent || target->get_parent() != parent) {
        log_error("MovieClips should have the same parent\n");
        return;
    }
    // Reached when a clip is passed to its own swapDepths.
    if (target == clip) return;
    smart_ptr<character> hold_target(target);
    // Both depths are read before the swap, so each clip receives the other's old value whatever
    // the display list does to them. Clips at script depths 1 and 5 have 16385 and 16389 here and
    // end with 16389 and 16385.
    const int a = clip->get_depth(), b = target->get_depth();
    parent->get_display_list().swap_characters(clip, target);
    clip->set_depth(b);
    target->set_depth(a);
}

void sprite_duplicate_movieclip(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    if (fn.nargs < 2) {
        log_error("duplicateMovieClip needs 2 or 3 args\n");
        return;
    }
    int depth = 0;
    if (!display_depth(fn, 1, "duplicateMovieClip", &depth)) return;
    const as_value& name_arg = fn.arg(0);
    // A name that is not a string becomes an empty name rather than its converted text.
    rt_string name(name_arg.is_string() ? name_arg.to_tu_string() : rt_string());
    smart_ptr<character> copy(clip->clone_character(name, depth));
    // The members are copied before script receives the clip. An init object is read with exactly
    // three arguments; with more it is ignored.
    if (fn.nargs == 3) copy_init_object(fn.arg(2), copy.get_ptr());
    if (copy) fn.result->set_as_object(copy.get_ptr());
}

void sprite_get_depth(const fn_call& fn) {
    // Undoes the shift made by display_depth: display depth 16389 is reported as 5.
    if (sprite_instance* clip = clip_of(fn)) fn.result->set_double(clip->get_depth() - SCRIPT_DEPTH_OFFSET);
}

void sprite_create_empty_movieclip(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    if (fn.nargs != 2) {
        log_error("createEmptyMovieClip needs 2 args\n");
        return;
    }
    int depth = 0;
    if (!display_depth(fn, 1, "createEmptyMovieClip", &depth)) return;
    rt_string name(fn.arg(0).to_string());
    smart_ptr<sprite_instance> made(clip->create_empty_movie_clip(name, depth));
    // If no clip could be made, the result keeps the value it had.
    if (made) fn.result->set_as_object(made.get_ptr());
}

void sprite_remove_movieclip(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    // A clip without a sprite parent, such as the root movie, cannot be removed this way and the
    // call does nothing.
    if (sprite_instance* parent = live_parent_clip(clip)) {
        smart_ptr<sprite_instance> hold(clip);
        parent->remove_display_object(clip);
    }
}

void sprite_hit_test(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    // Set first, so that a missing argument or an unknown target answers false.
    fn.result->set_bool(false);
    if (fn.nargs < 1) {
        log_error("hitTest() wrong parameters\n");
        return;
    }
    // One argument names another character to test against; two or more are a point.
    if (fn.nargs == 1) {
        as_object* target = fn.env ? fn.env->find_target(fn.arg(0)) : nullptr;
        if (!target || !target->is(AS_CHARACTER)) {
            log_error("hitTest: can't find target\n");
            return;
        }
        fn.result->set_bool(clip->hit_test(static_cast<character*>(target)));
        return;
    }
    // Pixels to twips: 12.5 becomes 250. Anything but a real number counts as 0 and is not
    // converted, so the string "12" is 0 too.
    auto coordinate = [&](int n) {
        const as_value& v = fn.arg(n);
        return v.is_number() && !std::isnan(v.get_number()) ? static_cast<float>(20.0 * v.get_number()) : 0.0f;
    };
    // The shape flag counts only with exactly three arguments.
    const bool shape_flag = fn.nargs == 3 && fn.arg(2).to_bool();
    fn.result->set_bool(clip->hit_test(coordinate(0), coordinate(1), shape_flag));
}

void sprite_get_bounds(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    // Without an argument, or with one that is no character, the bounds are given in the clip's
    // own space.
    character* space = clip;
    if (fn.nargs == 1)
        if (as_object* obj = fn.arg(0).to_object())
            if (obj->is(AS_CHARACTER)) space = static_cast<character*>(obj);
    rect bound;
    clip->get_bound(&bound);
    // The bound is in the parent's space: to the world, then into the target's space.
    if (character* parent = clip->get_parent()) parent->get_world_matrix().transform(&bound);
    matrix inverse;
    // The target's world matrix leads from its space to the world, so its inverse brings the world
    // bound back into that space.
    inverse.set_inverse(space->get_world_matrix());
    inverse.transform(&bound);
    smart_ptr<as_object> result(new as_object(fn.env ? fn.env->get_player() : clip->get_player()));
    // Twips back to pixels: 250 becomes 12.5.
    result->set_member(rt_string("xMin"), as_value(bound.m_x_min / 20.0));
    result->set_member(rt_string("yMin"), as_value(bound.m_y_min / 20.0));
    result->set_member(rt_string("xMax"), as_value(bound.m_x_max / 20.0));
    result->set_member(rt_string("yMax"), as_value(bound.m_y_max / 20.0));
    fn.result->set_as_object(result.get_ptr());
}

namespace {

// Shared by localToGlobal and globalToLocal. The point object is changed in place and nothing is
// returned. For a clip moved 100 pixels right, local x 10 becomes 200 twips, then 2200 in the
// world, and is written back as 110; the other direction uses the inverse matrix.
void map_point(const fn_call& fn, bool to_global) {
    sprite_instance* clip = clip_of(fn);
    if (!clip || fn.nargs != 1) return;
    as_object* point = fn.arg(0).to_object();
    if (!point) return;
    // Reading and writing members can run script, so the point is held until both coordinates are
    // stored.
    smart_ptr<as_object> hold(point);
    as_value x, y;
    point->get_member(rt_string("x"), &x);
    point->get_member(rt_string("y"), &y);
    float px = static_cast<float>(x.to_number() * 20.0), py = static_cast<float>(y.to_number() * 20.0);
    if (to_global) {
        clip->get_world_matrix().transform(&px, &py);
    } else {
        matrix inverse;
        inverse.set_inverse(clip->get_world_matrix());
        inverse.transform(&px, &py);
    }
    point->set_member(rt_string("x"), as_value(px / 20.0));
    point->set_member(rt_string("y"), as_value(py / 20.0));
}

} // namespace

void sprite_local_to_global(const fn_call& fn) { map_point(fn, true); }

void sprite_global_to_local(const fn_call& fn) { map_point(fn, false); }

void sprite_start_drag(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    player* p = fn.env ? fn.env->get_player() : nullptr;
    root* r = p ? p->get_root() : nullptr;
    if (!clip || !r) return;
    const bool lock = fn.nargs >= 1 && fn.arg(0).to_bool();
    rect bounds;
    // A lone first argument sets just the lock; from the second argument on the drag is bounded,
    // and limits left out take the fallbacks below.
    const bool bounded = fn.nargs >= 2;
    if (bounded) {
        auto number_or = [&](int n, double fallback) {
            return static_cast<float>(fn.nargs > n ? fn.arg(n).to_number() : fallback);
        };
        // The limits are reordered: script arguments 1 and 3 go first, then 2 and 4.
        bounds = rect(number_or(1, 0), number_or(3, 199980), number_or(2, -199980), number_or(4, 199980));
    }
    r->start_drag(clip, lock, bounded, bounds);
}

void sprite_stop_drag(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    player* p = fn.env ? fn.env->get_player() : nullptr;
    root* r = p ? p->get_root() : nullptr;
    // The root has one drag state, so the clip is compared first; otherwise stopDrag on one clip
    // would end the drag of another.
    if (clip && r && r->get_drag_state().m_character.get_ptr() == clip) r->stop_drag();
}

void sprite_load_movie(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip || fn.nargs < 1 || !fn.env) return;
    rt_string scratch;
    // The argument is taken as text whatever its type. The clip itself is passed on as the target.
    const rt_string url(fn.arg(0).convert_to_string(scratch));
    fn.env->load_file(url.c_str(), as_value(clip));
}

void sprite_unload_movie(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (clip && fn.env) fn.env->load_file("", as_value(clip));
}

void sprite_get_next_highest_depth(const fn_call& fn) {
    // The sprite answers in display depths, so the offset comes off as in getDepth.
    if (sprite_instance* clip = clip_of(fn))
        fn.result->set_double(clip->get_next_highest_depth() - SCRIPT_DEPTH_OFFSET);
}

void sprite_get_instance_at_depth(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    // Null stands for a missing argument, a depth out of range and an empty depth alike.
    set_result_null(fn);
    int depth = 0;
    if (fn.nargs < 1 || !display_depth(fn, 0, "getInstanceAtDepth", &depth)) return;
    // Any character at the depth is returned, not just a clip.
    if (character* ch = clip->get_display_list().get_character_at_depth(depth)) fn.result->set_as_object(ch);
}

void sprite_create_text_field(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    set_result_null(fn);
    // All six are required: name, depth, then four numbers passed on in the order given.
    if (fn.nargs != 6) {
        log_error("createTextField: the number of arguments must be 6\n");
        return;
    }
    int depth = 0;
    if (!display_depth(fn, 1, "createTextField", &depth)) return;
    rt_string name(fn.arg(0).to_string());
    auto number = [&](int n) { return static_cast<float>(fn.arg(n).to_number()); };
    smart_ptr<character> field(clip->create_text_field(name, depth, number(2), number(3), number(4), number(5)));
    if (field) fn.result->set_as_object(field.get_ptr());
}

void sprite_attach_movie(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    if (fn.nargs < 3) {
        log_error("attachMovie needs 3 or 4 args\n");
        return;
    }
    // Too few arguments leave the result untouched; from here on a failure gives null.
    set_result_null(fn);
    int depth = 0;
    if (!display_depth(fn, 2, "attachMovie", &depth)) return;
    rt_string symbol(fn.arg(0).to_string());
    rt_string name(fn.arg(1).to_string());
    smart_ptr<sprite_instance> made(clip->attach_movie(symbol, name, depth));
    if (!made) return;
    // The init members are in place before script gets the clip.
    if (fn.nargs >= 4) copy_init_object(fn.arg(3), made.get_ptr());
    fn.result->set_as_object(made.get_ptr());
}

void sprite_begin_fill(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    // Opaque black when no color is given.
    rgba color(0, 0, 0, 255);
    if (fn.nargs >= 1) color = rgb_of(arg_int(fn, 0));
    if (fn.nargs >= 2) {
        int alpha = arg_int(fn, 1);
        // Clamped before scaling, since a larger value would wrap in the 8-bit alpha. 50 percent
        // gives 50 * 255 / 100 = 127, the fraction dropped.
        alpha = alpha < 0 ? 0 : alpha > 100 ? 100 : alpha;
        color.m_a = static_cast<std::uint8_t>(alpha * 255 / 100);
    }
    if (canvas* c = get_drawing_canvas(clip)) c->begin_fill(color);
}

void sprite_end_fill(const fn_call& fn) {
    if (sprite_instance* clip = clip_of(fn))
        if (canvas* c = get_drawing_canvas(clip)) c->end_fill();
}

void sprite_line_to(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip || fn.nargs < 2) return;
    if (canvas* c = get_drawing_canvas(clip))
        c->line_to(static_cast<float>(20.0 * fn.arg(0).to_number()), static_cast<float>(20.0 * fn.arg(1).to_number()));
}

void sprite_move_to(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip || fn.nargs < 2) return;
    if (canvas* c = get_drawing_canvas(clip))
        c->move_to(static_cast<float>(20.0 * fn.arg(0).to_number()), static_cast<float>(20.0 * fn.arg(1).to_number()));
}

void sprite_curve_to(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip || fn.nargs < 4) return;
    // Control point first, then the end point, each as x and y in twips.
    auto twips = [&](int n) { return static_cast<float>(20.0 * fn.arg(n).to_number()); };
    if (canvas* c = get_drawing_canvas(clip)) c->curve_to(twips(0), twips(1), twips(2), twips(3));
}

void sprite_clear(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    // Looks at the clip's existing canvas first, so a clip that never drew is left alone.
    if (clip && clip->get_canvas()) clear_drawing_canvas(clip);
}

void sprite_line_style(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip) return;
    canvas* c = get_drawing_canvas(clip);
    if (!c) return;
    // No arguments means no line at all, so later segments are drawn without a stroke.
    if (fn.nargs < 1) {
        c->line_off();
        return;
    }
    // Width is in pixels and NaN becomes 0; a width of 2 reaches the canvas as 40 twips.
    const double width = clamp_number(fn.arg(0).to_number(), 0, 255);
    rgba color(0, 0, 0, 255);
    if (fn.nargs >= 2) color = rgb_of(arg_int(fn, 1));
    // Scaled as a double, so fractions count, unlike in beginFill: 50.5 percent gives 128.775,
    // stored as 128.
    if (fn.nargs >= 3)
        color.m_a = static_cast<std::uint8_t>(clamp_number(fn.arg(2).to_number(), 0, 100) / 100.0 * 255.0);
    c->set_line_style(static_cast<int>(width * 20.0), color);
}

void sprite_set_fps(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    // Ignored unless there is exactly one argument.
    if (clip && fn.nargs == 1) clip->set_frame_rate(static_cast<float>(fn.arg(0).to_number()));
}

void sprite_add_frame_script(const fn_call& fn) {
    sprite_instance* clip = clip_of(fn);
    if (!clip || fn.nargs != 2) return;
    // The frame number is handed on just as script gave it, with no shift, along with the function
    // to attach.
    clip->add_frame_script(arg_int(fn, 0), fn.arg(1).to_function());
}

} // namespace swfplayer
