// Fuzz target: an ActionScript 3 block (the body of a DoABC tag) read into a player's block;
// when the block is accepted, every class initialiser, class constructor and script initialiser
// runs with a small action budget on a fresh object.
#include "swfplayer/abc_block.h"
#include "swfplayer/as_3_function.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    static bool once = [] {
        set_log_callback([](bool, const char*) {});
        return true;
    }();
    (void)once;
    if (size > (1u << 20)) return 0;
    smart_ptr<player> p(new player);
    p->scripts().m_action_budget = 2000;
    {
        smart_ptr<abc_block> block(new abc_block(p.get_ptr()));
        if (block->read_bytes(data, static_cast<int>(size))) {
            auto run = [&](as_3_function* f) {
                if (!f) return;
                p->restart_script_budget();
                smart_ptr<as_object> self(new as_object(p.get_ptr()));
                as_environment env(p.get_ptr());
                as_value result;
                call_method(&result, as_value(f), &env, self.get_ptr(), 0, env.get_top_index(), "fuzz");
            };
            run(block->get_class_constructor("Main"));
            for (int i = 0; i < block->class_count(); i++) {
                run(block->get_method(block->get_instance(i)->m_iinit));
                run(block->get_method(block->get_class(i)->m_cinit));
            }
            for (int i = 0; i < block->script_count(); i++) run(block->get_method(block->get_script(i)->m_init));
        }
    }
    p->clear_heap();
    return 0;
}
