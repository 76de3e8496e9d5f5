// Reading back the PNG frames a game run wrote.
#pragma once

#include <png.h>

#include <string>
#include <vector>

namespace qxtest {

// The pixels of a PNG file as rows from the top in the given format (PNG_FORMAT_RGB: three bytes
// a pixel; PNG_FORMAT_RGBA: four); empty when it does not read.
inline std::vector<unsigned char> readPngRgb(const std::string& path, unsigned& width, unsigned& height,
                                             png_uint_32 format = PNG_FORMAT_RGB) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = format;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return px;
}

} // namespace qxtest
