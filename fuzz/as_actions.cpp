// Fuzz target: arbitrary action bytes run by the interpreter in the root clip of a small movie
// (an empty one-frame definition), as frame actions, then as the body of a script function, with a
// small action budget, call depth, string cap and array cap; the root then plays two frames. The
// same bytes also go through the SWF writer's disassembler, whose text must assemble back to them.
#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_native.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "swf/SwfActions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace swfplayer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    set_log_callback(nullptr);
    if (!get_registered_native(BUILTIN_OBJECT_METHOD, rt_string("hasOwnProperty"), nullptr)) register_builtin_methods();

    smart_ptr<player> p(new player);
    script_state& limits = p->scripts();
    limits.m_action_budget = 20000;
    limits.m_call_depth_limit = 32;
    limits.m_stack_limit = 5000;
    limits.m_string_limit = 1 << 16;
    limits.m_array_limit = 1 << 12;
    {
        smart_ptr<movie_def_impl> def(new movie_def_impl(p.get_ptr(), 0, 1));
        smart_ptr<root> r(def->make_root());
        if (r) {
            p->set_root(r.get_ptr());
            sprite_instance* clip = r->root_clip();
            as_environment* env = clip ? clip->get_environment() : nullptr;
            action_buffer ab;
            ab.bytes().append(data, static_cast<int>(size));
            if (env) {
                p->restart_script_budget();
                ab.execute(env);
                p->restart_script_budget();
                as_value result;
                execute(ab, env, 0, ab.size(), &result, with_stack(), true);
                env->set_stack_size(0);
            }
            r->advance(r->get_frame_time());
            r->advance(r->get_frame_time());
        }
        p->set_root(nullptr);
    }
    p->clear_heap();

    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::string text = qxtools::swf::disassembleActions(bytes);
    std::vector<std::uint8_t> again;
    std::string error;
    if (!qxtools::swf::assembleActions(text, &again, &error) || again != bytes) {
        std::fprintf(stderr, "disassembly does not assemble back (%s):\n%s", error.c_str(), text.c_str());
        std::abort();
    }
    return 0;
}
