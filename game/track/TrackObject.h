// The objects placed on a track: section 1 of the track's ".track" file holds one record per
// object (type, name, transform) with a short list of typed, unnamed attributes. Each track-object
// type knows which attribute position holds which of its parameters. The layout is in
// docs/track-files.md.
#pragma once

#include "quaternion.h"
#include "vector3d.h"
#include "zorvikString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zorvik::io {
class IReadFile;
class IWriteFile;
} // namespace zorvik::io

// One typed value of a track object. The file gives it no name; its id byte is kept and written
// back, never used for lookup.
class Attribute {
public:
    enum EKind : uint8_t { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2, KIND_BOOL = 3, KIND_COUNT = 4 };

    virtual ~Attribute() = default;

    // Writes the id byte (subclasses then their value); false when the writer took fewer bytes.
    virtual bool Write(zorvik::io::IWriteFile* writer) const;
    // Reads the id byte (subclasses then their value); false when the file ran out first.
    virtual bool Read(zorvik::io::IReadFile* reader);
    // Zeroes the id and the value, then reads like Read.
    bool Reset(zorvik::io::IReadFile* reader);

    virtual EKind GetKind() const = 0;

    // A new attribute of the kind with a zero value; null for a kind above 3.
    static Attribute* Create(uint8_t kind);

    zorvik::core::stringc m_name; // always empty: the file carries no names
    uint8_t m_id = 0;

protected:
    virtual void ClearValue() {}
};

class AttributeInt : public Attribute {
public:
    bool Write(zorvik::io::IWriteFile* writer) const override;
    bool Read(zorvik::io::IReadFile* reader) override;
    EKind GetKind() const override { return KIND_INT; }

    int32_t m_value = 0;

protected:
    void ClearValue() override { m_value = 0; }
};

class AttributeFloat : public Attribute {
public:
    bool Write(zorvik::io::IWriteFile* writer) const override;
    bool Read(zorvik::io::IReadFile* reader) override;
    EKind GetKind() const override { return KIND_FLOAT; }

    float m_value = 0.f;

protected:
    void ClearValue() override { m_value = 0.f; }
};

class AttributeString : public Attribute {
public:
    // At most 255 bytes are written; a longer value is cut.
    bool Write(zorvik::io::IWriteFile* writer) const override;
    // Appends the bytes read to the value.
    bool Read(zorvik::io::IReadFile* reader) override;
    EKind GetKind() const override { return KIND_STRING; }

    zorvik::core::stringc m_value;

protected:
    void ClearValue() override { m_value.clear(); }
};

class AttributeBool : public Attribute {
public:
    bool Write(zorvik::io::IWriteFile* writer) const override;
    bool Read(zorvik::io::IReadFile* reader) override;
    EKind GetKind() const override { return KIND_BOOL; }

    uint8_t m_value = 0; // 0 false, anything else true

protected:
    void ClearValue() override { m_value = 0; }
};

// One placed object; owns its attributes.
class TrackObject {
public:
    TrackObject() = default;
    ~TrackObject();
    TrackObject(const TrackObject&) = delete;
    TrackObject& operator=(const TrackObject&) = delete;

    enum EReadResult { READ_OK, READ_TRUNCATED, READ_BAD_KIND };
    // Reads one record; the orientation is computed from the rotation. On failure the record
    // keeps what was read before the failure.
    EReadResult Read(zorvik::io::IReadFile* reader);
    // Writes the record as Read reads it (a name longer than 255 bytes is cut, at most 255
    // attributes are written).
    bool Write(zorvik::io::IWriteFile* writer) const;

    // The unit quaternion of Euler angles (degrees, about x, y and z).
    static zorvik::core::quaternion OrientationFromRotation(const zorvik::core::vector3df& degrees);

    // The attribute at a position, or null.
    const Attribute* GetAttribute(int position) const;

    uint8_t m_type = 0;
    zorvik::core::stringc m_name;
    std::vector<Attribute*> m_attributes;
    zorvik::core::vector3df m_position;
    zorvik::core::vector3df m_rotation; // degrees, as read
    zorvik::core::vector3df m_scale;
    zorvik::core::quaternion m_orientation; // (0, 0, 0, 1) until read
};

using TrackObjectList = std::vector<std::unique_ptr<TrackObject>>;

// Reads a track-object section from the file's position: the header word, the record count and
// the records. Reading stays inside what the file holds: a truncated section keeps the whole
// records read before the cut, and an attribute kind above 3 ends the section there; both log a
// line and answer false. A count below 1 reads no records.
bool ReadTrackObjects(zorvik::io::IReadFile* reader, TrackObjectList& out);
// Writes the section Read reads (at most 32767 records).
bool WriteTrackObjects(zorvik::io::IWriteFile* writer, const TrackObjectList& objects, uint16_t headerWord = 0);
