// Builds SWF movies from code: header (plain "FWS" or zlib "CWS") and the tags the player reads.
#pragma once

#include "swf/SwfBuffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

// Tag types written here.
enum TagType : int {
    TAG_END = 0,
    TAG_SHOW_FRAME = 1,
    TAG_DEFINE_SHAPE = 2,
    TAG_PLACE_OBJECT = 4,
    TAG_REMOVE_OBJECT = 5,
    TAG_SET_BACKGROUND_COLOR = 9,
    TAG_DO_ACTION = 12,
    TAG_DEFINE_BITS_LOSSLESS = 20,
    TAG_DEFINE_SHAPE2 = 22,
    TAG_PLACE_OBJECT2 = 26,
    TAG_REMOVE_OBJECT2 = 28,
    TAG_DEFINE_SHAPE3 = 32,
    TAG_DEFINE_BITS_LOSSLESS2 = 36,
    TAG_DEFINE_SPRITE = 39,
    TAG_FRAME_LABEL = 43,
    TAG_EXPORT_ASSETS = 56,
    TAG_IMPORT_ASSETS = 57,
    TAG_DO_INIT_ACTION = 59,
    TAG_FILE_ATTRIBUTES = 69,
    TAG_SYMBOL_CLASS = 76,
    TAG_METADATA = 77,
    TAG_DEFINE_SHAPE4 = 83,
    TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA = 86,
    TAG_NATIVE_IMAGE = 200, // the system's own image tag
};

struct Tag {
    int type = 0;
    std::vector<std::uint8_t> body;
    bool longForm = false; // 32-bit length even when the length fits in 6 bits
};

struct PlaceObject {
    int depth = 1;
    std::optional<int> characterId;
    std::optional<Matrix> matrix;
    std::optional<CxForm> cxform;
    std::optional<int> ratio;
    std::optional<std::string> name;
    std::optional<int> clipDepth;
    bool move = false;
};

struct ShapeRect {
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    Rgba fill{255, 255, 255, 255};
    std::optional<Rgba> line;
    int lineWidth = 20; // twips
};

// A list of tags: the main timeline or a sprite's.
class Timeline {
public:
    std::vector<Tag>& tags() { return m_tags; }
    const std::vector<Tag>& tags() const { return m_tags; }
    int showFrameCount() const;

    void raw(int type, std::vector<std::uint8_t> body, bool longForm = false);
    void showFrame();
    void end();
    void setBackgroundColor(Rgba color);
    void frameLabel(const std::string& name);
    // DefineShape (2), DefineShape2 (22), DefineShape3 (32, colours with alpha) or DefineShape4 (83).
    void defineShapeRect(int id, const ShapeRect& shape, int tagType = TAG_DEFINE_SHAPE3);
    void placeObject2(const PlaceObject& place);
    void removeObject2(int depth);
    // Action records as they stand (ending with the end action 0).
    void doAction(const std::vector<std::uint8_t>& actions);
    void doInitAction(int spriteId, const std::vector<std::uint8_t>& actions);
    // DefineBitsLossless2 format 5 (premultiplied ARGB, zlib); pixels are r, g, b, a rows.
    void defineBitsLossless2(int id, int width, int height, const std::vector<std::uint8_t>& rgbaPixels);
    // DefineBitsLossless format 5 (xRGB, zlib); pixels are r, g, b rows.
    void defineBitsLossless(int id, int width, int height, const std::vector<std::uint8_t>& rgbPixels);
    // A lossless bitmap that ends after its size: stands for a bitmap given at export time.
    void defineBitsLosslessSizeOnly(int id, int width, int height, bool withAlpha);
    // The system's own image tag: an image file, zlib-compressed when compress is set.
    void nativeImage(int id, int width, int height, const std::vector<std::uint8_t>& imageFile, bool compress);
    void defineSprite(int id, const Timeline& sprite, int frameCount = -1);
    void exportAssets(const std::vector<std::pair<int, std::string>>& entries);
    void importAssets(const std::string& url, const std::vector<std::pair<int, std::string>>& entries);
    void fileAttributes(unsigned flags);
    void symbolClass(const std::vector<std::pair<int, std::string>>& entries);
    void metadata(const std::string& text);
    void defineSceneAndFrameLabelData(const std::vector<std::pair<std::uint32_t, std::string>>& scenes,
                                      const std::vector<std::pair<std::uint32_t, std::string>>& labels);

    // The tags as they appear in a file.
    std::vector<std::uint8_t> serializeTags() const;

private:
    std::vector<Tag> m_tags;
};

struct MovieHeader {
    int version = 8;
    int xMin = 0, xMax = 480 * 20, yMin = 0, yMax = 320 * 20; // twips
    double frameRate = 30;
    std::optional<int> frameCount; // default: the ShowFrame tags of the timeline
};

class Movie : public Timeline {
public:
    MovieHeader& header() { return m_header; }
    const MovieHeader& header() const { return m_header; }

    // The whole file. declaredLength overrides the header's length field (for malformed files).
    std::vector<std::uint8_t> build(bool compressed, std::optional<std::uint32_t> declaredLength = {}) const;

private:
    MovieHeader m_header;
};

// zlib stream of data (for compressed bodies and image payloads).
std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data);

} // namespace qxtools::swf
