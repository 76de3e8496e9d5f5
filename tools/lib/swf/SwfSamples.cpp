/*
 * Produces movies as bytes for tests and fuzzing: valid samples, a movie with a wide spread of
 * tags, and broken variants. Samples start as description text, which is parsed into a Movie and
 * built plain or compressed. Damage is done in two ways: raw tags and odd field values go in
 * before the build, while cuts and patched lengths are applied to the built bytes at offsets found
 * by tagSpans. fuzzSeeds gathers all of it as pairs of file name and content.
 */
#include "swf/SwfSamples.h"

#include "swf/SwfAbc.h"

#include "swf/SwfButtons.h"
#include "swf/SwfTextFields.h"

#include "swf/SwfFonts.h"

#include "swf/SwfDescription.h"
#include "swf/SwfMovie.h"
#include "swf/SwfShapeSamples.h"
#include "swf/SwfTimelines.h"

#include <algorithm>
#include <stdexcept>

namespace qxtools::swf {

// The table is built on the first call and lives until exit, so references to it stay valid. The
// first string is the key buildSample looks up, and it also starts the seed file names, so
// renaming "menu" breaks the seeds that ask for it.
const std::vector<std::pair<std::string, std::string>>& sampleDescriptions() {
    static const std::vector<std::pair<std::string, std::string>> samples = {
        {"minimal", R"(# One empty frame on a blue stage.
movie version=8 width=480 height=320 rate=30
background 2040a0
frame
)"},
        {"menu", R"(# A menu page: a button shape, a bitmap, labels and a frame script.
movie version=8 width=480 height=320 rate=30 compress=yes
fileattributes flags=0
background 101010
shape id=1 x=0 y=0 w=120 h=40 fill=d04020 line=ffffff linewidth=2
bitmap id=2 w=8 h=8 color=20c040ff
export 1=btn_shape 2=icon
sprite id=3 frames=2
  place depth=1 id=1
  frame
  place depth=1 move x=4 y=0
  frame
endsprite
label intro
place depth=1 id=3 x=180 y=140 name=btn_ok
place depth=2 id=1 x=180 y=200 sx=0.5 sy=0.5 alpha=0.5 name=btn_back
action 07 00
frame
label outro
remove depth=2
frame
)"},
        {"shapes", R"(# Vector shapes: gradients, a bitmap fill, curves and an outline.
movie version=8 width=320 height=240 rate=30
background 202830
bitmap id=1 w=8 h=8 color=e0c040ff
vshape id=2 tag=32
  fill linear stops=0:ff4020,128:ffd040,255:2040ff sx=0.01 sy=0.01 x=60 y=40
  fill radial stops=0:ffffff,255:2060c0a0 sx=0.005 sy=0.005 x=200 y=60
  fill bitmap bitmap=1 sx=20 sy=20
  line width=2 color=000000
  moveto 10 10
  use fill1=1 line=1
  lineto 110 10
  curveto 130 40 110 70
  lineto 10 70
  lineto 10 10
  ellipse cx=200 cy=60 rx=50 ry=35 fill=2 line=1
  moveto 20 100
  use fill1=3 line=0
  lineto 300 100
  lineto 300 200
  lineto 20 200
  lineto 20 100
endvshape
place depth=1 id=2
frame
)"},
        {"scripted", R"(# Scripts at work: the box clip moves itself 10 pixels right on every other frame and
# traces where it is.
movie version=8 width=480 height=320 rate=30
background 203040
shape id=1 w=40 h=40 fill=e0c020
sprite id=2 frames=2
  place depth=1 id=1
  actions
    Push "_x" "_x"
    GetVariable
    Push 10
    Add2
    SetVariable
    Push "box at " "_x"
    GetVariable
    Add2
    Trace
  endactions
  frame
  frame
endsprite
place depth=1 id=2 x=20 y=140 name=box
frame
)"},
        {"scenes", R"(# Frame labels, scenes and symbol classes.
movie version=9 width=320 height=240 rate=24
fileattributes flags=0x08
metadata sample movie
shape id=1 w=10 h=10 fill=ffffff tag=2
symbolclass 1=Box
scenedata s0:Main l0:start l2:finish
label start
frame
frame
label finish
frame
)"},
    };
    return samples;
}

namespace {

// Throws both for an unknown name and for text that does not parse, so a mistake in a sample stops
// the run instead of quietly dropping a seed.
std::vector<std::uint8_t> buildSample(const std::string& name, bool compressed) {
    for (const auto& [n, text] : sampleDescriptions()) {
        if (n != name) continue;
        MovieDescription d;
        std::string error;
        if (!parseMovieDescription(text, "", &d, &error)) throw std::runtime_error(error);
        return d.movie.build(compressed);
    }
    throw std::runtime_error("no sample " + name);
}

} // namespace

// Character ids rise from 1 to 24 and later tags refer back to them: the edit field 19 uses font
// 17, and the sprite and the placements use shape 1. Keep the ids in step when a definition is
// added or moved.
Movie everyTagMovie() {
    Movie m;
    m.header().version = 8;
    m.fileAttributes(0x18);
    m.protect();
    m.enableDebugger("digest", TAG_ENABLE_DEBUGGER);
    m.enableDebugger("digest2", TAG_ENABLE_DEBUGGER2);
    m.debugId({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    m.setBackgroundColor({10, 20, 30, 255});
    // The bounds go xMin, xMax, yMin, yMax in twips, 20 to a pixel: 200 by 100 twips is 10 by 5
    // pixels, with a line one pixel wide.
    m.defineShapeRect(1, ShapeRect{0, 200, 0, 100, {255, 0, 0, 255}, Rgba{0, 0, 0, 255}, 20}, TAG_DEFINE_SHAPE4);
    m.defineMorphShape(2, 0, 100, 0, 100, 0, 200, 0, 200);
    m.defineMorphShape(3, 0, 100, 0, 100, 0, 200, 0, 200, TAG_DEFINE_MORPH_SHAPE2);
    // Lossless bitmaps: palette, 16-bit and 32-bit, with and without alpha.
    m.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS, 4, 3, 2, 2, {1, 2, 3, 4, 5, 6, 0, 1, 0, 0, 1, 0, 0, 0}, 1);
    // The palette size is stored as the count less one, so 0 means one entry, here four bytes with
    // alpha. The index row of one byte is padded to four. In the bitmap above, size 1 gives two
    // three-byte entries, followed by two padded rows: 6 + 2 * 4 = 14 bytes.
    m.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS2, 5, 3, 1, 1, {10, 20, 30, 128, 0, 0, 0, 0}, 0);
    m.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS, 6, 4, 2, 1, {0x1F, 0xF8, 0xE0, 0x07});
    // One 16-bit pixel takes two bytes; the two zeros pad the row to four. The two pixels of
    // bitmap 6 fill their row without padding.
    m.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS2, 7, 4, 1, 1, {0x1F, 0xF8, 0, 0});
    m.defineBitsLossless2(8, 2, 1, {255, 0, 0, 255, 0, 255, 0, 128});
    m.defineBitsLossless(9, 1, 1, {1, 2, 3});
    m.defineBitsLosslessSizeOnly(10, 64, 32, true);
    m.jpegTables({0xFF, 0xD8, 0xFF, 0xD9});
    m.defineBitsJpeg(TAG_DEFINE_BITS, 11, {0xFF, 0xD8, 0xFF, 0xD9});
    m.defineBitsJpeg(TAG_DEFINE_BITS_JPEG2, 12, {0xFF, 0xD8, 0xFF, 0xD9});
    m.defineBitsJpeg(TAG_DEFINE_BITS_JPEG3, 13, {0xFF, 0xD8, 0xFF, 0xD9}, {255});
    m.nativeImage(14, 4, 4, {'P', 'N', 'G', 1, 2, 3}, true);
    m.nativeImage(15, 4, 4, {'P', 'N', 'G', 1, 2, 3}, false);
    m.defineFont(16);
    m.defineFontInfo(16, "Arial", true, false);
    m.defineFont2(17, "Verdana", false, true, TAG_DEFINE_FONT3);
    m.defineFontInfo(17, "Verdana", false, true, TAG_DEFINE_FONT_INFO2);
    m.defineFontAlignZones(17, 2);
    m.defineFontName(17, "Verdana Bold", "(c)");
    m.defineText(18, 0, 100, 0, 20, Matrix{});
    EditText field;
    field.xMax = 200;
    field.yMax = 40;
    field.fontId = 17;
    field.color = Rgba{10, 20, 30, 255};
    field.maxLength = 12;
    // In member order: centred (2), left margin 20, right margin 40, a negative indent of -20 and
    // leading 10.
    field.layout = EditText::Layout{2, 20, 40, -20, 10};
    field.variable = "score";
    field.text = "<p>12</p>";
    field.wordWrap = field.multiline = field.border = field.html = true;
    m.defineEditText(19, field);
    m.csmTextSettings(19, 1, 2, 0.5f, -1.0f);
    m.defineButton(20);
    m.defineButton(21, TAG_DEFINE_BUTTON);
    m.defineButtonSound(20, {0, 0, 0, 0, 0, 0, 0, 0});
    // Four mono samples of 16 bits need 4 * 2 = 8 data bytes, which is what the list holds.
    m.defineSound(22, 3, 3, true, false, 4, {0, 0, 1, 0, 2, 0, 3, 0});
    m.startSound(22, SoundInfo{false, false, 10u, 20u, 2, 2});
    m.soundStreamHead(2, 2, true, 576);
    m.soundStreamBlock({1, 2, 3}, true);
    m.defineVideoStream(23);
    m.videoFrame(23);
    m.doAbc(1, "frame1", traceClassBlock("every tag").build());
    Timeline sprite;
    // The braces fill PlaceObject by position: depth 1, character 1, a default matrix, and the
    // optional parts left unset. A member added or moved in the struct shifts these values, so
    // this line must change with it.
    sprite.placeObject2(PlaceObject{1, 1, Matrix{}, {}, {}, {}, {}, false, {}, true, {}, false, {}, {}, {}});
    sprite.frameLabel("a");
    sprite.showFrame();
    // Differs from the first label in case alone, so a lookup that ignores case has two
    // candidates.
    sprite.frameLabel("A");
    sprite.removeObject2(1);
    sprite.showFrame();
    sprite.end();
    m.defineSprite(24, sprite);
    // Id 10 is the bitmap that stops after its size, and no tag here defines 999, so the list
    // covers an export that leads nowhere.
    m.exportAssets({{1, "shape"}, {8, "bitmap"}, {10, "substitute"}, {17, "font"}, {22, "sound"}, {999, "none"}});
    m.importAssets("other.swf", {{30, "x"}});

    PlaceObject events;
    events.depth = 2;
    events.characterId = 1;
    events.name = "clip";
    // The first record answers two events (bits 0 and 1). The second sets bit 17, the key-press
    // bit, so its key code 13 is written before the actions.
    events.clipActions = {ClipAction{0x3, 0, {0x07, 0x00}, {}}, ClipAction{1u << 17 | 1u << 10, 13, {0x00}, {}}};
    m.placeObject2(events);
    PlaceObject po3;
    po3.depth = 3;
    po3.characterId = 1;
    po3.className = "Box";
    po3.hasImage = true;
    // Filter{n} sets the type and leaves the other members at their defaults, so the list runs
    // through types 0 to 7.
    po3.filters = std::vector<Filter>{Filter{0}, Filter{1}, Filter{2}, Filter{3}, Filter{4}, Filter{5}, Filter{6},
                                      Filter{7}};
    po3.blendMode = 3;
    po3.bitmapCache = 1;
    m.placeObject3(po3);
    m.placeObject(1, 4, Matrix{}, CxForm{});
    m.placeObject(1, 5, Matrix{});
    m.showFrame();
    PlaceObject move;
    move.depth = 2;
    // With the move flag and no character id, the tag changes the matrix of the clip already at
    // depth 2 instead of placing a new one.
    move.move = true;
    move.matrix = Matrix{};
    m.placeObject2(move);
    m.removeObject(1, 4);
    m.showFrame();
    m.end();
    return m;
}

