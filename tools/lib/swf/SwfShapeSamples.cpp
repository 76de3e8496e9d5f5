/*
 * Builds movies in memory and returns them as objects or as named byte vectors. A Shape collects
 * records, defineShape or defineMorph writes it into the Movie as a character with an id,
 * placeObject2 puts that id at a depth, and showFrame, end and build finish the file. Characters
 * are defined ahead of the placements that name them, so the order of calls inside a movie
 * matters. The record seeds are cut from the finished bytes of the movie seeds, so a change to a
 * gallery or hostile shape changes both sets.
 */
#include "swf/SwfShapeSamples.h"

#include <cmath>
#include <random>

namespace qxtools::swf {

namespace {

// A matrix without rotation. hasScale is set even for a scale of 1, and the translation is in the
// same units as the shape coordinates.
Matrix scaled(double sx, double sy, int tx, int ty) {
    Matrix m;
    m.hasScale = true;
    m.scaleX = sx;
    m.scaleY = sy;
    m.translateX = tx;
    m.translateY = ty;
    return m;
}

// RGBA bytes, row by row, in cells of 4 by 4 pixels. The cell at the top left has an even sum and
// takes b; pixel (4, 0) gives 1 + 0, which is odd, and takes a.
std::vector<std::uint8_t> checker(int w, int h, Rgba a, Rgba b) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Rgba& c = ((x / 4 + y / 4) & 1) ? a : b;
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        }
    return px;
}

// The records come out in a fixed order: the move, the style change, then four edges. Callers
// patch the style record as records[1] or find it as the style record without a move, so keep the
// two separate. The path runs clockwise with y down, which puts the inside on fill side 1.
Shape square(int x, int y, int size, const FillStyle& fill, std::optional<LineStyle> line = {}) {
    Shape s;
    s.fills.push_back(fill);
    if (line) s.lines.push_back(*line);
    s.move(x, y).style(std::nullopt, 1, line ? std::optional<int>(1) : std::nullopt);
    s.straight(size, 0).straight(0, size).straight(-size, 0).straight(0, -size);
    return s.fitBounds();
}

} // namespace

Movie styleGroupsMovie(int groups) {
    Shape s;
    for (int g = 0; g < groups; g++) {
        // The low and high bytes of g go into red and green, so up to 65,536 groups differ in
        // colour: g = 300 gives red 44 and green 1.
        const FillStyle fill = FillStyle::solid({static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g >> 8), 90, 255});
        if (g == 0)
            s.fills.push_back(fill);
        else
            s.newStyles({fill}, {});
        // A hundred squares to a row, 40 units apart and 30 wide, so none touch. Group 250 lands
        // at x = 50 * 40 = 2000, y = 2 * 40 = 80.
        const int x = (g % 100) * 40, y = (g / 100) * 40;
        // The index stays 1 in all groups because a new-styles record replaces the arrays and
        // numbering starts again.
        s.move(x, y).style(std::nullopt, 1, std::nullopt);
        s.straight(30, 0).straight(0, 30).straight(-30, 0).straight(0, -30);
    }
    Movie m;
    defineShape(m, 1, s.fitBounds(), TAG_DEFINE_SHAPE3);
    PlaceObject p;
    p.depth = 1;
    p.characterId = 1;
    m.placeObject2(p);
    m.showFrame();
    m.end();
    return m;
}

