/*
 * Converts a track-object section between bytes and TrackObject lists, with multi-byte numbers low
 * byte first. ReadTrackObjects takes the four-byte head and lets TrackObject::Read parse one
 * record at a time; that method reads a kind byte, has Attribute::Create build the matching
 * subclass and lets the subclass read its id and value. Writing takes the same path in the same
 * field order, so a field added to one direction must be added to the other. Nothing in a record
 * gives its total length, so a failed read cannot be skipped and ends the section.
 */
#include "track/TrackObject.h"

#include "IReadFile.h"
#include "IWriteFile.h"
#include "os.h"

#include <cstring>

namespace {

using zorvik::io::IReadFile;
using zorvik::io::IWriteFile;

// Success means exactly the asked number of bytes, so a short read fails even though part of the
// buffer may be filled. A null reader fails here, which spares the callers their own test.
bool readBytes(IReadFile* reader, void* out, uint32_t size) {
    return reader && reader->read(out, size) == static_cast<int32_t>(size);
}

// A size of 0 succeeds without calling the writer, as for an empty name or string value, but a
// null writer still fails.
bool writeBytes(IWriteFile* writer, const void* data, uint32_t size) {
    return writer && (size == 0 || writer->write(data, size) == static_cast<int32_t>(size));
}

bool readU8(IReadFile* reader, uint8_t& out) { return readBytes(reader, &out, 1); }

bool readU32(IReadFile* reader, uint32_t& out) {
    uint8_t b[4];
    if (!readBytes(reader, b, 4)) return false;
    // Built by shifts, so the result doesn't depend on the machine's byte order: bytes 2C 01 00 00
    // give 300. The casts come first because a byte of 128 or more shifted by 24 would not fit a
    // signed int.
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool readF32(IReadFile* reader, float& out) {
    uint32_t bits;
    if (!readU32(reader, bits)) return false;
    // Copies the bit pattern instead of converting the number, so a float written by writeF32
    // comes back with the same bits.
    std::memcpy(&out, &bits, 4);
    return true;
}

bool readVector(IReadFile* reader, zorvik::core::vector3df& out) {
    return readF32(reader, out.X) && readF32(reader, out.Y) && readF32(reader, out.Z);
}

bool writeU8(IWriteFile* writer, uint8_t v) { return writeBytes(writer, &v, 1); }

bool writeU32(IWriteFile* writer, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    return writeBytes(writer, b, 4);
}

bool writeF32(IWriteFile* writer, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return writeU32(writer, bits);
}

bool writeVector(IWriteFile* writer, const zorvik::core::vector3df& v) {
    return writeF32(writer, v.X) && writeF32(writer, v.Y) && writeF32(writer, v.Z);
}

} // namespace

bool Attribute::Write(IWriteFile* writer) const { return writeU8(writer, m_id); }

bool Attribute::Read(IReadFile* reader) { return readU8(reader, m_id); }

// ClearValue and Read are virtual, so this one method serves each subclass. Clearing first matters
// for strings, whose Read appends, and leaves zeros rather than old values in fields a failed read
// doesn't reach.
bool Attribute::Reset(IReadFile* reader) {
    m_id = 0;
    ClearValue();
    return Read(reader);
}

// The caller owns the result. The kind byte is consumed before this call and is not part of what
// the attribute's own Read and Write handle; TrackObject reads and writes it.
Attribute* Attribute::Create(uint8_t kind) {
    switch (kind) {
    case KIND_INT: return new AttributeInt();
    case KIND_FLOAT: return new AttributeFloat();
    case KIND_STRING: return new AttributeString();
    case KIND_BOOL: return new AttributeBool();
    default: return nullptr;
    }
}

bool AttributeInt::Write(IWriteFile* writer) const {
    return Attribute::Write(writer) && writeU32(writer, static_cast<uint32_t>(m_value));
}

// The value goes through a local, so a file that ends after the id changes m_id but leaves m_value
// as it was.
bool AttributeInt::Read(IReadFile* reader) {
    uint32_t v;
    if (!Attribute::Read(reader) || !readU32(reader, v)) return false;
    m_value = static_cast<int32_t>(v);
    return true;
}

bool AttributeFloat::Write(IWriteFile* writer) const { return Attribute::Write(writer) && writeF32(writer, m_value); }

bool AttributeFloat::Read(IReadFile* reader) { return Attribute::Read(reader) && readF32(reader, m_value); }

bool AttributeString::Write(IWriteFile* writer) const {
    // The length must fit the one byte in front of the text: a value of 300 bytes is written as
    // length 255 and its first 255 bytes.
    const uint8_t length = static_cast<uint8_t>(m_value.size() > 255 ? 255 : m_value.size());
    return Attribute::Write(writer) && writeU8(writer, length) && writeBytes(writer, m_value.data(), length);
}

bool AttributeString::Read(IReadFile* reader) {
    uint8_t length;
    if (!Attribute::Read(reader) || !readU8(reader, length)) return false;
    // 255 is the largest length a single byte can hold, so the buffer fits whatever length was
    // read. The bytes carry no terminator, hence the explicit length in the append.
    char bytes[255];
    if (!readBytes(reader, bytes, length)) return false;
    m_value.append(bytes, length);
    return true;
}

bool AttributeBool::Write(IWriteFile* writer) const { return Attribute::Write(writer) && writeU8(writer, m_value); }

bool AttributeBool::Read(IReadFile* reader) { return Attribute::Read(reader) && readU8(reader, m_value); }

TrackObject::~TrackObject() {
    for (Attribute* a : m_attributes) delete a;
}

zorvik::core::quaternion TrackObject::OrientationFromRotation(const zorvik::core::vector3df& degrees) {
    // The angles are held in degrees and setFromEuler is given radians; 180 degrees becomes about
    // 3.1416.
    const double toRadians = static_cast<double>(3.1415927f) / 180.0;
    return zorvik::core::quaternion().setFromEuler(degrees.X * toRadians, degrees.Y * toRadians, degrees.Z * toRadians);
}

const Attribute* TrackObject::GetAttribute(int position) const {
    if (position < 0 || position >= static_cast<int>(m_attributes.size())) return nullptr;
    return m_attributes[static_cast<size_t>(position)];
}

// Existing attributes are not cleared, so a second Read on the same object would add to them;
// ReadTrackObjects uses a new object per record.
TrackObject::EReadResult TrackObject::Read(IReadFile* reader) {
    uint8_t nameLength;
    if (!readU8(reader, m_type) || !readU8(reader, nameLength)) return READ_TRUNCATED;
    char name[255];
    if (!readBytes(reader, name, nameLength)) return READ_TRUNCATED;
    // All nameLength bytes are consumed, but the name ends at the first zero byte: a length of 8
    // holding "tree" and four zeros gives "tree". Without a zero byte the full length is taken.
    m_name.assign(name, static_cast<size_t>(strnlen(name, nameLength)));
    if (!readVector(reader, m_position) || !readVector(reader, m_rotation)) return READ_TRUNCATED;
    m_orientation = OrientationFromRotation(m_rotation);
    uint8_t count;
    if (!readVector(reader, m_scale) || !readU8(reader, count)) return READ_TRUNCATED;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t kind;
        if (!readU8(reader, kind)) return READ_TRUNCATED;
        Attribute* attribute = Attribute::Create(kind);
        if (!attribute) return READ_BAD_KIND;
        // Stored before it is read, so the destructor frees the attribute even when its Read
        // fails.
        m_attributes.push_back(attribute);
        if (!attribute->Read(reader)) return READ_TRUNCATED;
    }
    return READ_OK;
}

