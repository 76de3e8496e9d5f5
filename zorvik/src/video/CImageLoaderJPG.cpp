// JPEG loader on libjpeg. Implements: every file libjpeg decodes to RGB (baseline, progressive,
// grey), from a memory copy of the file. Damaged or short files end at an inserted end marker.
#include "video/CImageLoaderJPG.h"

#include "CImageLoaderLibraryGlue.h"
#include "CImageLoaderLimits.h"
#include "IReadFile.h"
#include "os.h"
#include "video/CImage.h"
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

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The whole file is in the buffer: running out means the data is short, so end the image.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
    static const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = EndOfImage;
    cinfo->src->bytes_in_buffer = sizeof(EndOfImage);
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    const size_t n = std::min(static_cast<size_t>(count), src->bytes_in_buffer);
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}

void freeBlock(void* p) {
    if (p) ::operator delete[](p, memory::EMH_NONE);
}

struct SDecode {
    jpeg_decompress_struct Info;
    SJpegErrorManager Error;
    jpeg_source_mgr Source;
    u8* Pixels = nullptr;
    JSAMPROW* Rows = nullptr;
    u32 Width = 0;
    u32 Height = 0;
};

// Runs the decoder over data; false after a library error or a refused size. The caller destroys
// the decompressor and frees the blocks either way.
bool decode(SDecode& d, const u8* data, size_t size, const c8* fileName) {
    if (setjmp(d.Error.Jump)) return false;
    jpeg_CreateDecompress(&d.Info, JPEG_LIB_VERSION, sizeof(d.Info));

    d.Source.init_source = initSource;
    d.Source.fill_input_buffer = fillInputBuffer;
    d.Source.skip_input_data = skipInputData;
    d.Source.resync_to_restart = jpeg_resync_to_restart;
    d.Source.term_source = termSource;
    d.Source.next_input_byte = data;
    d.Source.bytes_in_buffer = size;
    d.Info.src = &d.Source;

    jpeg_read_header(&d.Info, TRUE);
    if (!dimensionsAcceptable(d.Info.image_width, d.Info.image_height)) {
        os::Log::write("JPEG image size out of range", fileName, 3);
        return false;
    }
    d.Info.out_color_space = JCS_RGB;
    d.Info.out_color_components = 3;
    d.Info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d.Info);
    if (d.Info.output_components != 3 || !dimensionsAcceptable(d.Info.output_width, d.Info.output_height)) {
        os::Log::write("JPEG image size out of range", fileName, 3);
        return false;
    }

    d.Width = d.Info.output_width;
    d.Height = d.Info.output_height;
    const size_t rowBytes = static_cast<size_t>(d.Width) * 3;
    d.Pixels = new (memory::EMH_NONE) u8[rowBytes * d.Height];
    d.Rows = new (memory::EMH_NONE) JSAMPROW[d.Height];
    for (u32 y = 0; y < d.Height; ++y) d.Rows[y] = d.Pixels + rowBytes * y;
    while (d.Info.output_scanline < d.Info.output_height)
        jpeg_read_scanlines(&d.Info, d.Rows + d.Info.output_scanline, d.Info.output_height - d.Info.output_scanline);
    jpeg_finish_decompress(&d.Info);
    return true;
}

} // namespace

bool CJPEGLoader::isALoadableFileExtension(const c8* fileName) const {
    return nameContains(fileName, ".jpg", ".JPG");
}

bool CJPEGLoader::isALoadableFileFormat(io::IReadFile* file) const {
    // The four bytes at offset 6 must be in the file.
    if (!file || file->getSize() < 10) return false;
    u8 head[10];
    if (file->read(head, sizeof(head)) != static_cast<s32>(sizeof(head))) return false;
    return std::memcmp(head + 6, "JFIF", 4) == 0 || std::memcmp(head + 6, "FIFJ", 4) == 0;
}

CImage* CJPEGLoader::loadImage(io::IReadFile* file) const {
    if (!file) return nullptr;
    const s32 fileSize = file->getSize();
    if (fileSize <= 0) return nullptr;
    u8* block = new (memory::EMH_NONE) u8[static_cast<size_t>(fileSize)];
    const s32 got = std::max(file->read(block, static_cast<u32>(fileSize)), 0);

    SDecode d;
    std::memset(&d.Info, 0, sizeof(d.Info));
    d.Info.err = initJpegErrorManager(d.Error);

    const bool decoded = decode(d, block, static_cast<size_t>(got), file->getFileName());
    jpeg_destroy_decompress(&d.Info);
    freeBlock(d.Rows);
    freeBlock(block);
    if (!decoded) {
        freeBlock(d.Pixels);
        return nullptr;
    }
    return new CImage(EPF_R8G8B8, core::dimension2d<u32>(d.Width, d.Height), d.Pixels, true, true);
}

IImageLoader* createJPEGLoader() { return new CJPEGLoader(); }

} // namespace zorvik::video
