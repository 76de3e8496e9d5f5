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
    TAG_DEFINE_BITS = 6,
    TAG_DEFINE_BUTTON = 7,
    TAG_JPEG_TABLES = 8,
    TAG_SET_BACKGROUND_COLOR = 9,
    TAG_DEFINE_FONT = 10,
    TAG_DEFINE_TEXT = 11,
    TAG_DO_ACTION = 12,
    TAG_DEFINE_FONT_INFO = 13,
    TAG_DEFINE_SOUND = 14,
    TAG_START_SOUND = 15,
    TAG_DEFINE_BUTTON_SOUND = 17,
    TAG_SOUND_STREAM_HEAD = 18,
    TAG_SOUND_STREAM_BLOCK = 19,
    TAG_DEFINE_BITS_LOSSLESS = 20,
    TAG_DEFINE_BITS_JPEG2 = 21,
    TAG_DEFINE_SHAPE2 = 22,
    TAG_PROTECT = 24,
    TAG_PLACE_OBJECT2 = 26,
    TAG_REMOVE_OBJECT2 = 28,
    TAG_DEFINE_SHAPE3 = 32,
    TAG_DEFINE_TEXT2 = 33,
    TAG_DEFINE_BUTTON2 = 34,
    TAG_DEFINE_BITS_JPEG3 = 35,
    TAG_DEFINE_BITS_LOSSLESS2 = 36,
    TAG_DEFINE_EDIT_TEXT = 37,
    TAG_DEFINE_SPRITE = 39,
    TAG_FRAME_LABEL = 43,
    TAG_SOUND_STREAM_HEAD2 = 45,
    TAG_DEFINE_MORPH_SHAPE = 46,
    TAG_DEFINE_FONT2 = 48,
    TAG_EXPORT_ASSETS = 56,
    TAG_IMPORT_ASSETS = 57,
    TAG_ENABLE_DEBUGGER = 58,
    TAG_DO_INIT_ACTION = 59,
    TAG_DEFINE_VIDEO_STREAM = 60,
    TAG_VIDEO_FRAME = 61,
    TAG_DEFINE_FONT_INFO2 = 62,
    TAG_DEBUG_ID = 63,
    TAG_ENABLE_DEBUGGER2 = 64,
    TAG_SET_TAB_INDEX = 66,
    TAG_FILE_ATTRIBUTES = 69,
    TAG_PLACE_OBJECT3 = 70,
    TAG_DEFINE_FONT_ALIGN_ZONES = 73,
    TAG_CSM_TEXT_SETTINGS = 74,
    TAG_DEFINE_FONT3 = 75,
    TAG_SYMBOL_CLASS = 76,
    TAG_METADATA = 77,
    TAG_DO_ABC = 82,
    TAG_DEFINE_SHAPE4 = 83,
    TAG_DEFINE_MORPH_SHAPE2 = 84,
    TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA = 86,
    TAG_DEFINE_FONT_NAME = 88,
    TAG_NATIVE_IMAGE = 200, // the system's own image tag
};

struct Tag {
    int type = 0;
    std::vector<std::uint8_t> body;
    bool longForm = false; // 32-bit length even when the length fits in 6 bits
};

// One clip-event record of a PlaceObject2/3: the event mask, the key code (written when the mask
// has the key-press bit 17) and the action bytes (ending with the end action 0).
struct ClipAction {
    std::uint32_t events = 0;
    std::uint8_t keyCode = 0;
    std::vector<std::uint8_t> actions{0};
    std::optional<std::uint32_t> lengthOverride; // a record length that disagrees with the bytes
};

// One filter of a PlaceObject3 filter list.
struct Filter {
    int type = 1; // 0 drop shadow, 1 blur, 2 glow, 3 bevel, 4 gradient glow, 5 convolution, 6 colour matrix, 7 gradient bevel
    Rgba color{0, 0, 0, 255};
    double blurX = 4, blurY = 4, angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false, compositeSource = true;
    int passes = 1;
    int gradientColors = 2;             // gradient glow and bevel
    int matrixColumns = 3, matrixRows = 3; // convolution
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
    // Clip events; event masks are 32 bits wide for movies of version 6 and later.
    std::vector<ClipAction> clipActions;
    bool wideEventMasks = true;
    // PlaceObject3 only.
    std::optional<std::string> className;
    bool hasImage = false;
    std::optional<std::vector<Filter>> filters;
    std::optional<int> blendMode;
    std::optional<int> bitmapCache;
};

struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<std::uint32_t> inPoint, outPoint;
    std::optional<int> loops;
    int envelopePoints = -1; // -1: no envelope
};

struct ShapeRect {
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    Rgba fill{255, 255, 255, 255};
    std::optional<Rgba> line;
    int lineWidth = 20; // twips
};

