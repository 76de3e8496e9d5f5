/*
 * Compiles GLSL stages, links them into a program and reads the program's active attributes and
 * uniforms back into the records of the shader. The order is fixed: compile the stages, attach
 * them with attachStages, then call linkAndReflect, which drops the program if either half fails.
 * GL is reached through the current dispatch table, which is fetched anew by each function and can
 * be null. GL names are deleted at once on the main thread and through a posted task from other
 * threads.
 */
#include "video/CGLSLShader.h"

#include "os.h"
#include "video/EVertexAttributes.h"
#include "video/ShaderNameMaps.h"
#include "video/opengles/GLDispatch.h"
#include "zorvikTask.h"
#include "zorvikThread.h"

#include <cstring>

namespace zorvik::video {

namespace {

// Uniform types of desktop GL and of the OES 3D texture extension that ES 2.0 headers may lack.
constexpr GLenum kGLSampler3D = 0x8B5F;
constexpr GLenum kGLSampler2DRect = 0x8B63;

const SGLDispatch* gl() { return getCurrentGLDispatch(); }

// Fetches the table when it runs, so a posted deletion uses the one current at that moment and not
// the one current when the object was released. Without a table or the entry it does nothing.
void deleteNow(bool program, u32 name) {
    const SGLDispatch* table = gl();
    if (!table) return;
    if (program) {
        if (table->DeleteProgram) table->DeleteProgram(name);
    } else if (table->DeleteShader) {
        table->DeleteShader(name);
    }
}

// OpenGL objects die on the main thread: a release on another thread posts the deletion there.
void deleteGLObject(bool program, u32 name) {
    // Zero is GL's name for no object, so an owner that never created one, or has already deleted
    // it, can call this freely.
    if (!name) return;
    if (thread::isMainThread()) {
        deleteNow(program, name);
        return;
    }
    // The task carries the kind and the name by value, because the shader or stage that owned the
    // name may be gone by the time it runs.
    struct SDelete final : task::SFunction {
        SDelete(bool p, u32 n) : Program(p), Name(n) {}
        void run() override { deleteNow(Program, Name); }
        bool Program;
        u32 Name;
    };
    auto* t = new task::CFunctionTask(new SDelete(program, name), task::MainThreadConsumerMask, true);
    t->push();
}

// A zero-terminated info log in a process buffer (release with releaseProcessBuffer).
c8* fetchInfoLog(bool program, u32 name, GLint length) {
    const SGLDispatch* table = gl();
    // One byte more than the reported length, so a length of 5 takes 6 bytes. A length of zero or
    // less still yields one byte, an empty string. The result is null only when the allocation
    // fails, which callers have to check.
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) + 1 : 1;
    c8* log = static_cast<c8*>(memory::allocProcessBuffer(size));
    if (!log) return nullptr;
    log[0] = 0;
    if (table && length > 0) {
        if (program)
            table->GetProgramInfoLog(name, length, nullptr, log);
        else
            table->GetShaderInfoLog(name, length, nullptr, log);
    }
    log[size - 1] = 0;
    return log;
}

} // namespace

