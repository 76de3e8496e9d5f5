// The promotion page's images: read from the bundle's "IGP_RES" folder, else from the documents
// folder, and decoded as PNG by the engine's image loader.
#pragma once

#include <cstddef>
#include <memory>

namespace zorvik::video {
class CImage;
}

namespace promo {
inline constexpr std::size_t kIgpPathSize = 256;
using IgpImage = std::shared_ptr<zorvik::video::CImage>;
} // namespace promo

// The path of an image into out (256 bytes, cut to fit): an absolute name stays; otherwise the
// bundle folder's "IGP_RES/" and the name, or with the documents flag the documents folder's
// file of that name. Every path is logged.
void IgpResourcePath(const char* name, bool documents, char* out);
// The image of that name from the bundle, else from the documents folder; none when neither holds
// a file of that name, or the file is not an image.
promo::IgpImage IgpLoadImage(const char* name);