bool TrackObject::Write(IWriteFile* writer) const {
    const uint8_t nameLength = static_cast<uint8_t>(m_name.size() > 255 ? 255 : m_name.size());
    // The count goes out ahead of the attributes, so it is capped first and the loop below uses
    // the same capped number; a reader then finds as many attributes as the count promises.
    const uint8_t count = static_cast<uint8_t>(m_attributes.size() > 255 ? 255 : m_attributes.size());
    if (!writeU8(writer, m_type) || !writeU8(writer, nameLength) || !writeBytes(writer, m_name.data(), nameLength) ||
        !writeVector(writer, m_position) || !writeVector(writer, m_rotation) || !writeVector(writer, m_scale) ||
        !writeU8(writer, count))
        return false;
    for (uint8_t i = 0; i < count; ++i) {
        const Attribute* attribute = m_attributes[i];
        if (!writeU8(writer, attribute->GetKind()) || !attribute->Write(writer)) return false;
    }
    return true;
}

bool ReadTrackObjects(IReadFile* reader, TrackObjectList& out) {
    uint8_t head[4];
    if (!readBytes(reader, head, 4)) {
        zorvik::os::Log::write("Track objects: the section ends before its record count", 2);
        return false;
    }
    // Bytes 2 and 3 hold the signed count: 2C 01 means 300, while FF FF means -1, for which the
    // loop doesn't run and the result is true. Bytes 0 and 1, the header word, are read past and
    // not returned.
    const int16_t count = static_cast<int16_t>(head[2] | head[3] << 8);
    for (int i = 0; i < count; ++i) {
        auto object = std::make_unique<TrackObject>();
        const TrackObject::EReadResult result = object->Read(reader);
        if (result == TrackObject::READ_OK) {
            // Just complete records move into the list; a failed one is freed with its unique_ptr
            // on return. Records are appended, so whatever the caller had in the list stays in
            // front.
            out.push_back(std::move(object));
            continue;
        }
        if (result == TrackObject::READ_BAD_KIND)
            zorvik::os::Log::writef(2, "Track objects: record %d has an attribute of unknown kind; %d of %d records kept",
                                    i, i, count);
        else
            zorvik::os::Log::writef(2, "Track objects: the section ends inside record %d; %d of %d records kept", i,
                                    i, count);
        return false;
    }
    return true;
}

bool WriteTrackObjects(IWriteFile* writer, const TrackObjectList& objects, uint16_t headerWord) {
    // The reader takes the count as a signed 16-bit number, so 32768 would come back negative and
    // load nothing. This test precedes the first write, so an oversized list leaves the file
    // untouched.
    if (objects.size() > 32767) return false;
    const uint16_t count = static_cast<uint16_t>(objects.size());
    const uint8_t head[4] = {static_cast<uint8_t>(headerWord), static_cast<uint8_t>(headerWord >> 8),
                             static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
    if (!writeBytes(writer, head, 4)) return false;
    // A null entry or a failed write stops here with the head and earlier records already written,
    // so after false the output is incomplete.
    for (const auto& object : objects)
        if (!object || !object->Write(writer)) return false;
    return true;
}
