// Writes scene node and scene manager attribute blocks as the engine writes them, plus a few
// hand-made variants: nodeattrseeds <corpus dir>
#include "AttributeSeeds.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"

#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

const char* const kHandMade[] = {
    // Euler angles in degrees instead of a quaternion, a culling name outside the list.
    "<attributes><string name=\"Name\" value=\"n\"/><vector3d name=\"Rotation\" value=\"0, 90, 1e39\"/>"
    "<enum name=\"AutomaticCulling\" value=\"sphere\"/><vector3d name=\"Scale\" value=\"0, 0, 0\"/></attributes>",
    // Kinds other than the expected ones under the node's names.
    "<attributes><int name=\"Name\" value=\"3\"/><string name=\"Position\" value=\"x\"/>"
    "<float name=\"Rotation\" value=\"nan\"/><string name=\"AutomaticCulling\" value=\"box\"/>"
    "<colorf name=\"AmbientLight\" value=\"1, 2, 3\"/></attributes>",
};

bool writeSeeds(const std::filesystem::path& dir) {
    io::SAttributeOptions editor;
    editor.Flags = 2;
    int n = 0;
    for (s32 mode : {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_BOX_THREE_PLANES}) {
        CEmptySceneNode* node = new CEmptySceneNode(n);
        node->setName("node");
        node->setPosition(core::vector3df(1.f, -2.f, 3.5f));
        node->setRotation(core::quaternion(0.f, 0.70710677f, 0.f, 0.70710677f));
        node->setScale(core::vector3df(2.f, 1.f, 0.5f));
        node->setAutomaticCulling(mode);
        node->setDebugObject(mode == EAC_BOX);
        node->setCameraOffset(1.25f);
        node->setRenderingLayer(mode);
        const io::SAttributeOptions* options = (n % 2) ? &editor : nullptr;
        const bool ok = qxtools::writeSerializedSeed([&](io::IAttributes* a) { node->serializeAttributes(a, options); },
                                                     dir / ("node" + std::to_string(n++) + ".xml"));
        node->drop();
        if (!ok) return false;
    }

    CSceneManager* smgr = new CSceneManager(nullptr, nullptr);
    smgr->Root->setName("scene");
    smgr->AmbientLight = video::SColorf(0.2f, 0.3f, 0.4f, 1.f);
    const bool ok =
        qxtools::writeSerializedSeed([&](io::IAttributes* a) { smgr->serializeAttributes(a); }, dir / "manager.xml");
    smgr->drop();
    return ok && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "nodeattrseeds", writeSeeds); }