namespace {

// Movies that reach every tag loader, and broken forms of their tags.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> tagLoaderSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    Movie every = everyTagMovie();
    seeds.push_back({"every_tag.swf", every.build(false)});
    seeds.push_back({"every_tag_compressed.swf", every.build(true)});
    Movie every5 = everyTagMovie();
    // Just the header changes. The clip events keep their 32-bit masks, while a version 5 movie
    // has 16-bit ones, so a reader that goes by the version reads those records out of step.
    every5.header().version = 5;
    seeds.push_back({"every_tag_v5.swf", every5.build(false)});

    // Images larger than their tags, short image data, a tag-200 header cut short.
    Movie images;
    // 65535 * 65535 pixels of four bytes come to about 17 GB, more than 32 bits can count, and the
    // data holds a single pixel.
    images.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS2, 1, 5, 65535, 65535, {1, 2, 3, 4});
    // Palette size 255 means 256 entries, or 768 bytes before the first index row; three bytes are
    // given.
    images.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS, 2, 3, 300, 300, {1, 2, 3}, 255);
    images.defineBitsLosslessRaw(TAG_DEFINE_BITS_LOSSLESS, 3, 9, 100, 100, {1});
    images.raw(TAG_NATIVE_IMAGE, {1, 0, 4, 0, 4, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C}, true);
    images.raw(TAG_NATIVE_IMAGE, {2, 0, 4, 0});
    images.raw(TAG_NATIVE_IMAGE, {3, 0, 4, 0, 4, 0, 0, 10, 0, 0, 0, 1, 2});
    // An 8 by 8 bitmap of format 5 needs 256 bytes of pixels, but the stream stops two bytes after
    // its zlib header.
    images.raw(TAG_DEFINE_BITS_LOSSLESS2, {4, 0, 5, 8, 0, 8, 0, 0x78, 0x9C, 0x01, 0x02});
    images.showFrame();
    seeds.push_back({"broken_images.swf", images.build(false)});

    // Event records whose length disagrees, a sprite nested in sprites, odd filters.
    Movie broken;
    PlaceObject bad;
    bad.depth = 1;
    bad.characterId = 1;
    // The second record claims 7 bytes and has 1. A reader that skips by the claim lands 6 bytes
    // into the third record, in the middle of its length field.
    bad.clipActions = {ClipAction{1, 0, {0x07, 0x00}, {}}, ClipAction{2, 0, {0x00}, 7u}, ClipAction{4, 0, {0x00}, {}}};
    broken.placeObject2(bad);
    PlaceObject filters;
    filters.depth = 2;
    // Type 9 lies outside the known 0 to 7, so a reader cannot tell how long that filter is. The
    // convolution after it asks for 255 * 255 = 65025 matrix values.
    filters.filters = std::vector<Filter>{Filter{9}, Filter{5}};
    filters.filters->at(1).matrixColumns = 255;
    filters.filters->at(1).matrixRows = 255;
    broken.placeObject3(filters);
    Timeline inner;
    inner.showFrame();
    Timeline nested = inner;
    // Each pass wraps the previous timeline in a new sprite, ids 100 to 111. Sprite 50 goes around
    // them all, giving 13 levels. The declared frame counts, 0 inside and 65535 outside, disagree
    // with the one ShowFrame each sprite has.
    for (int i = 0; i < 12; i++) {
        Timeline outer;
        outer.defineSprite(100 + i, nested, 0);
        outer.showFrame();
        nested = outer;
    }
    broken.defineSprite(50, nested, 65535);
    broken.showFrame();
    seeds.push_back({"broken_tags.swf", broken.build(false)});
    return seeds;
}

} // namespace

