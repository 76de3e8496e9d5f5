// Attribute blocks read from arbitrary XML into a batch scene node and a batch grid node over a
// small prepared ground, which then register, draw on the null driver and write their
// attributes again.
#include "attribute_fuzz_common.h"
#include "os.h"
#include "scene/BatchGround.h"
#include "scene/CBatchGridSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

// Lets a batch node be built from a mesh alone, with -1 for the other base argument.
class FuzzBatchNode : public CBatchSceneNode {
public:
    explicit FuzzBatchNode(const boost::intrusive_ptr<CBatchMesh>& mesh) : CBatchSceneNode(-1, mesh) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    initCleanupCallbacks();
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    // The false takes over the creation reference instead of adding one, so the driver is released
    // when the function returns, after the manager has been dropped.
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(64, 64)), false);
    CSceneManager* smgr = new CSceneManager(driver.get(), nullptr);
    CCameraSceneNode* camera =
        new CCameraSceneNode(-1, core::vector3df(20.f, 15.f, -10.f), core::vector3df(20.f, 0.f, 20.f));
    smgr->Root->addChild(camera);
    smgr->setActiveCamera(camera);
    // The creation reference can go at once, as the camera is now held by the scene tree.
    camera->drop();

    const boost::intrusive_ptr<CBatchMesh> ground = qxtools::makeGroundBatchMesh(driver.get(), 4, 10.f, 1, nullptr);
    CBatchGridSceneNode* grid = new CBatchGridSceneNode(4, 4, 1, -1, ground);
    // A second ground mesh, so the two nodes do not prepare or draw the same one.
    FuzzBatchNode* plain = new FuzzBatchNode(qxtools::makeGroundBatchMesh(driver.get(), 4, 10.f, 1, nullptr));
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (CBatchSceneNode* node : {static_cast<CBatchSceneNode*>(grid), static_cast<CBatchSceneNode*>(plain)}) {
        smgr->Root->addChild(node);
        // Prepared before the attributes are read, so the input acts on a node that is already set
        // up.
        node->prepare(false);
        node->deserializeAttributes(in.get());
        // Comes after the read, so a visibility value in the input cannot keep the node out of the
        // frames below.
        node->setVisible(true);
    }
    for (int frame = 0; frame < 2; ++frame) {
        smgr->animate(0.f);
        os::Timer::tick();
        smgr->drawAll();
    }

    io::CAttributes* out = new io::CAttributes(nullptr);
    // Both nodes write into one container, so the second meets the names left by the first.
    grid->serializeAttributes(out);
    plain->serializeAttributes(out);
    out->drop();
    grid->drop();
    plain->drop();
    smgr->drop();
    return 0;
}
