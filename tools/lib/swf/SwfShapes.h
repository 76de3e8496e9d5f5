// Vector shapes for the SWF writer: fill and line styles (solid, gradients of up to 15 stops,
// bitmap fills, DefineShape4 lines), paths of straight and curved edges with style changes and
// new-style groups, and morph shapes with their start and end edges.
#pragma once

#include "swf/SwfMovie.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qxtools::swf {

struct GradientStop {
    int ratio = 0;
    Rgba color{255, 255, 255, 255};
};

struct FillStyle {
    int type = 0x00; // 0x00 solid, 0x10 linear, 0x12 radial, 0x13 focal, 0x40..0x43 bitmap
    Rgba color{255, 255, 255, 255};
    Matrix matrix;                    // gradient or bitmap matrix
    std::vector<GradientStop> stops;  // gradients
    std::optional<int> countByte;     // the raw count byte (spread and interpolation bits included)
    int bitmapId = 0;
    int focalPoint = 0;               // 8.8 fixed, focal gradients

    static FillStyle solid(Rgba c);
    static FillStyle linear(std::vector<GradientStop> stops, const Matrix& m = {});
    static FillStyle radial(std::vector<GradientStop> stops, const Matrix& m = {});
    static FillStyle bitmap(int id, const Matrix& m = {}, int type = 0x40);
};

struct LineStyle {
    int width = 20; // twips
    Rgba color{0, 0, 0, 255};
    // DefineShape4 only.
    int startCap = 0, join = 0, endCap = 0;
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    int miterLimit = 0x0300; // written when the join is 2
    std::optional<FillStyle> fill;
};

// One shape record. Coordinates are twips: moves absolute, edges relative to the pen.
struct ShapeRecord {
    enum Kind { STYLE, STRAIGHT, CURVE } kind = STYLE;
    std::optional<std::pair<int, int>> moveTo;
    std::optional<int> fill0, fill1, line;
    bool newStyles = false;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    int dx = 0, dy = 0;   // straight delta, or curve control delta
    int adx = 0, ady = 0; // curve anchor delta (from the control point)
};

struct Shape {
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0; // bounds, twips
    std::optional<std::vector<int>> edgeBounds;  // DefineShape4: x min, x max, y min, y max (default: bounds)
    int shape4Flags = 0;                          // DefineShape4: bit 1 non-scaling, bit 0 scaling strokes
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapeRecord> records;

    Shape& move(int x, int y);
    Shape& style(std::optional<int> fill0, std::optional<int> fill1, std::optional<int> line);
    Shape& straight(int dx, int dy);
    Shape& curve(int cdx, int cdy, int adx, int ady);
    Shape& newStyles(std::vector<FillStyle> fills, std::vector<LineStyle> lines);
    // Bounds from the records (control points included) widened by half the widest line.
    Shape& fitBounds();
};

// The bit counts and records of a SHAPE (glyph shapes: one fill, no lines).
void writeShapeRecords(SwfBuffer& b, const std::vector<ShapeRecord>& records, int fillCount, int lineCount,
                       int tagType);

// DefineShape (2), DefineShape2 (22), DefineShape3 (32) or DefineShape4 (83).
void defineShape(Timeline& t, int id, const Shape& shape, int tagType = TAG_DEFINE_SHAPE3);

struct MorphFill {
    int type = 0x00;
    Rgba startColor{255, 255, 255, 255}, endColor{255, 255, 255, 255};
    Matrix startMatrix, endMatrix;
    std::vector<std::pair<GradientStop, GradientStop>> stops;
    int bitmapId = 0;
};

struct MorphLine {
    int startWidth = 20, endWidth = 20;
    Rgba startColor{0, 0, 0, 255}, endColor{0, 0, 0, 255};
    int join = 0;            // DefineMorphShape2
    std::optional<MorphFill> fill; // DefineMorphShape2
};

struct MorphShape {
    int startBounds[4] = {0, 0, 0, 0}; // x min, x max, y min, y max
    int endBounds[4] = {0, 0, 0, 0};
    int flags = 0; // DefineMorphShape2: bit 1 non-scaling, bit 0 scaling strokes
    std::vector<MorphFill> fills;
    std::vector<MorphLine> lines;
    std::vector<ShapeRecord> startRecords;
    std::vector<ShapeRecord> endRecords;
};

// DefineMorphShape (46) or DefineMorphShape2 (84).
void defineMorph(Timeline& t, int id, const MorphShape& morph, int tagType = TAG_DEFINE_MORPH_SHAPE);

// A closed shape approximating an ellipse by eight curves, filled with the fill (style 1) and
// outlined with the line when given. Centre and radii in twips.
Shape ellipseShape(int cx, int cy, int rx, int ry, const FillStyle& fill, std::optional<LineStyle> line = {});

// The looks of a menu panel or button face: a panel's quiet shading, a button at rest, under the
// pointer or focus (lighter, with a ring in a contrasting colour) and held down (shaded the other
// way, darker).
enum class PanelLook { Panel, Up, Over, Down };

// Sides of a panel that lie on the stage's edge: no border there, and the corners they meet stay
// square.
struct PanelEdges {
    bool left = false, top = false, right = false, bottom = false;
};

// A panel w x h twips from (0, 0): a border ring (fill style 1) around a vertical linear gradient
// (fill style 2) made from the base colour by the look, with corners of the radius rounded by
// quadratic curves. Sizes too small for the border leave the ring out; the radius is kept within
// half the shorter side. Edges longer than a record holds are written in pieces.
Shape panelShape(int w, int h, Rgba base, PanelLook look, int radius, int border, PanelEdges edges = {});

// The ring colour of the Over look: white around dark colours, a dark blue around light ones.
Rgba focusRingColour(Rgba base);

} // namespace qxtools::swf
