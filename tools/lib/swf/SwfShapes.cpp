/*
 * Turns lists of shape records into the bit-packed bodies of SWF shape and morph tags, and builds
 * ready shapes such as ellipses and menu panels. The Shape methods append records, fitBounds
 * derives the box from them, and defineShape or defineMorph writes id, bounds, styles and records
 * into a buffer that goes to the Timeline as one tag. Moves are absolute while edges are relative
 * to the pen. Style indices count from 1, and their bit width changes with each new style group,
 * which writeRecords tracks as it goes. The panel code adds a pen with absolute coordinates on top
 * of the same records.
 */
#include "swf/SwfShapes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qxtools::swf {

FillStyle FillStyle::solid(Rgba c) {
    FillStyle f;
    f.color = c;
    return f;
}

FillStyle FillStyle::linear(std::vector<GradientStop> stops, const Matrix& m) {
    FillStyle f;
    f.type = 0x10;
    f.stops = std::move(stops);
    f.matrix = m;
    return f;
}

// Shares the layout of a linear fill, so only the type differs.
FillStyle FillStyle::radial(std::vector<GradientStop> stops, const Matrix& m) {
    FillStyle f = linear(std::move(stops), m);
    f.type = 0x12;
    return f;
}

// The type should be 0x40 to 0x43; writeFill stores the bitmap id and matrix for no other value.
FillStyle FillStyle::bitmap(int id, const Matrix& m, int type) {
    FillStyle f;
    f.type = type;
    f.bitmapId = id;
    f.matrix = m;
    return f;
}

// The target is absolute, unlike the deltas of straight and curve. The move is a record of its own
// and is not merged with a style call that follows.
Shape& Shape::move(int x, int y) {
    ShapeRecord r;
    r.moveTo = std::make_pair(x, y);
    records.push_back(r);
    return *this;
}

// An empty optional keeps the current selection, while 0 selects no style. Leaving all three empty
// makes writeRecords throw.
Shape& Shape::style(std::optional<int> fill0, std::optional<int> fill1, std::optional<int> line) {
    ShapeRecord r;
    r.fill0 = fill0;
    r.fill1 = fill1;
    r.line = line;
    records.push_back(r);
    return *this;
}

Shape& Shape::straight(int dx, int dy) {
    ShapeRecord r;
    r.kind = ShapeRecord::STRAIGHT;
    r.dx = dx;
    r.dy = dy;
    records.push_back(r);
    return *this;
}

// The first pair leads from the pen to the control point, the second from the control point to the
// end.
Shape& Shape::curve(int cdx, int cdy, int adx, int ady) {
    ShapeRecord r;
    r.kind = ShapeRecord::CURVE;
    r.dx = cdx;
    r.dy = cdy;
    r.adx = adx;
    r.ady = ady;
    records.push_back(r);
    return *this;
}

// The new arrays replace the old ones, so indices in later records count from 1 in these. Indices
// set in this same record would still be written with the old group's bit width.
Shape& Shape::newStyles(std::vector<FillStyle> f, std::vector<LineStyle> l) {
    ShapeRecord r;
    r.newStyles = true;
    r.fills = std::move(f);
    r.lines = std::move(l);
    records.push_back(r);
    return *this;
}

// Follows the pen through all records and boxes the points it meets. Control points count too: a
// quadratic curve stays inside the triangle of its points, so the box can be larger than the curve
// but not smaller. Call it again after adding records. A shape without edges gets an empty box at
// the origin, widened by the padding.
Shape& Shape::fitBounds() {
    int pad = 0;
    // Half the widest line is added on all sides, since a stroke lies half on either side of its
    // path. Lines from new-styles records count as well.
    for (const LineStyle& l : lines) pad = std::max(pad, l.width / 2);
    for (const ShapeRecord& r : records)
        for (const LineStyle& l : r.lines) pad = std::max(pad, l.width / 2);
    long long x = 0, y = 0;
    long long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    auto add = [&](long long px, long long py) {
        // The first point sets the box; otherwise the origin would be part of it even for a shape
        // drawn far away.
        if (!any) {
            x0 = x1 = px;
            y0 = y1 = py;
            any = true;
        }
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    };
    for (const ShapeRecord& r : records) {
        if (r.kind == ShapeRecord::STYLE) {
            // A move adds no point by itself. Its target counts once an edge starts there, so a
            // trailing move does not stretch the box.
            if (r.moveTo) {
                x = r.moveTo->first;
                y = r.moveTo->second;
            }
            continue;
        }
        add(x, y);
        // For a curve these deltas lead to the control point; the second pair below completes it.
        x += r.dx;
        y += r.dy;
        add(x, y);
        if (r.kind == ShapeRecord::CURVE) {
            x += r.adx;
            y += r.ady;
            add(x, y);
        }
    }
    xMin = static_cast<int>(x0 - pad);
    xMax = static_cast<int>(x1 + pad);
    yMin = static_cast<int>(y0 - pad);
    yMax = static_cast<int>(y1 + pad);
    return *this;
}

