// Writes attribute blocks as the engine writes them, plus a few hand-made variants:
// attrseeds <corpus dir>
#include "AttributeSeeds.h"
#include "CAttributes.h"

#include <filesystem>

using namespace zorvik;

namespace {

// Adjacent literals join, so these lines hold two texts, not four. The first repeats the group
// name g, empty and then filled. The second declares count 3 but gives no value1, and has a binary
// value with an odd number of digits.
const char* const kHandMade[] = {
    "<attributes><group name=\"g\"/><group name=\"g\"><int name=\"a\" value=\"1\"/></group></group></attributes>",
    "<attributes><stringwarray name=\"s\" count=\"3\" value0=\"x\" value2=\"z\"/><enum name=\"e\" value=\"Spot\"/>"
    "<color name=\"c\" value=\"80FF00\"/><binary name=\"b\" value=\"0aF\"/><texture name=\"t\" value=\"a;b\"/>"
    "<x><attributes/></x><int name=\"after\" value=\"1\"/></attributes>",
};

bool writeSeeds(const std::filesystem::path& dir) {
    // The list ends with nullptr because addEnum is given no count.
    const c8* const kinds[] = {"Point", "Spot", nullptr};
    const u8 bytes[] = {0x00, 0x10, 0xFF};
    io::CAttributes* a = new io::CAttributes(nullptr);
    a->addInt("i", -5, false);
    a->addFloat("f", 1.5e-3f, false);
    a->addString("s", "a<b&\"c\"", false);
    a->addBool("b", true, false);
    a->addEnum("e", "Spot", kinds, false);
    a->addColor("c", video::SColor(1, 2, 3, 4), false);
    a->addColorf("cf", {0.5f, 0.25f, 1, 1}, false);
    a->addVector3d("v3", {1, 2, 3}, false);
    a->addVector4d("v4", {1, 2, 3, 4}, false);
    a->addPosition("p", {3, -4}, false);
    a->addRect("r", {0, 0, 640, 480}, false);
    a->addMatrix("m", core::matrix4(), false);
    a->addQuaternion("q", {0, 0, 0, 1}, false);
    a->addBBox("box", {-1, -1, -1, 1, 1, 1}, false);
    a->addPlane("pl", {0, 1, 0, 2}, false);
    a->addTriangle("t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false);
    a->addLine2d("l2", {0, 0, 1, 1}, false);
    a->addLine3d("l3", {0, 0, 0, 1, 1, 1}, false);
    a->addArray("arr", {L"one", L"two"}, false);
    // The 3 is the length of bytes and must change with that array, since a pointer carries no
    // size.
    a->addBinary("bin", bytes, 3, false);
    a->addVector2di("v2i", {1, 2}, false);
    a->beginGroup("child");
    a->addInt("inner", 1, false);
    a->beginNumberedGroup(0);
    a->addFloat("deep", 2.f, false);
    a->endGroup();
    a->endGroup();
    // The result is kept rather than returned at once, so that drop below still runs after a
    // failed write; the && chain then skips the hand-made texts.
    const bool ok = qxtools::writeAttributeSeed(a, dir / "every_type.xml");
    a->clear();
    // This group is still open when subgroup.xml is written, whereas both groups above were closed
    // before every_type.xml.
    a->beginGroup("only");
    a->addInt("x", 1, false);
    const bool ok2 = qxtools::writeAttributeSeed(a, dir / "subgroup.xml");
    a->drop();
    return ok && ok2 && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "attrseeds", writeSeeds); }
