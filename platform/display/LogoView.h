// The start-up logo over the main screen: an image file drawn with OpenGL ES 2.0 straight on the
// view's context (before the engine exists), filling the screen with its shape kept (the parts
// that stick out are cut off), and presented each time it is drawn.
#pragma once

#include <string>
#include <vector>

namespace platform::gl {
class IGLContext;
}

namespace platform::display {

// Reads a PNG file as tightly packed RGBA rows, the top row first. False with the reason in error.
bool readPNG(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba, std::string& error);

// The part of an image that shows when it fills a screen with its shape kept, in texture
// coordinates (0 to 1 across the image, the top row at v 0).
struct ImageCrop {
    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
};
ImageCrop aspectFillCrop(int imageWidth, int imageHeight, int screenWidth, int screenHeight);

class LogoView {
public:
    LogoView() = default;
    ~LogoView();
    LogoView(const LogoView&) = delete;
    LogoView& operator=(const LogoView&) = delete;

    // Loads the image onto the context (current from then on). False with the reason in error:
    // no context, an OpenGL ES 1.1 one, or an image that cannot be read.
    bool show(gl::IGLContext* context, const std::string& path, std::string& error);
    // Draws the image over the whole screen and presents it; the context's state is left as it was.
    void draw();
    // Takes the image off the context.
    void hide();
    // The context went with everything made on it: the names are dropped without a call.
    void forget();
    bool shown() const { return m_texture != 0; }

private:
    gl::IGLContext* m_context = nullptr;
    unsigned m_texture = 0;
    unsigned m_program = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace platform::display
