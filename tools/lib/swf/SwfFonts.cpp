/*
 * Turns font, static text and bitmap font descriptions into bytes, as SWF tags or as a separate
 * big-endian glyph file. The tag writers fill a local SwfBuffer and hand it to Timeline::raw, so
 * tags lie in the movie in the order of the calls. Offset tables stand before the data they point
 * to, so glyph shapes and pixel records are encoded first to learn their sizes. The two seed
 * functions run these writers on small fixed inputs, and some of their results carry wrong
 * offsets, counts or lengths.
 */
#include "swf/SwfFonts.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace qxtools::swf {

namespace {

// Each glyph gets a buffer of its own, so its size in bytes is known before the offset table is
// written and the shape can be appended whole.
std::vector<std::uint8_t> glyphShape(const FontGlyph& g, int shapeTag) {
    SwfBuffer b;
    writeShapeRecords(b, g.records, 1, 0, shapeTag);
    return b.bytes();
}

// The wide argument has to agree with the wide-codes flag in the same tag, because a reader takes
// the size of each code from that flag.
void writeCode(SwfBuffer& b, int code, bool wide) { wide ? b.u16(static_cast<unsigned>(code)) : b.u8(static_cast<unsigned>(code)); }

// Most significant byte first, unlike the little-endian SWF fields: 44 becomes 00 00 00 2C.
void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Copies the word as it lies in memory, without the byte swap of be32. On a little-endian host
// 0xFF102030 is stored as 30 20 10 FF.
void pixel(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}

} // namespace

// The tag is added only once its body is complete, so the throw for a wrong tagType leaves the
// timeline unchanged. Shapes, codes and advances all follow the order of f.glyphs, and text
// records refer to glyphs by that index.
void defineFontFull(Timeline& t, int id, const FontDesc& f, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    if (tagType == TAG_DEFINE_FONT) {
        std::vector<std::vector<std::uint8_t>> shapes;
        for (const auto& g : f.glyphs) shapes.push_back(glyphShape(g, TAG_DEFINE_SHAPE));
        // Offsets count from the start of the offset table, so the first equals the table's size.
        // Three glyphs, the first two of 20 and 24 bytes, give 6, 26 and 50.
        std::uint32_t offset = static_cast<std::uint32_t>(2 * shapes.size());
        for (const auto& s : shapes) {
            b.u16(offset);
            offset += static_cast<std::uint32_t>(s.size());
        }
        for (const auto& s : shapes) b.raw(s);
        // The last argument asks for the long tag header even where the body would fit the short
        // one.
        t.raw(tagType, b.bytes(), true);
        return;
    }
    if (tagType != TAG_DEFINE_FONT2 && tagType != TAG_DEFINE_FONT3) throw std::runtime_error("not a font tag");
    // Readers size the later tables by these bits: 0x08 means four-byte offsets, 0x04 two-byte
    // codes, and 0x80 announces the layout block. A plain wide font with layout gives 0x8C.
    b.u8((f.layout ? 0x80u : 0u) | (f.wideOffsets ? 0x08u : 0u) | (f.wideCodes ? 0x04u : 0u) |
         (f.italic ? 0x02u : 0u) | (f.bold ? 0x01u : 0u));
    b.u8(1); // language
    // The length is a count of bytes, not characters, and must fit in one byte.
    b.u8(static_cast<unsigned>(f.name.size()));
    b.raw(f.name.data(), f.name.size());
    b.u16(static_cast<unsigned>(f.glyphs.size()));
    std::vector<std::vector<std::uint8_t>> shapes;
    for (const auto& g : f.glyphs) shapes.push_back(glyphShape(g, TAG_DEFINE_SHAPE2));
    const std::uint32_t width = f.wideOffsets ? 4 : 2;
    // The table has one entry more than there are glyphs, for the code table. Three glyphs start
    // at 8 with narrow offsets and at 16 with wide ones.
    std::uint32_t offset = static_cast<std::uint32_t>(width * (shapes.size() + 1));
    for (const auto& s : shapes) {
        f.wideOffsets ? b.u32(offset) : b.u16(offset);
        offset += static_cast<std::uint32_t>(s.size());
    }
    // After the loop, offset points just past the last shape, where the codes begin. An override
    // changes only this number; the codes stay where they are.
    const std::uint32_t codeTable = f.codeTableOffset.value_or(offset);
    f.wideOffsets ? b.u32(codeTable) : b.u16(codeTable);
    for (const auto& s : shapes) b.raw(s);
    for (const auto& g : f.glyphs) writeCode(b, g.code, f.wideCodes);
    if (f.layout) {
        b.s16(f.ascent);
        b.s16(f.descent);
        b.s16(f.leading);
        for (const auto& g : f.glyphs) b.s16(g.advance);
        // An empty rectangle per glyph fills the bounds table. Without it a reader would take the
        // kerning data for bounds.
        for (std::size_t i = 0; i < f.glyphs.size(); i++) b.rect(0, 0, 0, 0);
        b.u16(static_cast<unsigned>(f.kerning.size()));
        for (const auto& k : f.kerning) {
            writeCode(b, k.code1, f.wideCodes);
            writeCode(b, k.code2, f.wideCodes);
            b.s16(k.adjustment);
        }
    }
    t.raw(tagType, b.bytes(), true);
}

