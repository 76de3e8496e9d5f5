#pragma once

#include "platform/gl/GLContext.h"

namespace platform::gl {

std::unique_ptr<IGLContext> createEGLHeadless(const ContextConfig& cfg, std::string& error);
std::unique_ptr<IGLContext> createSDLWindow(const ContextConfig& cfg, std::string& error);
// Mesa's driver libraries (and the window system's, for a window) are loaded by the first
// display and unloaded again when it ends; keeping them for the life of the process saves
// reloading them for every context and keeps what they allocate once reachable.
void keepDriverLibrariesLoaded();
bool readDefaultFramebuffer(int width, int height, std::vector<unsigned char>& rgba);

} // namespace platform::gl