namespace {

void writeColor(SwfBuffer& b, const Rgba& c, bool alpha) { alpha ? b.rgba(c) : b.rgb(c); }

// Writes the type byte and then the fields of that type; a type outside the branches gets the byte
// alone. Tags above 22, the number of DefineShape2, store colours with alpha.
void writeFill(SwfBuffer& b, const FillStyle& f, int tagType) {
    const bool alpha = tagType > 22;
    b.u8(static_cast<unsigned>(f.type));
    if (f.type == 0x00) {
        writeColor(b, f.color, alpha);
    } else if (f.type == 0x10 || f.type == 0x12 || f.type == 0x13) {
        b.matrix(f.matrix);
        // The stop count has four bits in the format, hence 15.
        if (f.stops.size() > 15) throw std::runtime_error("a gradient holds at most 15 stops");
        // countByte replaces the number written but not the stops that follow, so a movie can
        // declare more stops than it holds.
        b.u8(f.countByte ? static_cast<unsigned>(*f.countByte) : static_cast<unsigned>(f.stops.size()));
        for (const GradientStop& s : f.stops) {
            b.u8(static_cast<unsigned>(s.ratio));
            // The focal type exists only in DefineShape4, so its stops carry alpha whatever tag is
            // being written.
            writeColor(b, s.color, alpha || f.type == 0x13);
        }
        if (f.type == 0x13) b.s16(f.focalPoint);
    } else if (f.type >= 0x40 && f.type <= 0x43) {
        b.u16(static_cast<unsigned>(f.bitmapId));
        b.matrix(f.matrix);
    }
}

// The byte 0xFF announces a 16-bit count in the extended form, so 254 takes one byte and 255 takes
// three: FF FF 00. Without that form 255 is an ordinary count and 256 throws.
void writeCount(SwfBuffer& b, std::size_t n, bool extended) {
    if (extended && n >= 0xFF) {
        b.u8(0xFF);
        b.u16(static_cast<unsigned>(n));
    } else {
        if (n > 0xFF) throw std::runtime_error("too many styles for this tag");
        b.u8(static_cast<unsigned>(n));
    }
}

void writeStyles(SwfBuffer& b, const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines, int tagType) {
    writeCount(b, fills.size(), tagType > 2);
    for (const FillStyle& f : fills) writeFill(b, f, tagType);
    writeCount(b, lines.size(), true);
    for (const LineStyle& l : lines) {
        b.u16(static_cast<unsigned>(l.width));
        if (tagType == TAG_DEFINE_SHAPE4) {
            // These fields add up to 16 bits, two whole bytes, so what follows starts on a byte
            // boundary. A reader expects the miter limit only for join 2, and a fill takes the
            // place of the colour.
            b.ub(static_cast<std::uint32_t>(l.startCap), 2);
            b.ub(static_cast<std::uint32_t>(l.join), 2);
            b.ub(l.fill ? 1 : 0, 1);
            b.ub(l.noHScale ? 1 : 0, 1);
            b.ub(l.noVScale ? 1 : 0, 1);
            b.ub(l.pixelHinting ? 1 : 0, 1);
            b.ub(0, 5);
            b.ub(l.noClose ? 1 : 0, 1);
            b.ub(static_cast<std::uint32_t>(l.endCap), 2);
            if (l.join == 2) b.u16(static_cast<unsigned>(l.miterLimit));
            if (l.fill)
                writeFill(b, *l.fill, tagType);
            else
                b.rgba(l.color);
        } else {
            writeColor(b, l.color, tagType > 22);
        }
    }
}

// Index bits of the style group that starts at record `from`.
void groupBits(const std::vector<ShapeRecord>& recs, std::size_t from, int fillCount, int lineCount, int* fb,
               int* lb) {
    // Starting from the array sizes gives room for all styles in the group, and a larger index in
    // a record widens the field instead of being cut. Two fills and an index of 300 give 9 bits.
    // The width itself is stored in 4 bits, so an index has to fit in 15.
    int maxFill = fillCount, maxLine = lineCount;
    // The group runs through the next record carrying new styles, whose own indices use its bits.
    for (std::size_t i = from; i < recs.size(); i++) {
        if (recs[i].fill0) maxFill = std::max(maxFill, *recs[i].fill0);
        if (recs[i].fill1) maxFill = std::max(maxFill, *recs[i].fill1);
        if (recs[i].line) maxLine = std::max(maxLine, *recs[i].line);
        if (recs[i].newStyles) break;
    }
    *fb = SwfBuffer::unsignedBits(static_cast<std::uint32_t>(maxFill));
    *lb = SwfBuffer::unsignedBits(static_cast<std::uint32_t>(maxLine));
}

// An edge stores its width less 2 in four bits, so widths run from 2 to 17 and deltas from -65536
// to 65535. A delta of 30 needs 6 bits with its sign and is stored as 4.
int edgeBits(std::initializer_list<std::int32_t> values) {
    int n = std::max(2, SwfBuffer::signedBits(values));
    if (n > 17) throw std::runtime_error("edge delta beyond 16 bits");
    return n;
}

// Writes the index widths, the records, and an end mark padded to a whole byte. fb and lb belong
// to the current style group and must change at exactly the record where a reader changes them, or
// all later bits are misread.
void writeRecords(SwfBuffer& b, const std::vector<ShapeRecord>& recs, int fillCount, int lineCount, int tagType) {
    int fb = 0, lb = 0;
    groupBits(recs, 0, fillCount, lineCount, &fb, &lb);
    b.ub(static_cast<std::uint32_t>(fb), 4);
    b.ub(static_cast<std::uint32_t>(lb), 4);
    for (std::size_t i = 0; i < recs.size(); i++) {
        const ShapeRecord& r = recs[i];
        if (r.kind == ShapeRecord::STYLE) {
            // The flags run from new styles down to the move, but the values follow in the
            // opposite order: move, fill 0, fill 1, line, new styles.
            b.ub(0, 1);
            b.ub(r.newStyles ? 1 : 0, 1);
            b.ub(r.line ? 1 : 0, 1);
            b.ub(r.fill1 ? 1 : 0, 1);
            b.ub(r.fill0 ? 1 : 0, 1);
            b.ub(r.moveTo ? 1 : 0, 1);
            // Six zero bits are the end mark, so a style record with no flag set would end the
            // shape early.
            if (!r.newStyles && !r.line && !r.fill1 && !r.fill0 && !r.moveTo)
                throw std::runtime_error("a style record must change something");
            if (r.moveTo) {
                int n = SwfBuffer::signedBits({r.moveTo->first, r.moveTo->second});
                b.ub(static_cast<std::uint32_t>(n), 5);
                b.sb(r.moveTo->first, n);
                b.sb(r.moveTo->second, n);
            }
            if (r.fill0 && fb > 0) b.ub(static_cast<std::uint32_t>(*r.fill0), fb);
            if (r.fill1 && fb > 0) b.ub(static_cast<std::uint32_t>(*r.fill1), fb);
            if (r.line && lb > 0) b.ub(static_cast<std::uint32_t>(*r.line), lb);
            // The indices above used the old widths. Only after the new arrays do the widths of
            // the next group follow, computed from the records after this one.
            if (r.newStyles) {
                writeStyles(b, r.fills, r.lines, tagType);
                groupBits(recs, i + 1, static_cast<int>(r.fills.size()), static_cast<int>(r.lines.size()), &fb, &lb);
                b.ub(static_cast<std::uint32_t>(fb), 4);
                b.ub(static_cast<std::uint32_t>(lb), 4);
            }
        } else if (r.kind == ShapeRecord::STRAIGHT) {
            const int n = edgeBits({r.dx, r.dy});
            b.ub(1, 1);
            b.ub(1, 1);
            b.ub(static_cast<std::uint32_t>(n - 2), 4);
            // A slanted edge stores both deltas. A horizontal or vertical one stores a direction
            // bit and one delta: straight(30, 0) takes 14 bits, 6 of them for the 30. An edge of
            // length zero goes out as a vertical one.
            if (r.dx != 0 && r.dy != 0) {
                b.ub(1, 1);
                b.sb(r.dx, n);
                b.sb(r.dy, n);
            } else {
                b.ub(0, 1);
                b.ub(r.dx == 0 ? 1 : 0, 1);
                b.sb(r.dx == 0 ? r.dy : r.dx, n);
            }
        } else {
            // One width serves all four deltas, so the largest decides the size of the record.
            const int n = edgeBits({r.dx, r.dy, r.adx, r.ady});
            b.ub(1, 1);
            b.ub(0, 1);
            b.ub(static_cast<std::uint32_t>(n - 2), 4);
            b.sb(r.dx, n);
            b.sb(r.dy, n);
            b.sb(r.adx, n);
            b.sb(r.ady, n);
        }
    }
    b.ub(0, 6);
    b.align();
}

// Stores the start and end value of each property side by side, with alpha in all colours. Types
// without a branch get the type byte only.
void writeMorphFill(SwfBuffer& b, const MorphFill& f) {
    b.u8(static_cast<unsigned>(f.type));
    if (f.type == 0x00) {
        b.rgba(f.startColor);
        b.rgba(f.endColor);
    } else if (f.type == 0x10 || f.type == 0x12) {
        b.matrix(f.startMatrix);
        b.matrix(f.endMatrix);
        if (f.stops.size() > 15) throw std::runtime_error("a gradient holds at most 15 stops");
        b.u8(static_cast<unsigned>(f.stops.size()));
        for (const auto& [s, e] : f.stops) {
            b.u8(static_cast<unsigned>(s.ratio));
            b.rgba(s.color);
            b.u8(static_cast<unsigned>(e.ratio));
            b.rgba(e.color);
        }
    } else if (f.type == 0x40 || f.type == 0x41) {
        b.u16(static_cast<unsigned>(f.bitmapId));
        b.matrix(f.startMatrix);
        b.matrix(f.endMatrix);
    }
}

} // namespace

