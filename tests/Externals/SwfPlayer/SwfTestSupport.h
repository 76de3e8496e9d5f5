// Helpers of the Flash player tests: files over memory, a log recorder, movies from the writer.
#pragma once

#include "swfplayer/log.h"
#include "swfplayer/rt_file.h"

#include "IReadFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace swftest {

// An rt_file over a copy of the bytes (writes append); counts the reads that reach it.
struct MemoryFileState {
    std::vector<std::uint8_t> bytes;
    int position = 0;
    int reads = 0;
    int seeks = 0;
};

swfplayer::rt_file* makeMemoryFile(std::vector<std::uint8_t> bytes, MemoryFileState** state = nullptr);
inline swfplayer::rt_file* makeMemoryFile(const std::string& bytes, MemoryFileState** state = nullptr) {
    return makeMemoryFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), state);
}

// A tiny engine read file over a string.
class StringReadFile : public zorvik::io::IReadFile {
public:
    explicit StringReadFile(std::string data, bool* destroyed = nullptr) : m_data(std::move(data)), m_destroyed(destroyed) {}
    ~StringReadFile() override {
        if (m_destroyed) *m_destroyed = true;
    }
    zorvik::s32 read(void* buffer, zorvik::u32 size) override;
    bool readAsync(void*, zorvik::u32, zorvik::s32, zorvik::io::ReadAsyncCallback, void*) override { return false; }
    bool seek(zorvik::s32 pos, bool relative) override;
    IReadFile* clone(bool) override { return nullptr; }
    zorvik::s32 getSize() const override { return static_cast<zorvik::s32>(m_data.size()); }
    zorvik::s32 getPos() const override { return m_pos; }
    const char* getPathName() const override { return "memory"; }
    const char* getFileName() const override { return "memory"; }

private:
    std::string m_data;
    zorvik::s32 m_pos = 0;
    bool* m_destroyed;
};

// Records the player's log while alive.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    struct Line {
        bool error;
        std::string text;
    };
    const std::vector<Line>& lines() const;
    int count(const std::string& fragment) const;
    bool contains(const std::string& fragment) const { return count(fragment) > 0; }
    void clear();
};

std::vector<std::uint8_t> bytesOf(const std::string& s);

} // namespace swftest
