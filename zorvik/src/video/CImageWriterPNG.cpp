// PNG writer on libpng. Implements: grey, grey with alpha, RGB and RGBA at 8 bits and 16-bit grey,
// written from the image's rows or from an 8-bit RGB(A) copy for formats PNG has no layout for.
// Files are written without palettes, interlacing or text chunks.
#include "video/CImageWriterPNG.h"

#include "CImageLoaderLibraryGlue.h"
#include "CImageLoaderLimits.h"
#include "IWriteFile.h"
#include "os.h"
#include "video/CImage.h"
#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include <csetjmp>
#include <new>

#include <png.h>

namespace zorvik::video {

using namespace imageio;

namespace {

void pngWrite(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<io::IWriteFile*>(png_get_io_ptr(png));
    // write reports its count as s32, so a longer block could not be compared with the result.
    // png_error does not return: it jumps to the setjmp in writeRows.
    if (length > 0x7FFFFFFF || file->write(data, static_cast<u32>(length)) != static_cast<s32>(length))
        png_error(png, "Write Error");
}

// Formats whose bytes PNG cannot take as stored, even with a transformation.
bool needsCopy(E_PIXEL_FORMAT format) {
    return (PixelFormatDescs[format].Flags & EPFF_PACKED) || format == EPF_A8 || format == EPF_A8B8G8R8;
}

// Tells libpng how the stored byte order differs from PNG's: blue first is swapped to red first,
// and leading alpha is moved behind the colour. A copy made by writeRows is already in PNG order
// and gets the identity.
int transformsFor(E_PIXEL_FORMAT format) {
    switch (format) {
    case EPF_B8G8R8A8:
    case EPF_B8G8R8: return PNG_TRANSFORM_BGR;
    case EPF_A8R8G8B8:
    case EPF_A8L8: return PNG_TRANSFORM_SWAP_ALPHA;
    case EPF_L16: return PNG_TRANSFORM_SWAP_ENDIAN; // PNG stores 16-bit samples big-endian
    default: return PNG_TRANSFORM_IDENTITY;
    }
}

// Owned by writeImage, which releases whatever is set, so writeRows may return at any point
// without cleaning up.
struct SWrite {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    u8* Copy = nullptr;
    png_bytep* Rows = nullptr;
};

bool writeRows(SWrite& w, io::IWriteFile* file, const CImage& image) {
    // libpng errors land here, and w keeps what was allocated because it belongs to the caller.
    // Locals with destructors must stay out of this function, since the jump would skip them.
    if (setjmp(png_jmpbuf(w.Png))) return false;
    png_set_write_fn(w.Png, file, pngWrite, nullptr);

    E_PIXEL_FORMAT format = image.Format;
    const u8* data = image.Data;
    u32 pitch = image.Pitch;
    if (needsCopy(format)) {
        const E_PIXEL_FORMAT target = (PixelFormatDescs[format].Flags & EPFF_ALPHA) ? EPF_R8G8B8A8 : EPF_R8G8B8;
        const u32 targetPitch = getPixelFormatPitch(target, image.Width);
        // Caught here so that running out of memory also ends as false and writeImage can still
        // destroy the libpng structs.
        try {
            w.Copy = new (memory::EMH_NONE) u8[static_cast<size_t>(targetPitch) * image.Height];
        } catch (const std::bad_alloc&) {
            os::Log::write("PNGWriter: Internal PNG create image failure\n", file->getFileName(), 3);
            return false;
        }
        if (!convertPixels(format, data, pitch, target, w.Copy, targetPitch, image.Width, image.Height, false))
            return false;
        // From here on format, data and pitch describe the copy, so the colour type, bit depth,
        // row pointers and transformation below all match the bytes libpng reads.
        format = target;
        data = w.Copy;
        pitch = targetPitch;
    }

    const u32 flags = PixelFormatDescs[format].Flags;
    int colourType = (flags & EPFF_LUMINANCE) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    // Grey is 0 and RGB is 2 in PNG, and alpha adds 4, so grey with alpha gives 4 and RGBA gives
    // 6.
    if (flags & EPFF_ALPHA) colourType |= PNG_COLOR_MASK_ALPHA;
    png_set_IHDR(w.Png, w.Info, image.Width, image.Height, format == EPF_L16 ? 16 : 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    try {
        w.Rows = new (memory::EMH_NONE) png_bytep[image.Height];
    } catch (const std::bad_alloc&) {
        os::Log::write("PNGWriter: Internal PNG create row pointers failure\n", file->getFileName(), 3);
        return false;
    }
    // The rows are pointers into data, not copies, so data has to stay in place until
    // png_write_png has finished.
    for (u32 y = 0; y < image.Height; ++y) w.Rows[y] = const_cast<u8*>(data) + static_cast<size_t>(y) * pitch;
    png_set_rows(w.Png, w.Info, w.Rows);
    png_write_png(w.Png, w.Info, transformsFor(format), nullptr);
    return true;
}

} // namespace

bool CPNGWriter::isAWriteableFileExtension(const c8* fileName) const {
    return nameContains(fileName, ".png", ".PNG");
}

bool CPNGWriter::writeImage(io::IWriteFile* file, CImage* image, u32 param) const {
    (void)param;
    if (!file || !image) return false;
    const E_PIXEL_FORMAT format = image->getPixelFormat();
    // EPF_UNKNOWN is tested before the format serves as a table index.
    if (format == EPF_UNKNOWN ||
        (PixelFormatDescs[format].Flags & (EPFF_FLOAT | EPFF_COMPRESSED | EPFF_DEPTH | EPFF_STENCIL))) {
        os::Log::write("PGNWriter: can only handle fixed bit width RGB/L+A formats", 3);
        return false;
    }
    if (!image->Data || !image->Width || !image->Height) return false;

    SWrite w;
    w.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, nullptr);
    if (!w.Png) {
        os::Log::write("PNGWriter: Internal PNG create write struct failure\n", file->getFileName(), 3);
        return false;
    }
    w.Info = png_create_info_struct(w.Png);
    if (!w.Info) {
        os::Log::write("PNGWriter: Internal PNG create info struct failure\n", file->getFileName(), 3);
        png_destroy_write_struct(&w.Png, nullptr);
        return false;
    }

    const bool written = writeRows(w, file, *image);
    png_destroy_write_struct(&w.Png, &w.Info);
    // The arrays came from new with a memory hint, so they go back through the operator delete[]
    // that takes the same hint. Their elements have no destructors, so calling it directly skips
    // nothing.
    if (w.Rows) ::operator delete[](w.Rows, memory::EMH_NONE);
    if (w.Copy) ::operator delete[](w.Copy, memory::EMH_NONE);
    return written;
}

IImageWriter* createPNGWriter() { return new CPNGWriter(); }

} // namespace zorvik::video