void writeShapeRecords(SwfBuffer& b, const std::vector<ShapeRecord>& records, int fillCount, int lineCount,
                       int tagType) {
    writeRecords(b, records, fillCount, lineCount, tagType);
}

// Throws for other tag types before anything reaches the timeline. The bounds are written as they
// stand in the shape, so fitBounds has to run beforehand.
void defineShape(Timeline& t, int id, const Shape& s, int tagType) {
    if (tagType != TAG_DEFINE_SHAPE && tagType != TAG_DEFINE_SHAPE2 && tagType != TAG_DEFINE_SHAPE3 &&
        tagType != TAG_DEFINE_SHAPE4)
        throw std::runtime_error("not a shape tag");
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.rect(s.xMin, s.xMax, s.yMin, s.yMax);
    if (tagType == TAG_DEFINE_SHAPE4) {
        // The second box is meant for the edges without their strokes. Unless exactly four values
        // are given, the shape's bounds are repeated.
        if (s.edgeBounds && s.edgeBounds->size() == 4)
            b.rect((*s.edgeBounds)[0], (*s.edgeBounds)[1], (*s.edgeBounds)[2], (*s.edgeBounds)[3]);
        else
            b.rect(s.xMin, s.xMax, s.yMin, s.yMax);
        b.u8(static_cast<unsigned>(s.shape4Flags));
    }
    writeStyles(b, s.fills, s.lines, tagType);
    writeRecords(b, s.records, static_cast<int>(s.fills.size()), static_cast<int>(s.lines.size()), tagType);
    // A short tag header holds lengths up to 62, and 63 marks the long form, hence the test.
    t.raw(tagType, b.bytes(), b.size() >= 63);
}

