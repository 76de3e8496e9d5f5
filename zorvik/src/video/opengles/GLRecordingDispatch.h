// A dispatch table that records every GL call (name and arguments) before passing it on to a
// target table. Used by tests to see what pixels cannot show: redundant state calls, the
// texture units samplers get, the order of binds. One recorder records at a time.
#pragma once

#include "video/opengles/GLDispatch.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zorvik::video {

struct SGLCall {
    // "glBlendFunc", ...
    const char* name;
    // Integers, enumerants and floats as they were passed; pointers as their address.
    std::vector<double> args;
};

class CGLCallRecorder {
public:
    // Records into this object until it is destroyed; calls go on to target (entries missing
    // from target stay missing in dispatch()).
    explicit CGLCallRecorder(const SGLDispatch& target);
    ~CGLCallRecorder();
    CGLCallRecorder(const CGLCallRecorder&) = delete;
    CGLCallRecorder& operator=(const CGLCallRecorder&) = delete;

    // The recording table to hand to the driver.
    const SGLDispatch& dispatch() const { return m_dispatch; }
    const SGLDispatch& target() const { return m_target; }

    const std::vector<SGLCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    // Number of recorded calls of that name ("glBlendFunc").
    std::size_t count(const char* name) const;
    // The recorded calls of that name, in order.
    std::vector<SGLCall> callsNamed(const char* name) const;
    // The names of all recorded calls, one per line, for failure messages.
    std::string describe() const;

    // Pause or resume recording (calls are passed on either way).
    void setRecording(bool on) { m_recording = on; }

    static CGLCallRecorder* active();
    void record(const char* name, std::vector<double>&& args);

private:
    SGLDispatch m_target;
    SGLDispatch m_dispatch;
    std::vector<SGLCall> m_calls;
    bool m_recording = true;
};

} // namespace zorvik::video
