// One frame of a menu-sized movie: the root advances a field of 1,000 clips, of which 200 play a
// 10-frame animation (moves and colour changes on every frame), and displays it to a recording
// render handler. Goal: 1 ms of player CPU time per frame.
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/tag_loader.h"

#include "IReadFile.h"
#include "swf/SwfTimelines.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace swfplayer;

namespace {

// Counts what a frame asks of the handler.
struct counting_render_handler : render_handler {
    void begin_display(rgba, int, int, int, int, float, float, float, float) override { m_frames++; }
    void set_matrix(const matrix&) override { m_calls++; }
    void set_cxform(const cxform&) override { m_calls++; }
    void draw_indexed_triangles(const float*, int, const std::uint16_t*, int) override { m_calls++; }
    void draw_triangle_strip(const float*, int) override { m_calls++; }
    void set_blend_mode(int) override { m_calls++; }
    long m_frames = 0;
    long m_calls = 0;
};

void AdvanceAndDisplayClipField(benchmark::State& state) {
    const int clips = static_cast<int>(state.range(0));
    const int animated = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t> bytes = qxtools::swf::clipFieldMovie(clips, animated).build(false);

    counting_render_handler handler;
    set_render_handler(&handler);
    register_standard_tag_loaders();
    {
        smart_ptr<player> p(new player);
        smart_ptr<movie_def_impl> def(new movie_def_impl(p.get_ptr(), 0, 1));
        def->read(new rt_file(zorvik::io::createMemoryReadFile(bytes.data(), static_cast<int>(bytes.size()),
                                                               "field.swf", false)));
        smart_ptr<root> r(def->make_root());
        r->set_display_viewport(0, 0, 1024, 768);
        const float step = r->get_frame_time();
        r->advance(step, false);
        for (auto _ : state) {
            r->advance(step, false);
            r->display();
        }
        state.counters["clips"] = r->root_clip()->get_display_list().size();
        state.counters["handler_calls_per_frame"] =
            benchmark::Counter(static_cast<double>(handler.m_calls) / static_cast<double>(handler.m_frames));
    }
    set_render_handler(nullptr);
}
BENCHMARK(AdvanceAndDisplayClipField)->Args({1000, 200})->Unit(benchmark::kMicrosecond);

} // namespace
