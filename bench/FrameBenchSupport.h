// What the benchmarks of whole drawn frames share: the process's CPU time, percentiles, and the
// count of shaded fragments from GL_ARB_pipeline_statistics_query (desktop OpenGL; OpenGL ES has
// no such query).
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <time.h>
#include <vector>

namespace benchsupport {

inline double processCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

inline double percentile(std::vector<double> v, size_t permille) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * permille / 1000)];
}

// Runs a frame per iteration and reports p50 and p90 of the wall and the process's CPU time per
// frame (p50_us, p90_us, p50_cpu_us, p90_cpu_us) and fps = 1e6 / p50 wall.
template <typename Frame> void TimeFrames(benchmark::State& state, Frame frame) {
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const double c = processCpuMicros();
        const auto a = std::chrono::steady_clock::now();
        frame();
        const auto b = std::chrono::steady_clock::now();
        cpu.push_back(processCpuMicros() - c);
        wall.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    const double p50 = percentile(wall, 500);
    state.counters["p50_us"] = p50;
    state.counters["p90_us"] = percentile(wall, 900);
    state.counters["p50_cpu_us"] = percentile(cpu, 500);
    state.counters["p90_cpu_us"] = percentile(cpu, 900);
    state.counters["fps"] = p50 > 0 ? 1e6 / p50 : 0;
}

// Counts the fragments shaded between Begin and End on the current context. Queries of this
// kind do not nest: one runs at a time.
class FragmentQuery {
public:
    FragmentQuery() {
        auto proc = [](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); };
        m_gen = reinterpret_cast<GenQueries>(proc("glGenQueries"));
        m_del = reinterpret_cast<DeleteQueries>(proc("glDeleteQueries"));
        m_begin = reinterpret_cast<BeginQuery>(proc("glBeginQuery"));
        m_end = reinterpret_cast<EndQuery>(proc("glEndQuery"));
        m_result = reinterpret_cast<GetQueryObjectui64v>(proc("glGetQueryObjectui64v"));
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        m_ok = m_gen && m_del && m_begin && m_end && m_result && extensions &&
               std::strstr(extensions, "GL_ARB_pipeline_statistics_query");
        if (m_ok) m_gen(1, &m_query);
    }
    ~FragmentQuery() {
        if (m_ok) m_del(1, &m_query);
    }
    FragmentQuery(const FragmentQuery&) = delete;
    FragmentQuery& operator=(const FragmentQuery&) = delete;

    // False: the context has no pipeline statistics query.
    bool Usable() const { return m_ok; }
    void Begin() { m_begin(kFragmentShaderInvocations, m_query); }
    // The fragments shaded since Begin (waits for the drawing).
    uint64_t End() {
        m_end(kFragmentShaderInvocations);
        uint64_t count = 0;
        m_result(m_query, kQueryResult, &count);
        return count;
    }

private:
    static constexpr GLenum kFragmentShaderInvocations = 0x82F4;
    static constexpr GLenum kQueryResult = 0x8866;
    using GenQueries = void (*)(GLsizei, GLuint*);
    using DeleteQueries = void (*)(GLsizei, const GLuint*);
    using BeginQuery = void (*)(GLenum, GLuint);
    using EndQuery = void (*)(GLenum);
    using GetQueryObjectui64v = void (*)(GLuint, GLenum, uint64_t*);

    GenQueries m_gen = nullptr;
    DeleteQueries m_del = nullptr;
    BeginQuery m_begin = nullptr;
    EndQuery m_end = nullptr;
    GetQueryObjectui64v m_result = nullptr;
    GLuint m_query = 0;
    bool m_ok = false;
};

} // namespace benchsupport
