// Creation of the OpenGL ES drivers, and the hook through which every OpenGL string the engine
// reads can be replaced (to run as another device would, e.g. without some extension).
#pragma once

#include "dimension2d.h"
#include "zorvikTypes.h"

namespace platform::gl {
class IGLContext;
}

namespace zorvik {
class IDevice;
}

namespace zorvik::video {

class IVideoDriver;

// The OpenGL ES 2.0 driver (driver type EDT_OGLES2) on the context, which must be current on the
// calling thread (the main thread). screenSize is the size of the screen framebuffer. Returns
// the driver with one reference, or null when the context cannot run it (no GLSL ES support):
// the device then tries the OpenGL ES 1.1 driver. The driver presents frames through the
// context's swapBuffers; with a null context it loads no extension entry point and present only
// clears.
IVideoDriver* createOpenGLES2Driver(IDevice* device, const core::dimension2di& screenSize,
                                    platform::gl::IGLContext* context);

// The OpenGL ES 1.1 driver (driver type EDT_OGLES1) on the current 1.1 context; null when the
// context is OpenGL ES 2.0 or later or lacks the fixed-function entry points.
IVideoDriver* createOpenGLES1Driver(IDevice* device, const core::dimension2di& screenSize,
                                    platform::gl::IGLContext* context);

// name is GL_VERSION, GL_RENDERER, GL_VENDOR, GL_EXTENSIONS or GL_SHADING_LANGUAGE_VERSION; value
// what OpenGL returned (null when nothing). The filter returns the text to use (or null); it must
// stay valid while the driver reads it.
using GLStringFilter = const char* (*)(u32 name, const char* value, void* user);
// Installs the filter for every later string read (null removes it).
void setGLStringFilter(GLStringFilter filter, void* user);

} // namespace zorvik::video
