// Screen target of the null driver: origin (0, 0), margin (0, 0), the screen size; binding and
// unbinding do nothing.
#pragma once

#include "video/IFramebuffer.h"

namespace zorvik::video {

class CNullFramebuffer : public IFramebuffer {
public:
    CNullFramebuffer(IVideoDriver* driver, const core::dimension2di& size) : IFramebuffer(driver, size) {}

    void bind() override {}
    void unbind() override {}
};

} // namespace zorvik::video