// The header needs the byte distance to the end shape's records, so the styles and start records
// go into a second buffer first. Any tag type other than DefineMorphShape2 is written in the older
// layout.
void defineMorph(Timeline& t, int id, const MorphShape& m, int tagType) {
    SwfBuffer head;
    head.u16(static_cast<unsigned>(id));
    head.rect(m.startBounds[0], m.startBounds[1], m.startBounds[2], m.startBounds[3]);
    head.rect(m.endBounds[0], m.endBounds[1], m.endBounds[2], m.endBounds[3]);
    if (tagType == TAG_DEFINE_MORPH_SHAPE2) {
        // The newer tag has a second pair of boxes for the edges without strokes; the same bounds
        // serve for both.
        head.rect(m.startBounds[0], m.startBounds[1], m.startBounds[2], m.startBounds[3]);
        head.rect(m.endBounds[0], m.endBounds[1], m.endBounds[2], m.endBounds[3]);
        head.u8(static_cast<unsigned>(m.flags & 3));
    }
    SwfBuffer body;
    writeCount(body, m.fills.size(), true);
    for (const MorphFill& f : m.fills) writeMorphFill(body, f);
    writeCount(body, m.lines.size(), true);
    for (const MorphLine& l : m.lines) {
        body.u16(static_cast<unsigned>(l.startWidth));
        body.u16(static_cast<unsigned>(l.endWidth));
        if (tagType == TAG_DEFINE_MORPH_SHAPE2) {
            // 2 + 2 + 1 + 11 bits make two whole bytes, and join 2 adds a miter limit of 3.0 in
            // 8.8 fixed point.
            body.ub(0, 2);
            body.ub(static_cast<std::uint32_t>(l.join), 2);
            body.ub(l.fill ? 1 : 0, 1);
            body.ub(0, 11);
            if (l.join == 2) body.u16(0x0300);
            if (l.fill) {
                writeMorphFill(body, *l.fill);
                // A filled line has no colours, so the two colour writes below must be skipped.
                continue;
            }
        }
        body.rgba(l.startColor);
        body.rgba(l.endColor);
    }
    writeRecords(body, m.startRecords, static_cast<int>(m.fills.size()), static_cast<int>(m.lines.size()), tagType);
    // Taken before the end records are added. writeRecords pads to a byte, so the size is exactly
    // where they start, counted from just after the offset field.
    const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
    // The end shape has no styles of its own, so its index widths start from counts of zero.
    writeRecords(body, m.endRecords, 0, 0, tagType);
    head.u32(offset);
    head.raw(body.bytes());
    t.raw(tagType, head.bytes(), head.size() >= 63);
}

