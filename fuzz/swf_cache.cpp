// Fuzz target: a movie cache file read into the shapes of the writer's busy movie, then every
// shape drawn to a render handler that reads each vertex and index it is given.
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfShapeSamples.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct memory {
    std::vector<std::uint8_t> bytes;
    int position = 0;
};

memory* mem(const void* d) { return static_cast<memory*>(const_cast<void*>(d)); }

swfplayer::rt_file* open(memory* m) {
    return new swfplayer::rt_file(
        m,
        [](void* dst, int n, void* d) {
            memory* f = mem(d);
            int k = std::max(0, std::min(n, static_cast<int>(f->bytes.size()) - f->position));
            if (k > 0) std::memcpy(dst, f->bytes.data() + f->position, static_cast<std::size_t>(k));
            f->position += k;
            return k;
        },
        [](const void*, int, void*) { return 0; },
        [](int position, void* d) {
            mem(d)->position = std::max(0, std::min(position, static_cast<int>(mem(d)->bytes.size())));
            return 0;
        },
        [](void* d) {
            mem(d)->position = static_cast<int>(mem(d)->bytes.size());
            return 0;
        },
        [](const void* d) { return mem(d)->position; },
        [](void* d) { return mem(d)->position >= static_cast<int>(mem(d)->bytes.size()); },
        [](void*) { return 0; });
}

struct reading_render_handler : swfplayer::render_handler {
    double sum = 0;
    void draw_indexed_triangles(const float* coords, int vertex_count, const std::uint16_t* indices,
                                int index_count) override {
        for (int i = 0; i < index_count; i++) {
            if (indices[i] >= vertex_count) __builtin_trap();
            sum += coords[2 * indices[i]] + coords[2 * indices[i] + 1];
        }
    }
    void draw_triangle_strip(const float* coords, int n) override {
        for (int i = 0; i < 2 * n; i++) sum += coords[i];
    }
    void draw_line_strip(const float* coords, int n) override {
        for (int i = 0; i < 2 * n; i++) sum += coords[i];
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    static reading_render_handler render;
    static player* s_player = nullptr;
    static movie_def_impl* s_movie = nullptr;
    if (!s_movie) {
        set_log_callback([](bool, const char*) {});
        set_render_handler(&render);
        register_standard_tag_loaders();
        s_player = new player;
        s_player->add_ref();
        memory movie;
        movie.bytes = qxtools::swf::busyMovie(12, 1).build(false);
        s_movie = new movie_def_impl(s_player, 0, 1);
        s_movie->add_ref();
        s_movie->read(open(&movie));
    }
    if (size > (1u << 22)) return 0;
    memory file;
    file.bytes.assign(data, data + size);
    rt_file* in = open(&file);
    s_movie->read_cache_data(in);
    delete in;
    for (auto it = s_movie->characters().begin(); it != s_movie->characters().end(); ++it) {
        auto* shape = dynamic_cast<shape_definition*>(it->second.get_ptr());
        if (!shape || dynamic_cast<morph_shape_definition*>(shape)) continue;
        matrix m;
        shape->draw_tessellated(m, cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        shape->clear_meshes();
    }
    return 0;
}
