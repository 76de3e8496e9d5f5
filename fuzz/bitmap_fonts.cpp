// Fuzz target: a ".fnt" bitmap font file (header, glyph offsets, run-length packets) opened
// through the game's file opener, with its glyph data kept in memory and read from the open file;
// every code from just below the first to past the last asked for its image, metrics and
// placement, and packed into a small glyph texture cache.
#include "swfplayer/bitmap_font.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/log.h"
#include "swfplayer/rt_file.h"

#include "IReadFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// An engine read file over the fuzz input.
class input_file : public zorvik::io::IReadFile {
public:
    input_file(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(static_cast<zorvik::s32>(size)) {}
    zorvik::s32 read(void* buffer, zorvik::u32 size) override {
        const zorvik::s32 n = std::max(0, std::min(static_cast<zorvik::s32>(size), m_size - m_pos));
        if (n > 0) std::memcpy(buffer, m_data + m_pos, static_cast<std::size_t>(n));
        m_pos += n;
        return n;
    }
    bool readAsync(void*, zorvik::u32, zorvik::s32, zorvik::io::ReadAsyncCallback, void*) override { return false; }
    bool seek(zorvik::s32 pos, bool relative) override {
        const zorvik::s32 to = relative ? m_pos + pos : pos;
        if (to < 0 || to > m_size) return false;
        m_pos = to;
        return true;
    }
    IReadFile* clone(bool) override { return nullptr; }
    zorvik::s32 getSize() const override { return m_size; }
    zorvik::s32 getPos() const override { return m_pos; }
    const char* getPathName() const override { return "fuzz.fnt"; }
    const char* getFileName() const override { return "fuzz.fnt"; }

private:
    const std::uint8_t* m_data;
    zorvik::s32 m_size;
    zorvik::s32 m_pos = 0;
};

const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;

void quiet(bool, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace swfplayer;
    static bool once = [] {
        set_log_callback(quiet);
        set_game_file_opener([](const char*) -> zorvik::io::IReadFile* { return new input_file(g_data, g_size); });
        set_font_file_lookup([](const char*, bool, bool, char* path, int n) {
            std::snprintf(path, static_cast<std::size_t>(n), "%s", "fuzz.fnt");
            return true;
        });
        return true;
    }();
    (void)once;
    g_data = data;
    g_size = size;
    std::uint32_t first = 0;
    if (size >= 40) first = (static_cast<std::uint32_t>(data[36]) << 24) | (data[37] << 16) | (data[38] << 8) | data[39];
    for (bool keep : {true, false}) {
        bitmap_glyph_provider provider(64, 64, keep);
        bitmap_font* f = provider.get_font_by_name("Fuzz", keep, false);
        if (!f) continue;
        for (std::uint32_t code = first - 1; code != first + 20; code++) {
            const int c = static_cast<int>(code & 0xFFFF);
            for (int size_px : {0, 1, 12, 266}) {
                glyph_image image;
                glyph_metrics metrics;
                f->get_glyph(&image, c, size_px, &metrics);
                float placement[4];
                float advance = 0;
                provider.get_glyph(f, c, size_px, placement, &advance);
                rect r;
                provider.get_cache()->get_glyph_rect(c, f, size_px, &r);
            }
        }
    }
    return 0;
}