// Eight quadratic curves of 45 degrees, clockwise with y down, so the inside is on fill side 1.
// The records are the move, the style change, then the curves; callers that edit the records rely
// on that order.
Shape ellipseShape(int cx, int cy, int rx, int ry, const FillStyle& fill, std::optional<LineStyle> line) {
    Shape s;
    s.fills.push_back(fill);
    if (line) s.lines.push_back(*line);
    const double pi = 3.14159265358979323846;
    // The tangents at both ends of a 45-degree arc meet at 1 / cos(22.5 degrees) of the radius,
    // about 1.082. For a radius of 1000 the control points lie 1082 from the centre.
    const double k = 1.0 / std::cos(pi / 8);
    auto at = [&](double a, double scale) {
        return std::make_pair(static_cast<int>(std::lround(cx + rx * scale * std::cos(a))),
                              static_cast<int>(std::lround(cy + ry * scale * std::sin(a))));
    };
    auto [x, y] = at(0, 1);
    s.move(x, y);
    s.style(std::nullopt, 1, line ? std::optional<int>(1) : std::nullopt);
    for (int i = 0; i < 8; i++) {
        auto [ctrlX, ctrlY] = at((i + 0.5) * pi / 4, k);
        auto [ax, ay] = at((i + 1) * pi / 4, 1);
        // Both deltas are taken between rounded points, so the last curve closes on the starting
        // point without drift.
        s.curve(ctrlX - x, ctrlY - y, ax - ctrlX, ay - ctrlY);
        x = ax;
        y = ay;
    }
    s.fitBounds();
    return s;
}

