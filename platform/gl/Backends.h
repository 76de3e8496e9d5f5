#pragma once

#include "platform/gl/GLContext.h"

namespace platform::gl {

std::unique_ptr<IGLContext> createEGLHeadless(const ContextConfig& cfg, std::string& error);
std::unique_ptr<IGLContext> createSDLWindow(const ContextConfig& cfg, std::string& error);
bool readDefaultFramebuffer(int width, int height, std::vector<unsigned char>& rgba);

} // namespace platform::gl
