/*
 * Prepares a movie's shapes ahead of time and saves the result. tessellate_movie_shapes has to run
 * before either writing function if its meshes are to be in the file, because those just pass on
 * what the definition holds at that moment. write_movie_cache_file wraps a C file in an rt_file
 * and goes through write_movie_cache.
 */
#include "swfplayer/movie_cache.h"

#include "swfplayer/movie_def_impl.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"

#include <cstdio>
#include <string>

namespace swfplayer {

int tessellate_movie_shapes(movie_def_impl* def, const float* pixel_scales, int scale_count) {
    if (!def) return 0;
    int shapes = 0;
    for (auto it = def->characters().begin(); it != def->characters().end(); ++it) {
        auto* shape = dynamic_cast<shape_definition*>(it->second.get_ptr());
        // Morph shapes derive from shape_definition and pass the first cast, so they need a test
        // of their own. Their mesh depends on a ratio that is not known here.
        if (!shape || dynamic_cast<morph_shape_definition*>(shape)) continue;
        shapes++;
        for (int i = 0; i < scale_count; i++) {
            matrix m;
            m.set(0, 0, pixel_scales[i]);
            m.set(1, 1, pixel_scales[i]);
            // The draw is made for the tessellation it causes at this scale, with an identical
            // scale on both axes.
            shape->draw_tessellated(m, cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        }
    }
    return shapes;
}

bool write_movie_cache(movie_def_impl* def, rt_file* out) {
    if (!def || !out) return false;
    def->write_cache_data(out, cache_options());
    return out->get_error() == rt_file::NO_ERROR;
}

bool write_movie_cache_file(movie_def_impl* def, const char* movie_path) {
    if (!def || !movie_path) return false;
    const std::string path = std::string(movie_path) + ".gsc";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The wrapper is for writing: its read callback delivers no bytes and its end-of-file callback
    // answers true.
    rt_file out(
        f, [](void*, int, void*) { return 0; },
        [](const void* src, int n, void* d) {
            return static_cast<int>(std::fwrite(src, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(d)));
        },
        [](int position, void* d) { return std::fseek(static_cast<std::FILE*>(d), position, SEEK_SET); },
        [](void* d) { return std::fseek(static_cast<std::FILE*>(d), 0, SEEK_END); },
        [](const void* d) { return static_cast<int>(std::ftell(static_cast<std::FILE*>(const_cast<void*>(d)))); },
        [](void*) { return true; }, [](void* d) { return std::fclose(static_cast<std::FILE*>(d)); });
    write_movie_cache(def, &out);
    // The error flag must be taken before close, after which the FILE may no longer be touched.
    const bool written = !std::ferror(f);
    // Close comes first in the condition so that it also runs after a failed write. Its own result
    // counts too, since buffered bytes may reach the disk only then.
    return out.close() == 0 && written;
}

} // namespace swfplayer
