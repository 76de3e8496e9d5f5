#include "swf/SwfSamples.h"

#include "swf/SwfDescription.h"

#include <stdexcept>

namespace qxtools::swf {

const std::vector<std::pair<std::string, std::string>>& sampleDescriptions() {
    static const std::vector<std::pair<std::string, std::string>> samples = {
        {"minimal", R"(# One empty frame on a blue stage.
movie version=8 width=480 height=320 rate=30
background 2040a0
frame
)"},
        {"menu", R"(# A menu page: a button shape, a bitmap, labels and a script placeholder.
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

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fuzzSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const auto& [name, text] : sampleDescriptions()) {
        seeds.push_back({name + "_plain.swf", buildSample(name, false)});
        seeds.push_back({name + "_compressed.swf", buildSample(name, true)});
    }

    const std::vector<std::uint8_t> menu = buildSample("menu", false);
    const std::vector<std::uint8_t> menuZ = buildSample("menu", true);
    seeds.push_back({"truncated_plain.swf", std::vector<std::uint8_t>(menu.begin(), menu.begin() + menu.size() / 2)});
    seeds.push_back({"truncated_compressed.swf", std::vector<std::uint8_t>(menuZ.begin(), menuZ.begin() + menuZ.size() / 2)});

    // Bad zlib body.
    std::vector<std::uint8_t> badZ = menuZ;
    for (std::size_t i = 12; i < badZ.size(); i += 7) badZ[i] ^= 0x5A;
    seeds.push_back({"corrupt_zlib.swf", badZ});

    // Declared lengths that disagree with the data.
    Movie small;
    small.setBackgroundColor({1, 2, 3, 255});
    small.showFrame();
    small.end();
    seeds.push_back({"length_too_big.swf", small.build(false, 0x7FFFFFF0u)});
    seeds.push_back({"length_too_small.swf", small.build(false, 12)});
    seeds.push_back({"length_too_big_compressed.swf", small.build(true, 0xFFFFFFFFu)});
    seeds.push_back({"length_below_header_compressed.swf", small.build(true, 3)});

    // Early end tag, unknown tag, long-form tags, frame count 0 and too many frames.
    Movie odd;
    odd.header().frameCount = 0;
    odd.raw(255, {1, 2, 3});
    odd.raw(43, {'a', 'b', 0}, true);
    odd.showFrame();
    odd.frameLabel("AB");
    odd.showFrame();
    odd.raw(86, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    odd.end();
    odd.setBackgroundColor({9, 9, 9, 255});
    odd.end();
    seeds.push_back({"odd_tags.swf", odd.build(false)});

    // A tag whose length runs past the file.
    Movie overrun;
    overrun.raw(56, {0x02, 0x00, 0x01, 0x00, 'x', 0});
    std::vector<std::uint8_t> overrunBytes = overrun.build(false);
    overrunBytes.push_back(0xFF); // type 3, long length follows
    overrunBytes.push_back(0x00);
    overrunBytes.insert(overrunBytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    seeds.push_back({"tag_past_end.swf", overrunBytes});

    seeds.push_back({"not_a_movie.swf", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}});
    return seeds;
}

} // namespace qxtools::swf
