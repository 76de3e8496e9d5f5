// Fuzz target: a movie cache file read into the shapes of the writer's busy movie, then every
// shape drawn to a render handler that reads each vertex and index it is given.
#include "swf_fuzz_common.h"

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

using swffuzz::memory;
using swffuzz::reading_render_handler;

// The player and movie are built on the first call and kept, so later inputs pay only for the
// cache read and the drawing. The shapes are therefore shared between inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    static reading_render_handler render;
    static player* s_player = nullptr;
    static movie_def_impl* s_movie = nullptr;
    if (!s_movie) {
        set_log_callback([](bool, const char*) {});
        set_render_handler(&render);
        // The loaders must be registered before the movie is read below.
        register_standard_tag_loaders();
        s_player = new player;
        s_player->add_ref();
        memory movie;
        movie.bytes = qxtools::swf::busyMovie(12, 1).build(false);
        s_movie = new movie_def_impl(s_player, 0, 1);
        s_movie->add_ref();
        s_movie->read(swffuzz::open(&movie));
    }
    // Inputs above 4,194,304 bytes are skipped before they are copied.
    if (size > (1u << 22)) return 0;
    memory file;
    file.bytes.assign(data, data + size);
    rt_file* in = swffuzz::open(&file);
    s_movie->read_cache_data(in);
    // read_cache_data leaves the file with its caller; it is deleted while the bytes behind it
    // still exist.
    delete in;
    for (auto it = s_movie->characters().begin(); it != s_movie->characters().end(); ++it) {
        auto* shape = dynamic_cast<shape_definition*>(it->second.get_ptr());
        // A morph is a shape_definition too and passes the first cast, so the second one is needed
        // to leave it out.
        if (!shape || dynamic_cast<morph_shape_definition*>(shape)) continue;
        matrix m;
        shape->draw_tessellated(m, cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        // Drops this input's meshes so that they are not still there when the next input is read
        // into the same shape.
        shape->clear_meshes();
    }
    return 0;
}
