// Saving a full profile (45 cars, 200 events): the whole file built in memory and written with
// one call, against one write call per entry, each with and without flushing to the disk.
#include "profile/SaveFile.h"

#include "platform/device/Documents.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

Profile FullProfile() {
    Profile p;
    p.m_trackArray.resize(12);
    p.m_carArray.resize(45);
    p.m_eventArray.resize(200);
    p.m_cupArray.resize(10);
    p.m_sponsorArray.resize(7);
    p.m_tuningKitArray.resize(30);
    p.m_decalArray.resize(24);
    for (std::size_t i = 0; i < p.m_eventArray.size(); ++i) p.m_eventArray[i].m_eventId = static_cast<int32_t>(i);
    return p;
}

std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/qx_profile_bench_XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

template <typename Entry>
void WriteEach(std::FILE* file, const std::vector<Entry>& array) {
    for (const Entry& e : array) std::fwrite(&e, sizeof e, 1, file);
}

// The file opened in place and written part by part, one call per array entry.
void SavePerEntry(const Profile& p, const std::string& path, bool sync) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&p.Record());
    std::fwrite(bytes, 4 + profilesave::kBlockALength, 1, file);
    WriteEach(file, p.m_trackArray);
    WriteEach(file, p.m_carArray);
    WriteEach(file, p.m_eventArray);
    WriteEach(file, p.m_cupArray);
    WriteEach(file, p.m_sponsorArray);
    WriteEach(file, p.m_tuningKitArray);
    WriteEach(file, p.m_decalArray);
    std::fwrite(bytes + 948, profilesave::kBlockCLength, 1, file);
    std::fwrite(bytes + 748, profilesave::kBlockBLength, 1, file);
    std::fwrite(bytes + 1036, profilesave::kBlockDLength, 1, file);
    std::fflush(file);
    if (sync) fsync(fileno(file));
    std::fclose(file);
}

// The file built in memory, written to a temporary file and renamed over the old one.
void SaveWhole(const Profile& p, const std::string& path, bool sync) {
    const std::vector<uint8_t> file = profilesave::BuildFile(p);
    if (sync) {
        platform::device::writeFileDurably(path, file.data(), file.size());
        return;
    }
    const std::string temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return;
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    std::rename(temp.c_str(), path.c_str());
}

void BM_SavePerEntry(benchmark::State& state) {
    const Profile p = FullProfile();
    const std::string path = Folder() + "/entry.sav";
    for (auto _ : state) SavePerEntry(p, path, state.range(0) != 0);
    std::remove(path.c_str());
}
BENCHMARK(BM_SavePerEntry)->Arg(0)->Arg(1)->ArgName("fsync")->Unit(benchmark::kMicrosecond);

void BM_SaveBuiltInMemory(benchmark::State& state) {
    const Profile p = FullProfile();
    const std::string path = Folder() + "/whole.sav";
    for (auto _ : state) SaveWhole(p, path, state.range(0) != 0);
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveBuiltInMemory)->Arg(0)->Arg(1)->ArgName("fsync")->Unit(benchmark::kMicrosecond);

} // namespace
