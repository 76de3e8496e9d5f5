// The paint content of the race cars: each car's base body image, its paint mask (the three
// paint areas in the mask's green, red and blue channels; the trim border unpainted) and their
// low-detail halves for opponents; the decal atlases; and the decal data of the paint part of a
// car's pack file, written from the "decals" member of the catalogue's description.
// docs/car-paint.md gives the layouts.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::cars {

struct DecalModuleRecord {
    int image = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
struct DecalPlacementRecord {
    int module = 0;
    int x = 0, y = 0;
    // Bits 0-2: rotate, flip rows, flip columns.
    int flags = 0;
};
struct DecalSetDescription {
    // Image id k is images[k].
    std::vector<std::string> images;
    std::vector<DecalModuleRecord> modules;
    // Placement 0 of each frame is its garage preview; the others are drawn on the car.
    std::vector<std::vector<DecalPlacementRecord>> frames;
};

// The paint part's bytes: the two header fields (0), the image list ending with a length of 0,
// the modules, every frame's placements back to back, the frames, and the tail of zeros.
// Module indices take 10 bits; a frame holds at most 255 placements.
std::string buildDecalData(const DecalSetDescription& set);
// {"atlases": {name: texture description}, "images": [names], "modules": [[image, x, y, w, h]],
// "frames": [[[module, x, y, flags], ...], ...]}; false with *error for a bad description.
bool readDecalSet(const Json::Value& decals, DecalSetDescription& out, std::string* error);
// The atlas images of the description into dir.
bool writeDecalAtlases(const Json::Value& decals, const std::string& dir, std::string* error);

// The names a paint build looks for: <base>_Body.tga, <base>_mask.tga, <base>_Body_low.tga,
// <base>_mask_low.tga.
std::vector<std::string> carPaintImageNames(const std::string& baseName);
// The four paint images of a car (512 x 512, the low ones 256 x 256) into dir.
bool writeCarPaintImages(const std::string& baseName, const std::string& dir, std::string* error);

} // namespace qxtools::cars
