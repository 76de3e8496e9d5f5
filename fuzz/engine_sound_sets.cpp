// Fuzz target: the engine sound sets reader over arbitrary bytes, for every set index the file
// may name and the indices around it; a refused set is fine, a read outside the bytes, a crash or
// a set that does not fit in the file is not.
#include "track/EngineSoundSets.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::int32_t count = size >= 2 ? static_cast<std::int32_t>(data[0] | data[1] << 8) : 0;
    const std::int32_t last = count < 64 ? count : 64;
    for (std::int32_t index = -1; index <= last; ++index) {
        EngineSoundSetData set;
        std::string error;
        const bool ok = ReadEngineSoundSet(data, size, index, set, &error);
        if (!ok && (error.empty() || !set.a.empty() || !set.b.empty())) __builtin_trap();
        if (ok && 16 * (set.a.size() + set.b.size()) + 8 + 2 + 6 * static_cast<std::size_t>(count) > size)
            __builtin_trap();
    }
    return 0;
}
