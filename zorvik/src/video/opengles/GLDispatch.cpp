/*
 * Fills, checks and prunes the table of OpenGL functions by expanding the function lists of the
 * header, each time with a different helper macro. loadGLDispatch has to run before
 * clearMissingExtensions, since loading sets the extension entries anew. The file also holds state
 * shared by the whole program: the string filter and the pointer to the current table.
 */
#include "video/opengles/GLDispatch.h"

namespace zorvik::video {
namespace {

// The filter and its user pointer belong together and are replaced as a pair by setGLStringFilter.
GLStringFilter s_stringFilter = nullptr;
void* s_stringFilterUser = nullptr;
// Only the address is kept. Whoever sets it must keep the table alive until another table or null
// is set.
const SGLDispatch* s_currentDispatch = nullptr;

} // namespace

bool SGLDispatch::hasCoreFunctions() const {
// The list turns into one test per core function, the first being if (!ActiveTexture) return
// false; where the name is the field of this table. Extension entries are not tested, because null
// is a normal value for them.
#define ZORVIK_GL_CHECK(ret, name, params, args) \
    if (!name) return false;
    ZORVIK_GL_CORE_FUNCTIONS(ZORVIK_GL_CHECK)
#undef ZORVIK_GL_CHECK
    return true;
}

void loadGLDispatch(SGLDispatch& table, GLProcAddressFunction getProcAddress, void* user) {
// The first core entry becomes table.ActiveTexture = &::glActiveTexture; and the leading ::
// selects the library's global function. These addresses are settled by linking, so the core part
// needs no proc-address query.
#define ZORVIK_GL_LOAD(ret, name, params, args) table.name = &::gl##name;
    ZORVIK_GL_CORE_FUNCTIONS(ZORVIK_GL_LOAD)
#undef ZORVIK_GL_LOAD
#define ZORVIK_GL_LOAD_EXT(ret, name, params, args, ext)                                             \
    table.name = getProcAddress ? reinterpret_cast<ret(GL_APIENTRY*) params>(getProcAddress("gl" #name, user)) \
                                : nullptr;
    ZORVIK_GL_EXTENSION_FUNCTIONS(ZORVIK_GL_LOAD_EXT)
#undef ZORVIK_GL_LOAD_EXT
}

void clearMissingExtensions(SGLDispatch& table, bool (*hasExtension)(const char* name, void* user), void* user) {
// A lookup can return an address for a function that the current context does not support, so a
// non-null entry proves nothing by itself. The predicate is asked once per function, not per
// extension: three times for GL_OES_mapbuffer. Without a predicate, all extension entries are
// cleared.
#define ZORVIK_GL_CLEAR_EXT(ret, name, params, args, ext) \
    if (!hasExtension || !hasExtension(ext, user)) table.name = nullptr;
    ZORVIK_GL_EXTENSION_FUNCTIONS(ZORVIK_GL_CLEAR_EXT)
#undef ZORVIK_GL_CLEAR_EXT
}

void setGLStringFilter(GLStringFilter filter, void* user) {
    // Passing a null filter turns filtering off.
    s_stringFilter = filter;
    s_stringFilterUser = user;
}

const char* getGLString(const SGLDispatch& table, GLenum name) {
    const char* value = nullptr;
    if (table.GetString) value = reinterpret_cast<const char*>(table.GetString(name));
    // The filter also runs when OpenGL returned no string, so it can supply one; whatever it
    // returns, null included, is the final result.
    if (s_stringFilter) value = s_stringFilter(name, value, s_stringFilterUser);
    return value;
}

const SGLDispatch* getCurrentGLDispatch() { return s_currentDispatch; }

void setCurrentGLDispatch(const SGLDispatch* table) { s_currentDispatch = table; }

} // namespace zorvik::video
