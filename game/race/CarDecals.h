// The decal records of a race car's paint: the atlas images of the car's paint part, the module
// rectangles cut from them and the decal sets (frames) of placed modules, with the sprites the
// paint build prepares from them. docs/car-models.md names what reads and fills them.
#pragma once

#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zorvik::video {
class CImage;
}

struct DecalModule {
    int32_t index = 0;
    // The rectangle does not fit its atlas.
    bool invalid = false;
    uint8_t imageId = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
};

struct DecalSprite {
    int16_t x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t bytesPerPixel = 0;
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

// A decoded atlas image with its pixel data and file name.
struct DecalImageHolder {
    boost::intrusive_ptr<zorvik::video::CImage> image;
    const uint8_t* pixels = nullptr;
    zorvik::core::stringc fileName;

    void Reset();
};

struct DecalImageSet {
    DecalImageHolder holder;
    std::map<int32_t, zorvik::core::stringc> files;
    // The id of the decoded image, -1 for none.
    int32_t decodedId = -1;

    // The decoded image let go, the name map emptied.
    void Clear();
};
