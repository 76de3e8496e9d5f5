// One frame of the game's menu layer: six menu objects (a head-up display and five menus, each
// made by the SWF writer with animated "btn" clips and text fields) get a cursor sample, advance
// and draw to a counting render handler. The texts' device font "_sans" is DejaVu Sans through
// the TrueType provider and its glyph cache when it is installed. Goal: 4 ms of CPU time per
// frame for all six.
#include "menufx/RenderFXGame.h"

#include "swfplayer/freetype_provider.h"
#include "swfplayer/render_handler.h"

#include "swf/SwfDescription.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A texture in memory: the glyph cache writes its glyphs into it as into the engine's.
struct memory_bitmap : swfplayer::bitmap_info {
    memory_bitmap(int w, int h, int bytes) : m_w(w), m_h(h), m_pixels(static_cast<std::size_t>(w) * h * bytes) {}
    unsigned char* lock() override { return m_pixels.data(); }
    int get_width() const override { return m_w; }
    int get_height() const override { return m_h; }
    bool has_texture() const override { return true; }
    int m_w, m_h;
    std::vector<unsigned char> m_pixels;
};

struct counting_render_handler : swfplayer::render_handler {
    swfplayer::bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t*) override {
        return new memory_bitmap(w, h, 1);
    }
    void begin_display(swfplayer::rgba, int, int, int, int, float, float, float, float) override { m_frames++; }
    void set_matrix(const swfplayer::matrix&) override { m_calls++; }
    void set_cxform(const swfplayer::cxform&) override { m_calls++; }
    void draw_indexed_triangles(const float*, int, const std::uint16_t*, int) override { m_calls++; }
    void draw_triangle_strip(const float*, int) override { m_calls++; }
    void draw_bitmap(const swfplayer::matrix&, swfplayer::bitmap_info*, const swfplayer::rect&, const swfplayer::rect&,
                     swfplayer::rgba) override {
        m_calls++;
        m_glyphs++;
    }
    long m_frames = 0;
    long m_calls = 0;
    long m_glyphs = 0;
};

// A menu of `buttons` animated "btn" clips in a grid, each with a caption, and `texts` fields.
std::string menuDescription(int buttons, int texts) {
    std::string d = "movie version=8 width=480 height=320 rate=30\nbackground 101820\nfont id=1 name=_sans\n"
                    "shape id=2 w=80 h=30 fill=2060c0\nshape id=3 w=80 h=30 fill=e0a020\n"
                    "edittext id=4 w=80 h=20 font=1 size=12 text=Caption readonly noselect\n"
                    "sprite id=5\nplace depth=1 id=2\nplace depth=2 id=4 name=caption\nframe\n"
                    "place depth=1 id=3 move x=2\nframe\nplace depth=1 id=2 move x=0\nframe\nendsprite\n";
    int depth = 1;
    for (int i = 0; i < buttons; i++)
        d += "place depth=" + std::to_string(depth++) + " id=5 x=" + std::to_string(10 + (i % 5) * 92) +
             " y=" + std::to_string(60 + (i / 5) * 40) + " name=btn_" + std::to_string(i) + "\n";
    for (int i = 0; i < texts; i++)
        d += "place depth=" + std::to_string(depth++) + " id=4 x=10 y=" + std::to_string(4 + i * 12) +
             " name=text_" + std::to_string(i) + "\n";
    return d + "frame\n";
}

std::string writeMovie(const std::filesystem::path& dir, const std::string& name, const std::string& description) {
    qxtools::swf::MovieDescription d;
    std::string error;
    if (!qxtools::swf::parseMovieDescription(description, "", &d, &error)) return "";
    const std::vector<std::uint8_t> bytes = d.movie.build(false);
    const std::filesystem::path path = dir / (name + ".swf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

void SixMenuObjectsPerFrame(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qx_bench_menu_layer";
    std::filesystem::create_directories(dir);
    swfplayer::set_font_file_lookup([](const char* name, bool, bool, char* path, int size) {
        if (std::string(name) != "_sans" || !std::filesystem::exists(kDejaVu)) return false;
        std::snprintf(path, static_cast<std::size_t>(size), "%s", kDejaVu);
        return true;
    });
    // Installed first: the glyph cache takes its texture from the handler when the layer starts.
    counting_render_handler handler;
    swfplayer::set_render_handler(&handler);
    RenderFX::Initialize(RenderFX::InitRecord());
    RenderFXGame::RegisterNatives();
    {
        std::vector<std::unique_ptr<RenderFXGame>> menus;
        const std::string hud = writeMovie(dir, "hud", menuDescription(4, 12));
        for (int i = 0; i < 6; i++) {
            auto menu = std::make_unique<RenderFXGame>();
            const std::string path = i == 0 ? hud : writeMovie(dir, "menu" + std::to_string(i), menuDescription(15, 4));
            if (!menu->Load(path.c_str())) {
                state.SkipWithError("a menu movie did not load");
                break;
            }
            menu->SetFlags(i == 0 ? 0x80 : 0xD0);
            menu->SetViewport(0, 0, 480, 320);
            menus.push_back(std::move(menu));
        }
        int frame = 0;
        for (auto _ : state) {
            const float x = static_cast<float>((frame * 7) % 480);
            const RenderFX::Cursor cursor{x, 100, 0, (frame / 15) % 2};
            for (auto& menu : menus) {
                menu->UpdateCursor(cursor, 0);
                menu->Update(33, 0);
                menu->Render();
            }
            frame++;
        }
        state.counters["handler_calls_per_frame"] = benchmark::Counter(
            static_cast<double>(handler.m_calls) / static_cast<double>(handler.m_frames > 0 ? handler.m_frames : 1) * 6);
        state.counters["glyph_quads_per_frame"] = benchmark::Counter(
            static_cast<double>(handler.m_glyphs) / static_cast<double>(handler.m_frames > 0 ? handler.m_frames : 1) * 6);
        for (auto& menu : menus) menu->Unload();
    }
    swfplayer::set_render_handler(nullptr);
    RenderFX::Shutdown();
    swfplayer::set_font_file_lookup(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(SixMenuObjectsPerFrame)->Unit(benchmark::kMillisecond);

} // namespace
