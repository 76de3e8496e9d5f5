// The engine's in-memory image: construction, single pixels, fills, rectangle copies and
// area-averaged scaling. Format changes go through convertPixels.
#include "video/CImage.h"

#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zorvik::video {

namespace {

u8* allocBytes(u64 bytes) {
    // A size the 32-bit fields cannot hold fails like any other exhausted allocation.
    const size_t n = bytes > 0xFFFFFFFFull ? std::numeric_limits<size_t>::max() : static_cast<size_t>(bytes);
    return new (memory::EMH_NONE) u8[n];
}

void freeBytes(void* p) {
    if (p) ::operator delete[](p, memory::EMH_NONE);
}

template <typename T>
T** allocTable(u32 entries) {
    return static_cast<T**>(::operator new[](sizeof(T*) * entries, memory::EMH_NONE));
}

u32 halve(u32 v) { return v > 1 ? v >> 1 : v; }

u32 levelDim(u32 v, u32 level) {
    const u32 s = level >= 32 ? 0 : v >> level;
    return s ? s : 1;
}

// 32-bit formats of four 8-bit elements, which the scaler averages byte by byte.
bool isByteQuad(E_PIXEL_FORMAT f) {
    const SPixelFormatDesc& d = PixelFormatDescs[f];
    return d.BitsPerPixel == 32 && d.BlockBytes == 4 && !(d.Flags & EPFF_PACKED) && d.ComponentType == EPCT_U8 &&
           d.ComponentCount == 4;
}

// Scratch pixels of the scaler, freed on scope exit.
class CScratch {
public:
    explicit CScratch(u64 bytes) : m_p(allocBytes(bytes)) {}
    ~CScratch() { freeBytes(m_p); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    u8* get() const { return m_p; }

private:
    u8* m_p;
};

u32 readU16(const u8* p) { return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8; }
u32 readU32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

} // namespace

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size) {
    initialise(format, size.Width, size.Height, nullptr, 0, true);
    OwnsData = true;
}

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory,
               bool ownsData) {
    if (useForeignMemory) {
        initialise(format, size.Width, size.Height, static_cast<u8*>(data), 0, false);
    } else {
        initialise(format, size.Width, size.Height, nullptr, 0, true);
        if (data && DataSize) std::memcpy(Data, data, DataSize);
    }
    // A copy the image made itself is always its own to free.
    OwnsData = ownsData || !useForeignMemory;
}

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size, void* data, u32 dataSize,
               u32 mipLevelCount, bool useForeignMemory, bool ownsData) {
    if (useForeignMemory) {
        initialise(format, size.Width, size.Height, static_cast<u8*>(data), dataSize, false);
    } else {
        initialise(format, size.Width, size.Height, nullptr, dataSize, true);
        if (data && DataSize) std::memcpy(Data, data, DataSize);
    }
    OwnsData = ownsData || !useForeignMemory;
    if (mipLevelCount) buildPackedLevelTable(mipLevelCount);
}

CImage::CImage(E_PIXEL_FORMAT format, const CImage& source) {
    HasMipMaps = source.HasMipMaps;
    initialise(format, source.Width, source.Height, nullptr, 0, true);
    OwnsData = true;
    if (HasMipMaps) allocateMipMapBlocks();
    if (!convertPixels(source.Format, source.Data, source.Pitch, Format, Data, Pitch, Width, Height, false)) {
        release();
        Format = EPF_UNKNOWN;
        Width = Height = Pitch = DataSize = 0;
        MipLevelCount = 0;
        HasMipMaps = false;
        OwnsData = false;
    }
}

CImage::~CImage() { release(); }

void CImage::initialise(E_PIXEL_FORMAT format, u32 width, u32 height, u8* data, u32 dataSize, bool allocate) {
    Format = static_cast<u32>(format) <= EPF_UNKNOWN ? format : EPF_UNKNOWN;
    Width = width;
    Height = height;
    Pitch = getPixelFormatPitch(Format, width);
    const u64 natural = static_cast<u64>(Pitch) * height;
    if (dataSize)
        DataSize = dataSize;
    else
        DataSize = natural > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(natural);
    Data = allocate ? allocBytes(dataSize ? dataSize : natural) : data;
}

