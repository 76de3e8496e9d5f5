/*
 * Turns the bytes of a paint part into image names, module rectangles and frames of placements,
 * then builds sprites from them and blends those onto a body texture. Control runs in a fixed
 * order: ReadDecalData fills the tables, DecalImageSet::SelectImage decodes an atlas,
 * PrepareDecalSprite cuts a placement's sprite from it, and ComposeDecalFrame draws the finished
 * sprites. The image set holds one decoded atlas at a time, so a placement has to be prepared
 * while its own module's image is selected. Placements point into the modules vector and share
 * each module's invalid flag.
 */
#include "race/CarDecals.h"

#include "render/GameUtilities.h"

#include "IReadFile.h"
#include "os.h"
#include "video/CImage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Sprites larger than this are refused (a module never exceeds its atlas, which the image
// loaders already bound).
constexpr size_t kMaxSpriteBytes = size_t(64) << 20;

// memcpy lets p have any alignment. The word is in host byte order, so on a little-endian machine
// bits 24-31 are byte 3, the same byte ShadeDecalSprite tests as alpha.
uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A cursor over the part's bytes; every read says whether it fitted.
class ByteReader {
public:
    // Keeps the pointer without copying, so the caller's bytes must outlive the reader and each
    // pointer take() hands out.
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Cannot wrap below zero, because m_pos only advances after a check that the bytes are there.
    size_t remaining() const { return m_size - m_pos; }
    bool u8(uint8_t& v) {
        if (remaining() < 1) return false;
        v = m_data[m_pos++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (remaining() < 2) return false;
        // Little-endian whatever the host: bytes 34 12 (hex) give 0x1234. A failed read leaves
        // both v and the position as they were.
        v = static_cast<uint16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        if (remaining() < 4) return false;
        v = static_cast<uint32_t>(m_data[m_pos]) | static_cast<uint32_t>(m_data[m_pos + 1]) << 8 |
            static_cast<uint32_t>(m_data[m_pos + 2]) << 16 | static_cast<uint32_t>(m_data[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    const uint8_t* take(size_t n) {
        // Compares n with what is left instead of adding it to m_pos, so a huge length from the
        // file cannot overflow the test.
        if (remaining() < n) return nullptr;
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Goes through uint16_t so that the sign bit carries over: bytes FE FF give -2.
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

// Resets first, so a failed load leaves an empty holder and not the previous atlas. An unset
// loader or a null name counts as a failure.
bool DecalImageHolder::Load(const char* name, const PaintImageLoader& loader) {
    Reset();
    boost::intrusive_ptr<zorvik::video::CImage> decoded = loader && name ? loader(name) : nullptr;
    if (!decoded || !decoded->getData()) return false;
    image = decoded;
    // Borrowed from the image: it stays usable only while the reference in image is held, which is
    // why Reset drops both together.
    pixels = static_cast<const uint8_t*>(decoded->getData());
    fileName = name;
    return true;
}

void DecalImageHolder::Reset() {
    image = nullptr;
    pixels = nullptr;
    fileName = "";
}

uint32_t DecalImageHolder::Width() const { return image ? image->Width : 0; }
uint32_t DecalImageHolder::Height() const { return image ? image->Height : 0; }
// An empty holder answers 0 here, a value no created sprite has; CopyRect relies on that to refuse
// it.
uint32_t DecalImageHolder::BytesPerPixel() const { return image ? image->getBytesPerPixel() : 0; }

const uint8_t* DecalImageHolder::PixelAt(uint32_t x, uint32_t y) const {
    if (!pixels || x >= Width() || y >= Height()) return nullptr;
    // Rows are addressed as packed, with no padding between them. The casts come before the
    // multiplication so that the offset is computed in size_t.
    return pixels + (static_cast<size_t>(x) + static_cast<size_t>(y) * Width()) * BytesPerPixel();
}

// Clears the old contents before checking, so after a refusal pixels is empty, which is what the
// copying, shading and drawing code tests for. The upper limits let both sizes fit the int16_t
// fields.
bool DecalSprite::Create(int w, int h, int bpp) {
    pixels.clear();
    width = height = 0;
    bytesPerPixel = 0;
    if (w <= 0 || h <= 0 || w > INT16_MAX || h > INT16_MAX || bpp <= 0 || bpp > 16) return false;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bpp);
    if (bytes > kMaxSpriteBytes) return false;
    pixels.assign(bytes, 0);
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
    bytesPerPixel = static_cast<uint8_t>(bpp);
    return true;
}

bool DecalSprite::CopyRect(int rectX, int rectY, const DecalImageHolder& holder) {
    // The origin is tested for negative values before the casts below, where a negative number
    // would turn into a huge unsigned one. Once this passes, every row lies inside the atlas.
    if (pixels.empty() || holder.BytesPerPixel() != bytesPerPixel || rectX < 0 || rectY < 0 ||
        static_cast<uint32_t>(rectX) + static_cast<uint32_t>(width) > holder.Width() ||
        static_cast<uint32_t>(rectY) + static_cast<uint32_t>(height) > holder.Height())
        return false;
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    for (int i = 0; i < height; ++i)
        std::memcpy(PixelAt(0, i), holder.PixelAt(static_cast<uint32_t>(rectX), static_cast<uint32_t>(rectY + i)), row);
    return true;
}

// Samples without averaging: a 5 x 3 sprite becomes 2 x 1 and keeps old pixels (0, 0) and (2, 0).
// A side of 1 becomes 0 and leaves no pixels.
void DecalSprite::Halve() {
    const int w = width / 2, h = height / 2;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * bytesPerPixel);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            std::memcpy(&out[(static_cast<size_t>(j) + static_cast<size_t>(i) * w) * bytesPerPixel],
                        PixelAt(2 * j, 2 * i), bytesPerPixel);
    // PixelAt computes offsets from width, so the buffer and the sizes may only change once the
    // loop has read all the old pixels.
    pixels.swap(out);
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
}

// Swaps rows from the outside inwards. With height 5, rows 0 and 4 and rows 1 and 3 change places
// and row 2 stays.
void DecalSprite::FlipRows() {
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    for (int i = 0; i < height / 2; ++i) std::swap_ranges(PixelAt(0, i), PixelAt(0, i) + row, PixelAt(0, height - 1 - i));
}

// Swaps whole pixels, not single bytes, so the channel order inside a pixel is kept.
void DecalSprite::FlipColumns() {
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width / 2; ++j)
            std::swap_ranges(PixelAt(j, i), PixelAt(j, i) + bytesPerPixel, PixelAt(width - 1 - j, i));
}

// Needs a second buffer because the row length changes. Rows "a b c" and "d e f" (3 x 2) become "d
// a", "e b" and "f c" (2 x 3).
void DecalSprite::Rotate() {
    const int w = width, h = height;
    std::vector<uint8_t> out(pixels.size());
    // The new image is h wide and w high.
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < h; ++i)
            std::memcpy(&out[(static_cast<size_t>(i) + static_cast<size_t>(j) * h) * bytesPerPixel],
                        PixelAt(j, h - 1 - i), bytesPerPixel);
    pixels.swap(out);
    width = static_cast<int16_t>(h);
    height = static_cast<int16_t>(w);
}

// An id added twice keeps the later name.
void DecalImageSet::AddImage(int32_t id, const char* name) { files[id] = name ? name : ""; }

bool DecalImageSet::SelectImage(int32_t id, const PaintImageLoader& loader) {
    // Module image ids are single bytes, 0 to 255, so none of them can match the initial -1.
    if (id == decodedId) return true;
    const auto it = files.find(id);
    if (it == files.end()) return false;
    holder.Reset();
    holder.Load(it->second.c_str(), loader);
    // Recorded even when the decoding failed, so that further placements of the same image do not
    // try the file again. True therefore does not promise pixels: check holder.pixels.
    decodedId = id;
    return true;
}

void DecalImageSet::Clear() {
    holder.Reset();
    files.clear();
    // Without this, the next set's image with the same id would count as decoded although the
    // holder is empty.
    decodedId = -1;
}

// Appends to images, modules and frames without clearing them. Placements number their modules
// from the start of the vector, so modules should be empty on entry.
void ReadDecalData(const uint8_t* data, size_t size, DecalImageSet& images, std::vector<DecalModule>& modules,
                   std::vector<DecalFrame>& frames, DecalTables* tables) {
    ByteReader in(data, size);
    uint16_t headerWord = 0;
    uint32_t headerValue = 0;
    // These six bytes are consumed only to reach the image list; their values are not used.
    if (!in.u16(headerWord) || !in.u32(headerValue)) return;
    // Image list, up to a name length of 0.
    for (;;) {
        uint32_t length = 0;
        if (!in.u32(length)) {
            zorvik::os::Log::write("decal data: the image list has no end", 2);
            return;
        }
        if (length == 0) break;
        const uint8_t* name = in.take(length);
        uint32_t id = 0;
        if (!name || !in.u32(id)) {
            zorvik::os::Log::writef(2, "decal data: an image name of %u bytes runs past the end", length);
            return;
        }
        // The stored name has a fixed length and may be padded with zeros: 8 bytes holding "a.png"
        // and three zeros give 5 characters. Without a zero the whole length is the name, hence
        // the bounded search.
        const size_t chars = static_cast<size_t>(std::find(name, name + length, uint8_t(0)) - name);
        images.AddImage(static_cast<int32_t>(id), std::string(reinterpret_cast<const char*>(name), chars).c_str());
    }
    // Modules.
    uint16_t moduleCount = 0;
    if (!in.u16(moduleCount)) return;
    modules.reserve(modules.size() + moduleCount);
    for (uint32_t k = 0; k < moduleCount; ++k) {
        // Nine bytes: the image id, then x, y, width and height as signed 16-bit values. The
        // rectangle is not checked here, since the atlas size is unknown until the image is
        // decoded; PrepareDecalSprite does that.
        const uint8_t* r = in.take(9);
        if (!r) {
            zorvik::os::Log::writef(2, "decal data: the module table ends after %u of %u modules", k, moduleCount);
            return;
        }
        DecalModule m;
        m.index = static_cast<int32_t>(modules.size());
        m.imageId = r[0];
        m.x = s16(r + 1);
        m.y = s16(r + 3);
        m.width = s16(r + 5);
        m.height = s16(r + 7);
        modules.push_back(m);
    }
    // Placement and frame tables.
    uint16_t placementCount = 0;
    if (!in.u16(placementCount)) return;
    // Rounds down to whole records: with 20 bytes left and 5 placements announced, min(3, 5) * 6 =
    // 18 bytes are taken, and the shortfall against 30 ends the reading below.
    const size_t placementBytes = std::min(in.remaining() / 6, size_t(placementCount)) * 6;
    const uint8_t* placements = in.take(placementBytes);
    if (placementBytes < size_t(placementCount) * 6) {
        zorvik::os::Log::writef(2, "decal data: the placement table ends after %zu of %u placements",
                                placementBytes / 6, placementCount);
        return;
    }
    uint16_t frameCount = 0;
    if (!in.u16(frameCount)) return;
    const size_t frameBytes = std::min(in.remaining() / 4, size_t(frameCount)) * 4;
    const uint8_t* frameTable = in.take(frameBytes);
    // Unlike a short placement table, this does not return: the whole frame records that were read
    // are still turned into frames.
    if (frameBytes < size_t(frameCount) * 4)
        zorvik::os::Log::writef(2, "decal data: the frame table ends after %zu of %u frames", frameBytes / 4, frameCount);
    if (tables) {
        tables->placements.assign(placements, placements + placementBytes);
        tables->frames.assign(frameTable, frameTable + frameBytes);
    }
    for (size_t f = 0; f < frameBytes / 4; ++f) {
        const uint8_t* r = frameTable + f * 4;
        const uint32_t count = r[0];
        const uint32_t first = static_cast<uint32_t>(r[2] | r[3] << 8);
        // Added before the range check, so a refused frame still takes its place and later frames
        // keep their numbers.
        DecalFrame& frame = frames.emplace_back();
        // With first 10 and count 4 the frame uses placements 10 to 13, so the table needs at
        // least 14. Both values are small enough that the sum cannot overflow.
        if (first + count > placementCount) {
            zorvik::os::Log::writef(2, "decal data: frame %zu (placements %u to %u) runs past the %u placements", f,
                                    first, first + count, placementCount);
            continue;
        }
        for (uint32_t p = first; p < first + count; ++p) {
            const uint8_t* q = placements + static_cast<size_t>(p) * 6;
            // The low eight bits come from byte 0 and the top two from bits 6-7 of the flag byte:
            // 0x05 and 0x84 give 0x205, module 517, while the same 0x84 also sets
            // kDecalFlipColumns.
            const int32_t moduleIndex = q[0] | (q[5] >> 6) << 8;
            if (static_cast<size_t>(moduleIndex) >= modules.size()) {
                zorvik::os::Log::writef(2, "decal data: placement %u names module %d of %zu", p, moduleIndex,
                                        modules.size());
                continue;
            }
            DecalModule& module = modules[static_cast<size_t>(moduleIndex)];
            // A dropped placement leaves no gap, so positions in frame.modules count only the kept
            // ones and can differ from the file's numbering.
            if (!images.files.count(module.imageId)) {
                zorvik::os::Log::writef(2, "decal data: module %d names image %u, which has no name", moduleIndex,
                                        module.imageId);
                continue;
            }
            DecalFrameModule& placed = frame.modules.emplace_back();
            placed.moduleIndex = moduleIndex;
            placed.x = s16(q + 1);
            placed.y = s16(q + 3);
            placed.flags = q[5];
            placed.module = &module;
        }
    }
    // The tail (frame count x 4 bytes) carries nothing.
}

void ReadDecalData(zorvik::io::IReadFile* file, DecalImageSet& images, std::vector<DecalModule>& modules,
                   std::vector<DecalFrame>& frames, DecalTables* tables) {
    if (!file) return;
    const zorvik::s32 left = file->getSize() - file->getPos();
    if (left <= 0) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(left));
    const zorvik::s32 got = file->read(bytes.data(), static_cast<zorvik::u32>(left));
    // Trims the buffer to what really arrived; a failed read leaves it empty and the parser
    // returns at the header.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    ReadDecalData(bytes.data(), bytes.size(), images, modules, frames, tables);
}

// With x = -3, w = 10 and texW = 256, dstX is 0, srcX is 3 and width is 7. Wholly outside, at x =
// 300, width is 256 - 300 = -44, so callers must test empty() before looping.
DecalClip ClipDecal(int x, int y, int w, int h, int texW, int texH) {
    DecalClip c;
    c.dstX = std::max(x, 0);
    c.dstY = std::max(y, 0);
    c.width = std::min(x + w, texW) - c.dstX;
    c.height = std::min(y + h, texH) - c.dstY;
    c.srcX = x < 0 ? -x : 0;
    c.srcY = y < 0 ? -y : 0;
    return c;
}

void ShadeDecalSprite(DecalSprite& sprite, int x, int y, const uint8_t* base, int texW, int texH) {
    if (!base || sprite.bytesPerPixel != 4 || sprite.pixels.empty()) return;
    const DecalClip c = ClipDecal(x, y, sprite.width, sprite.height, texW, texH);
    if (c.empty()) return;
    for (int i = 0; i < c.height; ++i)
        for (int j = 0; j < c.width; ++j) {
            uint8_t* s = sprite.PixelAt(c.srcX + j, c.srcY + i);
            if (s[3] == 0) continue;
            const uint8_t* b = base + (static_cast<size_t>(c.dstX + j) + static_cast<size_t>(c.dstY + i) * texW) * 4;
            // A base value of 128 changes nothing: 200 over 100 gives 172, and 250 over 200 gives
            // 322, clamped to 255. The sum is an int, so it cannot wrap before the clamp. Alpha is
            // left for DrawDecalSprite.
            for (int k = 0; k < 3; ++k) s[k] = clampByte(s[k] + b[k] - 128);
        }
}

void DrawDecalSprite(const DecalSprite& sprite, int x, int y, uint8_t* texture, const uint8_t* mask, int texW,
                     int texH) {
    if (!texture || !mask || sprite.bytesPerPixel != 4 || sprite.pixels.empty()) return;
    const DecalClip c = ClipDecal(x, y, sprite.width, sprite.height, texW, texH);
    if (c.empty()) return;
    for (int i = 0; i < c.height; ++i)
        for (int j = 0; j < c.width; ++j) {
            const uint32_t s = load32(sprite.PixelAt(c.srcX + j, c.srcY + i));
            const uint32_t a = s >> 24;
            if (a == 0) continue;
            const size_t at = (static_cast<size_t>(c.dstX + j) + static_cast<size_t>(c.dstY + i) * texW) * 4;
            const uint32_t m = load32(mask + at);
            // Only an exact 255 counts, and either channel is enough; a mask pixel with 254 in
            // both is not painted.
            if (((m >> 8) & 0xFF) != 255 && ((m >> 16) & 0xFF) != 255) continue;
            // Read back from the texture, so overlapping sprites blend over what earlier ones drew
            // and the drawing order shows.
            const uint32_t d = load32(texture + at);
            // The word's channels go through the colour blend in place of red, green and blue.
            const zorvik::video::SColor blended =
                LerpColorWithAlpha(static_cast<int32_t>(a),
                                   zorvik::video::SColor((s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, a),
                                   zorvik::video::SColor((d >> 16) & 0xFF, (d >> 8) & 0xFF, d & 0xFF, d >> 24));
            store32(texture + at, blended.getAlpha() << 24 | blended.getRed() << 16 | blended.getGreen() << 8 |
                                      blended.getBlue());
        }
}

bool PrepareDecalSprite(DecalFrameModule& placed, const DecalImageHolder& atlas, int dx, int dy, bool half,
                        const uint8_t* base, int texW, int texH) {
    DecalModule* module = placed.module;
    if (!module || !atlas.pixels) return false;
    if (module->x < 0 || module->y < 0 || module->width <= 0 || module->height <= 0 ||
        module->x + module->width > static_cast<int>(atlas.Width()) ||
        module->y + module->height > static_cast<int>(atlas.Height())) {
        // The flag sits on the shared module, so it affects each placement that uses it, in any
        // frame. Missing atlas pixels, handled above, do not set it.
        module->invalid = true;
        return false;
    }
    auto sprite = std::make_unique<DecalSprite>();
    if (!sprite->Create(module->width, module->height, static_cast<int>(atlas.BytesPerPixel()))) return false;
    // Moves the placement itself, because ComposeDecalFrame reads the position from there.
    // Preparing the same placement again would add the offset a second time.
    placed.x += dx;
    placed.y += dy;
    sprite->x = static_cast<int16_t>(placed.x);
    sprite->y = static_cast<int16_t>(placed.y);
    if (!sprite->CopyRect(module->x, module->y, atlas)) return false;
    // The order decides which pixels survive: columns 0 1 2 3 halved and then flipped give 2 0,
    // while flipped and then halved they would give 3 1.
    if (half) sprite->Halve();
    if (placed.flags & kDecalFlipColumns) sprite->FlipColumns();
    if (placed.flags & kDecalFlipRows) sprite->FlipRows();
    if (placed.flags & kDecalRotate) sprite->Rotate();
    // Shading comes last because the base pixel under each sprite pixel depends on the final size
    // and orientation. The position is halved exactly as in ComposeDecalFrame, so that shading and
    // drawing meet the same body pixels.
    if (base) ShadeDecalSprite(*sprite, half ? placed.x / 2 : placed.x, half ? placed.y / 2 : placed.y, base, texW, texH);
    placed.sprite = std::move(sprite);
    return true;
}

void ComposeDecalFrame(const DecalFrame& frame, int first, int last, bool half, uint8_t* texture, const uint8_t* mask,
                       int texW, int texH) {
    // last is inclusive and cut to the final placement; an empty frame gives -1 and the loop does
    // not run.
    const int end = std::min(last, static_cast<int>(frame.modules.size()) - 1);
    for (int p = std::max(first, 0); p <= end; ++p) {
        const DecalFrameModule& placed = frame.modules[static_cast<size_t>(p)];
        if (!placed.module) continue;
        // Set by PrepareDecalSprite, so the placements must be prepared before a frame is
        // composed.
        if (placed.module->invalid) break;
        // A placement whose atlas could not be decoded has no sprite and is skipped.
        if (!placed.sprite) continue;
        DrawDecalSprite(*placed.sprite, half ? placed.x / 2 : placed.x, half ? placed.y / 2 : placed.y, texture, mask,
                        texW, texH);
    }
}