namespace {

// The colour moved toward another by t (0..1); the alpha stays the first one's.
Rgba mixed(Rgba a, Rgba b, double t) {
    // With t from 0 to 1 the result lies between the two channels and fits a byte: 100 moved
    // toward 255 by 0.2 gives 131.
    auto channel = [t](int x, int y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
    return Rgba{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), a.a};
}

Rgba lighter(Rgba c, double t) { return mixed(c, Rgba{255, 255, 255, c.a}, t); }
Rgba darker(Rgba c, double t) { return mixed(c, Rgba{0, 0, 0, c.a}, t); }

Rgba withAlpha(Rgba c, int alpha) {
    // Clamped before the narrowing; 300 would otherwise wrap to 44.
    c.a = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
    return c;
}

// The weights add up to 1, so the result runs from 0 for black to 1 for white. Alpha is ignored.
double luminance(Rgba c) { return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255.0; }

// Records for absolute points: edges relative to the pen, long straight edges in pieces a record
// holds (deltas of at most 16 bits and a sign).
class Pen {
public:
    // Keeps a reference, so the shape must outlive the pen. The position is the pen's own: records
    // added to the shape directly are not seen, which is harmless for style changes but calls for
    // a new move() after other edges.
    explicit Pen(Shape& s) : m_s(s) {}
    void move(long long x, long long y) {
        m_s.move(static_cast<int>(x), static_cast<int>(y));
        m_x = x;
        m_y = y;
    }
    void line(long long x, long long y) {
        const long long dx = x - m_x, dy = y - m_y;
        if (dx == 0 && dy == 0) return;
        const long long longest = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        // Rounds up: 150,000 units make three pieces of 50,000. A piece stays below the 65,535 an
        // edge record can hold.
        const long long pieces = (longest + kMaxDelta - 1) / kMaxDelta;
        const long long fromX = m_x, fromY = m_y;
        for (long long i = 1; i <= pieces; i++) {
            // Intermediate points are computed from the start of the line, not from the last
            // piece, so rounding does not build up and the final piece ends exactly on the target.
            const long long nx = fromX + dx * i / pieces, ny = fromY + dy * i / pieces;
            m_s.straight(static_cast<int>(nx - m_x), static_cast<int>(ny - m_y));
            m_x = nx;
            m_y = ny;
        }
    }
    // A quarter circle from the pen around the centre, starting at the angle (degrees, y down), as
    // two curves of 45 degrees; clockwise on the screen, or back with a sweep of -1.
    void quarter(double cx, double cy, double r, double startDegrees, int sweep = 1) {
        // A radius of 0 is a square corner: no record is added and the pen stays at the corner
        // point.
        if (r <= 0) return;
        const double pi = 3.14159265358979323846;
        const double reach = r / std::cos(pi / 8);
        for (int k = 0; k < 2; k++) {
            // From -90 degrees with a sweep of 1 the control points lie at -67.5 and -22.5 and the
            // curves end at -45 and 0. The pen must already stand at the starting angle, because
            // the first delta is measured from it.
            const double mid = (startDegrees + sweep * (45.0 * k + 22.5)) * pi / 180.0;
            const double end = (startDegrees + sweep * 45.0 * (k + 1)) * pi / 180.0;
            const long long ctrlX = std::llround(cx + reach * std::cos(mid)), ctrlY = std::llround(cy + reach * std::sin(mid));
            const long long ax = std::llround(cx + r * std::cos(end)), ay = std::llround(cy + r * std::sin(end));
            m_s.curve(static_cast<int>(ctrlX - m_x), static_cast<int>(ctrlY - m_y), static_cast<int>(ax - ctrlX),
                      static_cast<int>(ay - ctrlY));
            m_x = ax;
            m_y = ay;
        }
    }

private:
    static constexpr long long kMaxDelta = 60000;
    Shape& m_s;
    long long m_x = 0, m_y = 0;
};

// Radii of the four corners; 0 means square.
struct Corners {
    int topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
};

// A closed rounded rectangle, clockwise on the screen (y down): its inside is on fill side 1.
void roundedContour(Shape& s, long long x0, long long y0, long long x1, long long y1, const Corners& r, int fill0,
                    int fill1) {
    // Each straight side ends where the next corner's arc begins, which keeps the outline closed.
    // Callers swap the two fills to draw the same path as the edge of a hole, with the colour
    // outside it.
    Pen pen(s);
    pen.move(x0 + r.topLeft, y0);
    s.style(fill0, fill1, std::nullopt);
    pen.line(x1 - r.topRight, y0);
    pen.quarter(static_cast<double>(x1 - r.topRight), static_cast<double>(y0 + r.topRight), r.topRight, -90);
    pen.line(x1, y1 - r.bottomRight);
    pen.quarter(static_cast<double>(x1 - r.bottomRight), static_cast<double>(y1 - r.bottomRight), r.bottomRight, 0);
    pen.line(x0 + r.bottomLeft, y1);
    pen.quarter(static_cast<double>(x0 + r.bottomLeft), static_cast<double>(y1 - r.bottomLeft), r.bottomLeft, 90);
    pen.line(x0, y0 + r.topLeft);
    pen.quarter(static_cast<double>(x0 + r.topLeft), static_cast<double>(y0 + r.topLeft), r.topLeft, 180);
}

void rectangle(Shape& s, long long x0, long long y0, long long x1, long long y1, int style) {
    // Empty areas add no records, so ringPieces may pass a corner whose border is missing on one
    // side.
    if (x1 <= x0 || y1 <= y0) return;
    Pen pen(s);
    pen.move(x0, y0);
    // Fill side 0 is cleared explicitly, as a selection from an earlier contour would otherwise
    // stay in force.
    s.style(0, style, std::nullopt);
    pen.line(x1, y0);
    pen.line(x1, y1);
    pen.line(x0, y1);
    pen.line(x0, y0);
}

// A border ring of simple pieces: a strip along each side with a border and a piece at each
// corner (a quarter of a ring where the corner is rounded, else a small square). One outline with
// a hole would be tessellated into long slivers across the whole panel, which a software
// rasteriser pays for in every tile they cross. Rounded corners need inner = outer - border.
void ringPieces(Shape& s, long long w, long long h, const Corners& outer, const Corners& inner, int left, int top,
                int right, int bottom, int style) {
    // The room each corner piece takes: a rounded corner fills a box of its radius, a square one
    // the border widths. Strips start and end there, so with a radius of 100 and a width of 1000
    // the top strip runs from 100 to 900.
    const long long tlW = outer.topLeft ? outer.topLeft : left, tlH = outer.topLeft ? outer.topLeft : top;
    const long long trW = outer.topRight ? outer.topRight : right, trH = outer.topRight ? outer.topRight : top;
    const long long brW = outer.bottomRight ? outer.bottomRight : right, brH = outer.bottomRight ? outer.bottomRight : bottom;
    const long long blW = outer.bottomLeft ? outer.bottomLeft : left, blH = outer.bottomLeft ? outer.bottomLeft : bottom;
    if (top) rectangle(s, tlW, 0, w - trW, top, style);
    if (bottom) rectangle(s, blW, h - bottom, w - brW, h, style);
    if (left) rectangle(s, 0, tlH, left, h - blH, style);
    if (right) rectangle(s, w - right, trH, w, h - brH, style);
    // One pen serves all four corners. The rectangles drawn in between move the shape without this
    // pen knowing, so each rounded corner begins with its own move.
    Pen pen(s);
    // Out along the outer arc, in to the inner one, and back along it. For R = 100 and r = 80 the
    // path goes (0, 100), (100, 0), (100, 20), (20, 100) and home. R - r must equal the border or
    // the piece would not line up with the strips.
    if (const long long R = outer.topLeft, r = inner.topLeft; R) {
        pen.move(0, R);
        s.style(0, style, std::nullopt);
        pen.quarter(static_cast<double>(R), static_cast<double>(R), static_cast<double>(R), 180);
        pen.line(R, R - r);
        pen.quarter(static_cast<double>(R), static_cast<double>(R), static_cast<double>(r), 270, -1);
        pen.line(0, R);
    } else {
        // Adds nothing when either adjoining side has no border, since the strip of the other side
        // then reaches the corner.
        rectangle(s, 0, 0, left, top, style);
    }
    if (const long long R = outer.topRight, r = inner.topRight; R) {
        pen.move(w - R, 0);
        s.style(0, style, std::nullopt);
        pen.quarter(static_cast<double>(w - R), static_cast<double>(R), static_cast<double>(R), -90);
        pen.line(w - R + r, R);
        pen.quarter(static_cast<double>(w - R), static_cast<double>(R), static_cast<double>(r), 0, -1);
        pen.line(w - R, 0);
    } else {
        rectangle(s, w - right, 0, w, top, style);
    }
    if (const long long R = outer.bottomRight, r = inner.bottomRight; R) {
        pen.move(w, h - R);
        s.style(0, style, std::nullopt);
        pen.quarter(static_cast<double>(w - R), static_cast<double>(h - R), static_cast<double>(R), 0);
        pen.line(w - R, h - R + r);
        pen.quarter(static_cast<double>(w - R), static_cast<double>(h - R), static_cast<double>(r), 90, -1);
        pen.line(w, h - R);
    } else {
        rectangle(s, w - right, h - bottom, w, h, style);
    }
    if (const long long R = outer.bottomLeft, r = inner.bottomLeft; R) {
        pen.move(R, h);
        s.style(0, style, std::nullopt);
        pen.quarter(static_cast<double>(R), static_cast<double>(h - R), static_cast<double>(R), 90);
        pen.line(R - r, h - R);
        pen.quarter(static_cast<double>(R), static_cast<double>(h - R), static_cast<double>(r), 180, -1);
        pen.line(R, h);
    } else {
        rectangle(s, 0, h - bottom, left, h, style);
    }
}

} // namespace