// Walks 2 * points corners by rising angle, alternating the outer and inner radius, and joins
// neighbours with two curves that meet at the middle radius. The style record selects no line; a
// caller wanting one sets it afterwards.
Shape curvedStar(int cx, int cy, int outer, int inner, int points, const FillStyle& fill) {
    Shape s;
    s.fills.push_back(fill);
    const double pi = 3.14159265358979323846;
    const int corners = 2 * points;
    // Points are rounded to whole units first and the deltas taken between rounded points, so
    // rounding errors do not add up and the last curve ends exactly on the first corner.
    auto at = [&](double a, int r) {
        return std::make_pair(static_cast<int>(std::lround(cx + r * std::cos(a))),
                              static_cast<int>(std::lround(cy + r * std::sin(a))));
    };
    auto [x, y] = at(0, outer);
    s.move(x, y).style(std::nullopt, 1, std::nullopt);
    for (int i = 0; i < corners; i++) {
        // Side 0 goes from outer to inner, side 1 from inner to outer. The corner count is even,
        // so the last side ends on the outer radius where the path began.
        const int r0 = (i & 1) ? inner : outer;
        const int r1 = (i & 1) ? outer : inner;
        // Two curves per side: bulging out, then in.
        const double a0 = i * 2 * pi / corners, a1 = (i + 1) * 2 * pi / corners;
        auto [mx, my] = at((a0 + a1) / 2, (r0 + r1) / 2);
        // With radii 600 and 300 the middle is 450 and the offset 600 / 8 = 75, so the control
        // points lie at radius 525 and then 375.
        auto [c1x, c1y] = at(a0 + (a1 - a0) * 0.25, (r0 + r1) / 2 + outer / 8);
        auto [c2x, c2y] = at(a0 + (a1 - a0) * 0.75, (r0 + r1) / 2 - outer / 8);
        auto [ex, ey] = at(a1, r1);
        // The control point is relative to the pen and the end point relative to the control
        // point, as Shape::curve expects.
        s.curve(c1x - x, c1y - y, mx - c1x, my - c1y);
        s.curve(c2x - mx, c2y - my, ex - c2x, ey - c2y);
        x = ex;
        y = ey;
    }
    return s.fitBounds();
}

