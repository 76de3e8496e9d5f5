// The shader manager of the OpenGL ES 2.0 driver: builds GLSL programs from a vertex and a
// fragment source file, each compiled after a preamble of defines and the optional preamble file
// "glsl.config", links them and registers them by name. Compiled stages are kept in a table of
// their own, keyed by file name, defines and preamble, so programs built from the same stage
// share one shader object.
//
// OpenGL work runs on the main thread only: createShaderProgram called on another thread posts
// the request to the main thread and waits for it (the main thread must be processing its task
// consumer). The lookup of an already registered name runs on the calling thread under a lock.
#pragma once

#include "CIdNameTable.h"
#include "video/CGLSLShader.h"
#include "video/IShaderManager.h"
#include "zorvikThread.h"

namespace zorvik::io {
class IFileSystem;
class IReadFile;
} // namespace zorvik::io

namespace zorvik::video {

class CGLSLShaderManager;

// The GLSL ES capability record the driver keeps: the version number found at start-up (100 for
// GLSL ES 1.00), 0 until then.
struct SGLSLESCapabilities {
    u32 Version = 0;
    // The second start-up hook: nothing to do.
    bool init(CGLSLShaderManager*) { return true; }
};

class CGLSLShaderManager : public IShaderManager {
public:
    static constexpr const c8* PreambleFileName = "glsl.config";

    // Installs the scene files' GLSL program creator (collada::CColladaFactory), which builds pass
    // programs through the GLSL manager of the driver an effect is built for.
    CGLSLShaderManager();
    // Drops the stages and the preamble, then the base releases the programs.
    ~CGLSLShaderManager() override;

    // The file system source and preamble files are opened through (a reference is held); the
    // device hands its own over. Without one the file system of the driver's device is used, and
    // without that only given readers can be compiled.
    void setFileSystem(io::IFileSystem* fileSystem);
    io::IFileSystem* getFileSystem() const;

    // The program registered under name, else one built from the two files (or the readers,
    // when given; they stay the caller's) and registered under name. Null when a stage does not
    // compile or the program does not link. Defines may be null.
    boost::intrusive_ptr<IShader> createShaderProgram(const c8* name, const c8* vertexFile, const c8* vertexDefines,
                                                      const c8* fragmentFile, const c8* fragmentDefines,
                                                      io::IReadFile* vertexReader = nullptr,
                                                      io::IReadFile* fragmentReader = nullptr);

    // A compiled stage: the one registered under its key, else the file (or reader) compiled
    // after the preamble strings and registered. Null when the file cannot be opened or read, or
    // the source does not compile. Main thread only.
    boost::intrusive_ptr<CGLSLShaderStage> loadShaderStage(const c8* file, u32 kind, const c8* defines,
                                                           io::IReadFile* reader);
    // A new program linked from the two stages and registered under name; null when the link
    // failed. A program whose read-back failed after the link stays registered without OpenGL
    // program. Main thread only.
    boost::intrusive_ptr<IShader> linkShaderProgram(const c8* name, const boost::intrusive_ptr<CGLSLShaderStage>& vertex,
                                                    const boost::intrusive_ptr<CGLSLShaderStage>& fragment);

    // Reads "glsl.config" once it exists: '^' becomes a line feed. A missing file logs
    // "glsl.config not found; if you do not need one, create an empty one" once per process
    // and is looked for again at the next stage load.
    void readPreamble();
    // Takes the preamble from an open file (left to the caller): '^' becomes a line feed. A
    // short read keeps what arrived.
    void loadPreamble(io::IReadFile* file);
    // The preamble text, or null while none was read.
    const c8* getPreamble() const { return m_preamble; }
    // The preamble's length, -1 while none was read.
    s32 getPreambleLength() const { return m_preambleLength; }

    // The base removal for programs (their count is returned), then every stage only the stage
    // table holds.
    u32 removeUnusedShaders() override;
    // Every program drops its OpenGL program and stages; the stage table is emptied as well, so
    // that a program built again compiles fresh shader objects.
    void releaseShaderResources() override;
    // A new empty program: id 0, empty name (the name is not used), not registered.
    boost::intrusive_ptr<IShader> createShader(const c8* name) override;

    // "Pink Bad Shader": the program of the material renderer build's fallback pass, made from its
    // built-in sources "PinkBadShaderVS.glsl" and "PinkBadShaderFS.glsl" (a solid pink).
    boost::intrusive_ptr<IShader> createPinkShader();

    // GLSL ES support of an OpenGL context of version glVersion (200 for 2.0): false below 200.
    // Otherwise the shading language version string gives the version number (100 for 1.00),
    // which is logged with the shader binary formats; true when it is at least 100.
    bool checkGLSLSupport(u32 glVersion, u32& glslVersion);
    // The version number of a shading language version string ("OpenGL ES GLSL ES 1.00" gives
    // 100), or 0 when it holds none.
    static u32 parseGLSLVersion(const c8* text);

    using StageTable = core::CIdNameTable<CGLSLShaderStage>;
    const StageTable& getStageTable() const { return m_stages; }

    // Whether the missing-preamble warning was written in this process (tests reset it).
    static bool wasMissingPreambleReported();
    static void resetMissingPreambleReport();

private:
    boost::intrusive_ptr<IShader> createOnMainThread(const c8* name, const c8* vertexFile, const c8* vertexDefines,
                                                     const c8* fragmentFile, const c8* fragmentDefines,
                                                     io::IReadFile* vertexReader, io::IReadFile* fragmentReader);
    // The registered program of the name (a new reference), or null; under the table lock.
    boost::intrusive_ptr<IShader> findProgram(const c8* name);

    StageTable m_stages;
    c8* m_preamble = nullptr;
    s32 m_preambleLength = -1;
    io::IFileSystem* m_fileSystem = nullptr;
    // Guards the program table against lookups from other threads.
    thread::CMutex m_tableMutex;
};

} // namespace zorvik::video
