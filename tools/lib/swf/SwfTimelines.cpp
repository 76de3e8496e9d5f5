/*
 * Builds small SWF movies from a square shape and nested sprites, then serialises them as seed
 * files. Each movie function defines a character before its main timeline places it, and closes a
 * frame with showFrame and a timeline with end. timelineSeeds builds these movies into bytes and
 * adds prefixes of the looping one, cut in the middle of chosen tags.
 */
#include "swf/SwfTimelines.h"

namespace qxtools::swf {

namespace {

constexpr int SHAPE = 1;

void square(Timeline* t, int id, Rgba fill) {
    ShapeRect r;
    r.xMax = 400;
    r.yMax = 400;
    r.fill = fill;
    t->defineShapeRect(id, r);
}

} // namespace

PlaceObject placement(int depth, std::optional<int> id, int x, int y, const CxForm* cx) {
    PlaceObject p;
    p.depth = depth;
    p.characterId = id;
    p.move = !id;
    Matrix m;
    m.translateX = x;
    m.translateY = y;
    p.matrix = m;
    if (cx) p.cxform = *cx;
    return p;
}

Movie loopingClipMovie() {
    Movie m;
    square(&m, SHAPE, Rgba{200, 40, 40, 255});
    Timeline clip;
    clip.placeObject2(placement(1, SHAPE));
    clip.showFrame();
    clip.placeObject2(placement(2, SHAPE, 400, 0));
    clip.showFrame();
    clip.removeObject2(1);
    clip.placeObject2(placement(2, {}, 800, 0));
    clip.showFrame();
    clip.end();
    m.defineSprite(2, clip);

    PlaceObject named = placement(1, 2, 200, 200);
    named.name = "clip";
    m.frameLabel("intro");
    m.placeObject2(named);
    m.showFrame();
    m.placeObject2(placement(5, SHAPE, 2000, 2000));
    m.showFrame();
    m.removeObject2(5);
    m.placeObject2(placement(1, {}, 600, 600));
    m.showFrame();
    m.end();
    return m;
}

Movie selfPlacingMovie() {
    Movie m;
    Timeline self;
    // The sprite names id 2 while its own timeline is still being filled; the id gets its meaning
    // when defineSprite(2) runs below.
    self.placeObject2(placement(1, 2, 20, 20));
    self.showFrame();
    self.end();
    m.defineSprite(2, self);
    m.placeObject2(placement(1, 2));
    m.showFrame();
    m.end();
    return m;
}

Movie clipFieldMovie(int clips, int animated) {
    Movie m;
    m.header().xMax = 1024 * 20;
    m.header().yMax = 768 * 20;
    square(&m, SHAPE, Rgba{40, 120, 220, 255});

    Timeline still;
    still.placeObject2(placement(1, SHAPE));
    still.showFrame();
    still.end();
    m.defineSprite(2, still);

    Timeline moving;
    moving.placeObject2(placement(1, SHAPE));
    moving.showFrame();
    // Starts at 1 because the first frame was written above. Frame 9 stands at (360, 180) twips
    // with its fourth multiplier down to 0.55.
    for (int f = 1; f < 10; f++) {
        CxForm cx;
        cx.hasMult = true;
        cx.mult[3] = 1.0 - f * 0.05;
        moving.placeObject2(placement(1, {}, f * 40, f * 20, &cx));
        moving.showFrame();
    }
    moving.end();
    m.defineSprite(3, moving);

    // Rows of 40 at a pitch of 500 twips, wider than the 400-twip square. Clip 41 lands at (500,
    // 500) on depth 42.
    for (int i = 0; i < clips; i++)
        m.placeObject2(placement(i + 1, i < animated ? 3 : 2, (i % 40) * 500, (i / 40) * 500));
    m.showFrame();
    m.end();
    return m;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> timelineSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // Built uncompressed and kept, because the cut seeds below are prefixes of these bytes at the
    // offsets tagSpans reports.
    const std::vector<std::uint8_t> looping = loopingClipMovie().build(false);
    seeds.push_back({"play_looping_clip.swf", looping});
    seeds.push_back({"play_looping_clip_compressed.swf", loopingClipMovie().build(true)});
    seeds.push_back({"play_self_placing.swf", selfPlacingMovie().build(false)});
    seeds.push_back({"play_clip_field.swf", clipFieldMovie(60, 12).build(false)});
    // Cut inside the sprite and inside the last frame: what is whole still plays.
    for (const TagSpan& t : tagSpans(looping))
        if (t.type == TAG_DEFINE_SPRITE || t.type == TAG_REMOVE_OBJECT2)
            seeds.push_back({"play_looping_clip_cut_" + std::to_string(t.offset) + ".swf",
                             std::vector<std::uint8_t>(looping.begin(), looping.begin() + t.bodyOffset + t.length / 2)});
    return seeds;
}

} // namespace qxtools::swf
