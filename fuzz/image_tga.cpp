// The TGA loader over arbitrary bytes.
#include "image_fuzz_common.h"
#include "video/CImageLoaderTGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImageLoader(zorvik::video::createTGALoader(), data, size, "fuzz.tga");
}
