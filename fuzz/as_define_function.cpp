// Fuzz target: a script function defined from the data of a DefineFunction or DefineFunction2
// action (first byte: bit 0 picks the form), then called with arguments so that its parameters,
// registers and preloads are set up and torn down.
#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"

#include <cstddef>
#include <cstdint>

using namespace swfplayer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    set_log_callback(nullptr);
    const bool function2 = (data[0] & 1) != 0;

    smart_ptr<player> p(new player);
    character* clip = new character(p.get_ptr(), nullptr, -1, character::KIND_SPRITE);
    as_environment env(p.get_ptr());
    env.set_target(clip);

    action_buffer ab;
    ab.bytes().append(data + 1, static_cast<int>(size - 1));
    const int length = size >= 4 ? data[2] | (data[3] << 8) : 0;
    define_function(&env, ab, 3, 3 + length, with_stack(), function2);

    // The defined function: pushed when anonymous, else the first member of the clip.
    as_value fn;
    if (env.stack_size() > 0) {
        fn = env.pop();
    } else if (const as_member_table* members = clip->get_members()) {
        for (auto it = members->begin(); it != members->end(); ++it) {
            fn = it->second;
            break;
        }
    }
    if (fn.is_function()) {
        as_object* self = new as_object(p.get_ptr());
        env.push(as_value(3));
        env.push(as_value("two"));
        env.push(as_value(self));
        as_value result;
        call_method(&result, fn, &env, self, 3, env.get_top_index(), "fuzz");
        env.drop(3);
    }
    return 0;
}
