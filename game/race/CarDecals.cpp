#include "race/CarDecals.h"

#include "video/CImage.h"

void DecalImageHolder::Reset() {
    image = nullptr;
    pixels = nullptr;
    fileName = "";
}

void DecalImageSet::Clear() {
    holder.Reset();
    files.clear();
    decodedId = -1;
}