// A white ring for faces of luminance below 0.6 and a dark blue one for brighter faces, both
// opaque. Grey 200 has luminance 0.78 and gets the dark ring.
Rgba focusRingColour(Rgba base) {
    return luminance(base) < 0.6 ? Rgba{255, 255, 255, 255} : Rgba{0x18, 0x28, 0x48, 255};
}

// Draws a border ring and up to three colour bands inside it, all in one shape with solid fills. A
// side set in `edges` gets no border, and both corners on it are square.
Shape panelShape(int w, int h, Rgba base, PanelLook look, int radius, int border, PanelEdges edges) {
    // Sizes are raised to 1 before the radius is limited, so the upper limit of that clamp cannot
    // be negative.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (look == PanelLook::Over) border *= 2;
    border = std::max(border, 0);
    // Half the shorter side is the most that two corners can share. The cap of 20000 also keeps
    // the arcs within an edge record's range, as the pen splits straight lines but not curves.
    radius = std::clamp(radius, 0, std::min({w / 2, h / 2, 20000}));

    // The ring's colour, then the bands from the top: their colours and where each ends (a share
    // of the inside's height).
    Rgba ring;
    std::vector<std::pair<Rgba, double>> bands;
    // The ring is a little more opaque than the face: an alpha of 128 gives 176, and 208 or more
    // gives 255.
    const int ringAlpha = std::min(255, base.a + 48);
    switch (look) {
    case PanelLook::Panel:
        ring = withAlpha(lighter(base, 0.30), ringAlpha);
        bands = {{lighter(base, 0.08), 0.5}, {base, 0.8}, {darker(base, 0.14), 1.0}};
        break;
    case PanelLook::Up:
        ring = withAlpha(darker(base, 0.40), ringAlpha);
        bands = {{lighter(base, 0.20), 0.5}, {base, 0.8}, {darker(base, 0.25), 1.0}};
        break;
    case PanelLook::Over:
        // Opaque whatever the face: the focus shows on a see-through (locked) button as well.
        ring = focusRingColour(base);
        // A little lighter than at rest: the ring shows the focus, and a white caption stays readable.
        bands = {{lighter(base, 0.30), 0.5}, {lighter(base, 0.12), 0.8}, {darker(base, 0.10), 1.0}};
        break;
    case PanelLook::Down:
        ring = withAlpha(darker(base, 0.60), ringAlpha);
        // The shading is reversed here: darkest at the top and close to the base colour at the
        // bottom, where the raised look goes from light to dark.
        bands = {{darker(base, 0.36), 0.5}, {darker(base, 0.18), 0.8}, {darker(base, 0.06), 1.0}};
        break;
    }

    const Corners outer{!edges.left && !edges.top ? radius : 0, !edges.right && !edges.top ? radius : 0,
                        !edges.right && !edges.bottom ? radius : 0, !edges.left && !edges.bottom ? radius : 0};
    const int insetLeft = edges.left ? 0 : border, insetTop = edges.top ? 0 : border;
    const int insetRight = edges.right ? 0 : border, insetBottom = edges.bottom ? 0 : border;
    // The ring is dropped when less than one unit would be left inside it or no side has a border.
    // The face then covers the whole panel.
    const bool withRing = border > 0 && w - insetLeft - insetRight >= 1 && h - insetTop - insetBottom >= 1 &&
                          (insetLeft || insetTop || insetRight || insetBottom);
    long long x0 = 0, y0 = 0, x1 = w, y1 = h;
    Corners inner = outer;
    if (withRing) {
        x0 = insetLeft;
        y0 = insetTop;
        x1 = w - insetRight;
        y1 = h - insetBottom;
        const int innerMost = static_cast<int>(std::min(x1 - x0, y1 - y0) / 2);
        // An inner corner shares its centre with the outer one, so its radius is smaller by the
        // border: 100 with a border of 20 gives 80, and 10 with 20 gives 0.
        auto in = [&](int r) { return std::clamp(r - border, 0, innerMost); };
        inner = Corners{outer.topLeft ? in(outer.topLeft) : 0, outer.topRight ? in(outer.topRight) : 0,
                        outer.bottomRight ? in(outer.bottomRight) : 0, outer.bottomLeft ? in(outer.bottomLeft) : 0};
    }

    // Solid fills only: the menu layer draws them all from one texture in one batch.
    Shape s;
    // The ring's fill is added even when no ring is drawn, so the bands start at style 2 in both
    // cases.
    s.fills.push_back(FillStyle::solid(ring));
    if (withRing) {
        // True for a square corner or an inner radius exactly one border smaller. A radius that
        // was clamped fails, and ringPieces could not join its arcs to the strips.
        const auto concentric = [&](int R, int r) { return R == 0 || (R > border && r == R - border); };
        if (concentric(outer.topLeft, inner.topLeft) && concentric(outer.topRight, inner.topRight) &&
            concentric(outer.bottomRight, inner.bottomRight) && concentric(outer.bottomLeft, inner.bottomLeft)) {
            ringPieces(s, w, h, outer, inner, insetLeft, insetTop, insetRight, insetBottom, 1);
        } else {
            // Corners about as small as the border: the ring as one outline around a hole.
            roundedContour(s, 0, 0, w, h, outer, 0, 1);
            // Runs the same way round as the outer contour with the fills swapped, so the ring's
            // colour ends here and the bands fill what is left.
            roundedContour(s, x0, y0, x1, y1, inner, 1, 0);
        }
    }
    // Band edges lie where the sides are straight, below the upper corners and above the lower ones.
    const long long top = y0 + std::max(inner.topLeft, inner.topRight);
    const long long bottom = y1 - std::max(inner.bottomLeft, inner.bottomRight);
    std::vector<long long> ends;
    std::vector<Rgba> colours;
    for (const auto& [colour, share] : bands) {
        // For an inside of 0 to 200 with corners of 80, bands may end between 80 and 120: the
        // shares 0.5 and 0.8 give 100 and 160, and the second is pulled back to 120. The last band
        // ends exactly at the lower side.
        long long end = share >= 1.0 ? y1 : std::clamp(y0 + std::llround((y1 - y0) * share), top, bottom);
        // A band squeezed to no height is left out with its colour. In a panel with fully round
        // ends, the first two bands both end at the middle and the second one goes.
        if (!ends.empty() && end <= ends.back()) continue;
        // Rounding can push a band onto the edge of a tiny panel. At a height of 1 the first two
        // bands end at 1 and are dropped, and the last one fills the inside alone.
        if (share < 1.0 && (end <= y0 || end >= y1)) continue;
        ends.push_back(end);
        colours.push_back(colour);
    }
    long long from = y0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        s.fills.push_back(FillStyle::solid(colours[i]));
        // Indices count from 1, so the size after adding is the index of the fill just added.
        const int style = static_cast<int>(s.fills.size());
        const bool first = i == 0, last = i + 1 == ends.size();
        const long long to = ends[i];
        Pen pen(s);
        // A single band has all four corners. With several, the first takes the upper corners, the
        // last the lower ones, and those between are plain boxes, which works because band edges
        // lie clear of the corners.
        if (first && last) {
            roundedContour(s, x0, y0, x1, y1, inner, 0, style);
        } else if (first) {
            pen.move(x0 + inner.topLeft, y0);
            s.style(0, style, std::nullopt);
            pen.line(x1 - inner.topRight, y0);
            pen.quarter(static_cast<double>(x1 - inner.topRight), static_cast<double>(y0 + inner.topRight), inner.topRight, -90);
            // Where the band ends right at the corner's arc this line has no length, and the pen
            // leaves it out.
            pen.line(x1, to);
            pen.line(x0, to);
            pen.line(x0, y0 + inner.topLeft);
            pen.quarter(static_cast<double>(x0 + inner.topLeft), static_cast<double>(y0 + inner.topLeft), inner.topLeft, 180);
        } else if (last) {
            pen.move(x0, from);
            s.style(0, style, std::nullopt);
            pen.line(x1, from);
            pen.line(x1, y1 - inner.bottomRight);
            pen.quarter(static_cast<double>(x1 - inner.bottomRight), static_cast<double>(y1 - inner.bottomRight),
                        inner.bottomRight, 0);
            pen.line(x0 + inner.bottomLeft, y1);
            pen.quarter(static_cast<double>(x0 + inner.bottomLeft), static_cast<double>(y1 - inner.bottomLeft),
                        inner.bottomLeft, 90);
            pen.line(x0, from);
        } else {
            pen.move(x0, from);
            s.style(0, style, std::nullopt);
            pen.line(x1, from);
            pen.line(x1, to);
            pen.line(x0, to);
            pen.line(x0, from);
        }
        // The next band starts on the very line where this one ended, so there is neither a gap
        // nor an overlap.
        from = to;
    }
    // The shape has no line styles, so nothing is padded and the box is the panel itself.
    s.fitBounds();
    return s;
}

} // namespace qxtools::swf
