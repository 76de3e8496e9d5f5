// Helpers of the sound engine's tests.
#pragma once

#include "ZudFileWriters.h"
#include "ZudDataSource.h"
#include "ZudFileSystem.h"
#include "ZudInputStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zudtest {

// Leaves no file system (and no mounted archive) behind for the next test.
class FileSystemTest : public ::testing::Test {
protected:
    void TearDown() override { zud::FileSystem::DestroyInstance(); }
    qxtest::TempDir m_dir;
};

// A memory source owning a copy of bytes, with stream handling.
class MemorySound {
public:
    explicit MemorySound(const std::string& bytes) : m_bytes(bytes) {
        const zud::MemoryBufferDesc desc{m_bytes.data(), static_cast<std::int32_t>(m_bytes.size()), 0};
        m_source = std::make_unique<zud::DataSourceMemory>(&desc);
    }
    ~MemorySound() {
        for (zud::InputStream* s : m_streams) m_source->DestroyStream(s);
    }
    zud::InputStream* stream() {
        zud::InputStream* s = m_source->CreateStream();
        m_streams.push_back(s);
        return s;
    }
    zud::DataSourceMemory& source() { return *m_source; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::unique_ptr<zud::DataSourceMemory> m_source;
    std::vector<zud::InputStream*> m_streams;
};

// A memory stream whose seeks can be refused.
class RefusingStream : public zud::InputStreamMemory {
public:
    explicit RefusingStream(zud::DataSourceMemory* source) : zud::InputStreamMemory(source) {}
    int Seek(std::int32_t offset, int origin) override {
        if (refuse) return -1;
        return zud::InputStreamMemory::Seek(offset, origin);
    }
    bool refuse = false;
};

inline std::vector<std::int16_t> toSamples(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    std::vector<std::int16_t> out(count / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

// Sign changes of one channel of interleaved samples.
inline int zeroCrossings(const std::vector<std::int16_t>& samples, int channels, int channel) {
    int n = 0;
    for (std::size_t i = channel + channels; i < samples.size(); i += channels)
        if ((samples[i - channels] < 0) != (samples[i] < 0)) ++n;
    return n;
}

} // namespace zudtest
