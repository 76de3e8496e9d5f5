// PNG loader on libpng: every colour type and bit depth, interlaced or not, with transparency
// chunks, decoded to 8-bit RGB or RGBA. Gamma and colour-profile chunks are ignored.
#include "video/CImageLoaderPNG.h"

#include "CImageLoaderLibraryGlue.h"
#include "CImageLoaderLimits.h"
#include "IReadFile.h"
#include "os.h"
#include "video/CImage.h"
#include "zorvikMemory.h"

#include <csetjmp>
#include <new>

#include <png.h>

namespace zorvik::video {

using namespace imageio;

namespace {

// Decodes a PNG file through libpng straight into the memory of a CImage. loadImage checks the
// signature, creates the libpng structures and does all the cleanup, while readImage makes the
// calls that may fail and records what it allocates in a shared SRead. libpng pulls its input
// through this callback, where a short read is raised as a libpng error. Such errors jump to the
// setjmp in readImage, which then returns false.
void pngRead(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<io::IReadFile*>(png_get_io_ptr(png));
    // The length is capped at the largest s32 so that the comparison with read's signed result
    // holds.
    if (length > 0x7FFFFFFF || file->read(data, static_cast<u32>(length)) != static_cast<s32>(length))
        png_error(png, "Read Error");
}

// Lives in loadImage's frame, outside the function that calls setjmp, so its members keep their
// values after a jump. A null member was never created.
struct SRead {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    CImage* Image = nullptr;
    png_bytep* Rows = nullptr;
};

// Reads the image after the signature; false after a library error or a refusal (logged). The
// caller destroys the structures and frees the blocks either way.
bool readImage(SRead& r, io::IReadFile* file) {
    // Has to come before the libpng calls below, whose errors land here. The jump runs no
    // destructors, so this function should hold no locals that need one.
    if (setjmp(png_jmpbuf(r.Png))) return false;
    png_set_read_fn(r.Png, file, pngRead);
    // loadImage has already consumed the 8 signature bytes, so libpng must not expect them again.
    png_set_sig_bytes(r.Png, 8);
    // Limits each side while the header is parsed; the limit on total pixels is applied by
    // dimensionsAcceptable below.
    png_set_user_limits(r.Png, MaxImageSide, MaxImageSide);
    png_read_info(r.Png, r.Info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(r.Png, r.Info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (!dimensionsAcceptable(width, height)) {
        os::Log::write("LOAD PNG: image size out of range\n", file->getFileName(), 3);
        return false;
    }

    // Saved now because colourType is overwritten once the transformations are in place.
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    // These requests bring every input to 8-bit RGB or RGBA. A 4-bit grey image with a
    // transparency chunk, for example, is widened to 8 bits, gains alpha and ends as RGBA.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.Png);
    if (bitDepth < 8) {
        if (grey)
            png_set_expand_gray_1_2_4_to_8(r.Png);
        else
            png_set_packing(r.Png);
    }
    if (png_get_valid(r.Png, r.Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.Png);
    if (bitDepth == 16) png_set_strip_16(r.Png);
    if (grey) png_set_gray_to_rgb(r.Png);
    png_set_interlace_handling(r.Png);
    // Applies the requests above, so it has to follow them; the second header query then reports
    // the converted type.
    png_read_update_info(r.Png, r.Info);
    png_get_IHDR(r.Png, r.Info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    const E_PIXEL_FORMAT format = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? EPF_R8G8B8A8 : EPF_R8G8B8;
    // Caught here because an exception leaving this function would bypass loadImage's cleanup,
    // which is not done by destructors.
    try {
        r.Image = new CImage(format, core::dimension2d<u32>(width, height));
    } catch (const std::bad_alloc&) {
        os::Log::write("LOAD PNG: Internal PNG create image struct failure\n", file->getFileName(), 3);
        return false;
    }
    // The rows libpng delivers must be the image's rows.
    if (png_get_rowbytes(r.Png, r.Info) != r.Image->Pitch) {
        os::Log::write("LOAD PNG: Internal PNG create row pointers failure\n", file->getFileName(), 3);
        return false;
    }
    try {
        r.Rows = new (memory::EMH_NONE) png_bytep[height];
    } catch (const std::bad_alloc&) {
        os::Log::write("LOAD PNG: Internal PNG create row pointers failure\n", file->getFileName(), 3);
        return false;
    }
    // The row pointers lead into the image itself, so no copy follows. The size_t cast keeps the
    // offset from being computed in 32 bits.
    for (png_uint_32 y = 0; y < height; ++y) r.Rows[y] = r.Image->Data + static_cast<size_t>(y) * r.Image->Pitch;

    // Runs all interlace passes itself, which is why the pass count returned above is not needed.
    png_read_image(r.Png, r.Rows);
    // An error in the chunks after the pixels also jumps back, and the finished image is then
    // discarded.
    png_read_end(r.Png, nullptr);
    return true;
}

} // namespace

bool CPNGLoader::isALoadableFileExtension(const c8* fileName) const {
    return extensionIs(fileName, {".PNG", ".png"});
}

// Moves the file 8 bytes on; loadImage expects the signature at the current position, so rewind in
// between.
bool CPNGLoader::isALoadableFileFormat(io::IReadFile* file) const {
    png_byte signature[8];
    return file && file->read(signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

CImage* CPNGLoader::loadImage(io::IReadFile* file) const {
    if (!file) return nullptr;
    png_byte signature[8];
    if (file->read(signature, 8) != 8) {
        os::Log::write("LOAD PNG: can't read file\n", file->getFileName(), 3);
        return nullptr;
    }
    if (png_sig_cmp(signature, 0, 8)) {
        os::Log::write("LOAD PNG: not really a png\n", file->getFileName(), 3);
        return nullptr;
    }

    SRead r;
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, nullptr);
    if (!r.Png) {
        os::Log::write("LOAD PNG: Internal PNG create read struct failure\n", file->getFileName(), 3);
        return nullptr;
    }
    r.Info = png_create_info_struct(r.Png);
    if (!r.Info) {
        os::Log::write("LOAD PNG: Internal PNG create info struct failure\n", file->getFileName(), 3);
        png_destroy_read_struct(&r.Png, nullptr, nullptr);
        return nullptr;
    }

    const bool read = readImage(r, file);
    // Runs on success and failure alike; the image is separate from these structures and survives.
    png_destroy_read_struct(&r.Png, &r.Info, nullptr);
    if (r.Rows) ::operator delete[](r.Rows, memory::EMH_NONE);
    // A failed read can leave a partly filled image, which is dropped. Otherwise the caller takes
    // over the reference.
    if (!read && r.Image) {
        r.Image->drop();
        r.Image = nullptr;
    }
    return r.Image;
}

IImageLoader* createPNGLoader() { return new CPNGLoader(); }

} // namespace zorvik::video
