// Error handling shared by the loaders and writers on libjpeg and libpng: library messages go to
// the engine log and errors jump back to the caller's setjmp.
#pragma once

#include "os.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace zorvik::video::imageio {

// libjpeg error manager whose fatal errors return to Jump.
struct SJpegErrorManager {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

inline void jpegOutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    os::Log::write("JPEG FATAL ERROR", text, 3);
}

[[noreturn]] inline void jpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<SJpegErrorManager*>(cinfo->err)->Jump, 1);
}

// The standard manager with the two handlers above; returns what the info's err takes.
inline jpeg_error_mgr* initJpegErrorManager(SJpegErrorManager& error) {
    jpeg_error_mgr* manager = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = jpegErrorExit;
    error.Manager.output_message = jpegOutputMessage;
    return manager;
}

// libpng error handler: logs and jumps back to png_jmpbuf.
[[noreturn]] inline void pngError(png_structp png, png_const_charp message) {
    os::Log::write("PNG FATAL ERROR", message, 3);
    png_longjmp(png, 1);
}

} // namespace zorvik::video::imageio
