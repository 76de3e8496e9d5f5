// Track-object records and their attributes: the section read as written, the rotation turned into
// an orientation, the edge cases of counts, names and strings, and damaged sections (cut short,
// an unknown attribute kind) that keep the whole records read before the damage.
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "support/TestSupport.h"
#include "track/TrackObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace track_object_test {

namespace {

using zorvik::io::CMemoryWriteFile;
using zorvik::io::IReadFile;

// Little-endian section bytes made by hand.
class Bytes {
public:
    Bytes& u8(uint8_t v) {
        m_data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& text(const std::string& t) {
        m_data += t;
        return *this;
    }
    // A record of the type with a name, zero transform and the given attribute bytes.
    Bytes& record(uint8_t type, const std::string& name, uint8_t attributes, const std::string& attributeBytes) {
        u8(type).u8(static_cast<uint8_t>(name.size())).text(name);
        for (int k = 0; k < 9; ++k) f32(k < 6 ? 0.f : 1.f);
        return u8(attributes).text(attributeBytes);
    }
    const std::string& str() const { return m_data; }

private:
    std::string m_data;
};

// The file reads the string's bytes in place: keep the string alive while it is used.
IReadFile* reader(const std::string& bytes) {
    return zorvik::io::createMemoryReadFile(bytes.data(), static_cast<zorvik::s32>(bytes.size()), "objects", false);
}

bool readAll(const std::string& bytes, TrackObjectList& out) {
    auto file = qxtest::adopt(reader(bytes));
    return ReadTrackObjects(file.get(), out);
}

std::string written(const TrackObjectList& objects) {
    CMemoryWriteFile out;
    EXPECT_TRUE(WriteTrackObjects(&out, objects));
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
}

// An int (id 4, value 7) as attribute bytes.
std::string intAttribute() { return Bytes().u8(0).u8(4).u32(7).str(); }

std::unique_ptr<TrackObject> everyKind() {
    auto o = std::make_unique<TrackObject>();
    o->m_type = 12;
    o->m_name = "barrel_03";
    o->m_position = {1.5f, -2.f, 300.25f};
    o->m_rotation = {0.f, 90.f, 0.f};
    o->m_scale = {2.f, 2.f, 2.f};
    auto* i = new AttributeInt();
    i->m_id = 9;
    i->m_value = -12345;
    auto* f = new AttributeFloat();
    f->m_value = 0.125f;
    auto* s = new AttributeString();
    s->m_id = 2;
    s->m_value = "model.bdae";
    auto* empty = new AttributeString();
    auto* b = new AttributeBool();
    b->m_value = 1;
    o->m_attributes = {i, f, s, empty, b};
    return o;
}

} // namespace

TEST(TrackObjects, SectionEdgeCases) {
    const std::string two = Bytes().record(1, "a", 1, intAttribute()).record(2, "b", 0, "").str();
    const struct {
        const char* Name;
        std::string Section;
        size_t Records;
        bool Whole;
        const char* Logged;
    } cases[] = {
        {"no records", Bytes().u16(0).u16(0).str(), 0, true, nullptr},
        {"negative count", Bytes().u16(0).u16(0xFFFF).str(), 0, true, nullptr},
        {"most negative count", Bytes().u16(0).u16(0x8000).str(), 0, true, nullptr},
        {"two records", Bytes().u16(5).u16(2).text(two).str(), 2, true, nullptr},
        {"count beyond the records", Bytes().u16(0).u16(3).text(two).str(), 2, false, "ends inside record 2"},
        {"cut inside an attribute", Bytes().u16(0).u16(2).text(two.substr(0, 40)).str(), 0, false, "ends inside record 0"},
        {"cut inside the second record", Bytes().u16(0).u16(2).text(two.substr(0, two.size() - 3)).str(), 1, false,
         "ends inside record 1"},
        {"unknown attribute kind", Bytes().u16(0).u16(2).record(1, "a", 1, intAttribute()).record(3, "c", 2, intAttribute() + "\x04\x01").str(),
         1, false, "unknown kind"},
        {"short header", Bytes().u16(0).u8(1).str(), 0, false, "before its record count"},
        {"empty section", std::string(), 0, false, "before its record count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        qxtest::RecordingLogger log;
        log.install();
        TrackObjectList objects;
        EXPECT_EQ(readAll(c.Section, objects), c.Whole);
        EXPECT_EQ(objects.size(), c.Records);
        if (c.Logged) EXPECT_TRUE(log.contains(c.Logged));
        else EXPECT_TRUE(log.lines().empty());
        log.uninstall();
    }
}

TEST(TrackObjects, RecordsReadAsWritten) {
    TrackObjectList objects;
    objects.push_back(everyKind());
    const std::string bytes = written(objects);
    TrackObjectList back;
    ASSERT_TRUE(readAll(bytes, back));
    ASSERT_EQ(back.size(), 1u);
    const TrackObject& o = *back[0];
    EXPECT_EQ(o.m_type, 12);
    EXPECT_EQ(o.m_name, "barrel_03");
    EXPECT_EQ(o.m_position, zorvik::core::vector3df(1.5f, -2.f, 300.25f));
    EXPECT_EQ(o.m_rotation, zorvik::core::vector3df(0.f, 90.f, 0.f));
    EXPECT_EQ(o.m_scale, zorvik::core::vector3df(2.f, 2.f, 2.f));
    ASSERT_EQ(o.m_attributes.size(), 5u);
    EXPECT_EQ(o.GetAttribute(0)->GetKind(), Attribute::KIND_INT);
    EXPECT_EQ(o.GetAttribute(0)->m_id, 9);
    EXPECT_EQ(static_cast<const AttributeInt*>(o.GetAttribute(0))->m_value, -12345);
    EXPECT_EQ(static_cast<const AttributeFloat*>(o.GetAttribute(1))->m_value, 0.125f);
    EXPECT_EQ(static_cast<const AttributeString*>(o.GetAttribute(2))->m_value, "model.bdae");
    EXPECT_EQ(o.GetAttribute(2)->m_id, 2);
    // a string of length 0 reads as the empty string, and what follows it still reads
    EXPECT_EQ(static_cast<const AttributeString*>(o.GetAttribute(3))->m_value, "");
    EXPECT_EQ(static_cast<const AttributeBool*>(o.GetAttribute(4))->m_value, 1);
    for (const Attribute* a : o.m_attributes) EXPECT_TRUE(a->m_name.empty());
    EXPECT_EQ(o.GetAttribute(5), nullptr);
    EXPECT_EQ(o.GetAttribute(-1), nullptr);
    // write -> read -> write gives the same bytes
    EXPECT_EQ(written(back), bytes);
}

TEST(TrackObjects, OrientationFromRotation) {
    const float h = 0.70710677f;
    const struct {
        zorvik::core::vector3df Degrees;
        float X, Y, Z, W;
    } cases[] = {
        {{0.f, 0.f, 0.f}, 0.f, 0.f, 0.f, 1.f},
        {{0.f, 90.f, 0.f}, 0.f, 0.7071068f, 0.f, 0.7071068f},
        {{90.f, 0.f, 0.f}, h, 0.f, 0.f, h},
        {{0.f, 0.f, 90.f}, 0.f, 0.f, h, h},
        {{0.f, 180.f, 0.f}, 0.f, 1.f, 0.f, 0.f},
        {{0.f, -90.f, 0.f}, 0.f, -h, 0.f, h},
    };
    for (const auto& c : cases) {
        const zorvik::core::quaternion q = TrackObject::OrientationFromRotation(c.Degrees);
        SCOPED_TRACE(std::to_string(c.Degrees.X) + " " + std::to_string(c.Degrees.Y) + " " + std::to_string(c.Degrees.Z));
        EXPECT_NEAR(q.X, c.X, 1e-6f);
        EXPECT_NEAR(q.Y, c.Y, 1e-6f);
        EXPECT_NEAR(q.Z, c.Z, 1e-6f);
        EXPECT_NEAR(q.W, c.W, 1e-6f);
    }
    // The reader computes it; a record never read keeps the identity.
    EXPECT_EQ(TrackObject().m_orientation, zorvik::core::quaternion(0.f, 0.f, 0.f, 1.f));
    TrackObjectList back;
    TrackObjectList one;
    one.push_back(everyKind());
    ASSERT_TRUE(readAll(written(one), back));
    EXPECT_NEAR(back[0]->m_orientation.Y, 0.7071068f, 1e-6f);
    EXPECT_NEAR(back[0]->m_orientation.W, 0.7071068f, 1e-6f);
}

TEST(TrackObjects, NameEndsAtItsFirstZeroByte) {
    const std::string section = Bytes().u16(0).u16(1).record(4, std::string("gate\0junk", 9), 1, intAttribute()).str();
    TrackObjectList objects;
    ASSERT_TRUE(readAll(section, objects));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->m_name, "gate");
    // the bytes after the zero were still skipped: the attribute reads right
    ASSERT_EQ(objects[0]->m_attributes.size(), 1u);
    EXPECT_EQ(static_cast<const AttributeInt*>(objects[0]->GetAttribute(0))->m_value, 7);
}

TEST(TrackObjects, AttributeKindsAndReset) {
    EXPECT_EQ(Attribute::Create(4), nullptr);
    EXPECT_EQ(Attribute::Create(255), nullptr);
    for (uint8_t kind = 0; kind < 4; ++kind) {
        std::unique_ptr<Attribute> a(Attribute::Create(kind));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetKind(), kind);
        EXPECT_EQ(a->m_id, 0);
    }
    // Reset zeroes the value before reading, so a string does not keep what it held.
    AttributeString s;
    s.m_value = "old";
    const std::string fresh = Bytes().u8(3).u8(3).text("new").str();
    auto file = qxtest::adopt(reader(fresh));
    ASSERT_TRUE(s.Reset(file.get()));
    EXPECT_EQ(s.m_value, "new");
    EXPECT_EQ(s.m_id, 3);
    // Read appends.
    const std::string more = Bytes().u8(1).u8(2).text("!!").str();
    auto again = qxtest::adopt(reader(more));
    ASSERT_TRUE(s.Read(again.get()));
    EXPECT_EQ(s.m_value, "new!!");
    // A cut value fails the read.
    AttributeInt i;
    const std::string cutBytes = Bytes().u8(1).u16(5).str();
    auto cut = qxtest::adopt(reader(cutBytes));
    EXPECT_FALSE(i.Read(cut.get()));
}

} // namespace track_object_test
