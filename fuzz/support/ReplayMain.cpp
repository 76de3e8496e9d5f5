// Runs a fuzz target over files and folders given on the command line
// (used where libFuzzer is not available). "-timeout=N" fails the run when one input takes
// longer than N seconds, as libFuzzer does.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static double g_limit_seconds = 0;
static bool g_over_limit = false;

static int runFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (g_limit_seconds > 0 && seconds > g_limit_seconds) {
        std::printf("input %s took %.2f s, over the limit of %.0f s\n", p.string().c_str(), seconds, g_limit_seconds);
        g_over_limit = true;
    }
    return 1;
}

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) {
            g_limit_seconds = std::atof(argv[i] + 9);
            continue;
        }
        std::filesystem::path p = argv[i];
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file() && e.path().filename() != ".stamp") count += runFile(e.path());
        } else if (std::filesystem::exists(p)) {
            count += runFile(p);
        }
    }
    std::printf("replayed %d inputs\n", count);
    return g_over_limit ? 1 : 0;
}
