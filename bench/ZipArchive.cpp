// Opening a 5,000-member archive and reading every member: the engine's zip
// reader against libzip, for stored and for deflated members.
#include "CZipReader.h"
#include "IReadFile.h"
#include "ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zorvik;

namespace {

// Two archives with the same members, one stored and one deflated, are written to the temporary
// folder on first use and removed at exit. Each benchmark body then opens one of them, reads the
// members through a 4096-byte buffer and closes it, all inside the timed loop, so opening and
// closing the archive are measured too. The byte total goes to DoNotOptimize, which keeps the
// reads from being dropped as unused.
constexpr int kMembers = 5000;

class ArchiveFile {
public:
    explicit ArchiveFile(bool deflate) {
        std::vector<qxtools::ZipMemberEntry> members;
        members.reserve(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            qxtools::ZipMemberEntry m;
            m.name = "textures/set" + std::to_string(i % 50) + "/tex" + std::to_string(i) + ".pvr";
            // Sizes run from 512 to 2047 bytes, so any member fits the 4096-byte read buffer.
            // Member 100 gets 512 + 3700 % 1536 = 1140 bytes.
            m.data.resize(512 + (i * 37) % 1536);
            // The values stay within 0 to 96 and repeat every 97 bytes, which gives deflate
            // something to compress; adding i shifts the pattern from member to member.
            for (size_t b = 0; b < m.data.size(); ++b) m.data[b] = static_cast<char>((b * 31 + i) % 97);
            m.deflate = deflate;
            members.push_back(std::move(m));
        }
        std::string bytes;
        qxtools::buildZip(members, bytes, nullptr);
        // The process id keeps two runs at the same time from sharing a file, and the suffix keeps
        // this run's two archives apart.
        m_path = (std::filesystem::temp_directory_path() /
                  ("qx-bench-" + std::to_string(getpid()) + (deflate ? "-deflated.zip" : "-stored.zip")))
                     .string();
        if (FILE* f = std::fopen(m_path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~ArchiveFile() { std::remove(m_path.c_str()); }
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// The first call builds both archives, whichever one is asked for. Callers take the path before
// their timed loop, so this work isn't measured.
const ArchiveFile& archive(bool deflate) {
    static const ArchiveFile stored(false);
    static const ArchiveFile deflated(true);
    return deflate ? deflated : stored;
}

void readEveryMemberZorvik(benchmark::State& state, bool deflate, u32 concurrentReaders) {
    const char* path = archive(deflate).path();
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        auto* reader = new io::CZipReader(path, true, false, concurrentReaders);
        int64_t bytes = 0;
        for (s32 i = 0; i < reader->getFileCount(); ++i) {
            io::IReadFile* f = reader->openFileByIndex(i);
            if (!f) continue;
            // Zero ends the member and a negative result ends it too, so a failed read only
            // shortens the total.
            for (s32 n; (n = f->read(buffer.data(), static_cast<u32>(buffer.size()))) > 0;) bytes += n;
            f->drop();
        }
        reader->drop();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void readEveryMemberLibzip(benchmark::State& state, bool deflate) {
    const char* path = archive(deflate).path();
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        int error = 0;
        zip_t* z = zip_open(path, ZIP_RDONLY, &error);
        if (!z) {
            state.SkipWithError("libzip can't open the archive");
            return;
        }
        int64_t bytes = 0;
        const zip_int64_t count = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
            if (!f) continue;
            for (zip_int64_t n; (n = zip_fread(f, buffer.data(), buffer.size())) > 0;) bytes += n;
            zip_fclose(f);
        }
        // Closes the archive without writing anything back, which is enough for one opened
        // read-only.
        zip_discard(z);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_ZorvikStored(benchmark::State& s) { readEveryMemberZorvik(s, false, 0); }
// Differs from the run above only in concurrentReaders, 1 instead of 0.
void BM_ZorvikStoredSharedHandle(benchmark::State& s) { readEveryMemberZorvik(s, false, 1); }
void BM_LibzipStored(benchmark::State& s) { readEveryMemberLibzip(s, false); }
void BM_ZorvikDeflated(benchmark::State& s) { readEveryMemberZorvik(s, true, 0); }
void BM_LibzipDeflated(benchmark::State& s) { readEveryMemberLibzip(s, true); }

} // namespace

BENCHMARK(BM_ZorvikStored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZorvikStoredSharedHandle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibzipStored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZorvikDeflated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibzipDeflated)->Unit(benchmark::kMillisecond);