// Whole movies cut and patched the way downloads and disks damage them.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damagedMovieSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    using Bytes = std::vector<std::uint8_t>;
    // The length is clamped to the file's size, so a cut point past the end returns the whole file
    // instead of reading beyond it.
    auto cut = [](const Bytes& file, std::size_t length) {
        return Bytes(file.begin(), file.begin() + static_cast<long>(std::min(length, file.size())));
    };

    const Bytes menu = buildSample("menu", false);
    // The fixed header is 8 bytes, so 5 ends inside its length field. The 12 below ends four bytes
    // into the frame rectangle that follows.
    seeds.push_back({"cut_in_header.swf", cut(menu, 5)});
    seeds.push_back({"cut_in_rectangle.swf", cut(menu, 12)});
    int n = 0;
    for (const TagSpan& t : tagSpans(menu)) {
        // Types repeat within the movie, so the running number keeps the file names apart.
        const std::string tag = std::to_string(n++) + "_type" + std::to_string(t.type);
        seeds.push_back({"cut_in_tag_header_" + tag + ".swf", cut(menu, t.offset + 1)});
        // A body of 0 or 1 bytes is skipped because half its length rounds to 0, and the cut would
        // fall before the body, not inside it.
        if (t.length > 1) seeds.push_back({"cut_in_tag_" + tag + ".swf", cut(menu, t.bodyOffset + t.length / 2)});
        // The cut falls on a tag border, but the header still declares the full size, so the
        // stream inflates cleanly and then comes up short.
        seeds.push_back({"cut_after_tag_" + tag + "_compressed.swf",
                         compressWithLength(cut(menu, t.bodyOffset + t.length), static_cast<std::uint32_t>(menu.size()))});
    }
    const Bytes menuZ = buildSample("menu", true);
    seeds.push_back({"compressed_stream_ends_early.swf", cut(menuZ, menuZ.size() * 2 / 3)});
    // A compressed header over junk: not even the frame size inflates.
    Bytes junk(menuZ.begin(), menuZ.begin() + 8);
    // The first junk byte is 0x5A, whose low four bits are 10 where zlib requires 8 for deflate,
    // so the stream is refused at its start.
    for (int i = 0; i < 64; i++) junk.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 37)));
    seeds.push_back({"compressed_junk.swf", junk});

    // A tag length of 0x7FFFFFF0 in a whole file.
    Movie longTag;
    longTag.setBackgroundColor({1, 2, 3, 255});
    longTag.showFrame();
    // The long form matters: it gives this short label the 32-bit length field that is patched
    // below.
    longTag.raw(TAG_FRAME_LABEL, {'t', 'w', 'o', 0}, true);
    longTag.showFrame();
    longTag.end();
    Bytes longBytes = longTag.build(false);
    // Index 2 is the label, after the background and the first ShowFrame. Its length starts two
    // bytes past the tag's offset and is stored low byte first, as F0 FF FF 7F.
    const TagSpan label = tagSpans(longBytes)[2];
    for (int i = 0; i < 4; i++) longBytes[label.offset + 2 + i] = static_cast<std::uint8_t>(0x7FFFFFF0u >> (8 * i));
    seeds.push_back({"tag_length_7ffffff0.swf", longBytes});

    // A last tag too short for its fields.
    Movie shortTag;
    shortTag.showFrame();
    // The colour needs three bytes. No end tag follows, so reading the third runs off the end of
    // the file, not into another tag.
    shortTag.raw(TAG_SET_BACKGROUND_COLOR, {7, 8});
    seeds.push_back({"short_last_tag.swf", shortTag.build(false)});

    // Compressed movies of a few dozen bytes whose lossless bitmap declares 4096 x 4096 pixels (of
    // format 5, and of an unknown format) and whose header and tag declare room for them.
    for (const int format : {5, 14}) {
        Movie huge;
        // Id 1, the format, then width and height low byte first: 0x00, 0x10 is 0x1000, or 4096.
        // The compressed data behind them is 64 zero bytes, enough for 16 pixels.
        Bytes body = {1, 0, static_cast<std::uint8_t>(format), 0x00, 0x10, 0x00, 0x10};
        const Bytes pixels = zlibCompress(Bytes(64, 0));
        body.insert(body.end(), pixels.begin(), pixels.end());
        huge.raw(TAG_DEFINE_BITS_LOSSLESS2, body, true);
        huge.showFrame();
        Bytes hugeBytes = huge.build(false);
        const TagSpan bitmap = tagSpans(hugeBytes).front();
        // The sizes are chosen to agree with one another: 4096 * 4096 * 4 bytes is 64 MiB, the tag
        // declares 68 MiB and the header 70 MiB. Comparing the declared numbers finds nothing
        // wrong; just the inflated data is too short.
        for (int i = 0; i < 4; i++) hugeBytes[bitmap.offset + 2 + i] = static_cast<std::uint8_t>((68u << 20) >> (8 * i));
        seeds.push_back({"huge_lossless_format" + std::to_string(format) + "_tiny_compressed.swf",
                         compressWithLength(hugeBytes, 70u << 20)});
    }
    return seeds;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fuzzSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const auto& [name, text] : sampleDescriptions()) {
        seeds.push_back({name + "_plain.swf", buildSample(name, false)});
        seeds.push_back({name + "_compressed.swf", buildSample(name, true)});
    }
    // The returned vector lives until the loop ends, so its seeds can be moved out instead of
    // copied.
    for (auto& seed : fontTextSeeds()) seeds.push_back(std::move(seed));
    for (auto& seed : editTextSeeds()) seeds.push_back(std::move(seed));
    for (auto& seed : buttonSeeds()) seeds.push_back(std::move(seed));

    const std::vector<std::uint8_t> menu = buildSample("menu", false);
    const std::vector<std::uint8_t> menuZ = buildSample("menu", true);
    seeds.push_back({"truncated_plain.swf", std::vector<std::uint8_t>(menu.begin(), menu.begin() + menu.size() / 2)});
    seeds.push_back({"truncated_compressed.swf", std::vector<std::uint8_t>(menuZ.begin(), menuZ.begin() + menuZ.size() / 2)});

    // Bad zlib body.
    std::vector<std::uint8_t> badZ = menuZ;
    // Starting at 12 keeps the 8-byte header and the first four bytes of the stream, so inflating
    // gets under way before it meets a changed byte.
    for (std::size_t i = 12; i < badZ.size(); i += 7) badZ[i] ^= 0x5A;
    seeds.push_back({"corrupt_zlib.swf", badZ});

    // No movie at all: nothing, and bytes without a header.
    seeds.push_back({"empty.swf", {}});
    std::vector<std::uint8_t> noise(256);
    // A fixed formula gives the same bytes on each run. As 151 is odd, the 256 bytes take each
    // value once; they begin 7, 158, 53, which is no movie signature.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 151 + 7);
    seeds.push_back({"no_header.swf", noise});

    // Declared lengths that disagree with the data.
    Movie small;
    small.setBackgroundColor({1, 2, 3, 255});
    small.showFrame();
    small.end();
    seeds.push_back({"length_too_big.swf", small.build(false, 0x7FFFFFF0u)});
    seeds.push_back({"length_too_small.swf", small.build(false, 12)});
    seeds.push_back({"length_too_big_compressed.swf", small.build(true, 0xFFFFFFFFu)});
    // 3 is less than the 8 header bytes, so an unsigned "length less header" would wrap to
    // 4294967291.
    seeds.push_back({"length_below_header_compressed.swf", small.build(true, 3)});

    // Early end tag, unknown tag, long-form tags, frame count 0 and too many frames.
    Movie odd;
    // Declares no frames although two ShowFrame tags follow.
    odd.header().frameCount = 0;
    odd.raw(255, {1, 2, 3});
    odd.raw(43, {'a', 'b', 0}, true);
    odd.showFrame();
    odd.frameLabel("AB");
    odd.showFrame();
    // Five bytes of a variable-length number that decode to 0xFFFFFFFF, a scene count with no
    // scenes behind it.
    odd.raw(86, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    odd.end();
    // These two tags come after the end tag, so a reader that stops there does not see them.
    odd.setBackgroundColor({9, 9, 9, 255});
    odd.end();
    seeds.push_back({"odd_tags.swf", odd.build(false)});

    // A tag whose length runs past the file.
    Movie overrun;
    // The export count says 2, but one entry follows: id 1 with the name "x".
    overrun.raw(56, {0x02, 0x00, 0x01, 0x00, 'x', 0});
    std::vector<std::uint8_t> overrunBytes = overrun.build(false);
    overrunBytes.push_back(0xFF); // type 3, long length follows
    overrunBytes.push_back(0x00);
    // The length is 0x7FFFFFFF, low byte first. These six bytes are added after the build, so the
    // header's length field does not count them.
    overrunBytes.insert(overrunBytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    seeds.push_back({"tag_past_end.swf", overrunBytes});

    // Ten bytes are more than the 8-byte header needs, so it is the signature that rules this file
    // out, not its size.
    seeds.push_back({"not_a_movie.swf", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}});

    for (auto& seed : tagLoaderSeeds()) seeds.push_back(std::move(seed));
    for (auto& seed : damagedMovieSeeds()) seeds.push_back(std::move(seed));
    for (auto& seed : timelineSeeds()) seeds.push_back(std::move(seed));
    for (auto& seed : shapeSeeds()) seeds.push_back(std::move(seed));
    return seeds;
}

} // namespace qxtools::swf
