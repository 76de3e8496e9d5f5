// Bit buffer reads (and writes) driven by the input: nothing reads or writes past the storage.
#include "net/NetBitBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills one bit buffer from the input, then uses each input byte as an instruction: the low three
// bits pick an operation and the high five bits its size. Reads go to that buffer, while writes go
// to a second, small one. Mark and Rollback on both are mixed in, and the loop ends by checking
// that neither buffer uses more than its capacity.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    // The first byte picks the capacity; the rest is both the content and the script.
    const int capacity = 1 + data[0] % 64 + (data[0] >= 128 ? int(size) : 0);
    // With 10 input bytes, a first byte of 130 gives 1 + 2 + 10 = 13, more than the nine content
    // bytes, while 5 gives 6, less than them.
    NetBitBuffer in(capacity);
    in.SetData(data + 1, int(size) - 1);
    NetBitBuffer out(1 + data[1] % 32);
    std::vector<uint8_t> bytes(256);
    volatile uint32_t sum = 0;
    for (size_t i = 1; i < size && i < 513; ++i) {
        const uint8_t c = data[i];
        // n is 0 to 31, so n + 1 asks for 1 to 32 bits and the 256-byte scratch vector covers any
        // byte count used below.
        const int n = c >> 3;
        switch (c & 7) {
        case 0: sum = sum + in.ReadBit(); break;
        case 1: sum = sum + in.ReadBits(n % 10); break;
        case 2: sum = sum + in.ReadUInt(n + 1); break;
        case 3:
            if (in.ReadBytes(bytes.data(), n)) sum = sum + bytes[0];
            break;
        case 4: sum = sum + uint32_t(in.ReadString().size()); break;
        case 5:
            if (n & 1) in.Mark(); else in.Rollback();
            break;
        case 6:
            out.WriteUInt(c * 2654435761u, n + 1);
            // The source is the input itself, so the count is cut to its size; two input bytes
            // with n at 31 write two.
            out.WriteBytes(data, int(size) < n ? int(size) : n);
            break;
        default:
            if (n & 1) out.Rollback(); else out.Mark();
            out.WriteString(reinterpret_cast<const char*>(bytes.data()), n);
            break;
        }
    }
    NetBitBuffer copy(in);
    std::vector<uint8_t> dump(size_t(copy.GetCapacity()) + 1);
    copy.CopyOut(dump.data());
    if (copy.GetBytesUsed() > copy.GetCapacity() || out.GetBytesUsed() > out.GetCapacity()) __builtin_trap();
    return 0;
}
