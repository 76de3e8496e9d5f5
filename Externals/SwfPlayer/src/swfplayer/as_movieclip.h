// The methods every movie clip answers (built-in method table 1) and the MovieClip constructor.
// Depths given to and returned by them are script depths: the display depth minus 16384.
#pragma once

namespace swfplayer {

struct fn_call;

// Script depth 0 is display depth 16384.
constexpr int SCRIPT_DEPTH_OFFSET = 0x4000;

void as_global_movieclip_ctor(const fn_call& fn);

void sprite_play(const fn_call& fn);
void sprite_stop(const fn_call& fn);
void sprite_goto_and_stop(const fn_call& fn);
void sprite_goto_and_play(const fn_call& fn);
void sprite_next_frame(const fn_call& fn);
void sprite_prev_frame(const fn_call& fn);
void sprite_get_bytes_loaded(const fn_call& fn);
void sprite_get_bytes_total(const fn_call& fn);
void sprite_swap_depths(const fn_call& fn);
void sprite_duplicate_movieclip(const fn_call& fn);
void sprite_get_depth(const fn_call& fn);
void sprite_create_empty_movieclip(const fn_call& fn);
void sprite_remove_movieclip(const fn_call& fn);
void sprite_hit_test(const fn_call& fn);
void sprite_get_bounds(const fn_call& fn);
void sprite_local_to_global(const fn_call& fn);
void sprite_global_to_local(const fn_call& fn);
void sprite_start_drag(const fn_call& fn);
void sprite_stop_drag(const fn_call& fn);
void sprite_load_movie(const fn_call& fn);
void sprite_unload_movie(const fn_call& fn);
void sprite_get_next_highest_depth(const fn_call& fn);
void sprite_get_instance_at_depth(const fn_call& fn);
void sprite_create_text_field(const fn_call& fn);
void sprite_attach_movie(const fn_call& fn);
void sprite_begin_fill(const fn_call& fn);
void sprite_end_fill(const fn_call& fn);
void sprite_line_to(const fn_call& fn);
void sprite_move_to(const fn_call& fn);
void sprite_curve_to(const fn_call& fn);
void sprite_clear(const fn_call& fn);
void sprite_line_style(const fn_call& fn);
void sprite_set_fps(const fn_call& fn);
void sprite_add_frame_script(const fn_call& fn);

} // namespace swfplayer
