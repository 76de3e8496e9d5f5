/*
 * Fills, checks and wraps the table of OpenGL ES 1.1 function pointers, generating each
 * per-function step from the ZORVIK_GLES1_FUNCTIONS list. Loading resolves the names through the
 * caller's getProcAddress, after which complete() tells whether an entry is still null. A
 * recording table reports a call to the active CGLCallRecorder and then passes it to
 * s_recordTarget, which all recording tables share.
 */
#include "video/opengles/GLES1Dispatch.h"

#include "video/opengles/GLRecordingDispatch.h"

#include <cstdint>
#include <type_traits>

namespace zorvik::video {

bool SGLES1Dispatch::complete() const {
#define ZORVIK_GLES1_CHECK(ret, name, params, args) \
    if (!name) return false;
    ZORVIK_GLES1_FUNCTIONS(ZORVIK_GLES1_CHECK)
#undef ZORVIK_GLES1_CHECK
    return true;
}

void loadGLES1Dispatch(SGLES1Dispatch& table, GLProcAddressFunction getProcAddress, void* user) {
    // Clearing first keeps no pointer from an earlier load, and a null getProcAddress leaves a
    // table for which complete() is false.
    table = SGLES1Dispatch();
    if (!getProcAddress) return;
#define ZORVIK_GLES1_LOAD(ret, name, params, args) \
    table.name = reinterpret_cast<ret(GL_APIENTRY*) params>(getProcAddress("gl" #name, user));
    ZORVIK_GLES1_FUNCTIONS(ZORVIK_GLES1_LOAD)
#undef ZORVIK_GLES1_LOAD
}

// The table must already hold the shared entries, because a name that does not resolve leaves its
// entry as it was. If glBlendEquationOES resolves, it replaces BlendEquation even when that was
// set.
void applyGLES1EntryPoints(SGLDispatch& table, GLProcAddressFunction getProcAddress, void* user) {
    if (!getProcAddress) return;
    // The OES name when the context resolves it; the shared entry otherwise.
#define ZORVIK_GLES1_OES(name)                                                                  \
    if (void* p = getProcAddress("gl" #name "OES", user))                                       \
        table.name = reinterpret_cast<decltype(table.name)>(p);
    ZORVIK_GLES1_OES(BlendEquation)
    ZORVIK_GLES1_OES(GenerateMipmap)
    ZORVIK_GLES1_OES(GenFramebuffers)
    ZORVIK_GLES1_OES(BindFramebuffer)
    ZORVIK_GLES1_OES(CheckFramebufferStatus)
    ZORVIK_GLES1_OES(DeleteFramebuffers)
    ZORVIK_GLES1_OES(FramebufferTexture2D)
    ZORVIK_GLES1_OES(FramebufferRenderbuffer)
    ZORVIK_GLES1_OES(GenRenderbuffers)
    ZORVIK_GLES1_OES(BindRenderbuffer)
    ZORVIK_GLES1_OES(RenderbufferStorage)
    ZORVIK_GLES1_OES(DeleteRenderbuffers)
#undef ZORVIK_GLES1_OES
}

namespace {

SGLES1Dispatch s_recordTarget;

template <typename T> double toArg(T value) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<std::uintptr_t>(value));
    else
        return static_cast<double>(value);
}

template <typename... A> std::vector<double> makeArgs(A... values) { return std::vector<double>{toArg(values)...}; }

// Without an active recorder the call is still forwarded; with a null target entry it is dropped.
// The args bring their own parentheses, so LoadIdentity expands to makeArgs () and records an
// empty list.
#define ZORVIK_GLES1_RECORD(ret, name, params, args)                            \
    ret GL_APIENTRY record##name params {                                       \
        using R = ret;                                                          \
        if (CGLCallRecorder* r = CGLCallRecorder::active()) r->record("gl" #name, makeArgs args); \
        if (!s_recordTarget.name) return R();                                   \
        return s_recordTarget.name args;                                        \
    }
ZORVIK_GLES1_FUNCTIONS(ZORVIK_GLES1_RECORD)
#undef ZORVIK_GLES1_RECORD

} // namespace

SGLES1Dispatch makeRecordingGLES1Dispatch(const SGLES1Dispatch& target) {
    // Tables made earlier forward here too from now on, since the wrappers read this variable at
    // call time.
    s_recordTarget = target;
    SGLES1Dispatch table;
#define ZORVIK_GLES1_SET(ret, name, params, args) table.name = &record##name;
    ZORVIK_GLES1_FUNCTIONS(ZORVIK_GLES1_SET)
#undef ZORVIK_GLES1_SET
    return table;
}

} // namespace zorvik::video
