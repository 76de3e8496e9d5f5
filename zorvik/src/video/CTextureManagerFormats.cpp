// The image loaders and writers every texture manager starts with, in the order they are asked.
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"

#include <vector>

namespace zorvik::video {

void createDefaultImageLoaders(std::vector<IImageLoader*>& loaders) {
    for (IImageLoader* (*create)() :
         {&createBMPLoader, &createJPEGLoader, &createTGALoader, &createPNGLoader, &createDDSLoader, &createPVRLoader})
        if (IImageLoader* loader = create()) loaders.push_back(loader);
}

void createDefaultImageWriters(std::vector<IImageWriter*>& writers) {
    for (IImageWriter* (*create)() : {&createJPEGWriter, &createTGAWriter, &createPNGWriter})
        if (IImageWriter* writer = create()) writers.push_back(writer);
}

} // namespace zorvik::video
