// GLSL programs of the OpenGL ES 2.0 driver: a compiled shader object (stage) and a linked
// program whose active attributes and uniforms were read back into the shader's attribute and
// parameter records (all uniforms in stage 0, the automatic ones first).
//
// OpenGL objects are deleted through the current GL dispatch table (video/opengles/GLDispatch.h);
// a deletion asked for on another thread than the main one is posted to the main thread.
#pragma once

#include "video/IShader.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IVideoDriver;

// Stage kinds passed to CGLSLShaderManager::loadShaderStage.
enum E_GLSL_STAGE_KIND : u32 { EGSK_VERTEX = 4, EGSK_FRAGMENT = 14 };

// One compiled shader object, named by its stage key (file name, defines and preamble).
class CGLSLShaderStage : public io::IAttributeExchangingObject {
public:
    // Creates the OpenGL shader: a vertex shader for kind 4, a fragment shader for any other.
    CGLSLShaderStage(const c8* key, IVideoDriver* driver, u32 kind);
    // Deletes the OpenGL shader.
    ~CGLSLShaderStage() override;

    void serializeAttributes(io::IAttributes*, const io::SAttributeOptions* = nullptr) const override {}
    void deserializeAttributes(io::IAttributes*, const io::SAttributeOptions* = nullptr) override {}

    // Compiles the shader from the zero-terminated strings. A stage compiled already is not
    // compiled again (false). Failure logs "GLSL %s shader failed to compile\n%s"; a successful
    // compile whose log holds "WARNING" logs "GLSL %s shader program have warnings\n%s".
    bool compile(u32 stringCount, const c8* const* strings);

    const core::stringc& getKey() const { return m_key; }
    IVideoDriver* getDriver() const { return m_driver; }
    u32 getGLShader() const { return m_glShader; }
    bool isVertexStage() const { return m_vertex != 0; }
    bool isCompiled() const { return m_compiled != 0; }

private:
    core::stringc m_key;
    IVideoDriver* m_driver;
    u32 m_glShader = 0;
    u8 m_compiled = 0;
    u8 m_vertex = 0;
};

// A linked program.
class CGLSLShader : public IShader {
public:
    // No stages, OpenGL program 0, not reflected.
    CGLSLShader(u16 id, const c8* name, IVideoDriver* driver);
    // Deletes the OpenGL program; the block (and the names in it) and the stages go with it.
    ~CGLSLShader() override;

    // Both do nothing for a program.
    void serializeAttributes(io::IAttributes*, const io::SAttributeOptions* = nullptr) const override {}
    void deserializeAttributes(io::IAttributes*, const io::SAttributeOptions* = nullptr) override {}

    // Deletes the OpenGL program (program 0 afterwards) and drops both stages. The program stays
    // registered but draws nothing.
    void releaseResources() override;

    // Keeps a reference to each stage and attaches their shaders to a new OpenGL program
    // (vertex first). Used by the manager's link step.
    void attachStages(const boost::intrusive_ptr<CGLSLShaderStage>& vertex,
                      const boost::intrusive_ptr<CGLSLShaderStage>& fragment);
    // Links the program and reads its active attributes and uniforms back; on failure the
    // OpenGL program is deleted (program 0). A failed link also marks the program not valid.
    bool linkAndReflect();

    u32 getGLProgram() const { return m_glProgram; }
    const boost::intrusive_ptr<CGLSLShaderStage>& getVertexStage() const { return m_vertexStage; }
    const boost::intrusive_ptr<CGLSLShaderStage>& getFragmentStage() const { return m_fragmentStage; }
    bool isReflected() const { return m_reflected != 0; }

    // The value type of an OpenGL uniform type (GL_FLOAT_VEC3 gives float3, GL_BOOL int, ...);
    // 255 for types without one.
    static u8 getValueTypeOfGLType(u32 glType);

private:
    bool link();
    bool reflect();
    void deleteProgram();

    boost::intrusive_ptr<CGLSLShaderStage> m_vertexStage;
    boost::intrusive_ptr<CGLSLShaderStage> m_fragmentStage;
    u32 m_glProgram = 0;
    u8 m_reflected = 0;
};

} // namespace zorvik::video
