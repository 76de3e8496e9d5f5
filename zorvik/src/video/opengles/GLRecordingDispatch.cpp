/*
 * Routes GL calls through generated wrapper functions that log the name and arguments in the
 * active CGLCallRecorder and then call the same entry of its target. GL entry points have no user
 * pointer, so the wrappers find their recorder through the file-wide s_active, which the
 * constructor sets and the destructor clears.
 */
#include "video/opengles/GLRecordingDispatch.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zorvik::video {
namespace {

CGLCallRecorder* s_active = nullptr;

namespace gl_recording_dispatch {
// Pointers go through uintptr_t because static_cast cannot turn them into a double; addresses
// above 2^53 may be rounded.
template <typename T> double toArg(T value) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<std::uintptr_t>(value));
    else
        return static_cast<double>(value);
}

template <typename... A> std::vector<double> makeArgs(A... values) { return std::vector<double>{toArg(values)...}; }
} // namespace gl_recording_dispatch

// With no active recorder nothing is forwarded and the result is R(), which is zero or null for a
// value and also valid for void. The alias R is needed because a return type of several tokens
// cannot be written as ret().
#define ZORVIK_GL_RECORD(ret, name, params, args)                    \
    ret GL_APIENTRY record##name params {                            \
        using R = ret;                                               \
        CGLCallRecorder* r = s_active;                               \
        if (!r) return R();                                          \
        r->record("gl" #name, gl_recording_dispatch::makeArgs args); \
        if (!r->target().name) return R();                           \
        return r->target().name args;                                \
    }
#define ZORVIK_GL_RECORD_EXT(ret, name, params, args, ext) ZORVIK_GL_RECORD(ret, name, params, args)
ZORVIK_GL_CORE_FUNCTIONS(ZORVIK_GL_RECORD)
ZORVIK_GL_EXTENSION_FUNCTIONS(ZORVIK_GL_RECORD_EXT)
#undef ZORVIK_GL_RECORD
#undef ZORVIK_GL_RECORD_EXT

} // namespace

CGLCallRecorder::CGLCallRecorder(const SGLDispatch& target) : m_target(target) {
// A null entry stays null, so a driver that tests for an optional function sees the same answer as
// with the real table.
#define ZORVIK_GL_SET(ret, name, params, args) m_dispatch.name = m_target.name ? &record##name : nullptr;
#define ZORVIK_GL_SET_EXT(ret, name, params, args, ext) ZORVIK_GL_SET(ret, name, params, args)
    ZORVIK_GL_CORE_FUNCTIONS(ZORVIK_GL_SET)
    ZORVIK_GL_EXTENSION_FUNCTIONS(ZORVIK_GL_SET_EXT)
#undef ZORVIK_GL_SET
#undef ZORVIK_GL_SET_EXT
    s_active = this;
}

CGLCallRecorder::~CGLCallRecorder() {
    // A newer recorder may have taken over, and destroying the older one must not detach it.
    if (s_active == this) s_active = nullptr;
}

CGLCallRecorder* CGLCallRecorder::active() { return s_active; }

void CGLCallRecorder::record(const char* name, std::vector<double>&& args) {
    // The name is kept as a bare pointer, so it must outlive the call list; the wrappers pass
    // string literals.
    if (m_recording) m_calls.push_back(SGLCall{name, std::move(args)});
}

std::size_t CGLCallRecorder::count(const char* name) const {
    std::size_t n = 0;
    for (const SGLCall& c : m_calls)
        if (std::strcmp(c.name, name) == 0) ++n;
    return n;
}

std::vector<SGLCall> CGLCallRecorder::callsNamed(const char* name) const {
    std::vector<SGLCall> out;
    for (const SGLCall& c : m_calls)
        if (std::strcmp(c.name, name) == 0) out.push_back(c);
    return out;
}

std::string CGLCallRecorder::describe() const {
    std::string text;
    for (const SGLCall& c : m_calls) {
        text += c.name;
        text += '(';
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            if (i) text += ", ";
            // Arguments print as doubles, so AlphaFunc with 0x0204 and 0.5 gives
            // glAlphaFunc(516.000000, 0.500000).
            text += std::to_string(c.args[i]);
        }
        text += ")\n";
    }
    return text;
}

} // namespace zorvik::video
