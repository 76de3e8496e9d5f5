/*
 * Builds GLSL programs from a vertex and a fragment source and keeps both programs and compiled
 * stages for reuse. A request by name searches the program table under m_tableMutex; a miss goes
 * to the main thread, which searches again, loads and compiles both stages, then links and
 * registers the program. Stages live in a second table keyed by file name, defines and preamble
 * text, so programs can share them. The preamble has to be read before a stage key is formed,
 * because its text is part of both key and source. Version parsing and the support check stand
 * apart from that path.
 */
#include "video/CGLSLShaderManager.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "collada/CColladaFactory.h"
#include "IReadFile.h"
#include "io/CMemoryReadFile.h"
#include "os.h"
#include "video/IVideoDriver.h"
#include "video/opengles/GLDispatch.h"
#include "zorvikConvert.h"
#include "zorvikTask.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zorvik::video {

namespace {

// One flag for all managers in the process: a missing preamble is logged once, until
// resetMissingPreambleReport clears it.
std::atomic<bool> g_missingPreambleReported{false};

// Null counts as an empty text, which lets callers pass optional defines straight through.
std::size_t length(const c8* text) { return text ? std::strlen(text) : 0; }

// The scene files' way to a pass program: the GLSL manager of the driver they build for.
boost::intrusive_ptr<IShader> createForSceneFiles(IVideoDriver* driver, const c8* name, const c8* vertexFile,
                                                  const c8* vertexDefines, const c8* fragmentFile,
                                                  const c8* fragmentDefines, io::IReadFile* vertexReader,
                                                  io::IReadFile* fragmentReader) {
    // The manager is looked up from the driver on each call, so the callback itself holds no
    // manager pointer. A null driver, or a shader manager of another class, gives a null program.
    auto* manager = driver ? dynamic_cast<CGLSLShaderManager*>(driver->getShaderManager()) : nullptr;
    return manager ? manager->createShaderProgram(name, vertexFile, vertexDefines, fragmentFile, fragmentDefines,
                                                  vertexReader, fragmentReader)
                   : nullptr;
}

} // namespace

// The hook is set through a static call. A second manager installs the same function again, which
// is harmless because the function picks its manager by driver.
CGLSLShaderManager::CGLSLShaderManager() { collada::CColladaFactory::setGLSLProgramCreator(&createForSceneFiles); }

CGLSLShaderManager::~CGLSLShaderManager() {
    m_stages.clear();
    EngineFree(m_preamble);
    m_preamble = nullptr;
    if (m_fileSystem) m_fileSystem->drop();
    m_fileSystem = nullptr;
}

void CGLSLShaderManager::setFileSystem(io::IFileSystem* fileSystem) {
    // Grab comes before drop, so passing the file system already held cannot free it in between.
    // Null releases the current one and makes getFileSystem fall back to the device's.
    if (fileSystem) fileSystem->grab();
    if (m_fileSystem) m_fileSystem->drop();
    m_fileSystem = fileSystem;
}

// Gives a borrowed pointer: no reference is added for the caller, and the result is null when
// there is neither an own file system nor a device.
io::IFileSystem* CGLSLShaderManager::getFileSystem() const {
    if (m_fileSystem) return m_fileSystem;
    const IDevice* device = m_driver ? m_driver->getDevice() : nullptr;
    return device ? device->getFileSystem() : nullptr;
}

bool CGLSLShaderManager::wasMissingPreambleReported() { return g_missingPreambleReported.load(); }

void CGLSLShaderManager::resetMissingPreambleReport() { g_missingPreambleReported.store(false); }

