// Fuzz target: the decal reader through the composition onto a small body texture. The input is
// the paint part of a car file; the placements of the first frames get sprites from a 64 x 64
// atlas (image id 1 decodes to nothing), shaded by a base image, and each frame is drawn over a
// 64 x 64 body through a mask, every other frame with the halving of a low-detail body.
#include "race/CarDecals.h"

#include "video/CImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 64;

boost::intrusive_ptr<zorvik::video::CImage> image(uint32_t seed) {
    boost::intrusive_ptr<zorvik::video::CImage> out(
        new zorvik::video::CImage(zorvik::video::EPF_B8G8R8A8, zorvik::core::dimension2d<zorvik::u32>(kSide, kSide)), false);
    auto* data = static_cast<uint8_t*>(out->getData());
    for (int i = 0; i < kSide * kSide; ++i) {
        const uint32_t v = seed * 2654435761u ^ static_cast<uint32_t>(i) * 40503u;
        std::memcpy(data + i * 4, &v, 4);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecalImageSet images;
    std::vector<DecalModule> modules;
    std::vector<DecalFrame> frames;
    DecalTables tables;
    ReadDecalData(data, size, images, modules, frames, &tables);
    const PaintImageLoader loader = [](const char* name) {
        return name && name[0] == 'b' ? boost::intrusive_ptr<zorvik::video::CImage>() : image(static_cast<uint32_t>(name ? name[0] : 0));
    };
    const auto base = image(7);
    // The mask: colour 0's and colour 1's areas in stripes, the rest unpainted.
    std::vector<uint8_t> mask(kSide * kSide * 4);
    for (int i = 0; i < kSide * kSide; ++i) {
        const uint32_t v = i % 5 == 0 ? 0xFF000000u : i % 5 < 3 ? 0xFF00FF00u : 0xFFFF0000u;
        std::memcpy(mask.data() + i * 4, &v, 4);
    }
    std::vector<uint8_t> body(kSide * kSide * 4, 0x80);
    const size_t frameCount = frames.size() < 8 ? frames.size() : 8;
    for (size_t f = 0; f < frameCount; ++f) {
        const bool half = f % 2 == 1;
        DecalFrame& frame = frames[f];
        const size_t count = frame.modules.size() < 64 ? frame.modules.size() : 64;
        for (size_t k = 1; k < count; ++k) {
            DecalFrameModule& placed = frame.modules[k];
            if (!placed.module || !images.SelectImage(placed.module->imageId, loader)) continue;
            PrepareDecalSprite(placed, images.holder, 0, 0, half, static_cast<const uint8_t*>(base->getData()), kSide, kSide);
        }
        ComposeDecalFrame(frame, 1, static_cast<int>(count) - 1, half, body.data(),
                          mask.data(), kSide, kSide);
    }
    volatile uint8_t sink = body[static_cast<size_t>(size) % body.size()];
    (void)sink;
    return 0;
}
