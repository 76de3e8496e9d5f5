/*
 * Turns an image name into a file path and the file into a decoded picture. IgpLoadImage tries the
 * bundle path, then the documents path, reads the whole file into memory and lets the engine's PNG
 * loader decode it; a failure on the way gives an empty pointer.
 */
#include "services/promo/IgpImages.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include "IReadFile.h"
#include "os.h"
#include "video/CImage.h"
#include "video/IImageLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kMaxImageBytes = 16L << 20;

void copyOut(const std::string& path, char* out) {
    // At most 255 bytes are copied, which leaves the last of the 256 for the terminator.
    const std::size_t n = std::min(path.size(), promo::kIgpPathSize - 1);
    std::memcpy(out, path.data(), n);
    out[n] = 0;
}

std::FILE* openImage(const char* name, bool documents) {
    char path[promo::kIgpPathSize];
    IgpResourcePath(name, documents, path);
    return std::fopen(path, "rb");
}

} // namespace

void IgpResourcePath(const char* name, bool documents, char* out) {
    if (!out) return;
    const std::string file = name ? name : "";
    std::string path;
    if (documents) {
        path = platform::device::documentFilePath(file);
    } else if (!file.empty() && file[0] == '/') {
        path = file;
    } else {
        const std::string& bundle = platform::device::bundlePath();
        path = (bundle.empty() ? std::string(".") : bundle) + "/IGP_RES/" + file;
    }
    copyOut(path, out);
    zorvik::os::Log::writef(0, "IGP Path = %s\n", out);
}

promo::IgpImage IgpLoadImage(const char* name) {
    if (!name || !*name) return {};
    std::FILE* file = openImage(name, false);
    if (!file) file = openImage(name, true);
    if (!file) return {};
    std::vector<unsigned char> bytes;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // Empty files and those above 16 MiB (16777216 bytes) are refused before the buffer is sized;
    // the limit also keeps the size within s32.
    ok = ok && size > 0 && size <= kMaxImageBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) return {};
    zorvik::io::IReadFile* memory =
        zorvik::io::createMemoryReadFile(bytes.data(), static_cast<zorvik::s32>(bytes.size()), name, false);
    zorvik::video::IImageLoader* loader = zorvik::video::createPNGLoader();
    zorvik::video::CImage* image = nullptr;
    if (memory && loader && loader->isALoadableFileFormat(memory)) {
        // The format check may have moved the read position, so decoding starts again at byte 0.
        memory->seek(0);
        image = loader->loadImage(memory);
    }
    if (loader) loader->drop();
    if (memory) memory->drop();
    if (!image) return {};
    // The engine counts references, so the last shared pointer calls drop instead of delete.
    return promo::IgpImage(image, [](zorvik::video::CImage* i) { i->drop(); });
}
