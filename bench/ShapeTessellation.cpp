// Shape tessellation: the first frame's tessellation of every shape of the busy movie (hundreds
// of curved and gradient shapes), a shape of many style groups read and tessellated, a 500-edge
// curved shape at three scales, and the GLU tessellator against the ear clipper on the same
// flattened contours (time and triangles).
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/shape_tessellator.h"
#include "swfplayer/tag_loader.h"
#include "swfplayer/triangulate.h"

#include "IReadFile.h"
#include "swf/SwfShapeSamples.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace swfplayer;
namespace sw = qxtools::swf;

namespace {

struct counting_render_handler : render_handler {
    void draw_indexed_triangles(const float*, int, const std::uint16_t*, int index_count) override {
        m_triangles += index_count / 3;
    }
    void draw_line_strip(const float*, int) override { m_strips++; }
    long m_triangles = 0;
    long m_strips = 0;
};

movie_def_impl* load(const std::vector<std::uint8_t>& bytes) {
    register_standard_tag_loaders();
    movie_def_impl* def = new movie_def_impl(nullptr, 0, 1);
    def->add_ref();
    def->read(new rt_file(
        zorvik::io::createMemoryReadFile(bytes.data(), static_cast<int>(bytes.size()), "shapes.swf", false)));
    return def;
}

matrix scaled(float s) {
    matrix m;
    m.set(0, 0, s);
    m.set(1, 1, s);
    return m;
}

// Every shape of the busy movie tessellated and drawn once, as on the movie's first frame.
void BusyMovieFirstFrameTessellation(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = sw::busyMovie(static_cast<int>(state.range(0))).build(false);
    counting_render_handler handler;
    set_render_handler(&handler);
    movie_def_impl* def = load(bytes);
    std::vector<shape_definition*> shapes;
    for (int id = 0; id < 4096; id++) {
        auto* s = dynamic_cast<shape_definition*>(def->get_character_def(id));
        if (s && !dynamic_cast<morph_shape_definition*>(s)) shapes.push_back(s);
    }
    long frames = 0;
    for (auto _ : state) {
        for (shape_definition* s : shapes) {
            s->clear_meshes();
            s->draw_tessellated(scaled(0.5f), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
        }
        frames++;
    }
    state.counters["shapes"] = static_cast<double>(shapes.size());
    state.counters["triangles_per_frame"] = static_cast<double>(handler.m_triangles) / static_cast<double>(frames);
    def->drop_ref();
    set_render_handler(nullptr);
}
BENCHMARK(BusyMovieFirstFrameTessellation)->Arg(240)->Unit(benchmark::kMillisecond);

// One shape of N style groups (a new-styles record each) read from its movie and tessellated
// once: the time per group stays the same as N grows (it once grew with N, from style arrays
// copied at every record and layers sized by the shape's style count).
void StyleGroupsReadAndTessellate(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = sw::styleGroupsMovie(static_cast<int>(state.range(0))).build(false);
    counting_render_handler handler;
    set_render_handler(&handler);
    for (auto _ : state) {
        movie_def_impl* def = load(bytes);
        auto* s = dynamic_cast<shape_definition*>(def->get_character_def(1));
        if (!s) {
            state.SkipWithError("the shape was refused");
            def->drop_ref();
            break;
        }
        s->draw_tessellated(scaled(1.0f), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
        def->drop_ref();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    set_render_handler(nullptr);
}
BENCHMARK(StyleGroupsReadAndTessellate)->Arg(700)->Arg(1400)->Arg(2800)->Unit(benchmark::kMillisecond);

smart_ptr<shape_definition> star_shape(int edges, bool with_line) {
    sw::Shape star = sw::curvedStar(0, 0, 4000, 1800, edges / 4, sw::FillStyle::solid({200, 100, 0, 255}));
    if (with_line) {
        star.lines.push_back(sw::LineStyle{40, {0, 0, 0, 255}});
        for (sw::ShapeRecord& r : star.records)
            if (r.kind == sw::ShapeRecord::STYLE && !r.moveTo) r.line = 1;
    }
    sw::Movie m;
    sw::defineShape(m, 1, star.fitBounds(), sw::TAG_DEFINE_SHAPE3);
    m.showFrame();
    m.end();
    movie_def_impl* def = load(m.build(false));
    smart_ptr<shape_definition> s(dynamic_cast<shape_definition*>(def->get_character_def(1)));
    def->drop_ref();
    return s;
}

// A 500-edge curved shape tessellated at a display scale (tolerance 15 / scale twips).
void CurvedShapeTessellation(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    smart_ptr<shape_definition> s = star_shape(500, true);
    long triangles = 0, points = 0;
    for (auto _ : state) {
        mesh_bundle b;
        tessellate_shape(&b, s.get_ptr(), 15.0f / scale);
        const fill_mesh* m = b.m_layers[0]->m_meshes[0];
        triangles = m ? m->m_indices.size() / 3 : 0;
        points = b.m_layers[0]->m_strips.size() ? b.m_layers[0]->m_strips[0]->m_points.size() / 2 : 0;
        benchmark::DoNotOptimize(b.m_layers.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["outline_points"] = static_cast<double>(points);
}
BENCHMARK(CurvedShapeTessellation)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// The flattened outline of the 500-edge shape at the scale (the stroke strip of its outline),
// without its closing point.
std::vector<float> flattened_outline(float scale) {
    smart_ptr<shape_definition> s = star_shape(500, true);
    mesh_bundle b;
    tessellate_shape(&b, s.get_ptr(), 15.0f / scale);
    const array<float>& p = b.m_layers[0]->m_strips[0]->m_points;
    return std::vector<float>(p.begin(), p.end() - 2);
}

std::vector<std::vector<float>> contours(int kind, float scale) {
    std::vector<std::vector<float>> out = {flattened_outline(scale)};
    if (kind == 1) {
        // A ring: the outline with a circular hole turning the other way.
        std::vector<float> hole;
        for (int i = 0; i < 400; i++) {
            const double a = -2 * M_PI * i / 400;
            hole.push_back(static_cast<float>(1000 * std::cos(a)));
            hole.push_back(static_cast<float>(1000 * std::sin(a)));
        }
        out.push_back(hole);
    }
    return out;
}

void GluTessellator(benchmark::State& state) {
    const std::vector<std::vector<float>> paths = contours(static_cast<int>(state.range(0)), 4.0f);
    smart_ptr<shape_definition> s(new shape_definition(nullptr));
    s->get_fill_styles().push_back(fill_style());
    for (const std::vector<float>& c : paths) {
        shape_path p;
        p.m_fill0 = 1;
        p.m_ax = c[0];
        p.m_ay = c[1];
        for (std::size_t i = 2; i + 1 < c.size(); i += 2) p.m_edges.push_back(edge(c[i], c[i + 1], c[i], c[i + 1]));
        p.m_edges.push_back(edge(c[0], c[1], c[0], c[1]));
        s->get_paths().push_back(p);
    }
    long triangles = 0;
    for (auto _ : state) {
        mesh_bundle b;
        tessellate_shape(&b, s.get_ptr(), 1.0f);
        triangles = b.m_layers[0]->m_meshes[0]->m_indices.size() / 3;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["points"] = static_cast<double>(paths[0].size() / 2);
}
BENCHMARK(GluTessellator)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void EarClipper(benchmark::State& state) {
    const std::vector<std::vector<float>> paths = contours(static_cast<int>(state.range(0)), 4.0f);
    std::vector<array<float>> in(paths.size());
    for (std::size_t i = 0; i < paths.size(); i++)
        for (float v : paths[i]) in[i].push_back(v);
    long triangles = 0;
    for (auto _ : state) {
        array<float> out;
        triangulate_paths(&out, static_cast<int>(in.size()), in.data());
        triangles = out.size() / 6;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["points"] = static_cast<double>(paths[0].size() / 2);
}
BENCHMARK(EarClipper)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
