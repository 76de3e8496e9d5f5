// Fuzz target: one shape or morph tag body (the first byte picks DefineShape 1-4 or
// DefineMorphShape 1-2) read whole inside its tag, then tessellated at two scales, drawn to a
// render handler that reads every vertex, hit-tested across its bounds, copied, and its cache
// block written and read back; morphs are interpolated at three ratios first.
#include "swf_fuzz_common.h"

#include "swfplayer/log.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using swffuzz::memory;
using swffuzz::reading_render_handler;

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
    rt_file* f = swffuzz::open(&file);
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
    rt_file* out = swffuzz::open(&cache);
    shape->write_cache_data(out, cache_options());
    delete out;
    cache.position = 0;
    rt_file* in = swffuzz::open(&cache);
    copy->read_cache_data(in);
    delete in;
    matrix identity;
    copy->draw_tessellated(identity, cxform(), 1.0f, copy->get_fill_styles(), copy->get_line_styles());
    return 0;
}
