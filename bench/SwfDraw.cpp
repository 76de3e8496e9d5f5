// The busy generated movie (hundreds of curved, gradient and stroked shapes) drawn through the
// engine render handler: its first frame (tessellation included) and steady frames, through a
// counting null driver and on Mesa OpenGL ES 2.0, with the handler's batching on (argument 1) and
// off (0: one driver call per draw). Counters per frame: driver calls and bytes of vertices and
// indices handed to the driver. Goal: 1 ms of processor time per frame.
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/tag_loader.h"

#include "GLBenchSupport.h"

#include "IReadFile.h"
#include "swf/SwfPlayerEffects.h"
#include "swf/SwfShapeSamples.h"
#include "video/CNullDriver.h"
#include "video/opengles/COpenGLES2Driver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>


using namespace swfplayer;
using namespace zorvik;

namespace {

constexpr int kWidth = 480, kHeight = 320;

// The effect file compiled once into a temporary folder that the resource-file manager reads.
bool effects_ready() {
    static const bool ready = [] {
        initCleanupCallbacks();
        std::string error;
        if (qxtools::swf::installSwfPlayerEffects(QX_SOURCE_DIR, &error)) return true;
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }();
    return ready;
}

// Counts the driver's draw calls and the bytes each reads; makes textures of any size.
class counting_driver : public video::CNullDriver {
public:
    counting_driver() : CNullDriver(nullptr, core::dimension2di(kWidth, kHeight)) {
        m_features.set(video::EDF_TEXTURE_NON_SQUARE);
        m_features.set(video::EDF_TEXTURE_NPOT);
    }
    bool drawPrimitives(const boost::intrusive_ptr<video::CVertexStreams>& streams,
                        const video::SPrimitiveStream& p) override {
        calls++;
        bytes += static_cast<long long>(p.getVertexCount()) * sizeof(swf_vertex) + (p.IndexBuffer ? p.ElementCount * 2LL : 0);
        return CNullDriver::drawPrimitives(streams, p);
    }
    long long calls = 0;
    long long bytes = 0;
};

struct played_movie {
    smart_ptr<player> m_player;
    smart_ptr<root> m_root;
    explicit played_movie(const std::vector<std::uint8_t>& bytes) : m_player(new player) {
        register_standard_tag_loaders();
        smart_ptr<movie_def_impl> def(new movie_def_impl(m_player.get_ptr(), 0, 1));
        def->read(new rt_file(io::createMemoryReadFile(bytes.data(), static_cast<int>(bytes.size()), "busy.swf", false)));
        m_root = def->make_root();
        if (m_root) m_root->set_display_viewport(0, 0, kWidth, kHeight);
    }
    // Drops every cached tessellation, so that the next display tessellates as a first frame does.
    void forget_meshes() {
        movie_definition_sub* def = m_root->get_movie_definition();
        for (int id = 0; id < 4096; id++)
            if (auto* s = dynamic_cast<shape_definition*>(def->get_character_def(id))) s->clear_meshes();
    }
};

// Runs the frames with the handler installed; frames after the first reuse the tessellations
// unless first_frame is set.
void run(benchmark::State& state, video::IVideoDriver* driver, bool first_frame, const std::function<void()>& present,
         const std::function<long long()>& calls, const std::function<long long()>& bytes) {
    render_handler_zorvik handler(driver);
    if (!handler.is_ready()) {
        state.SkipWithError("the effect file could not be loaded");
        return;
    }
    handler.m_batching = state.range(0) != 0;
    set_render_handler(&handler);
    {
        played_movie movie(qxtools::swf::busyMovie(240).build(false));
        if (!movie.m_root) {
            state.SkipWithError("the movie did not load");
            set_render_handler(nullptr);
            return;
        }
        movie.m_root->display();
        present();
        const long long calls0 = calls(), bytes0 = bytes(), handler0 = get_render_stats().m_draw_calls;
        long long frames = 0;
        for (auto _ : state) {
            if (first_frame) {
                state.PauseTiming();
                movie.forget_meshes();
                state.ResumeTiming();
            }
            movie.m_root->display();
            present();
            frames++;
        }
        state.counters["driver_calls_per_frame"] = static_cast<double>(calls() - calls0) / static_cast<double>(frames);
        state.counters["bytes_per_frame"] = static_cast<double>(bytes() - bytes0) / static_cast<double>(frames);
        state.counters["handler_calls_per_frame"] =
            static_cast<double>(get_render_stats().m_draw_calls - handler0) / static_cast<double>(frames);
    }
    set_render_handler(nullptr);
}

void counting(benchmark::State& state, bool first_frame) {
    if (!effects_ready()) {
        state.SkipWithError("the effect file could not be written");
        return;
    }
    auto* driver = new counting_driver();
    run(state, driver, first_frame, [] {}, [driver] { return driver->calls; }, [driver] { return driver->bytes; });
    driver->drop();
}

void mesa(benchmark::State& state, bool first_frame) {
    if (!effects_ready()) {
        state.SkipWithError("the effect file could not be written");
        return;
    }
    std::unique_ptr<platform::gl::IGLContext> context = benchsupport::makeES2Context(state, kWidth, kHeight);
    if (!context) return;
    video::COpenGLES2Driver* driver = video::COpenGLES2Driver::create(nullptr, {kWidth, kHeight}, context.get());
    if (!driver) {
        state.SkipWithError("no OpenGL ES 2.0 driver");
        return;
    }
    run(state, driver, first_frame,
        [driver] {
            driver->clearBuffers(video::ECB_ALL);
            driver->endScene();
            driver->beginScene();
        },
        [] { return get_render_stats().m_draw_calls; }, [] { return get_render_stats().m_bytes; });
    driver->drop();
}

void BusyMovieFirstFrameCounting(benchmark::State& state) { counting(state, true); }
void BusyMovieSteadyFrameCounting(benchmark::State& state) { counting(state, false); }
void BusyMovieFirstFrameMesa(benchmark::State& state) { mesa(state, true); }
void BusyMovieSteadyFrameMesa(benchmark::State& state) { mesa(state, false); }

BENCHMARK(BusyMovieFirstFrameCounting)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BusyMovieSteadyFrameCounting)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BusyMovieFirstFrameMesa)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BusyMovieSteadyFrameMesa)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
