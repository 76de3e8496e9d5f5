/*
 * Keeps one process-wide call log and one preset result, which the recording native writes to and
 * answers from, and implements the recording clip and the player fixture. Both statics outlive a
 * test, so a test that depends on them has to set them up itself.
 */
#include "AsObjectTestSupport.h"

using namespace swfplayer;

namespace astest {

std::vector<recorded_call>& recorded_calls() {
    static std::vector<recorded_call> s_calls;
    return s_calls;
}

as_value& preset_result() {
    static as_value s_result;
    return s_result;
}

void record_call(const fn_call& fn) {
    recorded_call call;
    call.this_ptr = fn.this_ptr;
    call.name = fn.name ? fn.name : "";
    for (int i = 0; i < fn.nargs; i++) call.args.push_back(text_of(fn.arg(i)));
    recorded_calls().push_back(call);
    if (fn.result) *fn.result = preset_result();
}

test_clip::test_clip(player* p, character* parent, int id) : character(p, parent, id, KIND_SPRITE) {}

test_clip::~test_clip() { delete m_env; }

character_def* test_clip::find_exported_resource(const rt_string& name) {
    if (m_export && m_export_name == name.c_str()) return m_export.get_ptr();
    return character::find_exported_resource(name);
}

void test_clip::replace_display_object(character* ch, const rt_string* name, int depth, const cxform*,
                                       const matrix*, const effect*, float, int) {
    m_placed = ch;
    m_placed_name = name ? name->c_str() : "";
    m_placed_depth = depth;
}

as_environment* test_clip::make_environment() {
    // Built on the first request and then reused; the clip owns it and deletes it in its
    // destructor.
    if (!m_env) {
        m_env = new as_environment(get_player());
        m_env->set_target(this);
    }
    return m_env;
}

player_with_root::player_with_root() : p(new player) {
    r = new root(p.get_ptr(), nullptr);
    movie = new test_clip(p.get_ptr(), nullptr);
    r->set_root_movie(movie);
    p->set_root(r.get_ptr());
}

player_with_root::~player_with_root() {
    // The root is let go before the player it was constructed with. movie is a bare pointer and
    // keeps nothing alive.
    r = nullptr;
    p = nullptr;
}

} // namespace astest
