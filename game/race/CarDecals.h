// The decal records of a race car's paint: the atlas images of the car's paint part, the module
// rectangles cut from them and the decal sets (frames) of placed modules, with the sprites the
// paint build prepares from them. The reader of the paint part, the sprite operations and the
// shading and drawing of a sprite onto a body texture live here too, on plain pixel buffers, so
// the race car, the tests and the fuzz target share them. docs/car-paint.md gives the format and
// the rules the project fixed.
#pragma once

#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zorvik::io {
class IReadFile;
}
namespace zorvik::video {
class CImage;
}

// Decodes a paint or decal image by file name into 32-bit pixels; null when it cannot.
using PaintImageLoader = std::function<boost::intrusive_ptr<zorvik::video::CImage>(const char* name)>;

struct DecalModule {
    int32_t index = 0;
    // The rectangle does not fit its atlas (or is empty, or starts left of or above it).
    bool invalid = false;
    uint8_t imageId = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
};

// A decoded atlas image with its pixel data and file name.
struct DecalImageHolder {
    boost::intrusive_ptr<zorvik::video::CImage> image;
    const uint8_t* pixels = nullptr;
    zorvik::core::stringc fileName;

    // Decodes the file; false (and nothing kept) when the loader gives no image.
    bool Load(const char* name, const PaintImageLoader& loader);
    void Reset();
    uint32_t Width() const;
    uint32_t Height() const;
    uint32_t BytesPerPixel() const;
    // Pixel (x, y); null outside the image or without pixels.
    const uint8_t* PixelAt(uint32_t x, uint32_t y) const;
};

struct DecalSprite {
    int16_t x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t bytesPerPixel = 0;

    // width x height zeroed pixels; false for an empty or oversized sprite (nothing kept).
    bool Create(int width, int height, int bytesPerPixel);
    // Row by row from the atlas at (rectX, rectY); false when the sprite has no pixels, the
    // formats differ or the rectangle leaves the atlas.
    bool CopyRect(int rectX, int rectY, const DecalImageHolder& holder);
    // Every second pixel of every second row; the size halves (integer division).
    void Halve();
    void FlipRows();
    void FlipColumns();
    // A quarter turn clockwise with y pointing down: new (i, j) = old (j, h - 1 - i); width and
    // height exchange.
    void Rotate();
    uint8_t* PixelAt(int px, int py) { return &pixels[(static_cast<size_t>(px) + static_cast<size_t>(py) * width) * bytesPerPixel]; }
    const uint8_t* PixelAt(int px, int py) const {
        return &pixels[(static_cast<size_t>(px) + static_cast<size_t>(py) * width) * bytesPerPixel];
    }
};

struct DecalFrameModule {
    int32_t moduleIndex = 0; // 10 bits used
    int32_t x = 0, y = 0;
    int32_t flags = 0;
    DecalModule* module = nullptr;
    std::unique_ptr<DecalSprite> sprite;
};

struct DecalFrame {
    std::vector<DecalFrameModule> modules;
};

struct DecalImageSet {
    DecalImageHolder holder;
    std::map<int32_t, zorvik::core::stringc> files;
    // The id of the decoded image, -1 for none.
    int32_t decodedId = -1;

    void AddImage(int32_t id, const char* name);
    // True at once for the decoded id, false for an id without a name; otherwise the holder
    // decodes that id's file (which may fail, leaving it without pixels) and the id is kept.
    bool SelectImage(int32_t id, const PaintImageLoader& loader);
    // The decoded image let go, the name map emptied.
    void Clear();
};

// Decal transform flags of a placement (its flag byte's bits 0-2), applied in this order.
enum DecalFlag : int32_t { kDecalFlipColumns = 0x4, kDecalFlipRows = 0x2, kDecalRotate = 0x1 };

// The records of one paint part. The placement and frame tables come back as read (6 and 4 bytes
// a record), for the owner's scratch arrays.
struct DecalTables {
    std::vector<uint8_t> placements;
    std::vector<uint8_t> frames;
};

// Reads decal data: image names into images, module records into modules (in file order, index =
// record number), one frame per frame record with its placements. Data from outside is checked:
// an image name running past the end stops the reading there; a table cut short keeps its whole
// records and ends the reading; a frame whose placements run past the placement table stays
// empty; a placement naming a module past the modules, or a module whose image id has no name,
// is dropped. Each refusal logs a line. modules must not grow afterwards (frames point into it).
void ReadDecalData(const uint8_t* data, size_t size, DecalImageSet& images, std::vector<DecalModule>& modules,
                   std::vector<DecalFrame>& frames, DecalTables* tables);
// The same over the rest of an open file.
void ReadDecalData(zorvik::io::IReadFile* file, DecalImageSet& images, std::vector<DecalModule>& modules,
                   std::vector<DecalFrame>& frames, DecalTables* tables);

// Where a sprite of w x h placed at (x, y) meets a texture of texW x texH.
struct DecalClip {
    int dstX = 0, dstY = 0, width = 0, height = 0, srcX = 0, srcY = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};
DecalClip ClipDecal(int x, int y, int w, int h, int texW, int texH);

// 32-bit pixel words (bits 24-31 alpha, then the colour channels) of whole textures of texW x
// texH, rows top first. The sprite must hold 4 bytes a pixel; others are left alone.
// Each sprite pixel whose alpha is not 0 gets channel = clamp(sprite + base - 128) of the base
// pixel under it.
void ShadeDecalSprite(DecalSprite& sprite, int x, int y, const uint8_t* base, int texW, int texH);
// Alpha-blends each sprite pixel whose alpha is not 0 onto the texture where the mask pixel's
// bits 8-15 or 16-23 are 255 (the body areas of paint colours 0 and 1).
void DrawDecalSprite(const DecalSprite& sprite, int x, int y, uint8_t* texture, const uint8_t* mask, int texW,
                     int texH);

// Placement preparation from the decoded atlas of its module: a module rectangle with a negative
// origin, an empty size or leaving the atlas marks the module invalid and gives no sprite;
// otherwise the placement (moved by dx, dy) gets a sprite of the rectangle, halved for a 256 x 256
// body (half), flipped and turned by its flags and shaded by the base image (when given) of the
// texW x texH body under it. False when no sprite was made.
bool PrepareDecalSprite(DecalFrameModule& placed, const DecalImageHolder& atlas, int dx, int dy, bool half,
                        const uint8_t* base, int texW, int texH);
// Draws placements first to last of a frame onto the texture (positions halved with half): a
// placement whose module is invalid ends the drawing, one without a sprite is skipped.
void ComposeDecalFrame(const DecalFrame& frame, int first, int last, bool half, uint8_t* texture, const uint8_t* mask,
                       int texW, int texH);