Movie shapeGalleryMovie() {
    Movie m;
    m.header().version = 8;
    m.setBackgroundColor({30, 30, 40, 255});
    m.defineBitsLossless2(50, 16, 16, checker(16, 16, {255, 255, 255, 255}, {40, 90, 200, 255}));
    // The last stop is half transparent. That shows only in the tags that store alpha; the
    // DefineShape2 square below writes the same stops as plain RGB.
    const std::vector<GradientStop> three = {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 255}}, {255, {0, 0, 255, 128}}};
    defineShape(m, 1, square(0, 0, 2000, FillStyle::solid({200, 40, 40, 255}), LineStyle{40, {255, 255, 255, 255}}),
                TAG_DEFINE_SHAPE);
    // A gradient is defined over a square 32768 units wide around its origin. Scaling by 2000 /
    // 32768 makes it 2000 wide and the shift of 1000 centres it on the shape.
    defineShape(m, 2, square(0, 0, 2000, FillStyle::linear(three, scaled(2000.0 / 32768, 1, 1000, 1000))),
                TAG_DEFINE_SHAPE2);
    defineShape(m, 3, ellipseShape(1000, 1000, 1000, 700, FillStyle::radial(three, scaled(0.06, 0.04, 1000, 1000))),
                TAG_DEFINE_SHAPE3);
    // Built as a radial fill and then retyped to focal; 0x0080 is 0.5 in 8.8 fixed point. Only
    // DefineShape4 may carry this type.
    FillStyle focal = FillStyle::radial(three);
    focal.type = 0x13;
    focal.focalPoint = 0x0080;
    Shape focalShape = square(0, 0, 1500, focal);
    // No record selects this second fill. It lengthens the style array, which widens the fill
    // indices from 1 bit to 2.
    focalShape.fills.push_back(FillStyle::solid({0, 200, 0, 255}));
    defineShape(m, 4, focalShape, TAG_DEFINE_SHAPE4);
    // The four bitmap fill types become characters 5 to 8. The scale of 20 stretches a bitmap
    // pixel over 20 units, one pixel on the stage.
    for (int kind = 0x40; kind <= 0x43; kind++)
        defineShape(m, 5 + (kind - 0x40), square(0, 0, 1200, FillStyle::bitmap(50, scaled(20, 20, 0, 0), kind)),
                    TAG_DEFINE_SHAPE3);
    // A DefineShape4 line with a fill, a miter join and caps.
    LineStyle filled{60, {0, 0, 0, 255}, 1, 2, 2, true, false, true, true, 0x0280, FillStyle::solid({9, 9, 9, 255})};
    defineShape(m, 9, square(0, 0, 1000, FillStyle::solid({90, 90, 200, 255}), filled), TAG_DEFINE_SHAPE4);
    // Two style groups: the second replaces the styles and draws a curved star.
    Shape groups = square(0, 0, 1000, FillStyle::solid({250, 200, 0, 255}), LineStyle{20, {0, 0, 0, 255}});
    // Records from here on count their indices in these new arrays, so index 1 now means the blue
    // fill and the white line.
    groups.newStyles({FillStyle::solid({0, 120, 250, 200})}, {LineStyle{30, {255, 255, 255, 255}}});
    // Only the star's records are copied, so its own fill is a dummy and index 1 resolves to the
    // blue fill of the second group.
    Shape star = curvedStar(1500, 500, 600, 300, 5, FillStyle{});
    for (ShapeRecord& r : star.records) {
        // The star's style record selects no line. The record with the move is left alone, since
        // the style change follows it as a record of its own.
        if (r.kind == ShapeRecord::STYLE && !r.moveTo) r.line = 1;
        groups.records.push_back(r);
    }
    // The bounds set by square() cover the first group only, so they are computed again now that
    // the star is appended.
    defineShape(m, 10, groups.fitBounds(), TAG_DEFINE_SHAPE3);
    defineShape(m, 11, curvedStar(1000, 1000, 1000, 450, 7, FillStyle::linear(three, scaled(0.06, 0.06, 1000, 1000))),
                TAG_DEFINE_SHAPE3);

    MorphShape morph;
    // The four bounds are ordered xMin, xMax, yMin, yMax, so entries 1 and 3 are the far sides.
    morph.startBounds[1] = morph.startBounds[3] = 1000;
    morph.endBounds[1] = morph.endBounds[3] = 2000;
    morph.fills.push_back(MorphFill{0x00, {255, 0, 0, 255}, {0, 0, 255, 255}, {}, {}, {}, 0});
    morph.lines.push_back(MorphLine{20, 40, {0, 0, 0, 255}, {255, 255, 255, 255}, 0, {}});
    Shape start = square(0, 0, 1000, FillStyle{});
    for (ShapeRecord& r : start.records)
        if (r.kind == ShapeRecord::STYLE && !r.moveTo) r.line = 1;
    morph.startRecords = start.records;
    Shape end;
    // Four edges to match the four of the start square, with the bottom one curved. The path
    // returns to the origin and carries no style record, as the end shape takes its styles from
    // the start shape.
    end.move(0, 0).straight(2000, 0).straight(0, 2000).curve(-1000, 500, -1000, -500).straight(0, -2000);
    morph.endRecords = end.records;
    defineMorph(m, 40, morph, TAG_DEFINE_MORPH_SHAPE);
    MorphShape morph2 = morph;
    morph2.flags = 1;
    // The start ratios are both 0 and the end ratios fall from 255 to 200, so the stops are not in
    // rising order.
    morph2.fills[0] = MorphFill{0x12, {}, {}, scaled(0.03, 0.03, 500, 500), scaled(0.06, 0.06, 1000, 1000),
                                {{{0, {255, 0, 0, 255}}, {0, {0, 255, 0, 255}}}, {{255, {0, 0, 0, 255}}, {200, {255, 255, 255, 255}}}},
                                0};
    morph2.lines[0].join = 2;
    defineMorph(m, 41, morph2, TAG_DEFINE_MORPH_SHAPE2);

    for (int id = 1; id <= 11; id++) {
        PlaceObject p;
        p.depth = id;
        p.characterId = id;
        // Four to a row: id 6 has column 1 and row 1, so it is placed at (2600, 2000).
        p.matrix = scaled(0.5, 0.5, ((id - 1) % 4) * 2400 + 200, ((id - 1) / 4) * 1800 + 200);
        m.placeObject2(p);
    }
    PlaceObject pm;
    pm.depth = 20;
    pm.characterId = 40;
    pm.ratio = 0;
    pm.matrix = scaled(1, 1, 400, 5600);
    m.placeObject2(pm);
    pm.depth = 21;
    pm.characterId = 41;
    pm.matrix = scaled(1, 1, 3000, 5600);
    m.placeObject2(pm);
    m.showFrame();
    for (int depth : {20, 21}) {
        PlaceObject move;
        move.depth = depth;
        move.move = true;
        // A move without a character id keeps the morph already at that depth and changes only its
        // ratio, here to about the halfway point of 0 to 65535.
        move.ratio = 32768;
        m.placeObject2(move);
    }
    m.showFrame();
    m.end();
    return m;
}

