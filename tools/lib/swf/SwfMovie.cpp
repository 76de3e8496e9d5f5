#include "swf/SwfMovie.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>

namespace qxtools::swf {

std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

int Timeline::showFrameCount() const {
    int n = 0;
    for (const Tag& t : m_tags)
        if (t.type == TAG_SHOW_FRAME) n++;
    return n;
}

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

void Timeline::defineShapeRect(int id, const ShapeRect& s, int tagType) {
    const bool alpha = tagType >= TAG_DEFINE_SHAPE3;
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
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
    int mb = SwfBuffer::signedBits({s.xMin, s.yMin});
    b.ub(static_cast<std::uint32_t>(mb), 5);
    b.sb(s.xMin, mb);
    b.sb(s.yMin, mb);
    b.ub(1, fillBits);
    if (s.line) b.ub(1, lineBits);
    // Four straight edges (horizontal / vertical lines).
    auto straight = [&b](bool vertical, int delta) {
        int n = SwfBuffer::signedBits({delta});
        if (n < 2) n = 2;
        b.ub(1, 1); // edge
        b.ub(1, 1); // straight
        b.ub(static_cast<std::uint32_t>(n - 2), 4);
        b.ub(0, 1); // not a general line
        b.ub(vertical ? 1 : 0, 1);
        b.sb(delta, n);
    };
    straight(false, s.xMax - s.xMin);
    straight(true, s.yMax - s.yMin);
    straight(false, s.xMin - s.xMax);
    straight(true, s.yMin - s.yMax);
    b.ub(0, 6); // end of shape
    b.align();
    raw(tagType, b.bytes());
}

void Timeline::placeObject2(const PlaceObject& p) {
    SwfBuffer b;
    b.ub(0, 1); // clip actions
    b.ub(p.clipDepth ? 1 : 0, 1);
    b.ub(p.name ? 1 : 0, 1);
    b.ub(p.ratio ? 1 : 0, 1);
    b.ub(p.cxform ? 1 : 0, 1);
    b.ub(p.matrix ? 1 : 0, 1);
    b.ub(p.characterId ? 1 : 0, 1);
    b.ub(p.move ? 1 : 0, 1);
    b.u16(static_cast<unsigned>(p.depth));
    if (p.characterId) b.u16(static_cast<unsigned>(*p.characterId));
    if (p.matrix) b.matrix(*p.matrix);
    if (p.cxform) b.cxform(*p.cxform, true);
    if (p.ratio) b.u16(static_cast<unsigned>(*p.ratio));
    if (p.name) b.zstring(*p.name);
    if (p.clipDepth) b.u16(static_cast<unsigned>(*p.clipDepth));
    raw(TAG_PLACE_OBJECT2, b.bytes());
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

void Timeline::defineBitsLossless2(int id, int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> argb;
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        argb.push_back(static_cast<std::uint8_t>(a));
        for (int c = 0; c < 3; c++) argb.push_back(static_cast<std::uint8_t>(rgba[i + c] * a / 255));
    }
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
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

void Timeline::defineBitsLosslessSizeOnly(int id, int width, int height, bool withAlpha) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u8(5);
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    raw(withAlpha ? TAG_DEFINE_BITS_LOSSLESS2 : TAG_DEFINE_BITS_LOSSLESS, b.bytes());
}

void Timeline::nativeImage(int id, int width, int height, const std::vector<std::uint8_t>& imageFile, bool compress) {
    SwfBuffer b;
    b.u16(static_cast<unsigned>(id));
    b.u16(static_cast<unsigned>(width));
    b.u16(static_cast<unsigned>(height));
    b.u8(compress ? 1 : 0);
    b.u32(static_cast<std::uint32_t>(imageFile.size()));
    b.raw(compress ? zlibCompress(imageFile) : imageFile);
    raw(TAG_NATIVE_IMAGE, b.bytes(), true);
}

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

void Timeline::fileAttributes(unsigned flags) {
    SwfBuffer b;
    b.u8(flags & 0xFF);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    raw(TAG_FILE_ATTRIBUTES, b.bytes());
}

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

std::vector<std::uint8_t> Timeline::serializeTags() const {
    SwfBuffer b;
    for (const Tag& t : m_tags) {
        std::size_t length = t.body.size();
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

std::vector<std::uint8_t> Movie::build(bool compressed, std::optional<std::uint32_t> declaredLength) const {
    SwfBuffer body;
    body.rect(m_header.xMin, m_header.xMax, m_header.yMin, m_header.yMax);
    body.u16(static_cast<unsigned>(std::lround(m_header.frameRate * 256.0)) & 0xFFFF);
    body.u16(static_cast<unsigned>(m_header.frameCount ? *m_header.frameCount : showFrameCount()) & 0xFFFF);
    body.raw(serializeTags());

    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(compressed ? 'C' : 'F'), 'W', 'S',
                                     static_cast<std::uint8_t>(m_header.version)};
    std::uint32_t length = declaredLength ? *declaredLength : static_cast<std::uint32_t>(8 + body.size());
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    const std::vector<std::uint8_t> payload = compressed ? zlibCompress(body.bytes()) : body.bytes();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace qxtools::swf
