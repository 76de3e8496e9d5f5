// The PNG loader over arbitrary bytes.
#include "image_fuzz_common.h"
#include "video/CImageLoaderPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImageLoader(zorvik::video::createPNGLoader(), data, size, "fuzz.png");
}
