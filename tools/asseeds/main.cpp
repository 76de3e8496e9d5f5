// Writes seed inputs for the script-function definition fuzz target: a mode byte (bit 0: the
// DefineFunction2 form) followed by one definition action, its body and the end action.
// Usage: asseeds <dir>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct bytes {
    std::string b;
    void u8(int v) { b += static_cast<char>(v & 0xFF); }
    void u16(int v) {
        u8(v);
        u8(v >> 8);
    }
    void str(const char* s) {
        b += s;
        u8(0);
    }
};

struct param {
    int reg;
    const char* name;
};

std::string definition(bool function2, const char* name, const std::vector<param>& params, int register_count,
                       int flags, int body_length) {
    bytes data;
    data.str(name);
    data.u16(static_cast<int>(params.size()));
    if (function2) {
        data.u8(register_count);
        data.u16(flags);
    }
    for (const param& p : params) {
        if (function2) data.u8(p.reg);
        data.str(p.name);
    }
    data.u16(body_length);
    bytes out;
    out.u8(function2 ? 1 : 0);
    out.u8(function2 ? 0x8E : 0x9B);
    out.u16(static_cast<int>(data.b.size()));
    out.b += data.b;
    for (int i = 0; i < body_length; i++) out.u8(0x06);
    out.u8(0);
    return out.b;
}

bool write(const std::filesystem::path& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: asseeds <dir>\n");
        return 2;
    }
    std::filesystem::path dir(argv[argc - 1]);
    std::filesystem::create_directories(dir);
    bool ok = true;
    ok &= write(dir / "function_named.bin", definition(false, "onPress", {{0, "a"}, {0, "b"}}, 0, 0, 4));
    ok &= write(dir / "function_anonymous.bin", definition(false, "", {{0, "x"}}, 0, 0, 1));
    ok &= write(dir / "function2_preload.bin",
                definition(true, "f2", {{1, "a"}, {0, "b"}, {3, "c"}}, 4, 0x1C5, 2));
    ok &= write(dir / "function2_suppress.bin", definition(true, "", {{0, "only"}}, 0, 0x2A, 0));
    ok &= write(dir / "function2_register_overflow.bin", definition(true, "big", {{200, "r"}}, 1, 0x05, 3));
    std::string cut = definition(false, "cut", {{0, "a"}}, 0, 0, 0);
    ok &= write(dir / "function_cut.bin", cut.substr(0, cut.size() - 4));
    return ok ? 0 : 1;
}