void defineFontInfoFull(Timeline& t, int id, const FontDesc& f, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(static_cast<unsigned>(f.name.size()));
    b.raw(f.name.data(), f.name.size());
    // The style bits sit elsewhere than in DefineFont2: italic is 0x04 and bold 0x02 here, against
    // 0x02 and 0x01 there.
    b.u8((f.italic ? 0x04u : 0u) | (f.bold ? 0x02u : 0u) | (f.wideCodes ? 0x01u : 0u));
    if (tagType == TAG_DEFINE_FONT_INFO2) b.u8(1);
    for (const auto& g : f.glyphs) writeCode(b, g.code, f.wideCodes);
    t.raw(tagType, b.bytes());
}

// The number of zones is not written, as readers take it from the font, so zones needs one entry
// per glyph. An empty entry still writes its zero count and mask byte.
void defineFontAlignZonesFull(Timeline& t, int id, int csmHint, const std::vector<AlignZone>& zones) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    // The hint fills the top two bits, so 2 is written as 0x80.
    b.u8((static_cast<unsigned>(csmHint) & 3u) << 6);
    for (const auto& z : zones) {
        b.u8(static_cast<unsigned>(z.entries.size()));
        for (const auto& [c, r] : z.entries) {
            b.half(c);
            b.half(r);
        }
        b.u8((z.yMask ? 0x02u : 0u) | (z.xMask ? 0x01u : 0u));
    }
    t.raw(TAG_DEFINE_FONT_ALIGN_ZONES, b.bytes());
}

void defineTextRecords(Timeline& t, int id, int xMin, int xMax, int yMin, int yMax, const Matrix& matrix,
                       const std::vector<TextRecord>& records, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.rect(xMin, xMax, yMin, yMax);
    b.matrix(matrix);
    // The bit widths are stated once, ahead of the records, so a first pass over all glyphs must
    // find the largest index and the widest advance.
    std::uint32_t maxIndex = 0;
    std::vector<std::int32_t> advances;
    for (const auto& r : records)
        for (const auto& [index, advance] : r.glyphs) {
            maxIndex = std::max(maxIndex, static_cast<std::uint32_t>(index));
            advances.push_back(advance);
        }
    const int glyphBits = std::max(1, SwfBuffer::unsignedBits(maxIndex));
    int advanceBits = 1;
    for (std::int32_t a : advances) advanceBits = std::max(advanceBits, SwfBuffer::signedBits({a}));
    b.u8(static_cast<unsigned>(glyphBits));
    b.u8(static_cast<unsigned>(advanceBits));
    for (const auto& r : records) {
        // Bit 0x80 marks a record, so even one without optional fields differs from the zero byte
        // that ends the text. Font, color, x and y together give 0x8F; y alone gives 0x82.
        b.u8(0x80u | (r.fontId ? 0x08u : 0u) | (r.color ? 0x04u : 0u) | (r.y ? 0x02u : 0u) | (r.x ? 0x01u : 0u));
        if (r.fontId) b.u16(static_cast<unsigned>(*r.fontId));
        if (r.color) tagType == TAG_DEFINE_TEXT ? b.rgb(*r.color) : b.rgba(*r.color);
        if (r.x) b.s16(*r.x);
        if (r.y) b.s16(*r.y);
        // The height has no flag of its own: it goes with the font id but is stored after the
        // offsets.
        if (r.fontId) b.u16(static_cast<unsigned>(r.height));
        b.u8(static_cast<unsigned>(r.glyphs.size()));
        for (const auto& [index, advance] : r.glyphs) {
            b.ub(static_cast<std::uint32_t>(index), glyphBits);
            b.sb(advance, advanceBits);
        }
        // Glyph entries are packed bits, while the next record's flags must start on a whole byte.
        b.align();
    }
    b.u8(0);
    t.raw(tagType, b.bytes(), true);
}

std::vector<std::uint8_t> writeBitmapFont(const BitmapFontDesc& f) {
    std::vector<std::uint8_t> records;
    std::vector<std::uint32_t> offsets;
    // Offsets count from the start of the file: 12 zero bytes, seven words and one offset per
    // glyph plus an end offset make 44 + 4 * n, or 64 for five glyphs.
    const std::uint32_t header = static_cast<std::uint32_t>(44 + 4 * f.glyphs.size());
    const std::size_t cell = static_cast<std::size_t>(f.cellWidth) * f.cellHeight;
    for (const auto& g : f.glyphs) {
        offsets.push_back(header + static_cast<std::uint32_t>(records.size()));
        // An absent glyph has taken its offset but adds no bytes, so the next offset is the same
        // and its record has length zero.
        if (!g.present) continue;
        records.push_back(static_cast<std::uint8_t>(g.left >> 8));
        records.push_back(static_cast<std::uint8_t>(g.left));
        records.push_back(static_cast<std::uint8_t>(g.right >> 8));
        records.push_back(static_cast<std::uint8_t>(g.right));
        std::vector<std::uint32_t> px = g.pixels;
        // Pads with zero words or cuts, so that the packets of a glyph unpack to exactly one cell.
        px.resize(cell, 0);
        std::size_t i = 0;
        while (i < px.size()) {
            std::size_t run = 1;
            while (i + run < px.size() && px[i + run] == px[i] && run < 128) run++;
            if (run >= 2) {
                // The low seven bits hold the run less one, hence the limit of 128. A cell of 1600
                // equal pixels becomes twelve packets of 0xFF and one of 0xBF for the last 64.
                records.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
                pixel(records, px[i]);
                i += run;
                continue;
            }
            // The literal stops before a pixel that equals its successor, leaving that pair to a
            // repeat packet. A B C C gives 0x01 with A and B, then 0x81 with C.
            std::size_t n = 1;
            while (i + n < px.size() && n < 128 && !(i + n + 1 < px.size() && px[i + n] == px[i + n + 1])) n++;
            records.push_back(static_cast<std::uint8_t>(n - 1));
            for (std::size_t j = 0; j < n; j++) pixel(records, px[i + j]);
            i += n;
        }
    }
    // The extra entry gives the end of the last record, which has no following glyph to mark it.
    offsets.push_back(header + static_cast<std::uint32_t>(records.size()));
    std::vector<std::uint8_t> out(12, 0);
    be32(out, static_cast<std::uint32_t>(f.glyphs.size()));
    be32(out, static_cast<std::uint32_t>(f.cellWidth));
    be32(out, static_cast<std::uint32_t>(f.cellHeight));
    be32(out, static_cast<std::uint32_t>(f.baseline));
    be32(out, static_cast<std::uint32_t>(f.sizeValue));
    be32(out, static_cast<std::uint32_t>(f.advanceBase));
    be32(out, static_cast<std::uint32_t>(f.firstCode));
    for (std::uint32_t o : offsets) be32(out, o);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

} // namespace qxtools::swf

namespace qxtools::swf {

namespace {

std::vector<ShapeRecord> boxGlyph(int w) {
    Shape s;
    // The steps are relative and sum to zero, so the outline closes. The right side is a curve in
    // two halves of w / 2, which needs an even w.
    s.move(0, -w).style(1, std::nullopt, std::nullopt).straight(w, 0).curve(0, w / 2, 0, w / 2).straight(-w, 0).straight(0, -w);
    return s.records;
}

FontDesc seedFont(bool wide) {
    FontDesc f;
    f.name = "DejaVu Sans";
    f.wideCodes = wide;
    f.wideOffsets = wide;
    f.layout = true;
    f.ascent = 800;
    f.descent = 200;
    f.leading = 20;
    // The third code needs two bytes only in the wide font. The seed texts use glyph indexes 0 to
    // 2, so three glyphs must stay here.
    f.glyphs = {{'A', boxGlyph(400), 500}, {'b', boxGlyph(300), 400}, {wide ? 0x4E2D : '!', boxGlyph(200), 300}};
    f.kerning = {{'A', 'b', -40}};
    return f;
}

} // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fontTextSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    auto movie = [&](const std::string& name, const std::function<void(Movie&)>& body) {
        Movie mv;
        body(mv);
        mv.showFrame();
        mv.end();
        seeds.push_back({name, mv.build(false)});
    };
    auto text = [](Movie& mv, int fontId, int tagType) {
        TextRecord a;
        a.fontId = fontId;
        a.height = 240;
        a.color = Rgba{200, 10, 10, 255};
        a.x = 40;
        a.y = 300;
        a.glyphs = {{0, 300}, {1, 250}, {2, 200}};
        TextRecord b;
        b.y = 600;
        // This record names no font, so it goes on with the font and height of the record before
        // it.
        b.glyphs = {{2, 100}, {0, 100}};
        defineTextRecords(mv, 20, 0, 2000, 0, 800, Matrix{}, {a, b}, tagType);
        mv.placeObject(20, 1, Matrix{});
    };
    movie("font2_text.swf", [&](Movie& mv) {
        defineFontFull(mv, 1, seedFont(false), TAG_DEFINE_FONT2);
        text(mv, 1, TAG_DEFINE_TEXT);
    });
    movie("font3_zones_text2.swf", [&](Movie& mv) {
        defineFontFull(mv, 1, seedFont(true), TAG_DEFINE_FONT3);
        defineFontAlignZonesFull(mv, 1, 2, {{{{0, 10}, {5, 5}}, true, true}, {}, {{{1, 1}}, false, true}});
        text(mv, 1, TAG_DEFINE_TEXT2);
    });
    movie("font1_info.swf", [&](Movie& mv) {
        defineFontFull(mv, 1, seedFont(false), TAG_DEFINE_FONT);
        defineFontInfoFull(mv, 1, seedFont(false), TAG_DEFINE_FONT_INFO2);
        text(mv, 1, TAG_DEFINE_TEXT);
    });
    movie("font_bad_code_table.swf", [&](Movie& mv) {
        FontDesc f = seedFont(false);
        // With three glyphs and narrow offsets the table takes 8 bytes, so 7 points into the table
        // itself.
        f.codeTableOffset = 7;
        defineFontFull(mv, 1, f, TAG_DEFINE_FONT2);
        text(mv, 1, TAG_DEFINE_TEXT);
    });
    movie("text_undefined_font.swf", [&](Movie& mv) { text(mv, 9, TAG_DEFINE_TEXT2); });
    return seeds;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bitmapFontSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    BitmapFontDesc d;
    d.cellWidth = 6;
    d.cellHeight = 5;
    d.firstCode = 48;
    for (int i = 0; i < 5; i++) {
        BitmapGlyph g;
        g.present = i != 2;
        g.left = i;
        g.right = 5 - i;
        // Neighbouring pixels always differ here, so each present glyph is one literal packet of
        // 30 pixels: 4 + 1 + 120 = 125 bytes.
        for (int p = 0; p < 30; p++) g.pixels.push_back(p % (i + 2) == 0 ? 0xFF102030u : static_cast<std::uint32_t>(p * 0x01010101u));
        d.glyphs.push_back(g);
    }
    const std::vector<std::uint8_t> plain = writeBitmapFont(d);
    seeds.push_back({"plain.fnt", plain});
    BitmapFontDesc big = d;
    big.cellWidth = 40;
    big.cellHeight = 40;
    for (auto& g : big.glyphs) g.pixels.assign(1600, 0xFF000000u);
    seeds.push_back({"long_runs.fnt", writeBitmapFont(big)});
    std::vector<std::uint8_t> cut = plain;
    // The lost bytes belong to the last glyph's pixels, while the end offset still names the full
    // length.
    cut.resize(cut.size() - 17);
    seeds.push_back({"cut_records.fnt", cut});
    std::vector<std::uint8_t> count = plain;
    // Byte 12 is the top byte of the glyph count, so 5 becomes 0x7F000005.
    count[12] = 0x7F;
    seeds.push_back({"huge_count.fnt", count});
    std::vector<std::uint8_t> offsets = plain;
    // Bytes 47 and 51 are the low bytes of the second and third offsets, which turn from 189 and
    // 314 into 232 and 511.
    offsets[47] ^= 0x55;
    offsets[51] = 0xFF;
    seeds.push_back({"bad_offsets.fnt", offsets});
    // A side of 0 beside a huge other side: the area alone looks small.
    auto withCell = [&](std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> f = plain;
        for (int i = 0; i < 4; i++) {
            // Width lies at bytes 16 to 19 and height at 20 to 23, both big-endian.
            f[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
            f[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
        }
        return f;
    };
    seeds.push_back({"zero_height_wide.fnt", withCell(671088640u, 0)});
    seeds.push_back({"zero_width_tall.fnt", withCell(0, 0x7FFFFFFFu)});
    seeds.push_back({"side_past_limit.fnt", withCell(4096, 4)});
    return seeds;
}

} // namespace qxtools::swf
