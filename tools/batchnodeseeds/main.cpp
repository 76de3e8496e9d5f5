// Writes batch node and batch grid node attribute blocks as the engine writes them, plus a few
// hand-made variants: batchnodeseeds <corpus dir>
#include "AttributeSeeds.h"
#include "scene/CBatchGridSceneNode.h"

#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

const char* const kHandMade[] = {
    // Grid sizes no grid can have, an up axis outside 0..3.
    "<attributes><int name=\"UpAxis\" value=\"7\"/><int name=\"GridWidth\" value=\"-4\"/>"
    "<int name=\"GridHeight\" value=\"2147483647\"/></attributes>",
    "<attributes><int name=\"UpAxis\" value=\"0\"/><int name=\"GridWidth\" value=\"65536\"/>"
    "<int name=\"GridHeight\" value=\"65536\"/><enum name=\"SegmentAutomaticCulling\" value=\"frustum_box_3\"/>"
    "</attributes>",
    // Kinds other than the expected ones, a culling name outside the list.
    "<attributes><string name=\"UpAxis\" value=\"x\"/><float name=\"GridWidth\" value=\"nan\"/>"
    "<enum name=\"SegmentAutomaticCulling\" value=\"sphere\"/><int name=\"HasVisibleIndexCache\" value=\"1\"/>"
    "<bool name=\"RegisterSolidBatchesOnce\" value=\"false\"/></attributes>",
};

bool writeSeeds(const std::filesystem::path& dir) {
    int n = 0;
    for (s32 mode : {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_SPHERE, EAC_BOX_THREE_PLANES}) {
        boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh(), false);
        CBatchGridSceneNode* node = new CBatchGridSceneNode(2 + n, 3, n % 3, n, mesh);
        node->setName("track");
        node->setSegmentAutomaticCulling(mode);
        node->setRegisterSolidBatchesOnce(n % 2 == 0);
        node->setHasVisibleIndexCache(n % 3 != 0);
        const bool ok = qxtools::writeSerializedSeed([&](io::IAttributes* a) { node->serializeAttributes(a); },
                                                     dir / ("grid" + std::to_string(n++) + ".xml"));
        node->drop();
        if (!ok) return false;
    }
    return qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "batchnodeseeds", writeSeeds); }
