// Procedural images for the sample content: an RGBA canvas painted by a list of layers (fill,
// gradients, soft discs, rings, value noise, a cell atlas of sub-images), written through the
// engine's TGA or PNG writer. The result depends on the description only. The description format
// is in docs/content-tool.md ("texture").
//
// Layers are looked up by "type" in one table (textureLayerKinds); a new kind is one entry: its
// name and a function that paints one layer into a region of the canvas.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace qxtools {

// Straight (not premultiplied) RGBA, each channel 0..1, rows top first.
struct TextureCanvas {
    int Width = 0;
    int Height = 0;
    std::vector<float> Pixels;

    float* at(int x, int y) { return &Pixels[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4]; }
    const float* at(int x, int y) const {
        return &Pixels[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4];
    }
};

// The part of the canvas a layer paints: its coordinates (u, v) run from 0 to 1 across it, from the
// left and the top.
struct TextureRegion {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

struct TextureLayerKind {
    const char* Name;
    // Paints the layer into the region; false (with *error set) for a bad description.
    bool (*Paint)(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error);
};

// The layer kinds, ending with an entry whose name is null.
const TextureLayerKind* textureLayerKinds();

// Paints the layers in order into the region. where names the list in error messages.
bool paintTextureLayers(const Json::Value& layers, TextureCanvas& canvas, const TextureRegion& region,
                        const std::string& where, std::string* error);

// {"width", "height", "layers"}: the canvas starts transparent black.
bool generateTexture(const Json::Value& description, TextureCanvas& out, std::string* error);

// 8-bit RGBA, rows top first.
std::vector<unsigned char> textureBytes(const TextureCanvas& canvas);

// The image of a description written as out (".tga" or ".png").
bool writeTextureImage(const Json::Value& description, const std::string& outPath, std::string* error);
// The image of the description file written as out (".tga" or ".png").
bool writeTextureFile(const std::string& descriptionPath, const std::string& outPath, std::string* error);

} // namespace qxtools