// A DefineEditText record: bounds in twips, the flags, and the optional parts (present when set).
struct EditText {
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool wordWrap = false, multiline = false, password = false, readOnly = false, autoSize = false;
    bool noSelect = false, border = false, wasStatic = false, html = false, useOutlines = false;
    bool hasFontClass = false; // the flag only: the player reads no class name
    std::optional<int> fontId;
    int height = 240; // twips, written with the font id
    std::optional<Rgba> color;
    std::optional<int> maxLength;
    struct Layout {
        int align = 0; // 0 left, 1 right, 2 center, 3 justify
        int leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    };
    std::optional<Layout> layout;
    std::string variable;
    std::optional<std::string> text;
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
    // PlaceObject3 (70): PlaceObject2 with class name, filters, blend mode and bitmap cache.
    void placeObject3(const PlaceObject& place);
    // PlaceObject (4): id, depth, matrix and an optional colour transform without alpha.
    void placeObject(int id, int depth, const Matrix& matrix, const std::optional<CxForm>& cxform = {});
    void removeObject2(int depth);
    // RemoveObject (5): id then depth.
    void removeObject(int id, int depth);
    // Action records as they stand (ending with the end action 0).
    void doAction(const std::vector<std::uint8_t>& actions);
    void doInitAction(int spriteId, const std::vector<std::uint8_t>& actions);
    // DefineBitsLossless2 format 5 (premultiplied ARGB, zlib); pixels are r, g, b, a rows.
    void defineBitsLossless2(int id, int width, int height, const std::vector<std::uint8_t>& rgbaPixels);
    // DefineBitsLossless format 5 (xRGB, zlib); pixels are r, g, b rows.
    void defineBitsLossless(int id, int width, int height, const std::vector<std::uint8_t>& rgbPixels);
    // A lossless bitmap that ends after its size: stands for a bitmap given at export time.
    void defineBitsLosslessSizeOnly(int id, int width, int height, bool withAlpha);
    // DefineBitsLossless (20) or DefineBitsLossless2 (36) of any format with its data as given
    // (before compression): format 3 takes the palette size, the palette entries and the index
    // rows; 4 the 16-bit pixels; 5 the 32-bit pixels.
    void defineBitsLosslessRaw(int tagType, int id, int format, int width, int height,
                               const std::vector<std::uint8_t>& data, std::optional<int> paletteSize = {});
    // JPEG tags with the bytes as given: DefineBits (6), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35,
    // with alpha bytes), JPEGTables (8).
    void defineBitsJpeg(int tagType, int id, const std::vector<std::uint8_t>& jpeg,
                        const std::vector<std::uint8_t>& alpha = {});
    void jpegTables(const std::vector<std::uint8_t>& tables);
    // The system's own image tag: an image file, zlib-compressed when compress is set.
    void nativeImage(int id, int width, int height, const std::vector<std::uint8_t>& imageFile, bool compress);
    void defineSprite(int id, const Timeline& sprite, int frameCount = -1);
    void exportAssets(const std::vector<std::pair<int, std::string>>& entries);
    void importAssets(const std::string& url, const std::vector<std::pair<int, std::string>>& entries);
    void fileAttributes(unsigned flags);
    void symbolClass(const std::vector<std::pair<int, std::string>>& entries);
    void metadata(const std::string& text);
    // DefineFont2 (48) or DefineFont3 (75) without glyphs; DefineFont (10) without glyphs.
    void defineFont2(int id, const std::string& name, bool bold, bool italic, int tagType = TAG_DEFINE_FONT2);
    void defineFont(int id);
    // DefineFontInfo (13) or DefineFontInfo2 (62) for a font without glyphs.
    void defineFontInfo(int id, const std::string& name, bool bold, bool italic, int tagType = TAG_DEFINE_FONT_INFO);
    void defineFontName(int id, const std::string& name, const std::string& copyright);
    void defineFontAlignZones(int id, int csmHint);
    // DefineText (11) or DefineText2 (33) without text records.
    void defineText(int id, int xMin, int xMax, int yMin, int yMax, const Matrix& matrix, int tagType = TAG_DEFINE_TEXT);
    // DefineEditText (37) with every flag and optional part of the record.
    void defineEditText(int id, const EditText& field);
    // Thickness and sharpness as 16.16 fixed.
    void csmTextSettings(int id, int useFlashType, int gridFit, float thickness, float sharpness);
    // DefineMorphShape (46) or DefineMorphShape2 (84): the bounds, no styles, no edges.
    void defineMorphShape(int id, int startXMin, int startXMax, int startYMin, int startYMax, int endXMin, int endXMax,
                          int endYMin, int endYMax, int tagType = TAG_DEFINE_MORPH_SHAPE);
    // DefineButton2 (34) without records, or DefineButton (7).
    void defineButton(int id, int tagType = TAG_DEFINE_BUTTON2);
    void defineButtonSound(int buttonId, const std::vector<std::uint8_t>& body);
    void defineSound(int id, int format, int rateCode, bool sixteenBit, bool stereo, std::uint32_t sampleCount,
                     const std::vector<std::uint8_t>& data);
    void startSound(int id, const SoundInfo& info);
    // SoundStreamHead (18) or SoundStreamHead2 (45).
    void soundStreamHead(int format, int rateCode, bool stereo, int sampleCount, int tagType = TAG_SOUND_STREAM_HEAD);
    // MP3 blocks (format 2) start with a sample count and a seek.
    void soundStreamBlock(const std::vector<std::uint8_t>& data, bool mp3 = false);
    void protect();
    void enableDebugger(const std::string& digest, int tagType = TAG_ENABLE_DEBUGGER2);
    void debugId(const std::vector<std::uint8_t>& id16);
    void setTabIndex(int depth, int index);
    void doAbc(std::uint32_t flags, const std::string& name, const std::vector<std::uint8_t>& abc);
    void defineVideoStream(int id);
    void videoFrame(int streamId);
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

// Where a tag of a plain movie file lies: its type, the offsets of its header and its body and
// the length its header gives.
struct TagSpan {
    int type = 0;
    std::size_t offset = 0;
    std::size_t bodyOffset = 0;
    std::uint32_t length = 0;
};
// The tags of a plain ("FWS") movie file in order, up to the last whole tag header (for cutting
// and patching test files).
std::vector<TagSpan> tagSpans(const std::vector<std::uint8_t>& plainFile);
// The body of a plain movie file compressed under a "CWS" header that declares the given length.
std::vector<std::uint8_t> compressWithLength(const std::vector<std::uint8_t>& plainFile, std::uint32_t declared);

} // namespace qxtools::swf
