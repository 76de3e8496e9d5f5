// Fuzz target: one shape or morph tag body (the first byte picks DefineShape 1-4 or
// DefineMorphShape 1-2) read whole inside its tag, then tessellated at two scales, drawn to a
// render handler that reads every vertex, hit-tested across its bounds, copied, and its cache
// block written and read back; morphs are interpolated at three ratios first.
#include "swfplayer/log.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/stream.h"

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
        [](const void* src, int n, void* d) {
            memory* f = mem(d);
            const auto* s = static_cast<const std::uint8_t*>(src);
            f->bytes.insert(f->bytes.end(), s, s + n);
            f->position = static_cast<int>(f->bytes.size());
            return n;
        },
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

// Reads every coordinate and index it is given.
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
    static bool once = [] {
        set_log_callback([](bool, const char*) {});
        set_render_handler(&render);
        return true;
    }();
    (void)once;
    if (size < 1 || size > (1u << 20)) return 0;
    static const int tags[] = {2, 22, 32, 83, 46, 84};
    const int tag_type = tags[data[0] % 6];

    // The body inside a long-form tag header, so the reader sees its tag end.
    memory file;
    const std::uint32_t length = static_cast<std::uint32_t>(size - 1);
    const std::uint16_t code = static_cast<std::uint16_t>(tag_type << 6 | 0x3F);
    file.bytes = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                  static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                  static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    file.bytes.insert(file.bytes.end(), data + 1, data + size);
    rt_file* f = open(&file);
    smart_ptr<shape_definition> shape;
    morph_shape_definition* morph = nullptr;
    if (tag_type == 46 || tag_type == 84) {
        morph = new morph_shape_definition(nullptr);
        shape = morph;
    } else {
        shape = new shape_definition(nullptr);
    }
    {
        stream in(f, false);
        in.set_end_limit(static_cast<int>(file.bytes.size()));
        in.enter_tag();
        shape->read(&in, tag_type, true, nullptr);
        in.leave_tag();
    }
    delete f;

    for (float t : {0.0f, 0.5f, 1.0f}) {
        if (!morph && t > 0) break;
        if (morph) morph->interpolate(t);
        for (float scale : {1.0f, 9.0f}) {
            matrix m;
            m.set(0, 0, scale);
            m.set(1, 1, scale);
            shape->draw_tessellated(m, cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        }
        rect b;
        shape->get_bound(&b);
        for (int i = 0; i <= 6; i++) {
            const float u = static_cast<float>(i) / 6.0f;
            shape->contains_point(b.m_x_min + (b.m_x_max - b.m_x_min) * u, b.m_y_min + (b.m_y_max - b.m_y_min) * u);
            shape->contains_point(b.m_x_min + (b.m_x_max - b.m_x_min) * u, b.m_y_max - (b.m_y_max - b.m_y_min) * u);
        }
        if (morph) {
            morph->mesh_for_ratio(t, 20.0f);
            shape->clear_meshes();
        }
    }

    // Copy, and the cache block written and read back.
    smart_ptr<shape_definition> copy(new shape_definition(nullptr));
    copy->copy_geometry(*shape);
    memory cache;
    rt_file* out = open(&cache);
    shape->write_cache_data(out, cache_options());
    delete out;
    cache.position = 0;
    rt_file* in = open(&cache);
    copy->read_cache_data(in);
    delete in;
    matrix identity;
    copy->draw_tessellated(identity, cxform(), 1.0f, copy->get_fill_styles(), copy->get_line_styles());
    return 0;
}
