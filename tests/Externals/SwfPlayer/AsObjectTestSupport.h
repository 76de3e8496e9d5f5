// Helpers of the script-object tests: native calls with argument lists, recording natives and a
// display character whose display-list operations are recorded.
#pragma once

#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"
#include "swfplayer/character.h"
#include "swfplayer/character_def.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace astest {

// Calls a native the way the interpreter does: arguments pushed from the last to the first, the
// first on top; they are dropped again afterwards.
inline swfplayer::as_value call_native(swfplayer::as_c_function_ptr f, swfplayer::as_object* this_ptr,
                                       std::initializer_list<swfplayer::as_value> args,
                                       swfplayer::as_environment* env) {
    std::vector<swfplayer::as_value> list(args);
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; i--) env->push(list[i]);
    swfplayer::as_value result;
    swfplayer::as_value this_value(this_ptr);
    swfplayer::fn_call fn(&result, this_ptr, &this_value, env, static_cast<int>(list.size()), env->get_top_index(),
                          "test");
    f(fn);
    env->drop(static_cast<int>(list.size()));
    return result;
}

inline swfplayer::as_value native_value(swfplayer::as_c_function_ptr f) {
    swfplayer::as_value v;
    v.set_native_function(f);
    return v;
}

inline std::string text_of(const swfplayer::as_value& v) {
    swfplayer::rt_string scratch;
    return v.convert_to_string(scratch).c_str();
}

// One recorded call of a recording native.
struct recorded_call {
    swfplayer::as_object* this_ptr = nullptr;
    std::vector<std::string> args;
    std::string name;
};

// Natives that append what they received; "record_and_return" also answers the preset result.
std::vector<recorded_call>& recorded_calls();
swfplayer::as_value& preset_result();
void record_call(const swfplayer::fn_call& fn);

// A movie-clip-like character: its display-list operations are recorded; it can export resources
// and own an environment.
class test_clip : public swfplayer::character {
public:
    test_clip(swfplayer::player* p, swfplayer::character* parent, int id = -1);
    ~test_clip() override;

    bool is(int class_id) const override { return class_id == swfplayer::AS_SPRITE || character::is(class_id); }
    swfplayer::as_environment* get_environment() override { return m_env; }
    // The environment's link back to the clip is cut like the clip's own references.
    void forget_references(swfplayer::as_visited_set* visited, swfplayer::as_object* target) override {
        character::forget_references(visited, target);
        if (m_env) m_env->forget_references(visited, target);
    }
    swfplayer::character_def* find_exported_resource(const swfplayer::rt_string& name) override;
    void clear_children() override { m_cleared++; }
    // Like a movie clip: the outermost clip is the root movie.
    swfplayer::character* get_root_movie() override {
        swfplayer::character* parent = get_parent();
        return parent ? parent->get_root_movie() : this;
    }
    void remove_display_object(swfplayer::character* ch) override { m_removed.push_back(ch); }
    swfplayer::character* replace_me(swfplayer::movie_definition_sub* def) override {
        m_replaced_by = def;
        return this;
    }
    void replace_display_object(swfplayer::character* ch, const swfplayer::rt_string* name, int depth,
                                const swfplayer::cxform*, const swfplayer::matrix*, const swfplayer::effect*,
                                float ratio, int clip_depth) override;

    // An environment owned by the clip (made on request).
    swfplayer::as_environment* make_environment();

    int m_cleared = 0;
    std::vector<swfplayer::character*> m_removed;
    swfplayer::movie_definition_sub* m_replaced_by = nullptr;
    swfplayer::smart_ptr<swfplayer::character> m_placed;
    std::string m_placed_name;
    int m_placed_depth = -1;
    swfplayer::smart_ptr<swfplayer::character_def> m_export;
    std::string m_export_name;

private:
    swfplayer::as_environment* m_env = nullptr;
};

// A player with a root whose root movie is a test clip.
struct player_with_root {
    player_with_root();
    ~player_with_root();
    swfplayer::smart_ptr<swfplayer::player> p;
    swfplayer::smart_ptr<swfplayer::root> r;
    test_clip* movie;
};

} // namespace astest