void CImage::release() {
    if (OwnsData) freeBytes(Data);
    Data = nullptr;
    if (MipLevels) {
        if (HasMipMaps)
            for (u8** level = MipLevels; *level; ++level) freeBytes(*level);
        ::operator delete[](MipLevels, memory::EMH_NONE);
        MipLevels = nullptr;
    }
}

// Separate level blocks, filled with 0 for level 1, 15 for level 2, 30 for level 3 and so on.
void CImage::allocateMipMapBlocks() {
    if (MipLevels) return;
    u32 count = 0;
    for (u32 w = Width, h = Height; w > 1 || h > 1; w = halve(w), h = halve(h)) ++count;
    MipLevelCount = count;
    MipLevels = allocTable<u8>(count + 1);
    const u32 bytesPerPixel = getBytesPerPixel();
    u32 w = Width, h = Height;
    for (u32 k = 0; k < count; ++k) {
        w = halve(w);
        h = halve(h);
        const u64 bytes = static_cast<u64>(w) * h * bytesPerPixel;
        MipLevels[k] = allocBytes(bytes);
        std::memset(MipLevels[k], static_cast<u8>(15 * k), static_cast<size_t>(bytes));
    }
    MipLevels[count] = nullptr;
}

// Levels packed after level 0 in Data; a level that would not fit in DataSize ends the table.
void CImage::buildPackedLevelTable(u32 mipLevelCount) {
    MipLevels = allocTable<u8>(mipLevelCount + 1);
    u64 offset = getPixelFormatLevelSize(Format, Width, Height, 0, false);
    u32 count = 0;
    for (u32 level = 1; level <= mipLevelCount; ++level) {
        const u64 size = getPixelFormatLevelSize(Format, Width, Height, level, false);
        if (!Data || offset + size > DataSize) break;
        MipLevels[count++] = Data + offset;
        offset += size;
    }
    MipLevels[count] = nullptr;
    MipLevelCount = count;
}

void* CImage::getMipLevelData(u32 level) const {
    if (level == 0) return Data;
    if (!MipLevels || level > MipLevelCount) return nullptr;
    return MipLevels[level - 1];
}

SColor CImage::getPixel(u32 x, u32 y) const {
    if (x >= Width || y >= Height || !Data) return SColor();
    const u64 index = x + static_cast<u64>(y) * Width;
    switch (Format) {
    case EPF_A8:
        return SColor(0, 0, 0, Data[index]);
    case EPF_R5G6B5: {
        const u32 c = readU16(Data + index * 2);
        const u32 g = (c >> 5) & 0x3F;
        return SColor((c >> 8 & 0xF8) | (c >> 13), (g << 2) | (g >> 4), (c << 3 & 0xF8) | (c >> 2 & 7), 255);
    }
    case EPF_A1R5G5B5: {
        const u32 c = readU16(Data + index * 2);
        return SColor((c >> 7 & 0xF8) | (c >> 12 & 7), (c >> 2 & 0xF8) | (c >> 7 & 7), (c << 3 & 0xF8) | (c >> 2 & 7),
                      (c & 0x8000) ? 255 : 0);
    }
    case EPF_R8G8B8: {
        const u8* p = Data + index * 3;
        return SColor(p[0], p[1], p[2], 255);
    }
    case EPF_A8R8G8B8: {
        const u32 c = readU32(Data + index * 4);
        return SColor(c >> 8, c >> 16, c >> 24, c);
    }
    case EPF_B8G8R8A8: {
        const u32 c = readU32(Data + index * 4);
        return SColor(c >> 16, c >> 8, c, c >> 24);
    }
    default:
        return SColor();
    }
}

