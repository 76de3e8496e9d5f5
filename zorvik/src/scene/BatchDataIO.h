// Field readers and writers of the batch data formats: native little-endian fields, or every
// multi-byte field reversed when big-endian is asked for. Readers answer false on a short read.
#pragma once

#include "IReadFile.h"
#include "IWriteFile.h"
#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"
#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <bit>
#include <cstring>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene::batchio {

inline u16 reverse16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }
inline u32 reverse32(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reverses each component of size bytes in place (1-byte components are left alone).
inline void reverseComponents(u8* data, u32 count, u32 size) {
    if (size < 2) return;
    for (u32 i = 0; i < count; ++i, data += size)
        for (u32 a = 0, b = size - 1; a < b; ++a, --b) {
            const u8 t = data[a];
            data[a] = data[b];
            data[b] = t;
        }
}

inline bool writeBytes(io::IWriteFile* file, const void* data, u32 size) {
    return size == 0 || file->write(data, size) == static_cast<s32>(size);
}
inline bool writeU8(io::IWriteFile* file, u8 v) { return writeBytes(file, &v, 1); }
inline bool writeU16(io::IWriteFile* file, u16 v, bool bigEndian) {
    if (bigEndian) v = reverse16(v);
    return writeBytes(file, &v, 2);
}
inline bool writeU32(io::IWriteFile* file, u32 v, bool bigEndian) {
    if (bigEndian) v = reverse32(v);
    return writeBytes(file, &v, 4);
}
inline bool writeF32(io::IWriteFile* file, f32 v, bool bigEndian) {
    return writeU32(file, std::bit_cast<u32>(v), bigEndian);
}
inline bool writeZeros(io::IWriteFile* file, u32 count) {
    static const u8 zeros[8] = {};
    while (count) {
        const u32 n = count < 8 ? count : 8;
        if (!writeBytes(file, zeros, n)) return false;
        count -= n;
    }
    return true;
}

inline bool readBytes(io::IReadFile* file, void* data, u32 size) {
    return size == 0 || file->read(data, size) == static_cast<s32>(size);
}
inline bool readU8(io::IReadFile* file, u8& v) { return readBytes(file, &v, 1); }
inline bool readU16(io::IReadFile* file, u16& v, bool bigEndian) {
    if (!readBytes(file, &v, 2)) return false;
    if (bigEndian) v = reverse16(v);
    return true;
}
inline bool readU32(io::IReadFile* file, u32& v, bool bigEndian) {
    if (!readBytes(file, &v, 4)) return false;
    if (bigEndian) v = reverse32(v);
    return true;
}
inline bool readF32(io::IReadFile* file, f32& v, bool bigEndian) {
    u32 bits;
    if (!readU32(file, bits, bigEndian)) return false;
    v = std::bit_cast<f32>(bits);
    return true;
}

// Bytes left between the read position and the end.
inline u64 remaining(io::IReadFile* file) {
    const s64 left = static_cast<s64>(file->getSize()) - file->getPos();
    return left > 0 ? static_cast<u64>(left) : 0;
}

// A geometry record: flags byte, vertex block, index block (a null set is written empty). Returns
// the bytes before the vertex data; primitiveHeaderSize receives 24.
u32 writeGeometryRecord(u8 flags, const video::CVertexStreams* streams, const video::SPrimitiveStream& primitives,
                        io::IWriteFile* file, bool bigEndian, u32& primitiveHeaderSize);
// False, with a log line, for a short or inconsistent record.
bool readGeometryRecord(u8& flags, boost::intrusive_ptr<video::CVertexStreams>& streams,
                        video::SPrimitiveStream& primitives, io::IReadFile* file, bool bigEndian,
                        video::IVideoDriver* driver);

} // namespace zorvik::scene::batchio
