// The BMP loader over arbitrary bytes.
#include "image_fuzz_common.h"
#include "video/CImageLoaderBMP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImageLoader(zorvik::video::createBMPLoader(), data, size, "fuzz.bmp");
}
