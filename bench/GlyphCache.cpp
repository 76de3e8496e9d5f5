// The TrueType glyph cache: a stream of about 3,000 distinct DejaVu glyphs (1,500 characters at
// 12 and 20 pixels) rasterised into a 1024 x 1024 cache, then the same stream through a
// 512 x 512 cache that must evict and reset; each run requests the stream twice. Counters:
// glyphs per second, hit rate, evictions and resets.
#include "swfplayer/bitmap_info.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/render_handler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace swfplayer;

namespace {

// Both the character list and the provider's font lookup use this one path, so the codes requested
// are codes this font maps. If the font cannot be opened, the list is empty and the benchmark
// makes no requests.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An alpha texture in processor memory, so glyph pixels are really written.
struct memory_bitmap : bitmap_info {
    // One byte per pixel, zeroed by the vector. The width is widened before the multiplication, so
    // the product is computed in size_t rather than int.
    memory_bitmap(int w, int h) : pixels(static_cast<std::size_t>(w) * h), width(w), height(h) {}
    unsigned char* lock() override { return pixels.data(); }
    int get_width() const override { return width; }
    int get_height() const override { return height; }
    std::vector<unsigned char> pixels;
    int width, height;
};

struct memory_render_handler : render_handler {
    // Each call gives a new bitmap that the handler keeps no pointer to; the initial pixel data
    // passed in is ignored.
    bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t*) override { return new memory_bitmap(w, h); }
};

// Walks the font's character map in ascending order and collects up to count distinct codes. A
// failure to start FreeType or open the font gives an empty list.
std::vector<int> characterCodes(int count) {
    std::vector<int> codes;
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) return codes;
    FT_Face face;
    if (FT_New_Face(lib, kDejaVu, 0, &face) == 0) {
        FT_UInt index = 0;
        // FreeType sets index to 0 when the map has no further character, which ends the walk for
        // a font with fewer than count usable codes.
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && static_cast<int>(codes.size()) < count;
             c = FT_Get_Next_Char(face, c, &index))
            if (c <= 0xFFFF) codes.push_back(static_cast<int>(c));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return codes;
}

void GlyphCacheStream(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    static memory_render_handler handler;
    set_render_handler(&handler);
    // Answers every font request with the same file, whatever name or style is asked for.
    set_font_file_lookup([](const char*, bool, bool, char* path, int size) {
        std::snprintf(path, static_cast<std::size_t>(size), "%s", kDejaVu);
        return true;
    });
    // Built on the first run and shared by both cache sizes, so they receive the same stream.
    static const std::vector<int> codes = characterCodes(1500);
    const int sizes[] = {12, 20};
    long long requests = 0, hits = 0, evictions = 0, resets = 0;
    for (auto _ : state) {
        // Making the provider and opening the face stay outside the timing. A new provider per
        // iteration means that no glyph is carried over from the one before.
        state.PauseTiming();
        freetype_provider provider(side, side);
        provider.m_use_file_opener = false;
        face_entity* face = provider.get_face("DejaVu Sans", false, false);
        glyph_texture_cache* cache = provider.get_cache();
        state.ResumeTiming();
        // With 1,500 codes this is 2 x 2 x 1,500 = 6,000 requests, 3,000 of them repeats. If every
        // glyph stayed cached, the hit rate would be 0.5; evictions and resets lower it.
        for (int pass = 0; pass < 2; pass++)
            for (int size : sizes)
                for (int code : codes) {
                    requests++;
                    // The lookup must come before the glyph is requested, or a glyph just added
                    // would count as a hit.
                    if (cache->find(glyph_texture_cache::make_key(face, code, size))) hits++;
                    rect r;
                    provider.get_cached_glyph_rect(cache, code, face, size, 0, 0, 0, &r);
                }
        // Read while this iteration's provider still exists, and summed because the next iteration
        // has a new cache.
        evictions += cache->eviction_count();
        resets += cache->reset_count();
    }
    set_render_handler(nullptr);
    set_font_file_lookup(nullptr);
    state.SetItemsProcessed(requests);
    state.counters["hit_rate"] = requests ? static_cast<double>(hits) / requests : 0;
    state.counters["evictions"] = benchmark::Counter(static_cast<double>(evictions), benchmark::Counter::kAvgIterations);
    state.counters["resets"] = benchmark::Counter(static_cast<double>(resets), benchmark::Counter::kAvgIterations);
    state.counters["distinct_glyphs"] = static_cast<double>(codes.size() * 2);
}
BENCHMARK(GlyphCacheStream)->Arg(1024)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace
