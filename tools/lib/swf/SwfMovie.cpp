/*
 * Builds SWF files in memory. The Timeline methods that add a tag encode its body in a local
 * SwfBuffer or take it ready-made, and raw appends it to m_tags, so the order of calls is the
 * order in the file. serializeTags puts the tag headers before the bodies, both for a sprite
 * nested in a DefineSprite body and for the main movie, where Movie::build adds the file header.
 * Frame and end tags are not added on their own, so the caller has to call showFrame and end on
 * the movie and on each sprite. tagSpans and compressWithLength work on finished, uncompressed
 * files instead.
 */
#include "swf/SwfMovie.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qxtools::swf {

std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data) {
    // compress2 reads size as the room in out and overwrites it with the length used.
    // compressBound gives the worst case, so the buffer is large enough and is cut down
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

// Lists the top-level tags of an uncompressed file. Tags inside a sprite are part of its body and
// are not listed, and an End tag does not stop the walk. The last span may reach past the end of
// the file, since a declared length is recorded as it stands.
std::vector<TagSpan> tagSpans(const std::vector<std::uint8_t>& file) {
    std::vector<TagSpan> tags;
    // Byte 8, the first one after the fixed header, is read next.
    if (file.size() < 9) return tags;
    const int bits = file[8] >> 3;
    // The frame rectangle is a five-bit width and four fields of that width, rounded up to whole
    // bytes; four bytes of frame rate and frame count follow. With 15-bit fields that is 9 bytes,
    // so the first tag is at 8 + 9 + 4 = 21.
    std::size_t at = 8 + static_cast<std::size_t>((5 + 4 * bits + 7) / 8) + 4;
    while (at + 2 <= file.size()) {
        // The type is in the upper ten bits and a short length in the lower six: bytes 43 02 make
        // 0x0243, type 9 with 3 bytes of body.
        const unsigned code = file[at] | (file[at + 1] << 8);
        TagSpan t;
        t.type = static_cast<int>(code >> 6);
        t.offset = at;
        t.length = code & 0x3F;
        t.bodyOffset = at + 2;
        // 0x3F is no length but a mark that a four-byte length follows.
        if (t.length == 0x3F) {
            if (at + 6 > file.size()) break;
            t.length = file[at + 2] | (file[at + 3] << 8) | (file[at + 4] << 16) |
                       (static_cast<std::uint32_t>(file[at + 5]) << 24);
            t.bodyOffset = at + 6;
        }
        tags.push_back(t);
        at = t.bodyOffset + t.length;
    }
    return tags;
}

// Only the part after the first 8 bytes is compressed. The version byte is kept, and the length
// field takes declared as given, whether or not it matches the data.
std::vector<std::uint8_t> compressWithLength(const std::vector<std::uint8_t>& plainFile, std::uint32_t declared) {
    if (plainFile.size() < 8) throw std::runtime_error("not a movie file");
    std::vector<std::uint8_t> file(plainFile.begin(), plainFile.begin() + 8);
    file[0] = 'C';
    for (int i = 0; i < 4; i++) file[4 + i] = static_cast<std::uint8_t>(declared >> (8 * i));
    const std::vector<std::uint8_t> body = zlibCompress(std::vector<std::uint8_t>(plainFile.begin() + 8, plainFile.end()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Counts this timeline's own tags only; the frames of a sprite are hidden in the body of its
// DefineSprite tag.
int Timeline::showFrameCount() const {
    int n = 0;
    for (const Tag& t : m_tags)
        if (t.type == TAG_SHOW_FRAME) n++;
    return n;
}

// longForm is only stored here; serializeTags acts on it when the header is written.
void Timeline::raw(int type, std::vector<std::uint8_t> body, bool longForm) {
    m_tags.push_back(Tag{type, std::move(body), longForm});
}

void Timeline::showFrame() { raw(TAG_SHOW_FRAME, {}); }

void Timeline::end() { raw(TAG_END, {}); }

void Timeline::setBackgroundColor(Rgba color) {
    SwfBuffer b;
    b.rgb(color);
    raw(TAG_SET_BACKGROUND_COLOR, b.bytes());
}

void Timeline::frameLabel(const std::string& name) {
    SwfBuffer b;
    b.zstring(name);
    raw(TAG_FRAME_LABEL, b.bytes());
}

// Writes a filled rectangle with an optional outline: bounds, one fill style, at most one line
// style, then a bit-packed path that starts and ends at (xMin, yMin).
void Timeline::defineShapeRect(int id, const ShapeRect& s, int tagType) {
    // Relies on the numeric order of the shape tags: from DefineShape3 on, colors carry alpha.
    const bool alpha = tagType >= TAG_DEFINE_SHAPE3;
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    // A stroke is centred on its edge, so half of it lies outside the rectangle: a width of 20
    // widens the bounds by 10 on each side. The edge bounds of DefineShape4 leave the stroke out.
    int pad = s.line ? s.lineWidth / 2 : 0;
    b.rect(s.xMin - pad, s.xMax + pad, s.yMin - pad, s.yMax + pad);
    if (tagType == TAG_DEFINE_SHAPE4) {
        b.rect(s.xMin, s.xMax, s.yMin, s.yMax); // edge bounds
        b.u8(0);                                // flags
    }
    // Fill styles: one solid fill.
    b.u8(1);
    b.u8(0x00);
    alpha ? b.rgba(s.fill) : b.rgb(s.fill);
    // Line styles.
    b.u8(s.line ? 1 : 0);
    if (s.line) {
        b.u16(static_cast<unsigned>(s.lineWidth));
        // DefineShape4 has 16 bits of line flags between width and color; the older tags go
        // straight to the color.
        if (tagType == TAG_DEFINE_SHAPE4) {
            b.ub(0, 2);  // start cap
            b.ub(0, 2);  // join
            b.ub(0, 1);  // has fill
            b.ub(0, 1);  // no h scale
            b.ub(0, 1);  // no v scale
            b.ub(0, 1);  // pixel hinting
            b.ub(0, 5);  // reserved
            b.ub(0, 1);  // no close
            b.ub(0, 2);  // end cap
            b.align();
        }
        alpha ? b.rgba(*s.line) : b.rgb(*s.line);
    }
    // Style indexes are 1 at most, so one bit is enough. Without a line the width is 0, and the
    // line index has to be left out further down.
    const int fillBits = 1, lineBits = s.line ? 1 : 0;
    b.ub(fillBits, 4);
    b.ub(static_cast<std::uint32_t>(lineBits), 4);
    // Style change: move to (xMin, yMin), fill style 1, line style.
    b.ub(0, 1);
    b.ub(0, 1);                 // new styles
    b.ub(s.line ? 1 : 0, 1);    // line style
    b.ub(1, 1);                 // fill style 1
    b.ub(0, 1);                 // fill style 0
    b.ub(1, 1);                 // move to
    // Both coordinates share one width, so it is taken from the wider of the two.
    int mb = SwfBuffer::signedBits({s.xMin, s.yMin});
    b.ub(static_cast<std::uint32_t>(mb), 5);
    b.sb(s.xMin, mb);
    b.sb(s.yMin, mb);
    b.ub(1, fillBits);
    // The values follow the order move, fill style, line style, although the line flag comes
    // before the fill flag above.
    if (s.line) b.ub(1, lineBits);
    // Four straight edges (horizontal / vertical lines).
    auto straight = [&b](bool vertical, int delta) {
        int n = SwfBuffer::signedBits({delta});
        // The file stores the width less two, so two bits are the least it can express, even for a
        // side of length 0. The field has four bits, so a delta may need at most 17.
        if (n < 2) n = 2;
        b.ub(1, 1); // edge
        b.ub(1, 1); // straight
        b.ub(static_cast<std::uint32_t>(n - 2), 4);
        b.ub(0, 1); // not a general line
        b.ub(vertical ? 1 : 0, 1);
        b.sb(delta, n);
    };
    // Right, down, left and up again: the deltas cancel out, which closes the path.
    straight(false, s.xMax - s.xMin);
    straight(true, s.yMax - s.yMin);
    straight(false, s.xMin - s.xMax);
    straight(true, s.yMin - s.yMax);
    b.ub(0, 6); // end of shape
    b.align();
    raw(tagType, b.bytes());
}

namespace {

// A filter has no length field, so a reader finds the next one only by knowing the exact layout
// for this type. One field too many or too few would shift the rest of the tag.
void writeFilter(SwfBuffer& b, const Filter& f) {
    // Signed 8.8 fixed point: 1.5 is written as 384.
    auto fixed8 = [&b](double v) { b.s16(static_cast<int>(std::lround(v * 256.0))); };
    auto flags = [&b, &f](int passBits) {
        // The three switches take the top bits and the passes the low ones. With four pass bits,
        // 0x10 stays clear because those filter types use it as another flag. Knockout with 3
        // passes and no other switch gives 0x43.
        unsigned v = (f.inner ? 0x80u : 0u) | (f.knockout ? 0x40u : 0u) | (f.compositeSource ? 0x20u : 0u);
        b.u8(v | (static_cast<unsigned>(f.passes) & ((1u << passBits) - 1)));
    };
    b.u8(static_cast<unsigned>(f.type));
    switch (f.type) {
    case 0:
        b.rgba(f.color);
        b.fixed16(f.blurX);
        b.fixed16(f.blurY);
        b.fixed16(f.angle);
        b.fixed16(f.distance);
        fixed8(f.strength);
        flags(5);
        break;
    case 1:
        b.fixed16(f.blurX);
        b.fixed16(f.blurY);
        // This type has no switches; the passes sit in the upper five bits, so 3 is written as
        // 0x18.
        b.u8((static_cast<unsigned>(f.passes) & 31u) << 3);
        break;
    case 2:
        b.rgba(f.color);
        b.fixed16(f.blurX);
        b.fixed16(f.blurY);
        fixed8(f.strength);
        flags(5);
        break;
    case 3:
        // The layout has two colors, highlight and shadow; both get the same value.
        b.rgba(f.color);
        b.rgba(f.color);
        b.fixed16(f.blurX);
        b.fixed16(f.blurY);
        b.fixed16(f.angle);
        b.fixed16(f.distance);
        fixed8(f.strength);
        flags(4);
        break;
    case 4:
    case 7:
        b.u8(static_cast<unsigned>(f.gradientColors));
        for (int i = 0; i < f.gradientColors; i++) b.rgba(f.color);
        // Spreads the ratios over 0 to 255: three colors get 0, 127 and 255. The max keeps a
        // single color from dividing by zero and gives it 0.
        for (int i = 0; i < f.gradientColors; i++) b.u8(static_cast<unsigned>(i * 255 / std::max(1, f.gradientColors - 1)));
        b.fixed16(f.blurX);
        b.fixed16(f.blurY);
        b.fixed16(f.angle);
        b.fixed16(f.distance);
        fixed8(f.strength);
        flags(4);
        break;
    case 5:
        b.u8(static_cast<unsigned>(f.matrixColumns));
        b.u8(static_cast<unsigned>(f.matrixRows));
        // Divisor 1 and bias 0, followed by a matrix whose first cell is 1 and whose other cells
        // are 0.
        b.f32(1.0f);
        b.f32(0.0f);
        for (int i = 0; i < f.matrixColumns * f.matrixRows; i++) b.f32(i == 0 ? 1.0f : 0.0f);
        b.rgba(f.color);
        b.u8(0);
        break;
    case 6:
        // Four rows of five values. The indexes 0, 6, 12 and 18 form the diagonal, so the colors
        // stay unchanged.
        for (int i = 0; i < 20; i++) b.f32(i % 6 == 0 ? 1.0f : 0.0f);
        break;
    default:
        break;
    }
}

void writeClipActions(SwfBuffer& b, const PlaceObject& p) {
    // The event masks have 16 or 32 bits depending on the movie's version, so wideEventMasks has
    // to suit the version in the movie header.
    auto mask = [&b, &p](std::uint32_t v) { p.wideEventMasks ? b.u32(v) : b.u16(v & 0xFFFF); };
    // The list opens with the union of all events, which has to be known before the first entry is
    // written.
    std::uint32_t all = 0;
    for (const ClipAction& a : p.clipActions) all |= a.events;
    b.u16(0);
    mask(all);
    for (const ClipAction& a : p.clipActions) {
        mask(a.events);
        const bool key = (a.events & (1u << 17)) != 0;
        // The key code byte counts as part of the action length: 10 bytes of actions with a key
        // event give 11. An override changes the number only, not the bytes that follow.
        b.u32(a.lengthOverride ? *a.lengthOverride : static_cast<std::uint32_t>(a.actions.size() + (key ? 1 : 0)));
        if (key) b.u8(a.keyCode);
        b.raw(a.actions);
    }
    // An empty mask where the next entry would start ends the list.
    mask(0);
}

// Shared by both place tags. The flag bits say which optional fields are present, and the fields
// must then come in the fixed order below; the ones specific to version 3 are left out entirely
// for PlaceObject2.
std::vector<std::uint8_t> placeBody(const PlaceObject& p, bool version3) {
    SwfBuffer b;
    b.ub(p.clipActions.empty() ? 0 : 1, 1);
    b.ub(p.clipDepth ? 1 : 0, 1);
    b.ub(p.name ? 1 : 0, 1);
    b.ub(p.ratio ? 1 : 0, 1);
    b.ub(p.cxform ? 1 : 0, 1);
    b.ub(p.matrix ? 1 : 0, 1);
    b.ub(p.characterId ? 1 : 0, 1);
    b.ub(p.move ? 1 : 0, 1);
    if (version3) {
        b.ub(0, 3);
        b.ub(p.hasImage ? 1 : 0, 1);
        b.ub(p.className ? 1 : 0, 1);
        b.ub(p.bitmapCache ? 1 : 0, 1);
        b.ub(p.blendMode ? 1 : 0, 1);
        b.ub(p.filters ? 1 : 0, 1);
    }
    b.u16(static_cast<unsigned>(p.depth));
    // An image placed by character id also has a class name field in this layout, so an empty
    // string is written when no name is given.
    if (version3 && (p.className || (p.hasImage && p.characterId))) b.zstring(p.className ? *p.className : "");
    if (p.characterId) b.u16(static_cast<unsigned>(*p.characterId));
    if (p.matrix) b.matrix(*p.matrix);
    if (p.cxform) b.cxform(*p.cxform, true);
    if (p.ratio) b.u16(static_cast<unsigned>(*p.ratio));
    if (p.name) b.zstring(*p.name);
    if (p.clipDepth) b.u16(static_cast<unsigned>(*p.clipDepth));
    if (version3 && p.filters) {
        b.u8(static_cast<unsigned>(p.filters->size()));
        for (const Filter& f : *p.filters) writeFilter(b, f);
    }
    if (version3 && p.blendMode) b.u8(static_cast<unsigned>(*p.blendMode));
    if (version3 && p.bitmapCache) b.u8(static_cast<unsigned>(*p.bitmapCache));
    if (!p.clipActions.empty()) writeClipActions(b, p);
    return b.bytes();
}

} // namespace

void Timeline::placeObject2(const PlaceObject& p) { raw(TAG_PLACE_OBJECT2, placeBody(p, false)); }

void Timeline::placeObject3(const PlaceObject& p) { raw(TAG_PLACE_OBJECT3, placeBody(p, true)); }

// This tag has no flags. A reader finds out about the color transform from the bytes left in the
// body, so nothing may be appended after it.
void Timeline::placeObject(int id, int depth, const Matrix& matrix, const std::optional<CxForm>& cxform) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u16(static_cast<unsigned>(depth));
    b.matrix(matrix);
    if (cxform) b.cxform(*cxform, false);
    raw(TAG_PLACE_OBJECT, b.bytes());
}

void Timeline::removeObject(int id, int depth) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u16(static_cast<unsigned>(depth));
    raw(TAG_REMOVE_OBJECT, b.bytes());
}

void Timeline::removeObject2(int depth) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(depth));
    raw(TAG_REMOVE_OBJECT2, b.bytes());
}

void Timeline::doAction(const std::vector<std::uint8_t>& actions) { raw(TAG_DO_ACTION, actions); }

void Timeline::doInitAction(int spriteId, const std::vector<std::uint8_t>& actions) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(spriteId));
    b.raw(actions);
    raw(TAG_DO_INIT_ACTION, b.bytes());
}

// Takes four bytes per pixel in the order r, g, b, a. A trailing partial pixel is dropped, and the
// amount of data is not compared with width and height.
void Timeline::defineBitsLossless2(int id, int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> argb;
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        argb.push_back(static_cast<std::uint8_t>(a));
        // Colors are stored multiplied by alpha and rounded down: 200 at alpha 128 becomes 100,
        // and a fully transparent pixel becomes all zero.
        for (int c = 0; c < 3; c++) argb.push_back(static_cast<std::uint8_t>(rgba[i + c] * a / 255));
    }
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    // Format 5 means four bytes per pixel, which also spares the rows any padding.
    b.u8(5);
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    b.raw(zlibCompress(argb));
    raw(TAG_DEFINE_BITS_LOSSLESS2, b.bytes(), true);
}

void Timeline::defineBitsLossless(int id, int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> xrgb;
    xrgb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // The format keeps four bytes per pixel even without alpha; this byte fills the unused
        // first place.
        xrgb.push_back(0xFF);
        xrgb.insert(xrgb.end(), rgb.begin() + static_cast<long>(i), rgb.begin() + static_cast<long>(i) + 3);
    }
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(5);
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    b.raw(zlibCompress(xrgb));
    raw(TAG_DEFINE_BITS_LOSSLESS, b.bytes(), true);
}

// The body ends after the size, 7 bytes in all, with no pixel data behind it.
void Timeline::defineBitsLosslessSizeOnly(int id, int width, int height, bool withAlpha) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(5);
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    raw(withAlpha ? TAG_DEFINE_BITS_LOSSLESS2 : TAG_DEFINE_BITS_LOSSLESS, b.bytes());
}

void Timeline::defineBitsLosslessRaw(int tagType, int id, int format, int width, int height,
                                     const std::vector<std::uint8_t>& data, std::optional<int> paletteSize) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(static_cast<unsigned>(format));
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    // Written as given. For palette images the format stores the number of colors less one, so 256
    // colors are passed as 255.
    if (paletteSize) b.u8(static_cast<unsigned>(*paletteSize));
    b.raw(zlibCompress(data));
    raw(tagType, b.bytes(), true);
}

void Timeline::defineBitsJpeg(int tagType, int id, const std::vector<std::uint8_t>& jpeg,
                              const std::vector<std::uint8_t>& alpha) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    // DefineBitsJPEG3 needs the JPEG's length to find the alpha data behind it. For other tags the
    // alpha argument is ignored.
    if (tagType == TAG_DEFINE_BITS_JPEG3) b.u32(static_cast<std::uint32_t>(jpeg.size()));
    b.raw(jpeg);
    if (tagType == TAG_DEFINE_BITS_JPEG3) b.raw(zlibCompress(alpha));
    raw(tagType, b.bytes(), true);
}

void Timeline::jpegTables(const std::vector<std::uint8_t>& tables) { raw(TAG_JPEG_TABLES, tables); }

void Timeline::nativeImage(int id, int width, int height, const std::vector<std::uint8_t>& imageFile, bool compress) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    b.u8(compress ? 1 : 0);
    // This is the size before compression, also when the compressed bytes follow.
    b.u32(static_cast<std::uint32_t>(imageFile.size()));
    b.raw(compress ? zlibCompress(imageFile) : imageFile);
    raw(TAG_NATIVE_IMAGE, b.bytes(), true);
}

// A negative frameCount means counting the sprite's frames; another value is written as it is,
// even if it disagrees. The sprite is serialized at once, so tags added to it later do not reach
// this one.
void Timeline::defineSprite(int id, const Timeline& sprite, int frameCount) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u16(static_cast<unsigned>(frameCount >= 0 ? frameCount : sprite.showFrameCount()));
    b.raw(sprite.serializeTags());
    raw(TAG_DEFINE_SPRITE, b.bytes());
}

void Timeline::exportAssets(const std::vector<std::pair<int, std::string>>& entries) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(entries.size()));
    for (const auto& [id, name] : entries) {
        b.u16(static_cast<unsigned>(id));
        b.zstring(name);
    }
    raw(TAG_EXPORT_ASSETS, b.bytes());
}

void Timeline::importAssets(const std::string& url, const std::vector<std::pair<int, std::string>>& entries) {
    SwfBuffer b;
    b.zstring(url);
    b.u16(static_cast<unsigned>(entries.size()));
    for (const auto& [id, name] : entries) {
        b.u16(static_cast<unsigned>(id));
        b.zstring(name);
    }
    raw(TAG_IMPORT_ASSETS, b.bytes());
}

// Only the low eight bits of flags are used; the other three bytes of the field stay zero.
void Timeline::fileAttributes(unsigned flags) {
    SwfBuffer b;
    b.u8(flags & 0xFF);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    raw(TAG_FILE_ATTRIBUTES, b.bytes());
}

// By the format's rule, id 0 names the class of the main movie instead of a defined symbol.
void Timeline::symbolClass(const std::vector<std::pair<int, std::string>>& entries) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(entries.size()));
    for (const auto& [id, name] : entries) {
        b.u16(static_cast<unsigned>(id));
        b.zstring(name);
    }
    raw(TAG_SYMBOL_CLASS, b.bytes());
}

void Timeline::metadata(const std::string& text) {
    SwfBuffer b;
    b.zstring(text);
    raw(TAG_METADATA, b.bytes());
}

void Timeline::defineSceneAndFrameLabelData(const std::vector<std::pair<std::uint32_t, std::string>>& scenes,
                                            const std::vector<std::pair<std::uint32_t, std::string>>& labels) {
    SwfBuffer b;
    // Counts and frame numbers are variable-length integers here, not the 16-bit fields of the
    // other lists.
    b.u30(static_cast<std::uint32_t>(scenes.size()));
    for (const auto& [offset, name] : scenes) {
        b.u30(offset);
        b.zstring(name);
    }
    b.u30(static_cast<std::uint32_t>(labels.size()));
    for (const auto& [frame, label] : labels) {
        b.u30(frame);
        b.zstring(label);
    }
    raw(TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA, b.bytes());
}

void Timeline::defineFont2(int id, const std::string& name, bool bold, bool italic, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8((italic ? 0x02u : 0u) | (bold ? 0x01u : 0u)); // no layout, no wide codes
    b.u8(1);                                          // language
    b.u8(static_cast<unsigned>(name.size()));
    b.raw(name.data(), name.size());
    b.u16(0); // glyph count
    b.u16(2); // code table offset (after itself)
    raw(tagType, b.bytes());
}

void Timeline::defineFont(int id) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    raw(TAG_DEFINE_FONT, b.bytes());
}

// No codes follow the flags, which matches the font without glyphs that defineFont writes.
void Timeline::defineFontInfo(int id, const std::string& name, bool bold, bool italic, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(static_cast<unsigned>(name.size()));
    b.raw(name.data(), name.size());
    b.u8((italic ? 0x04u : 0u) | (bold ? 0x02u : 0u));
    if (tagType == TAG_DEFINE_FONT_INFO2) b.u8(1);
    raw(tagType, b.bytes());
}

void Timeline::defineFontName(int id, const std::string& name, const std::string& copyright) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.zstring(name);
    b.zstring(copyright);
    raw(TAG_DEFINE_FONT_NAME, b.bytes());
}

void Timeline::defineFontAlignZones(int id, int csmHint) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8((static_cast<unsigned>(csmHint) & 3u) << 6);
    raw(TAG_DEFINE_FONT_ALIGN_ZONES, b.bytes());
}

void Timeline::defineText(int id, int xMin, int xMax, int yMin, int yMax, const Matrix& matrix, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.rect(xMin, xMax, yMin, yMax);
    b.matrix(matrix);
    b.u8(1); // glyph bits
    b.u8(1); // advance bits
    b.u8(0); // no text records
    raw(tagType, b.bytes());
}

void Timeline::defineEditText(int id, const EditText& f) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.rect(f.xMin, f.xMax, f.yMin, f.yMax);
    // The order is that of the bits in the file, highest first, over two bytes. Moving an entry
    // would make a reader expect other fields.
    const bool flags[16] = {f.text.has_value(), f.wordWrap,  f.multiline,          f.password,
                            f.readOnly,         f.color.has_value(), f.maxLength.has_value(), f.fontId.has_value(),
                            f.hasFontClass,      f.autoSize, f.layout.has_value(), f.noSelect,
                            f.border,           f.wasStatic, f.html,               f.useOutlines};
    for (bool flag : flags) b.ub(flag ? 1 : 0, 1);
    if (f.fontId) b.u16(static_cast<unsigned>(*f.fontId));
    if (f.fontId) b.u16(static_cast<unsigned>(f.height));
    if (f.color) b.rgba(*f.color);
    if (f.maxLength) b.u16(static_cast<unsigned>(*f.maxLength));
    if (f.layout) {
        b.u8(static_cast<std::uint8_t>(f.layout->align));
        b.u16(static_cast<unsigned>(f.layout->leftMargin));
        b.u16(static_cast<unsigned>(f.layout->rightMargin));
        b.s16(f.layout->indent);
        b.s16(f.layout->leading);
    }
    // The variable name has no flag, so the string is written even when it is empty.
    b.zstring(f.variable);
    if (f.text) b.zstring(*f.text);
    raw(TAG_DEFINE_EDIT_TEXT, b.bytes());
}

void Timeline::csmTextSettings(int id, int useFlashType, int gridFit, float thickness, float sharpness) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.ub(static_cast<std::uint32_t>(useFlashType), 2);
    b.ub(static_cast<std::uint32_t>(gridFit), 3);
    b.ub(0, 3);
    // 16.16 fixed point: 0.5 becomes 32768. The step through a signed integer keeps negative
    // values in two's complement, so -1 becomes 0xFFFF0000.
    b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(thickness * 65536.0))));
    b.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(sharpness * 65536.0))));
    b.u8(0);
    raw(TAG_CSM_TEXT_SETTINGS, b.bytes());
}

void Timeline::defineMorphShape(int id, int sx0, int sx1, int sy0, int sy1, int ex0, int ex1, int ey0, int ey1,
                                int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.rect(sx0, sx1, sy0, sy1);
    b.rect(ex0, ex1, ey0, ey1);
    if (tagType == TAG_DEFINE_MORPH_SHAPE2) {
        b.rect(sx0, sx1, sy0, sy1);
        b.rect(ex0, ex1, ey0, ey1);
        b.u8(0);
    }
    // Counted from the end of this field: one byte of fill styles, one of line styles and two of
    // start edges. It must change with any of them.
    b.u32(4); // offset to the end edges
    b.u8(0);  // fill styles
    b.u8(0);  // line styles
    b.u8(0);  // start edges: style bits, end of shape
    b.u8(0);
    b.u8(0); // end edges: style bits, end of shape
    b.u8(0);
    raw(tagType, b.bytes());
}

// Writes a button without records. DefineButton2 states an action offset, where 0 means none,
// while DefineButton always has an action list and needs its end byte.
void Timeline::defineButton(int id, int tagType) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    if (tagType == TAG_DEFINE_BUTTON2) {
        b.u8(0);  // track as menu
        b.u16(0); // no actions
    }
    b.u8(0); // end of records
    if (tagType == TAG_DEFINE_BUTTON) b.u8(0); // end action
    raw(tagType, b.bytes());
}

void Timeline::defineButtonSound(int buttonId, const std::vector<std::uint8_t>& body) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(buttonId));
    b.raw(body);
    raw(TAG_DEFINE_BUTTON_SOUND, b.bytes());
}

void Timeline::defineSound(int id, int format, int rateCode, bool sixteenBit, bool stereo, std::uint32_t sampleCount,
                           const std::vector<std::uint8_t>& data) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.ub(static_cast<std::uint32_t>(format), 4);
    b.ub(static_cast<std::uint32_t>(rateCode), 2);
    b.ub(sixteenBit ? 1 : 0, 1);
    b.ub(stereo ? 1 : 0, 1);
    b.u32(sampleCount);
    b.raw(data);
    raw(TAG_DEFINE_SOUND, b.bytes(), true);
}

void Timeline::startSound(int id, const SoundInfo& info) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.ub(0, 2);
    b.ub(info.syncStop ? 1 : 0, 1);
    b.ub(info.syncNoMultiple ? 1 : 0, 1);
    // A negative envelopePoints means no envelope, whereas 0 writes one with no points.
    b.ub(info.envelopePoints >= 0 ? 1 : 0, 1);
    b.ub(info.loops ? 1 : 0, 1);
    b.ub(info.outPoint ? 1 : 0, 1);
    b.ub(info.inPoint ? 1 : 0, 1);
    // The in point is stored first although its flag is the last bit.
    if (info.inPoint) b.u32(*info.inPoint);
    if (info.outPoint) b.u32(*info.outPoint);
    if (info.loops) b.u16(static_cast<unsigned>(*info.loops));
    if (info.envelopePoints >= 0) {
        b.u8(static_cast<unsigned>(info.envelopePoints));
        for (int i = 0; i < info.envelopePoints; i++) {
            // Points lie 1000 samples apart, so three points are at 0, 1000 and 2000, each with
            // 32768, full volume, on both channels.
            b.u32(static_cast<std::uint32_t>(i * 1000));
            b.u16(32768);
            b.u16(32768);
        }
    }
    raw(TAG_START_SOUND, b.bytes());
}

void Timeline::soundStreamHead(int format, int rateCode, bool stereo, int sampleCount, int tagType) {
    SwfBuffer b;
    b.u8(0x0E); // playback: 44 kHz, 16-bit, stereo
    b.ub(static_cast<std::uint32_t>(format), 4);
    b.ub(static_cast<std::uint32_t>(rateCode), 2);
    b.ub(1, 1);
    b.ub(stereo ? 1 : 0, 1);
    b.u16(static_cast<unsigned>(sampleCount));
    // Format 2 is MP3, the only one whose header has this extra latency field.
    if (format == 2) b.s16(0);
    raw(tagType, b.bytes());
}

void Timeline::soundStreamBlock(const std::vector<std::uint8_t>& data, bool mp3) {
    SwfBuffer b;
    // MP3 blocks start with a sample count and a seek offset, both zero here. The block does not
    // name its format, so mp3 has to agree with the preceding stream head.
    if (mp3) {
        b.u16(0);
        b.s16(0);
    }
    b.raw(data);
    raw(TAG_SOUND_STREAM_BLOCK, b.bytes());
}

void Timeline::protect() { raw(TAG_PROTECT, {}); }

void Timeline::enableDebugger(const std::string& digest, int tagType) {
    SwfBuffer b;
    // The newer tag has a reserved 16-bit field before the password string.
    if (tagType == TAG_ENABLE_DEBUGGER2) b.u16(0);
    b.zstring(digest);
    raw(tagType, b.bytes());
}

void Timeline::debugId(const std::vector<std::uint8_t>& id16) { raw(TAG_DEBUG_ID, id16); }

void Timeline::setTabIndex(int depth, int index) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(depth));
    b.u16(static_cast<unsigned>(index));
    raw(TAG_SET_TAB_INDEX, b.bytes());
}

void Timeline::doAbc(std::uint32_t flags, const std::string& name, const std::vector<std::uint8_t>& abc) {
    SwfBuffer b;
    b.u32(flags);
    b.zstring(name);
    b.raw(abc);
    raw(TAG_DO_ABC, b.bytes());
}

void Timeline::defineVideoStream(int id) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u16(1);   // frames
    b.u16(16);  // width
    b.u16(16);  // height
    b.u8(0);    // flags
    b.u8(2);    // codec
    raw(TAG_DEFINE_VIDEO_STREAM, b.bytes());
}

// The body stops after the frame number, without picture data. streamId has to be the id given to
// defineVideoStream.
void Timeline::videoFrame(int streamId) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(streamId));
    b.u16(0); // frame number
    raw(TAG_VIDEO_FRAME, b.bytes());
}

std::vector<std::uint8_t> Timeline::serializeTags() const {
    SwfBuffer b;
    for (const Tag& t : m_tags) {
        std::size_t length = t.body.size();
        // A body of 62 bytes still fits the short header; 63 does not, because that value is the
        // mark for the long one. Tags added with longForm get the six-byte header at any size.
        if (length < 0x3F && !t.longForm) {
            b.u16(static_cast<unsigned>((t.type << 6) | static_cast<int>(length)));
        } else {
            b.u16(static_cast<unsigned>((t.type << 6) | 0x3F));
            b.u32(static_cast<std::uint32_t>(length));
        }
        b.raw(t.body);
    }
    return b.bytes();
}

// The body is built first because the header states its size. A declaredLength replaces that
// number without changing the data.
std::vector<std::uint8_t> Movie::build(bool compressed, std::optional<std::uint32_t> declaredLength) const {
    SwfBuffer body;
    body.rect(m_header.xMin, m_header.xMax, m_header.yMin, m_header.yMax);
    // The rate is 8.8 fixed point: 12.5 frames per second become 3200.
    body.u16(static_cast<unsigned>(std::lround(m_header.frameRate * 256.0)) & 0xFFFF);
    body.u16(static_cast<unsigned>(m_header.frameCount ? *m_header.frameCount : showFrameCount()) & 0xFFFF);
    body.raw(serializeTags());

    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(compressed ? 'C' : 'F'), 'W', 'S',
                                     static_cast<std::uint8_t>(m_header.version)};
    // The length covers the 8 header bytes and the uncompressed body, also in a compressed file.
    std::uint32_t length = declaredLength ? *declaredLength : static_cast<std::uint32_t>(8 + body.size());
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    // The first 8 bytes stay plain so that a reader can see the signature and length before
    // unpacking.
    const std::vector<std::uint8_t> payload = compressed ? zlibCompress(body.bytes()) : body.bytes();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace qxtools::swf
