// The offline side of the movie cache file: tessellating a movie's shapes at chosen scales and
// writing what they built beside the movie ("<path>.gsc"), for players that read cache files
// (player::set_use_cache_files).
#pragma once

namespace swfplayer {

class movie_def_impl;
class rt_file;

// Tessellates every shape of the dictionary (morphs excepted) at each pixel scale; the number of
// shapes.
int tessellate_movie_shapes(movie_def_impl* def, const float* pixel_scales, int scale_count);
// The cache data of the movie into the file; false when a write fails.
bool write_movie_cache(movie_def_impl* def, rt_file* out);
// Writes "<movie_path>.gsc"; false when it cannot be written.
bool write_movie_cache_file(movie_def_impl* def, const char* movie_path);

} // namespace swfplayer
