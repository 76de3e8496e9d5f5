/*
 * Decodes a PNG into memory, uploads it as a texture and draws it as one quad that fills the
 * default framebuffer. show runs decoding, shader build and upload in turn and stores the results
 * in the members only after each step has succeeded, so a failed call leaves nothing shown. draw
 * works out the crop from the context's size on each call, so a changed view size needs no reload.
 * A nonzero texture name marks that there is something to draw or delete; hide deletes the GL
 * objects, while forget only drops their names.
 */
#include "platform/display/LogoView.h"

#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <memory>

namespace platform::display {

// width and height are written only on success, but rgba may already be resized and partly filled
// when a later step fails. The file is closed on each return by the pointer's deleter.
bool readPNG(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // With no error handlers given, libpng uses its own, which jump to the setjmp point below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // libpng accepts null structures here, so one call covers both ways of failing.
        png_destroy_read_struct(&png, &info, nullptr);
        error = "no memory to read " + path;
        return false;
    }
    // libpng leaves by longjmp: nothing with a destructor is made below this point.
    std::vector<png_bytep> rows;
    // The first pass gets 0 and goes on; an error in a later libpng call comes back here with a
    // nonzero value and takes this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + " is not a readable PNG image";
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked before the pixels are allocated, which caps the buffer at 8192 x 8192 x 4 =
    // 268,435,456 bytes.
    if (w == 0 || h == 0 || w > 8192 || h > 8192) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + " has a size the logo cannot take";
        return false;
    }
    // Every form as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte after blue only where the pixels have no alpha of their own, so
    // each pixel ends up 4 bytes wide.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the conversions requested above; they have to be set before this call, and the row
    // size used below relies on them.
    png_read_update_info(png, info);
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    rows.resize(h);
    // The rows point into rgba, so libpng decodes straight into the result and rgba must not be
    // resized until the read ends. At a width of 100, row 2 starts at byte 800.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so an image cut off after its last row still takes the
    // error path.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Compares the two width-to-height ratios and trims the axis that sticks out, equally at both
// ends. A 2000 x 1000 image on a 1000 x 1000 screen has ratios 2 and 1, so 0.5 of the width shows,
// from u 0.25 to 0.75, with v left at 0 to 1. Equal ratios, or a size that is zero or negative,
// give the whole image.
ImageCrop aspectFillCrop(int imageWidth, int imageHeight, int screenWidth, int screenHeight) {
    ImageCrop crop;
    if (imageWidth <= 0 || imageHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return crop;
    const double image = static_cast<double>(imageWidth) / imageHeight;
    const double screen = static_cast<double>(screenWidth) / screenHeight;
    if (image > screen) {
        // Wider than the screen: the sides are cut.
        const float shown = static_cast<float>(screen / image);
        crop.u0 = (1.f - shown) / 2.f;
        crop.u1 = crop.u0 + shown;
    } else if (image < screen) {
        // Taller than the screen: the top and bottom are cut. A 1000 x 1000 image on a 2000 x 1000
        // screen shows v 0.25 to 0.75.
        const float shown = static_cast<float>(image / screen);
        crop.v0 = (1.f - shown) / 2.f;
        crop.v1 = crop.v0 + shown;
    }
    return crop;
}

namespace {

// Returns 0 when the source does not compile, with the shader object already deleted, so the
// caller has nothing to release.
GLuint compileShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

const char* const kVertexShader =
    "attribute vec2 aPos;\n"
    "attribute vec2 aUV;\n"
    "varying vec2 vUV;\n"
    "void main() { vUV = aUV; gl_Position = vec4(aPos, 0.0, 1.0); }\n";
const char* const kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 vUV;\n"
    "uniform sampler2D uImage;\n"
    "void main() { gl_FragColor = texture2D(uImage, vUV); }\n";

} // namespace

// hide makes the context current, so the context has to outlive this object unless forget was
// called first.
LogoView::~LogoView() { hide(); }

bool LogoView::show(gl::IGLContext* context, const std::string& path, std::string& error) {
    hide();
    if (!context) {
        error = "no OpenGL ES context to draw the logo on";
        return false;
    }
    if (context->api() != gl::Api::ES2) {
        error = "the logo is drawn with OpenGL ES 2.0";
        return false;
    }
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // Decoding comes before the new context is made current, so an unreadable file costs no GL
    // work on it.
    if (!readPNG(path, w, h, rgba, error)) return false;
    if (!context->makeCurrent()) {
        error = "the context cannot be made current";
        return false;
    }
    const GLuint vs = compileShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Locations take effect at link time, so they are fixed before it; draw then uses 0 and 1
        // without looking them up.
        glBindAttribLocation(program, 0, "aPos");
        glBindAttribLocation(program, 1, "aUV");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a live program is only marked for deletion and goes when the program
    // does. The separate tests also cover the case where just one of the two compiled.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program) {
        error = "the logo's shaders do not build on this driver";
        return false;
    }
    GLint boundTexture = 0, unpack = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        glDeleteProgram(program);
        error = "the logo image does not fit a texture of this driver";
        return false;
    }
    m_context = context;
    m_texture = texture;
    m_program = program;
    m_width = w;
    m_height = h;
    return true;
}

void LogoView::draw() {
    if (!m_texture || !m_context || !m_context->makeCurrent()) return;
    const int sw = m_context->width(), sh = m_context->height();
    // What the frame's drawing leaves behind is put back after.
    GLint program = 0, texture = 0, active = 0, arrayBuffer = 0, framebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The active unit is read before switching to unit 0, and the texture binding after it,
    // because that binding belongs to the unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    scissor = glIsEnabled(GL_SCISSOR_TEST), cull = glIsEnabled(GL_CULL_FACE);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, sw, sh);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // A scissor box left on would limit both the clear and the quad to part of the screen.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    const ImageCrop c = aspectFillCrop(m_width, m_height, sw, sh);
    // Two triangles over the screen; the image's top row at the top.
    const GLfloat quad[] = {-1.f, -1.f, c.u0, c.v1, 1.f, -1.f, c.u1, c.v1, -1.f, 1.f, c.u0, c.v0,
                            1.f,  1.f,  c.u1, c.v0};
    // With a buffer bound, the pointers below would be taken as offsets into it instead of
    // addresses in quad.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "uImage"), 0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Each vertex is x, y, u, v, which makes a stride of 16 bytes, with the texture coordinates
    // starting 2 floats in.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glFinish();
    m_context->swapBuffers();

    glUseProgram(static_cast<GLuint>(program));
    // Put back while unit 0 is still active; the caller's unit is selected only afterwards, or the
    // texture would land on the wrong one.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(active));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The four switches were turned off above, so only those that were on need a call.
    if (blend) glEnable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

void LogoView::forget() {
    m_texture = 0;
    m_program = 0;
    m_context = nullptr;
}

// The names are dropped even when the context cannot be made current, so shown turns false in each
// case and a second call does no GL work.
void LogoView::hide() {
    if (m_texture && m_context && m_context->makeCurrent()) {
        glDeleteTextures(1, &m_texture);
        glDeleteProgram(m_program);
    }
    m_texture = 0;
    m_program = 0;
    m_context = nullptr;
}

} // namespace platform::display