void CImage::fill(const SColor& color) {
    const u32 r = color.r, g = color.g, b = color.b, a = color.a;
    u32 pattern;
    switch (Format) {
    case EPF_R5G6B5: {
        const u32 v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        pattern = v | v << 16;
        break;
    }
    case EPF_A1R5G5B5: {
        const u32 v = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        pattern = v | v << 16;
        break;
    }
    case EPF_A8R8G8B8: pattern = a | r << 8 | g << 16 | b << 24; break;
    case EPF_B8G8R8A8: pattern = b | g << 8 | r << 16 | a << 24; break;
    case EPF_R8G8B8A8: pattern = r | g << 8 | b << 16 | a << 24; break;
    default: return;
    }
    if (!Data) return;
    const u32 words = DataSize / 4;
    u8* p = Data;
    u32 i = 0;
    for (; i + 8 <= words; i += 8, p += 32)
        for (u32 k = 0; k < 8; ++k) std::memcpy(p + 4 * k, &pattern, 4);
    for (; i < words; ++i, p += 4) std::memcpy(p, &pattern, 4);
}

void CImage::copyTo(CImage* target, const core::position2d<s32>& position, const core::rect<s32>& sourceRect,
                    const core::rect<s32>* clipRect, u32 targetLevel) const {
    if (!target || !Data || targetLevel > target->MipLevelCount) return;
    u8* levelData = static_cast<u8*>(target->getMipLevelData(targetLevel));
    if (!levelData) return;
    const s64 levelW = levelDim(target->Width, targetLevel), levelH = levelDim(target->Height, targetLevel);

    // The clip never reaches outside the target level, and the source never outside this image.
    s64 clipL = 0, clipT = 0, clipR = levelW, clipB = levelH;
    if (clipRect) {
        clipL = clipRect->UpperLeftCorner.X;
        clipT = clipRect->UpperLeftCorner.Y;
        clipR = clipRect->LowerRightCorner.X;
        clipB = clipRect->LowerRightCorner.Y;
        if (clipL < 0) clipL = 0;
        if (clipT < 0) clipT = 0;
        if (clipR > levelW) clipR = levelW;
        if (clipB > levelH) clipB = levelH;
    }
    if (position.X > clipR || position.Y > clipB) return;

    s64 srcX = sourceRect.UpperLeftCorner.X, srcY = sourceRect.UpperLeftCorner.Y;
    s64 dstX = position.X, dstY = position.Y;
    if (dstX < clipL) {
        srcX += clipL - dstX;
        dstX = clipL;
    }
    if (dstY < clipT) {
        srcY += clipT - dstY;
        dstY = clipT;
    }
    s64 srcR = sourceRect.LowerRightCorner.X, srcB = sourceRect.LowerRightCorner.Y;
    if (srcR > Width) srcR = Width;
    if (srcB > Height) srcB = Height;
    if (srcX < 0) {
        dstX -= srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        dstY -= srcY;
        srcY = 0;
    }
    s64 width = srcR - srcX, height = srcB - srcY;
    if (dstX + width > clipR) width = clipR - dstX;
    if (dstY + height > clipB) height = clipB - dstY;
    if (width < 1 || height < 1) return;

    // Compressed data is addressed by whole blocks.
    const SPixelFormatDesc& s = PixelFormatDescs[Format];
    const SPixelFormatDesc& d = PixelFormatDescs[target->Format];
    if (!s.BlockWidth || !d.BlockWidth) return;
    if (srcX % s.BlockWidth || srcY % s.BlockHeight || dstX % d.BlockWidth || dstY % d.BlockHeight) return;
    const u32 levelPitch = targetLevel == 0 ? target->Pitch : getPixelFormatPitch(target->Format, static_cast<u32>(levelW));
    const u8* from = Data + static_cast<size_t>(srcY / s.BlockHeight) * Pitch +
                     static_cast<size_t>(srcX / s.BlockWidth) * s.BlockBytes;
    u8* to = levelData + static_cast<size_t>(dstY / d.BlockHeight) * levelPitch +
             static_cast<size_t>(dstX / d.BlockWidth) * d.BlockBytes;
    convertPixels(Format, from, Pitch, target->Format, to, levelPitch, static_cast<u32>(width),
                  static_cast<u32>(height), false);
}

