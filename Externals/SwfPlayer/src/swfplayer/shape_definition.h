// Vector shapes (DefineShape 1-4): fill and stroke styles, paths of straight and quadratic edges
// in twips, drawing through mesh bundles tessellated per scale band, and hit tests. Morph shapes
// (DefineMorphShape 1-2) derive from it and draw their interpolated shape.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/character_def.h"
#include "swfplayer/fill_style.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace swfplayer {

class movie_definition_sub;

// A straight edge stores its end point in both pairs.
struct edge {
    float m_cx = 0, m_cy = 0, m_ax = 0, m_ay = 0;

    edge() = default;
    edge(float cx, float cy, float ax, float ay) : m_cx(cx), m_cy(cy), m_ax(ax), m_ay(ay) {}
    bool is_straight() const { return m_cx == m_ax && m_cy == m_ay; }
};

struct shape_path {
    // Style numbers: 0 none, n >= 1 the n-th style counted from 1, -1 cleared by new styles.
    int m_fill0 = 0;
    int m_fill1 = 0;
    int m_line = 0;
    float m_ax = 0, m_ay = 0;
    array<edge> m_edges;
    // Set on the path that starts a new style group (empty when read from a file).
    bool m_new_shape = false;
};

// A triangle strip or indexed triangles of one fill style. Meshes of more than 65,536 vertices
// continue in m_next (same style, drawn right after).
struct fill_mesh : swfplayer_object {
    ~fill_mesh();
    array<float> m_strip_points;
    array<float> m_vertices;
    array<std::uint16_t> m_indices;
    fill_mesh* m_next = nullptr;
};

struct stroke_strip : swfplayer_object {
    int m_style = 0; // stroke style number - 1
    array<float> m_points;
};

struct bundle_layer : swfplayer_object {
    ~bundle_layer();
    // The slots of the fill styles this layer fills, from its lowest (m_first_style, a fill style
    // number - 1) to its highest: slot j holds style m_first_style + j, null where the style has no
    // triangles here. A layer thus costs what its own style group uses, not the shape's count.
    int m_first_style = 0;
    array<fill_mesh*> m_meshes;
    // In creation order.
    array<stroke_strip*> m_strips;

    // The mesh of the style (fill style number - 1), made when missing.
    fill_mesh* mesh_for(int style);
    // The style's slot, made (null) when missing.
    fill_mesh*& slot(int style);
    // One past the highest style with a slot (0 when none): the slot count of the cache block.
    int slot_end() const { return m_meshes.empty() ? 0 : m_first_style + m_meshes.size(); }
};

struct mesh_bundle : swfplayer_object {
    ~mesh_bundle();
    float m_tolerance = 0;
    array<bundle_layer*> m_layers;

    // Draws every layer with the world transform and the given style arrays.
    void display(const matrix& m, const cxform& cx, array<fill_style>& fills, array<stroke_style>& strokes) const;
};

class shape_definition : public character_def {
public:
    // Maximum curve error in screen pixels.
    static constexpr float CURVE_ERROR_PIXELS = 1.0f;

    explicit shape_definition(player* p) : character_def(p) {}
    ~shape_definition() override;

    bool is(int class_id) const override { return class_id == AS_CHARACTER_DEF; }
    // The rest of the tag after the character id. Glyph shapes of fonts pass with_style false.
    virtual void read(stream* in, int tag_type, bool with_style, movie_definition_sub* m);
    void display(character* instance) override;
    bool point_test_local(float x, float y) override { return contains_point(x, y); }
    void get_bound(rect* bound) override { *bound = m_bound; }
    void write_cache_data(rt_file* out, const cache_options& options) override;
    void read_cache_data(rt_file* in) override;

    // The drawing core (text drawing calls it with its own style arrays).
    void draw_tessellated(const matrix& m, const cxform& cx, float pixel_scale, array<fill_style>& fills,
                          array<stroke_style>& strokes);
    // (x, y) in shape coordinates.
    bool contains_point(float x, float y) const;
    // Styles (sharing their images), paths, bounds and stroke flags; no mesh bundles.
    void copy_geometry(const shape_definition& other);
    // Frees every mesh bundle, so the shape is tessellated again when next drawn.
    void clear_meshes();

    array<fill_style>& get_fill_styles() { return m_fill_styles; }
    const array<fill_style>& get_fill_styles() const { return m_fill_styles; }
    array<stroke_style>& get_line_styles() { return m_line_styles; }
    const array<stroke_style>& get_line_styles() const { return m_line_styles; }
    array<shape_path>& get_paths() { return m_paths; }
    const array<shape_path>& get_paths() const { return m_paths; }
    const array<mesh_bundle*>& get_mesh_bundles() const { return m_cached_meshes; }
    const rect& get_bound_rect() const { return m_bound; }
    void set_bound(const rect& r) { m_bound = r; }
    const rect& get_edge_bound() const { return m_edge_bound; }
    bool uses_non_scaling_strokes() const { return m_uses_non_scaling_strokes; }
    bool uses_scaling_strokes() const { return m_uses_scaling_strokes; }

protected:
    array<fill_style> m_fill_styles;
    array<stroke_style> m_line_styles;
    array<shape_path> m_paths;
    rect m_bound;
    rect m_edge_bound;
    bool m_uses_non_scaling_strokes = false;
    bool m_uses_scaling_strokes = false;
    array<mesh_bundle*> m_cached_meshes;
};

// DefineMorphShape 1-2: its own shape fields hold the shape interpolated at the last ratio shown.
class morph_shape_definition : public shape_definition {
public:
    explicit morph_shape_definition(player* p);
    ~morph_shape_definition() override;

    void read(stream* in, int tag_type, bool with_style, movie_definition_sub* m) override;
    void display(character* instance) override;

    // Refills the own shape for ratio t (0..1).
    void interpolate(float t);
    // Builds the mesh bundle for the ratio unless the last one is still valid; returns it.
    mesh_bundle* mesh_for_ratio(float t, float tolerance);

    const rect& get_start_bound() const { return m_shape1->get_bound_rect(); }
    const rect& get_end_bound() const { return m_shape2->get_bound_rect(); }
    shape_definition* get_start_shape() const { return m_shape1.get_ptr(); }
    shape_definition* get_end_shape() const { return m_shape2.get_ptr(); }
    std::uint32_t get_end_edges_offset() const { return m_offset; }
    float get_last_ratio() const { return m_last_ratio; }
    // How many times the morph was tessellated.
    int get_tessellation_count() const { return m_tessellations; }

private:
    // One morph fill record into a start and an end style.
    void read_fill_pair(stream* in, int tag_type, movie_definition_sub* m, fill_style* start, fill_style* end);

    smart_ptr<shape_definition> m_shape1;
    smart_ptr<shape_definition> m_shape2;
    std::uint32_t m_offset = 0;
    int m_fill_style_count = 0;
    int m_line_style_count = 0;
    float m_last_ratio = -1.0f;
    mesh_bundle* m_mesh = nullptr;
    int m_tessellations = 0;
};

} // namespace swfplayer