// Any kind other than EGSK_VERTEX becomes a fragment stage. The GL shader is created here, so a
// dispatch table must be current now for compile to succeed later.
CGLSLShaderStage::CGLSLShaderStage(const c8* key, IVideoDriver* driver, u32 kind)
    : m_key(key ? key : ""), m_driver(driver), m_vertex(kind == EGSK_VERTEX ? 1 : 0) {
    if (const SGLDispatch* table = gl())
        m_glShader = table->CreateShader(m_vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
}

CGLSLShaderStage::~CGLSLShaderStage() { deleteGLObject(false, m_glShader); }

bool CGLSLShaderStage::compile(u32 stringCount, const c8* const* strings) {
    // A stage compiles successfully at most once: later calls return false and leave the GL shader
    // alone. After a failed attempt it can be called again with other source.
    if (m_compiled) return false;
    const c8* const stageWord = m_vertex ? "vertex" : "fargment";
    const SGLDispatch* table = gl();
    if (!table || !m_glShader) {
        os::Log::writef(3, "GLSL %s shader failed to compile\n%s", stageWord, "");
        return false;
    }
    memory::ScopedProcessBufferFallback fallback(true);
    // The null length array tells GL that each string ends with a zero.
    table->ShaderSource(m_glShader, static_cast<GLsizei>(stringCount), strings, nullptr);
    table->CompileShader(m_glShader);
    GLint status = 0;
    GLint logLength = 0;
    table->GetShaderiv(m_glShader, GL_COMPILE_STATUS, &status);
    table->GetShaderiv(m_glShader, GL_INFO_LOG_LENGTH, &logLength);
    if (!status) {
        c8* log = fetchInfoLog(false, m_glShader, logLength);
        os::Log::writef(3, "GLSL %s shader failed to compile\n%s", stageWord, log ? log : "");
        memory::releaseProcessBuffer(log);
        return false;
    }
    // The reported length counts the terminating zero, so 1 means an empty log. A longer log is
    // written only if it contains WARNING in capitals, which keeps plain success messages out.
    if (logLength > 1) {
        c8* log = fetchInfoLog(false, m_glShader, logLength);
        if (log && std::strstr(log, "WARNING"))
            os::Log::writef(2, "GLSL %s shader program have warnings\n%s", stageWord, log);
        memory::releaseProcessBuffer(log);
    }
    m_compiled = 1;
    return true;
}

CGLSLShader::CGLSLShader(u16 id, const c8* name, IVideoDriver* driver) : IShader(id, name, driver) {}

CGLSLShader::~CGLSLShader() {
    deleteProgram();
    // The base frees the block and the names in it; the stages are released with the members.
}

// Clearing the name makes a second call harmless and lets attachStages create a new program
// afterwards.
void CGLSLShader::deleteProgram() {
    deleteGLObject(true, m_glProgram);
    m_glProgram = 0;
}

void CGLSLShader::releaseResources() {
    deleteProgram();
    m_vertexStage = nullptr;
    m_fragmentStage = nullptr;
}

// Keeps references to both stages even when no table is current. An existing program is reused,
// otherwise one is created; either stage may be null and is then not attached. Linking is left to
// linkAndReflect.
void CGLSLShader::attachStages(const boost::intrusive_ptr<CGLSLShaderStage>& vertex,
                               const boost::intrusive_ptr<CGLSLShaderStage>& fragment) {
    m_vertexStage = vertex;
    m_fragmentStage = fragment;
    const SGLDispatch* table = gl();
    if (!table) return;
    if (!m_glProgram) m_glProgram = table->CreateProgram();
    if (!m_glProgram) return;
    if (vertex) table->AttachShader(m_glProgram, vertex->getGLShader());
    if (fragment) table->AttachShader(m_glProgram, fragment->getGLShader());
}

bool CGLSLShader::linkAndReflect() {
    // Reflection runs only after a successful link, since active attributes and uniforms are known
    // from then on. After a failure the stages are still held, but attachStages has to be called
    // again to get a program.
    const bool ok = link() && reflect();
    if (!ok) deleteProgram();
    return ok;
}

bool CGLSLShader::link() {
    const SGLDispatch* table = gl();
    memory::ScopedProcessBufferFallback fallback(true);
    // Status stays zero when there is no table or no program, so both cases take the same failure
    // path as a link that GL rejects.
    GLint status = 0;
    GLint logLength = 0;
    if (table && m_glProgram) {
        table->LinkProgram(m_glProgram);
        table->GetProgramiv(m_glProgram, GL_LINK_STATUS, &status);
        table->GetProgramiv(m_glProgram, GL_INFO_LOG_LENGTH, &logLength);
    }
    if (!status) {
        c8* log = m_glProgram ? fetchInfoLog(true, m_glProgram, logLength) : nullptr;
        os::Log::writef(3, "%s : GLSL shader program failed to link\n%s", m_name.c_str(), log ? log : "");
        memory::releaseProcessBuffer(log);
        setValid(false);
        return false;
    }
    if (logLength > 1) {
        // Unlike in compile, the log is written whatever words it contains.
        c8* log = fetchInfoLog(true, m_glProgram, logLength);
        os::Log::writef(2, "%s : GLSL shader program has warnings\n%s", m_name.c_str(), log ? log : "");
        memory::releaseProcessBuffer(log);
    }
    return true;
}

// Booleans share the integer types because GL accepts integer uniform calls for them. Types not
// listed, such as non-square matrices, become ESPVT_NONE.
u8 CGLSLShader::getValueTypeOfGLType(u32 glType) {
    switch (glType) {
    case GL_FLOAT: return ESPVT_FLOAT;
    case GL_FLOAT_VEC2: return ESPVT_FLOAT2;
    case GL_FLOAT_VEC3: return ESPVT_FLOAT3;
    case GL_FLOAT_VEC4: return ESPVT_FLOAT4;
    case GL_INT:
    case GL_BOOL: return ESPVT_INT;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: return ESPVT_INT2;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: return ESPVT_INT3;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4: return ESPVT_INT4;
    case GL_FLOAT_MAT2: return ESPVT_FLOAT2X2;
    case GL_FLOAT_MAT3: return ESPVT_FLOAT3X3;
    case GL_FLOAT_MAT4: return ESPVT_FLOAT4X4;
    case GL_SAMPLER_2D: return ESPVT_SAMPLER2D;
    case kGLSampler3D: return ESPVT_SAMPLER3D;
    case GL_SAMPLER_CUBE: return ESPVT_SAMPLERCUBE;
    case kGLSampler2DRect: return ESPVT_SAMPLERRECT;
    default: return ESPVT_NONE;
    }
}

// Needs a linked program. It reads the counts, allocates one block of that size, fills one pass of
// attributes and one of uniforms, then sorts out the automatic parameters. The shader counts as
// reflected only once both passes are done.
bool CGLSLShader::reflect() {
    const SGLDispatch* table = gl();
    if (!table) return false;
    memory::ScopedProcessBufferFallback fallback(true);

    GLint attributeCount = 0;
    GLint uniformCount = 0;
    table->GetProgramiv(m_glProgram, GL_ACTIVE_ATTRIBUTES, &attributeCount);
    table->GetProgramiv(m_glProgram, GL_ACTIVE_UNIFORMS, &uniformCount);
    // The counts are narrowed to u8 and u16 for the block, where -1 would turn into 255 or 65535
    // records.
    if (attributeCount < 0) attributeCount = 0;
    if (uniformCount < 0) uniformCount = 0;
    // The records hold at most 255 attributes and 65535 uniforms.
    if (attributeCount > 255) attributeCount = 255;
    if (uniformCount > 0xFFFF) uniformCount = 0xFFFF;

    // The results of an earlier reflection go before the first return below, so a failure does not
    // leave them mixed with the new program. 255 stands for no light found and lets the first
    // smaller index win.
    freeBlock();
    m_reflected = 0;
    m_vertexAttributeMask = 0;
    m_lowestLightIndex = 255;

    GLint attributeNameLength = 0;
    table->GetProgramiv(m_glProgram, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &attributeNameLength);
    // Only a program that has attributes (or uniforms) needs their names: a program without any
    // (the point of the texture-commit draw has no attribute) reads back fine.
    if (attributeCount > 0 && attributeNameLength <= 0) {
        os::Log::write(m_name.c_str(), "failed to find attribute information", 3);
        return false;
    }
    GLint uniformNameLength = 0;
    table->GetProgramiv(m_glProgram, GL_ACTIVE_UNIFORM_MAX_LENGTH, &uniformNameLength);
    if (uniformCount > 0 && uniformNameLength <= 0) {
        os::Log::write(m_name.c_str(), "failed to find uniform information", 3);
        return false;
    }

    // Must come before the loops, which write their records into this block, and before
    // m_parameters[0] is read.
    allocateBlock(static_cast<u8>(attributeCount), static_cast<u16>(uniformCount), 0);

    // One buffer serves both loops, so it takes the longer of the two maxima plus one byte: 12 and
    // 20 give 21.
    const GLint nameLength = (attributeNameLength > uniformNameLength ? attributeNameLength : uniformNameLength) + 1;
    c8* name = static_cast<c8*>(memory::allocProcessBuffer(static_cast<std::size_t>(nameLength)));
    if (!name) return false;

    for (GLint i = 0; i < attributeCount; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // If GL writes nothing, the name reads as empty and not as the one from the previous
        // round.
        name[0] = 0;
        table->GetActiveAttrib(m_glProgram, static_cast<GLuint>(i), nameLength, &length, &size, &type, name);
        name[nameLength - 1] = 0;
        const u16 code = getVertexAttributeFromName(name);
        // Records are indexed by GL's own order, not packed. An attribute whose code lies above
        // EVA_SKIN_INDICES leaves its record as the allocation set it.
        if (code <= EVA_SKIN_INDICES) {
            SShaderVertexAttribute& record = m_vertexAttributes[i];
            record.Name = core::SSharedString(name);
            record.Attribute = code;
            const GLint location = table->GetAttribLocation(m_glProgram, name);
            // GL answers -1 for a name without a location, which is kept as 0xFFFF.
            record.Location = static_cast<u16>(location < 0 ? 0xFFFF : location);
        }
        // One bit for each attribute code, so code 3 sets the value 8. The limit is needed because
        // shifting a 32-bit value by 32 or more is undefined.
        if (code < 32) m_vertexAttributeMask |= 1u << code;
    }

    SShaderParameter* parameters = m_parameters[0];
    for (GLint i = 0; i < uniformCount; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = 0;
        table->GetActiveUniform(m_glProgram, static_cast<GLuint>(i), nameLength, &length, &size, &type, name);
        name[nameLength - 1] = 0;
        const u8 valueType = getValueTypeOfGLType(type);
        u16 semantic = getShaderParameterTypeFromName(name);
        // The name decides first; a uniform whose name is not known is classed by its type, as a
        // texture for samplers and as a constant otherwise.
        if (semantic == ESPT_NONE) semantic = isSamplerValueType(valueType) ? ESPT_TEXTURE : ESPT_CONSTANT;
        SShaderParameter& record = parameters[i];
        record.Name = core::SSharedString(name);
        record.Semantic = semantic;
        record.ValueType = valueType;
        // Depends on the semantic, so it has to follow the fallback above.
        record.SubID = getShaderParameterSubIDFromName(name, semantic);
        // GL lists an array of a basic type as one uniform with its element count: an array of 8
        // floats gives 8, a single float gives 1.
        record.ArraySize = size > 0 ? static_cast<u32>(size) : 1u;
        // A missing location of -1 becomes 0xFFFFFFFF here.
        record.Location = static_cast<u32>(table->GetUniformLocation(m_glProgram, name));
        // Keeps the smallest light index in use: uniforms for lights 2 and 1 leave 1. Without
        // light uniforms it stays 255.
        if (isLightSubParameterType(semantic) && record.SubID < m_lowestLightIndex) m_lowestLightIndex = record.SubID;
    }
    memory::releaseProcessBuffer(name);

    m_reflected = 1;
    // Works on the whole array by semantic, so it can only run once each uniform has its record.
    m_automaticCount[0] = partitionAutomaticShaderParameters(parameters, static_cast<u32>(uniformCount));
    return true;
}

} // namespace zorvik::video
