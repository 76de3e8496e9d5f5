// The JPEG loader over arbitrary bytes.
#include "image_fuzz_common.h"
#include "video/CImageLoaderJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImageLoader(zorvik::video::createJPEGLoader(), data, size, "fuzz.jpg");
}