// The returned reference is taken while the lock is still held, so removeUnusedShaders, which
// takes the same lock, cannot remove the program between lookup and return.
boost::intrusive_ptr<IShader> CGLSLShaderManager::findProgram(const c8* name) {
    thread::CScopedLock lock(m_tableMutex);
    const u16 id = getShaderID(name);
    return id == InvalidId ? nullptr : boost::intrusive_ptr<IShader>(getShader(id));
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::createShaderProgram(const c8* name, const c8* vertexFile,
                                                                      const c8* vertexDefines, const c8* fragmentFile,
                                                                      const c8* fragmentDefines,
                                                                      io::IReadFile* vertexReader,
                                                                      io::IReadFile* fragmentReader) {
    if (!name) return nullptr;
    if (boost::intrusive_ptr<IShader> found = findProgram(name)) return found;
    if (thread::isMainThread())
        return createOnMainThread(name, vertexFile, vertexDefines, fragmentFile, fragmentDefines, vertexReader,
                                  fragmentReader);
    boost::intrusive_ptr<IShader> result;
    // The lambda captures the arguments and result by reference, so this depends on
    // runOnMainThread not returning before the job is done.
    task::runOnMainThread([&] {
        result = createOnMainThread(name, vertexFile, vertexDefines, fragmentFile, fragmentDefines, vertexReader,
                                    fragmentReader);
    });
    return result;
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::createOnMainThread(const c8* name, const c8* vertexFile,
                                                                     const c8* vertexDefines, const c8* fragmentFile,
                                                                     const c8* fragmentDefines,
                                                                     io::IReadFile* vertexReader,
                                                                     io::IReadFile* fragmentReader) {
    // Another request may have built it while this one waited for the main thread.
    if (boost::intrusive_ptr<IShader> found = findProgram(name)) return found;
    // Each failure ends the build with null and nothing is remembered about it, so a later request
    // tries again. A vertex stage that compiled stays in the stage table even if the fragment
    // stage then fails.
    boost::intrusive_ptr<CGLSLShaderStage> vertex = loadShaderStage(vertexFile, EGSK_VERTEX, vertexDefines, vertexReader);
    if (!vertex) return nullptr;
    boost::intrusive_ptr<CGLSLShaderStage> fragment =
        loadShaderStage(fragmentFile, EGSK_FRAGMENT, fragmentDefines, fragmentReader);
    if (!fragment) return nullptr;
    return linkShaderProgram(name, vertex, fragment);
}

void CGLSLShaderManager::readPreamble() {
    // A length of -1 means no preamble has been loaded. An empty file sets the length to 0 and
    // ends the search, while a missing file leaves -1, so the next stage load looks for it again.
    if (m_preambleLength != -1) return;
    io::IFileSystem* fileSystem = getFileSystem();
    io::IReadFile* file = fileSystem ? fileSystem->createAndOpenFile(PreambleFileName) : nullptr;
    if (!file) {
        // The exchange sets the flag and reads its old value in one step, so two threads cannot
        // both log the message.
        if (!g_missingPreambleReported.exchange(true))
            os::Log::writef(2, "%s not found; if you do not need one, create an empty one", PreambleFileName);
        return;
    }
    loadPreamble(file);
    file->drop();
}

// Replaces the preamble with the file's text, turning each '^' into a line break: "#define
// A^#define B" becomes two directives on two lines. The file stays the caller's to drop.
void CGLSLShaderManager::loadPreamble(io::IReadFile* file) {
    if (!file) return;
    const s32 size = file->getSize() > 0 ? file->getSize() : 0;
    c8* text = static_cast<c8*>(EngineAlloc(static_cast<std::size_t>(size) + 1));
    const s32 got = size > 0 ? file->read(text, static_cast<u32>(size)) : 0;
    // A short read keeps what arrived: the rest of the buffer was never written.
    const s32 kept = got > 0 ? (got < size ? got : size) : 0;
    // The terminator goes after the bytes kept, not at the end of the buffer: with size 100 and 40
    // bytes read, text[40] is set and the length becomes 40.
    text[kept] = 0;
    for (s32 i = 0; i < kept; ++i)
        if (text[i] == '^') text[i] = '\n';
    EngineFree(m_preamble);
    m_preamble = text;
    m_preambleLength = kept;
}

// Returns the stage for this file, defines and preamble, compiling it on first use. The table is
// consulted before any source is opened, so a known stage costs no read, and a passed reader is
// then left untouched.
boost::intrusive_ptr<CGLSLShaderStage> CGLSLShaderManager::loadShaderStage(const c8* file, u32 kind, const c8* defines,
                                                                           io::IReadFile* reader) {
    readPreamble();
    memory::ScopedProcessBufferFallback fallback(true);

    const c8* fileName = file ? file : (reader ? reader->getFileName() : "");
    const c8* preamble = m_preamble ? m_preamble : "";
    const std::size_t fileLength = length(fileName);
    const std::size_t definesLength = length(defines);
    const std::size_t preambleLength = length(preamble);
    // The key is the three texts joined without separators plus a terminator: a 6-character name,
    // 10 characters of defines and no preamble need 17 bytes.
    c8* key = static_cast<c8*>(memory::allocProcessBuffer(fileLength + definesLength + preambleLength + 1));
    if (!key) return nullptr;
    std::memcpy(key, fileName, fileLength);
    // Defines may be null, and memcpy must not be given a null source even for zero bytes.
    if (definesLength) std::memcpy(key + fileLength, defines, definesLength);
    std::memcpy(key + fileLength + definesLength, preamble, preambleLength);
    key[fileLength + definesLength + preambleLength] = 0;

    const u16 known = m_stages.getId(key);
    if (known != StageTable::InvalidId) {
        memory::releaseProcessBuffer(key);
        return m_stages.get(known);
    }

    io::IReadFile* source = reader;
    const bool opened = !reader;
    io::IFileSystem* fileSystem = getFileSystem();
    if (!source && fileSystem && file) source = fileSystem->createAndOpenFile(file);
    if (!source) {
        memory::releaseProcessBuffer(key);
        return nullptr;
    }
    const s32 size = source->getSize() > 0 ? source->getSize() : 0;
    c8* text = static_cast<c8*>(memory::allocProcessBuffer(static_cast<std::size_t>(size) + 1));
    // Starting at -1 makes a failed allocation differ from any valid size, so it ends in the error
    // branch below even for an empty file.
    s32 got = -1;
    if (text) {
        // A caller's reader may stand anywhere, so it is rewound; one opened here is already at
        // the start.
        if (!opened) source->seek(0);
        got = size > 0 ? source->read(text, static_cast<u32>(size)) : 0;
    }
    if (opened) source->drop();
    // Unlike the preamble, a shader source must arrive whole: a short read is logged and gives no
    // stage.
    if (got != size) {
        os::Log::writef(3, "error reading %s", fileName);
        memory::releaseProcessBuffer(text);
        memory::releaseProcessBuffer(key);
        return nullptr;
    }
    text[size] = 0;

    const u32 options = m_driver ? m_driver->getOptions() : 0;
    // The order matters to the GLSL preprocessor: driver option macros come first so the preamble,
    // defines and source can test them. The lone line break keeps defines without a final newline
    // from running into the first source line.
    const c8* strings[8] = {
        (options & EDO_SHADER_HIGHP) ? "#define ZORVIK_USE_HIGHP\n" : "",
        (options & EDO_SHADER_BIAS) ? "#define ZORVIK_USE_BIAS\n" : "",
        (options & EDO_SHADER_FORCE_BIAS) ? "#define ZORVIK_FORCE_USE_BIAS\n" : "",
        "#define ZORVIK_OPENGLES_1_1\n#define ZORVIK_OPENGLES_2\n",
        preamble,
        defines ? defines : "",
        "\n",
        text};

    // Passing false adopts the new object's initial reference instead of adding another.
    boost::intrusive_ptr<CGLSLShaderStage> stage(new CGLSLShaderStage(key, m_driver, kind), false);
    const bool compiled = stage->compile(8, strings);
    memory::releaseProcessBuffer(text);
    memory::releaseProcessBuffer(key);
    if (!compiled) return nullptr;
    // The local key buffer is already released, so the entry is named from the stage's own key.
    // Stages that fail to compile never get here.
    m_stages.add(stage->getKey().c_str(), stage, false);
    return stage;
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::linkShaderProgram(const c8* name,
                                                                    const boost::intrusive_ptr<CGLSLShaderStage>& vertex,
                                                                    const boost::intrusive_ptr<CGLSLShaderStage>& fragment) {
    if (!name) return nullptr;
    boost::intrusive_ptr<CGLSLShader> program(new CGLSLShader(getNextFreeId(), name, m_driver), false);
    program->attachStages(vertex, fragment);
    program->linkAndReflect();
    // A program without a valid id or link is dropped on return and never enters the table.
    if (program->getID() == InvalidId || !program->isValid()) return nullptr;
    // The lock covers the insertion alone; linking is done before it, so other threads' lookups do
    // not wait for it.
    thread::CScopedLock lock(m_tableMutex);
    if (!addShader(program)) return nullptr;
    return program;
}

// The count returned covers programs, not stages. The table lock is let go before the stage table
// is walked.
u32 CGLSLShaderManager::removeUnusedShaders() {
    u32 removed = 0;
    {
        thread::CScopedLock lock(m_tableMutex);
        removed = IShaderManager::removeUnusedShaders();
    }
    for (u16 id : m_stages.getIdsInNameOrder()) m_stages.remove(id, false);
    return removed;
}

void CGLSLShaderManager::releaseShaderResources() {
    IShaderManager::releaseShaderResources();
    // The shader objects go with the context; a stage found again by its key would be stale.
    m_stages.clear();
}

// Ignores the requested name and hands out a bare program with id 0, neither linked nor added to
// the table.
boost::intrusive_ptr<IShader> CGLSLShaderManager::createShader(const c8*) {
    return boost::intrusive_ptr<IShader>(new CGLSLShader(0, "", m_driver), false);
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::createPinkShader() {
    // Both sources are built in, so this program needs no shader files on disk. The fragment stage
    // paints one constant pink.
    static const c8 vertexSource[] = "attribute highp   vec4 Vertex;\n"
                                     "uniform   mediump mat4 WorldViewProjectionMatrix;\n"
                                     "void main(void)\n"
                                     "{\n"
                                     "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
                                     "}\n";
    static const c8 fragmentSource[] = "void main(void)\n"
                                       "{\n"
                                       "    gl_FragColor = vec4(0.8, 0.3, 0.5, 1.0);\n"
                                       "}\n";
    // Stack files over static text: the manager never drops a reader it was given.
    io::CMemoryReadFile vertex(vertexSource, sizeof(vertexSource) - 1, "PinkBadShaderVS.glsl", false);
    io::CMemoryReadFile fragment(fragmentSource, sizeof(fragmentSource) - 1, "PinkBadShaderFS.glsl", false);
    return createShaderProgram("Pink Bad Shader", "PinkBadShaderVS.glsl", nullptr, "PinkBadShaderFS.glsl", nullptr,
                               &vertex, &fragment);
}

// Turns a version text into major * 100 plus tenths, or 0 if unusable. "OpenGL ES GLSL ES 3.10" is
// cut to "3.10": whole is 3, tenths is 1, the result is 301.
u32 CGLSLShaderManager::parseGLSLVersion(const c8* text) {
    if (!text) return 0;
    const c8* number = text;
    const c8* dot = std::strchr(text, '.');
    std::size_t count = std::strlen(text);
    if (dot && dot != text) {
        // Starts at the single digit before the first dot and stops at the next space, which skips
        // any words around the number.
        number = dot - 1;
        const c8* space = std::strchr(dot, ' ');
        count = space ? static_cast<std::size_t>(space - number) : std::strlen(number);
    }
    c8 buffer[64];
    if (count >= sizeof(buffer)) count = sizeof(buffer) - 1;
    std::memcpy(buffer, number, count);
    buffer[count] = 0;
    f32 v = 0.0f;
    core::parseFloat(buffer, v);
    // Written as a negation so that NaN is rejected too. The upper limit keeps the multiplication
    // by 100 well inside u32.
    if (!(v > 0.0f) || v > 100000.0f) return 0;
    const f32 whole = std::floor(v);
    // The fraction in tenths, rounded up; a hair of float noise does not count.
    const f32 tenths = std::ceil((v - whole) * 10.0f - 1e-3f);
    return static_cast<u32>(whole) * 100u + static_cast<u32>(tenths > 0.0f ? tenths : 0.0f);
}

bool CGLSLShaderManager::checkGLSLSupport(u32 glVersion, u32& glslVersion) {
    if (glVersion < 200) return false;
    const SGLDispatch* table = getCurrentGLDispatch();
    const c8* text = table ? getGLString(*table, GL_SHADING_LANGUAGE_VERSION) : nullptr;
    glslVersion = parseGLSLVersion(text);
    // Also the guard for the calls below: a null table or text parses to 0 and returns here, so
    // table is valid from this point on.
    if (glslVersion < 100) return false;

    os::Log::write("    GLSL|ES version", text, 1);
    GLint formatCount = 0;
    table->GetIntegerv(GL_NUM_SHADER_BINARY_FORMATS, &formatCount);
    c8 number[16];
    std::snprintf(number, sizeof(number), "%d", formatCount);
    os::Log::write("    GLSL|ES number of binary shader format supported", number, 1);
    if (formatCount > 0) {
        memory::ScopedProcessBufferFallback fallback(true);
        // OpenGL writes all formatCount values at once, so the block must hold that many. The list
        // is just logged; if the allocation fails, support is still reported.
        GLint* formats =
            static_cast<GLint*>(memory::allocProcessBuffer(sizeof(GLint) * static_cast<std::size_t>(formatCount)));
        if (formats) {
            table->GetIntegerv(GL_SHADER_BINARY_FORMATS, formats);
            for (GLint i = 0; i < formatCount; ++i) {
                std::snprintf(number, sizeof(number), "%d", formats[i]);
                os::Log::write("     - Shader binary format", number, 1);
            }
            memory::releaseProcessBuffer(formats);
        }
    }
    return true;
}

} // namespace zorvik::video
