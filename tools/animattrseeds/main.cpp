// Writes the attribute blocks of the path, rotation, texture and collision response animators as
// they write them, with and without the editor bit, plus hand-made variants:
// animattrseeds <corpus dir>
#include "AttributeSeeds.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/CSceneNodeAnimatorTexture.h"

#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

const char* const kHandMade[] = {
    // Zero direction, zero way time, huge and missing values.
    "<attributes><vector3d name=\"Direction\" value=\"0, 0, 0\"/><int name=\"TimeForWay\" value=\"0\"/>"
    "<bool name=\"Loop\" value=\"true\"/><int name=\"TimePerFrame\" value=\"0\"/>"
    "<float name=\"Speed\" value=\"1e38\"/><float name=\"Tightness\" value=\"nan\"/></attributes>",
    // Radius with a zero component, negative time per frame, kinds other than the expected ones.
    "<attributes><vector3d name=\"Radius\" value=\"0, 1, 1\"/><int name=\"TimePerFrame\" value=\"-1\"/>"
    "<string name=\"Rotation\" value=\"x\"/><float name=\"Gravity\" value=\"-inf\"/></attributes>",
};

bool writeSeeds(const std::filesystem::path& dir) {
    io::SAttributeOptions editor;
    editor.Flags = 2;
    const core::array<core::vector3df> points = {core::vector3df(0, 0, 0), core::vector3df(10, 5, 10),
                                                 core::vector3df(-3, 2, 8)};
    ISceneNodeAnimator* animators[] = {
        new CSceneNodeAnimatorFlyCircle(0, core::vector3df(1, 2, 3), 10.f, 0.001f, core::vector3df(0, 1, 0)),
        new CSceneNodeAnimatorFlyStraight(core::vector3df(0, 0, 0), core::vector3df(100, 100, 100), 10000, true, 0),
        new CSceneNodeAnimatorFollowSpline(0, points, 1.f, 0.5f),
        new CSceneNodeAnimatorRotation(0, core::quaternion(0.149438f, 0.f, 0.f, 0.988771f)),
        new CSceneNodeAnimatorTexture({}, 250, true, 0),
        new CSceneNodeAnimatorCollisionResponse(nullptr, nullptr, nullptr),
    };
    int n = 0;
    bool ok = true;
    for (ISceneNodeAnimator* animator : animators) {
        for (const io::SAttributeOptions* options : {static_cast<const io::SAttributeOptions*>(nullptr),
                                                      static_cast<const io::SAttributeOptions*>(&editor)}) {
            ok = ok && qxtools::writeSerializedSeed([&](io::IAttributes* a) { animator->serializeAttributes(a, options); },
                                                    dir / ("animator" + std::to_string(n++) + ".xml"));
        }
        animator->drop();
    }
    return ok && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "animattrseeds", writeSeeds); }
