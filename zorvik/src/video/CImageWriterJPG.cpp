// JPEG writer on libjpeg. Implements: baseline RGB files from any uncompressed image format,
// through a 4096-byte output buffer. Library errors (a failed write among them) return false.
#include "video/CImageWriterJPG.h"

#include "CImageLoaderLibraryGlue.h"
#include "CImageLoaderLimits.h"
#include "IWriteFile.h"
#include "os.h"
#include "video/CImage.h"
#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace zorvik::video {

using namespace imageio;

namespace {

constexpr size_t OutputBufferSize = 4096;

struct SDestination {
    // Has to stay the first member: libjpeg holds a pointer to it, and the callbacks cast that
    // pointer back to the whole struct.
    jpeg_destination_mgr Manager;
    io::IWriteFile* File;
    JOCTET* Buffer;
};

void initDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SDestination*>(cinfo->dest);
    dest->Manager.next_output_byte = dest->Buffer;
    dest->Manager.free_in_buffer = OutputBufferSize;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SDestination*>(cinfo->dest);
    // libjpeg wants the whole buffer written here and does not promise that free_in_buffer is up
    // to date, so the full 4096 bytes go out whatever the fields say.
    if (dest->File->write(dest->Buffer, OutputBufferSize) != static_cast<s32>(OutputBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->Manager.next_output_byte = dest->Buffer;
    dest->Manager.free_in_buffer = OutputBufferSize;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SDestination*>(cinfo->dest);
    // Called from jpeg_finish_compress for the tail: with 1096 bytes still free, 3000 are written.
    // An abandoned encode does not get here, so its file lacks the tail.
    const size_t used = OutputBufferSize - dest->Manager.free_in_buffer;
    if (used && dest->File->write(dest->Buffer, static_cast<u32>(used)) != static_cast<s32>(used))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Lives in writeImage rather than in encode, so Info and Row can still be read and released after
// an error has jumped back to setjmp.
struct SEncode {
    jpeg_compress_struct Info;
    SJpegErrorManager Error;
    u8* Row = nullptr;
};

// Runs the compressor; false after a library error or a failed row conversion. The caller
// destroys the compressor and releases the row either way.
bool encode(SEncode& e, io::IWriteFile* file, const CImage& image, int quality) {
    // Must run before the first library call, as libjpeg errors return here. Objects with
    // destructors have no place below it, since a longjmp would skip them.
    if (setjmp(e.Error.Jump)) return false;
    jpeg_CreateCompress(&e.Info, JPEG_LIB_VERSION, sizeof(e.Info));

    // One permanent block holds the struct and, right behind it, the buffer; jpeg_destroy_compress
    // frees both.
    auto* dest = static_cast<SDestination*>(
        (*e.Info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&e.Info), JPOOL_PERMANENT,
                                   sizeof(SDestination) + OutputBufferSize));
    dest->Manager.init_destination = initDestination;
    dest->Manager.empty_output_buffer = emptyOutputBuffer;
    dest->Manager.term_destination = termDestination;
    dest->File = file;
    dest->Buffer = reinterpret_cast<JOCTET*>(dest + 1);
    e.Info.dest = &dest->Manager;

    e.Info.image_width = image.Width;
    e.Info.image_height = image.Height;
    e.Info.input_components = 3;
    e.Info.in_color_space = JCS_RGB;
    // Picks its settings from in_color_space, so the input fields come first. The quality follows
    // because the defaults would overwrite it.
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, quality, TRUE);
    jpeg_start_compress(&e.Info, TRUE);

    e.Row = static_cast<u8*>(memory::allocProcessBuffer(static_cast<size_t>(image.Width) * 3));
    if (!e.Row) return false;
    for (u32 y = 0; y < image.Height; ++y) {
        if (!convertPixels(image.Format, image.Data + static_cast<size_t>(y) * image.Pitch, image.Pitch, EPF_R8G8B8,
                           e.Row, 0, image.Width, 1, false))
            return false;
        JSAMPROW row = e.Row;
        jpeg_write_scanlines(&e.Info, &row, 1);
    }
    jpeg_finish_compress(&e.Info);
    return true;
}

} // namespace

bool CJPEGWriter::isAWriteableFileExtension(const c8* fileName) const {
    return extensionIs(fileName, {".jpg", ".jpeg", ".JPG", ".JPEG"});
}

bool CJPEGWriter::writeImage(io::IWriteFile* file, CImage* image, u32 quality) const {
    if (!file || !image || !image->Data || !image->Width || !image->Height ||
        (PixelFormatDescs[image->Format].Flags & EPFF_COMPRESSED))
        return false;

    memory::ScopedProcessBufferFallback fallback(true);
    SEncode e;
    // Zeroed so that jpeg_destroy_compress finds no memory manager if creation fails early. err is
    // set before encode because jpeg_CreateCompress already reports through it.
    std::memset(&e.Info, 0, sizeof(e.Info));
    e.Info.err = initJpegErrorManager(e.Error);

    // 0 selects 75 and values above 100 are capped, so 250 becomes 100.
    const int q = quality == 0 ? 75 : static_cast<int>(std::min<u32>(quality, 100));
    const bool written = encode(e, file, *image, q);
    jpeg_destroy_compress(&e.Info);
    if (e.Row) memory::releaseProcessBuffer(e.Row);
    return written;
}

IImageWriter* createJPEGWriter() { return new CJPEGWriter(); }

} // namespace zorvik::video