void CImage::copyScaledTo(void* data, u32 width, u32 height, E_PIXEL_FORMAT format, u32 pitch, s32 bias) const {
    if (!data || !width || !height || !Data || static_cast<u32>(format) >= EPF_UNKNOWN) return;
    if (!pitch) pitch = getPixelFormatPitch(format, width);
    if (width == Width && height == Height && bias == 0) {
        convertPixels(Format, Data, Pitch, format, data, pitch, Width, Height, false);
        return;
    }
    if (!Width || !Height) return;

    // Both sides as four bytes per pixel.
    const u8* src = Data;
    u32 srcPitch = Pitch;
    E_PIXEL_FORMAT srcLayout = Format;
    CScratch srcScratch(isByteQuad(Format) ? 0 : static_cast<u64>(Width) * Height * 4);
    if (!isByteQuad(Format)) {
        if (!convertPixels(Format, Data, Pitch, EPF_R8G8B8A8, srcScratch.get(), Width * 4, Width, Height, false))
            return;
        src = srcScratch.get();
        srcPitch = Width * 4;
        srcLayout = EPF_R8G8B8A8;
    }
    const bool direct = isByteQuad(format);
    CScratch dstScratch(direct ? 0 : static_cast<u64>(width) * height * 4);
    u8* dst = direct ? static_cast<u8*>(data) : dstScratch.get();
    const u32 dstPitch = direct ? pitch : width * 4;
    const E_PIXEL_FORMAT dstLayout = direct ? format : EPF_R8G8B8A8;
    u8 map[4] = {0, 1, 2, 3};
    getPixelFormatSwizzle(srcLayout, dstLayout, map);
    for (u8& m : map)
        if (m > 3) m = 0;

    const f32 sw = static_cast<f32>(Width), sh = static_cast<f32>(Height);
    const f32 dw = static_cast<f32>(width), dh = static_cast<f32>(height);
    for (u32 y = 0; y < height; ++y) {
        const f32 y0 = y * sh / dh, y1 = (y + 1) * sh / dh;
        const s64 rowFirst = static_cast<s64>(std::floor(y0 + 0.0001f));
        const s64 rowLast = static_cast<s64>(std::floor(y1 + 0.0001f));
        u8* out = dst + static_cast<size_t>(y) * dstPitch;
        for (u32 x = 0; x < width; ++x, out += 4) {
            const f32 x0 = x * sw / dw, x1 = (x + 1) * sw / dw;
            const s64 colFirst = static_cast<s64>(std::floor(x0 + 0.0001f));
            const s64 colLast = static_cast<s64>(std::floor(x1 + 0.0001f));
            f32 sum[4] = {0, 0, 0, 0};
            f32 total = 0;
            for (s64 sy = rowFirst; sy <= rowLast && sy < Height; ++sy) {
                const f32 rowCover = std::fmin(static_cast<f32>(sy + 1), y1) - std::fmax(static_cast<f32>(sy), y0);
                if (rowCover <= 0) continue;
                const u8* in = src + static_cast<size_t>(sy) * srcPitch;
                for (s64 sx = colFirst; sx <= colLast && sx < Width; ++sx) {
                    const f32 colCover = std::fmin(static_cast<f32>(sx + 1), x1) - std::fmax(static_cast<f32>(sx), x0);
                    if (colCover <= 0) continue;
                    const f32 w = rowCover * colCover;
                    const u8* p = in + sx * 4;
                    for (u32 c = 0; c < 4; ++c) sum[c] += p[c] * w;
                    total += w;
                }
            }
            for (u32 c = 0; c < 4; ++c) {
                const f32 v = total > 0 ? (sum[map[c]] + bias) / total : 0.0f;
                out[c] = static_cast<u8>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<u32>(v));
            }
        }
    }
    if (!direct) convertPixels(EPF_R8G8B8A8, dst, width * 4, format, data, pitch, width, height, false);
}

void CImage::copyScaledTo(CImage* target, u32 pitch) const {
    if (!target) return;
    if (target->Width == Width && target->Height == Height) {
        copyTo(target, core::position2d<s32>(0, 0),
               core::rect<s32>(0, 0, static_cast<s32>(Width), static_cast<s32>(Height)), nullptr, 0);
        return;
    }
    copyScaledTo(target->Data, target->Width, target->Height, target->Format, pitch, 0);
}

} // namespace zorvik::video