// Ids are laid out in a run: bitmaps from 1, shapes from 10, then morph, mask, inner clip and
// outer clip. With 24 shapes those last four are 34 to 37. shapeCount must be at least 1, because
// the inner clip chooses its shapes modulo that count.
Movie busyMovie(int shapeCount, unsigned seed) {
    std::mt19937 rng(seed);
    // All random values come from one generator in turn, so adding or removing a pick shifts the
    // values drawn after it.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Movie m;
    m.header().version = 8;
    m.header().frameRate = 30;
    m.setBackgroundColor({12, 16, 24, 255});
    const int firstBitmap = 1;
    for (int i = 0; i < 4; i++)
        m.defineBitsLossless2(firstBitmap + i, 32, 32,
                              checker(32, 32, {static_cast<std::uint8_t>(60 * i), 200, 90, 255}, {20, 20, 20, 255}));
    const int firstShape = 10;
    for (int i = 0; i < shapeCount; i++) {
        const int kind = i % 4;
        std::vector<GradientStop> stops;
        // At least 2 keeps n - 1 from being zero in the ratio below, and 15 is the most stops
        // writeFill accepts. Four stops get the ratios 0, 85, 170 and 255.
        const int n = pick(2, 15);
        for (int k = 0; k < n; k++)
            stops.push_back({k * 255 / (n - 1),
                             Rgba{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255)),
                                  static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(128, 255))}});
        const int size = pick(400, 2400);
        // The linear gradient spans `size` units, the middle half of a shape 2 * size wide, while
        // the radial one reaches a radius of `size`, the whole shape.
        FillStyle fill = kind == 0   ? FillStyle::linear(stops, scaled(size / 32768.0, size / 32768.0, size, size))
                         : kind == 1 ? FillStyle::radial(stops, scaled(size / 16384.0, size / 16384.0, size, size))
                         : kind == 2 ? FillStyle::bitmap(firstBitmap + i % 4, scaled(20, 20, 0, 0), 0x40 + i % 4)
                                     : FillStyle::solid(stops[0].color);
        // Outlines repeat every 3 shapes and fills every 4, so any 12 shapes in a row pair both
        // outlines with all four fill kinds.
        Shape s = (i % 3 == 0) ? ellipseShape(size, size, size, size * 2 / 3, fill, LineStyle{40, stops.back().color})
                               : curvedStar(size, size, size, size / 2, pick(3, 12), fill);
        defineShape(m, firstShape + i, s, i % 5 == 0 ? TAG_DEFINE_SHAPE4 : TAG_DEFINE_SHAPE3);
    }
    // A morph and a mask shape.
    const int morphId = firstShape + shapeCount, maskId = morphId + 1;
    MorphShape morph;
    morph.startBounds[1] = morph.startBounds[3] = 2000;
    morph.endBounds[1] = morph.endBounds[3] = 3000;
    morph.fills.push_back(MorphFill{0x00, {255, 80, 0, 255}, {0, 80, 255, 255}, {}, {}, {}, 0});
    Shape ms = ellipseShape(1000, 1000, 1000, 1000, FillStyle{});
    Shape me = ellipseShape(1500, 1500, 1500, 800, FillStyle{});
    morph.startRecords = ms.records;
    // Index 1 is the style record that ellipseShape adds straight after its move. What stays is a
    // move and eight curves, as many edges as the start shape has.
    me.records.erase(me.records.begin() + 1); // the end shape carries no style change
    morph.endRecords = me.records;
    defineMorph(m, morphId, morph, TAG_DEFINE_MORPH_SHAPE);
    defineShape(m, maskId, ellipseShape(4800, 3200, 4000, 2600, FillStyle::solid({255, 255, 255, 255})));

    // Nested animated clips: an inner clip turning three shapes, an outer clip moving two inner ones.
    const int inner = maskId + 1, outer = inner + 1;
    Timeline innerT;
    for (int f = 0; f < 10; f++) {
        for (int d = 1; d <= 3; d++) {
            PlaceObject p;
            p.depth = d;
            // Only the first frame names a character; later frames move what is at the depth. With
            // 24 shapes the depths 1 to 3 hold ids 17, 24 and 31.
            if (f == 0) p.characterId = firstShape + (d * 7) % shapeCount;
            p.move = f > 0;
            // A turn of 36 degrees a frame makes a full circle in ten frames, so the clip loops
            // without a jump. The depths are 40 degrees apart.
            const double a = (f * 36 + d * 40) * 3.14159265 / 180;
            p.matrix = Matrix{true, std::cos(a) * 0.5, std::cos(a) * 0.5, true, std::sin(a) * 0.5, -std::sin(a) * 0.5,
                              d * 600, 0};
            innerT.placeObject2(p);
        }
        innerT.showFrame();
    }
    innerT.end();
    m.defineSprite(inner, innerT);
    Timeline outerT;
    for (int f = 0; f < 10; f++) {
        for (int d = 1; d <= 2; d++) {
            PlaceObject p;
            p.depth = d;
            if (f == 0) p.characterId = inner;
            p.move = f > 0;
            p.matrix = scaled(1, 1, f * 100 + d * 2000, d * 900);
            outerT.placeObject2(p);
        }
        outerT.showFrame();
    }
    outerT.end();
    m.defineSprite(outer, outerT);

    // The stage: a masked layer of shapes, the clips, the morph, and the rest of the shapes.
    PlaceObject mask;
    mask.depth = 1;
    mask.characterId = maskId;
    // The mask covers depths 2 to 40. With 24 shapes everything on the stage falls under it; with
    // 240 the shapes from depth 41 up, the clips and the morph are drawn unmasked.
    mask.clipDepth = 40;
    m.placeObject2(mask);
    int depth = 2;
    for (int i = 0; i < shapeCount; i++, depth++) {
        PlaceObject p;
        p.depth = depth;
        p.characterId = firstShape + i;
        p.matrix = scaled(0.3 + (i % 5) * 0.15, 0.3 + (i % 7) * 0.1, pick(0, 9000), pick(0, 6000));
        m.placeObject2(p);
    }
    for (int c = 0; c < 4; c++) {
        PlaceObject p;
        p.depth = depth++;
        p.characterId = outer;
        p.matrix = scaled(0.7, 0.7, c * 2200, c * 1300);
        m.placeObject2(p);
    }
    const int morphDepth = depth++;
    PlaceObject pm;
    pm.depth = morphDepth;
    pm.characterId = morphId;
    pm.ratio = 0;
    m.placeObject2(pm);
    m.showFrame();
    for (int f = 1; f < 10; f++) {
        PlaceObject move;
        move.depth = morphDepth;
        move.move = true;
        // The ratio rises in nine equal steps and reaches exactly 65535 in frame 10. The other
        // placements stay on the display list and need no repeat.
        move.ratio = f * 65535 / 9;
        m.placeObject2(move);
        m.showFrame();
    }
    m.end();
    return m;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> shapeSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // Whether a movie is built plain or compressed also decides if shapeRecordSeeds can use it, as
    // that function reads plain files only.
    seeds.push_back({"shape_gallery.swf", shapeGalleryMovie().build(false)});
    seeds.push_back({"shape_busy.swf", busyMovie(24, 7).build(true)});

    Movie hostile;
    // Style numbers beyond the arrays, and a fill index of 300 with two styles.
    Shape beyond = square(0, 0, 1000, FillStyle::solid({1, 2, 3, 255}));
    beyond.fills.push_back(FillStyle::solid({4, 5, 6, 255}));
    // records[1] is the style record of square(). The writer widens its index field to fit the
    // largest index used, so 300 is written whole in 9 bits although there are two fills.
    beyond.records[1].fill0 = 300;
    beyond.records[1].line = 7;
    defineShape(hostile, 1, beyond, TAG_DEFINE_SHAPE3);
    // The largest deltas a record holds, as curves.
    Shape wide;
    wide.fills.push_back(FillStyle::solid({9, 9, 9, 255}));
    wide.move(-60000, -60000).style(1, std::nullopt, std::nullopt);
    // 65535 and -65536 are the ends of the 17-bit signed range, the widest edgeBits lets through;
    // one more would throw.
    wide.curve(65535, -65536, 65535, 65535).curve(-65536, 65535, -65536, -65536);
    defineShape(hostile, 2, wide.fitBounds(), TAG_DEFINE_SHAPE3);
    // A polygon of 3,000 edges.
    Shape many;
    many.fills.push_back(FillStyle::solid({200, 0, 0, 255}));
    many.move(0, 0).style(1, std::nullopt, std::nullopt);
    for (int i = 0; i < 1500; i++) many.straight(7, (i & 1) ? 40 : -40);
    // The 1,500 steps of 7 reach x = 10500 and their ups and downs cancel, so this edge returns to
    // the origin.
    many.straight(-10500, 0);
    for (int i = 0; i < 1498; i++) many.straight(0, (i & 1) ? 3 : -3);
    defineShape(hostile, 3, many.fitBounds(), TAG_DEFINE_SHAPE3);
    // Style counts larger than the tag: 0xFF with a 16-bit count of 65,535 and nothing after it.
    hostile.raw(TAG_DEFINE_SHAPE3, {4, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x10});
    // Bodies passed to raw skip the writers, which would keep counts and data in step. The first
    // two bytes are still the character id, low byte first, so the placements below can name it.
    hostile.raw(TAG_DEFINE_SHAPE4, {5, 0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF});
    // A gradient whose stop count byte claims 15 stops and a record cut inside its edges.
    hostile.raw(TAG_DEFINE_SHAPE3, {6, 0, 0x00, 0x01, 0x10, 0x00, 0xFF, 0x00, 0x10, 0xFF});
    hostile.raw(TAG_DEFINE_SHAPE, {7, 0, 0x00, 0x00, 0x00, 0x11, 0xFF, 0xFF, 0xFF});
    // Morphs with more start edges than end edges, and style counts beyond the tag.
    MorphShape short_end;
    short_end.startBounds[1] = short_end.startBounds[3] = 500;
    short_end.endBounds[1] = short_end.endBounds[3] = 900;
    // writeMorphFill has no branch for type 0x13, so just the type byte goes out and the line
    // count follows it directly.
    short_end.fills.push_back(MorphFill{0x13, {}, {}, {}, {}, {}, 0});
    short_end.startRecords = square(0, 0, 500, FillStyle{}).records;
    Shape oneEdge;
    oneEdge.move(0, 0).straight(900, 0);
    short_end.endRecords = oneEdge.records;
    defineMorph(hostile, 8, short_end, TAG_DEFINE_MORPH_SHAPE);
    hostile.raw(TAG_DEFINE_MORPH_SHAPE2, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x10});
    // Placing all nine ids makes a player draw the shapes as well as load them. The ratio of 30000
    // puts the morphs between their two ends.
    for (int id = 1; id <= 9; id++) {
        PlaceObject p;
        p.depth = id;
        p.characterId = id;
        p.ratio = 30000;
        hostile.placeObject2(p);
    }
    hostile.showFrame();
    hostile.end();
    seeds.push_back({"shape_hostile.swf", hostile.build(false)});
    // Many new-styles records: within the movie's shape cost (read and drawn in a time linear in
    // them), and past it (refused at once).
    seeds.push_back({"style_groups_2000.swf", styleGroupsMovie(2000).build(true)});
    seeds.push_back({"style_groups_9000.swf", styleGroupsMovie(9000).build(true)});
    return seeds;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> shapeRecordSeeds() {
    // The position in this array is the first byte of a seed, so reordering it would change the
    // meaning of seeds already saved.
    const int kinds[] = {TAG_DEFINE_SHAPE, TAG_DEFINE_SHAPE2, TAG_DEFINE_SHAPE3, TAG_DEFINE_SHAPE4,
                         TAG_DEFINE_MORPH_SHAPE, TAG_DEFINE_MORPH_SHAPE2};
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const auto& [name, file] : shapeSeeds()) {
        if (file.size() < 3 || file[0] != 'F') continue; // plain movies only
        int n = 0;
        for (const TagSpan& span : tagSpans(file)) {
            for (int k = 0; k < 6; k++) {
                // A body shorter than two bytes has no complete character id to skip.
                if (span.type != kinds[k] || span.length < 2) continue;
                std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(k)};
                // A tag may declare a length that runs past the file, so the end is held to the
                // file's size.
                const std::size_t end = std::min(file.size(), span.bodyOffset + span.length);
                seed.insert(seed.end(), file.begin() + static_cast<std::ptrdiff_t>(span.bodyOffset + 2),
                            file.begin() + static_cast<std::ptrdiff_t>(end));
                // Drops the four characters of ".swf" and adds a counter that restarts for each
                // movie: the first gallery shape becomes shape_gallery_0.bin.
                seeds.push_back({name.substr(0, name.size() - 4) + "_" + std::to_string(n++) + ".bin", seed});
            }
        }
    }
    return seeds;
}

} // namespace qxtools::swf
