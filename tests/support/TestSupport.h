// Helpers shared by the test suites.
#pragma once

#include "ILogger.h"

#include <boost/intrusive_ptr.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

// Holds a freshly made engine object without grabbing it again (its count starts at 1).
template <typename T>
boost::intrusive_ptr<T> adopt(T* p) {
    return boost::intrusive_ptr<T>(p, false);
}

// The engine's process tables as the first device of a process finds them: the device starts that
// earlier tests of the same binary left (their fixtures keep the tables up) are stopped for the
// scope and made again after it, so a test of the first start and the last stop can run anywhere.
class NoLiveDevices {
public:
    NoLiveDevices();
    ~NoLiveDevices();
    NoLiveDevices(const NoLiveDevices&) = delete;
    NoLiveDevices& operator=(const NoLiveDevices&) = delete;

private:
    int m_left = 0;
};

// A logger that keeps every line; installed for the lifetime of the object.
class RecordingLogger : public zorvik::ILogger {
public:
    struct Line {
        std::string text;
        std::string hint;
        int level;
    };

    RecordingLogger();
    ~RecordingLogger() override;

    zorvik::s32 getLogLevel() const override { return m_level; }
    void setLogLevel(zorvik::s32 level) override { m_level = level; }
    void log(const char* text, zorvik::s32 level) override;
    void log(const char* text, const char* hint, zorvik::s32 level) override;
    void log(const wchar_t* text, zorvik::s32 level) override;
    void log(const char* text, const wchar_t* hint, zorvik::s32 level) override;
    void logFormatted(zorvik::s32 level, const char* format, va_list args) override;

    // Read while no other thread logs.
    const std::vector<Line>& lines() const { return m_lines; }
    bool contains(const std::string& fragment) const;
    int count(const std::string& fragment) const;
    void clear();

    // Installs a stack-allocated logger (never deleted through drop).
    void install();
    void uninstall();

private:
    // Engine code logs from worker threads too.
    void append(Line line);

    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    int m_level = 1;
    bool m_installed = false;
};

// A fresh temporary folder removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

// The source and build folders (set by CTest through the environment).
std::string sourceDir();
std::string binaryDir();

} // namespace qxtest
