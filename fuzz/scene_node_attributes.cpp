// Attribute blocks read from arbitrary XML into a scene node and a scene manager, which then
// animate, compute their world boxes, cull against a camera and write their attributes again.
#include "attribute_fuzz_common.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CCameraSceneNode.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Both getters answer from the one Frustum filled in the constructor, so the camera has a box and
// planes without a render pass ever running.
class FuzzCamera : public CCameraSceneNode {
public:
    FuzzCamera()
        : CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f)) {
        // Done in the body because Frustum is a member and does not exist yet while the base
        // constructor runs.
        Frustum.setFrom(core::matrix4());
    }
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Frustum.BoundingBox; }
    const SViewFrustum* getViewFrustum() const override { return &Frustum; }
    bool OnEvent(const SEvent&) override { return false; }
    SViewFrustum Frustum;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    // There is no driver here, so the target animates, culls and saves but never draws.
    CSceneManager* smgr = new CSceneManager(nullptr, nullptr);
    FuzzCamera* camera = new FuzzCamera();
    smgr->Root->addChild(camera);
    smgr->setActiveCamera(camera);
    // Gives up the reference from new; the scene keeps the camera alive from here on. The parent
    // and child below are used directly until the end, so theirs are dropped only there.
    camera->drop();

    // The parent gets these options, the child a null pointer and the root no argument at all, so
    // the same attributes pass through all three forms of the call, on reading and again on
    // writing.
    io::SAttributeOptions editor;
    editor.Flags = 2;

    CEmptySceneNode* parent = new CEmptySceneNode();
    CEmptySceneNode* child = new CEmptySceneNode();
    smgr->Root->addChild(parent);
    parent->addChild(child);
    parent->deserializeAttributes(in.get(), &editor);
    child->deserializeAttributes(in.get(), nullptr);
    smgr->Root->deserializeAttributes(in.get());
    // Comes after all three reads, so the tree is animated with the loaded values before culling
    // uses it.
    smgr->Root->onAnimate(16);
    for (CEmptySceneNode* n : {parent, child}) {
        // Taken before the loop overwrites it, so the mode left by the attributes is tried first,
        // then the three named ones. Both nodes finish on EAC_BOX_THREE_PLANES, the last mode set
        // before the clone and the save.
        const s32 mode = n->getAutomaticCulling();
        for (s32 m : {mode, static_cast<s32>(EAC_BOX), static_cast<s32>(EAC_FRUSTUM_BOX),
                      static_cast<s32>(EAC_BOX_THREE_PLANES)}) {
            n->setAutomaticCulling(m);
            (void)smgr->isCulled(n);
        }
        core::matrix4 m = n->getAbsoluteTransformation();
        n->setAbsoluteTransformation(m);
        n->setRelativeTransformation(n->getRelativeTransformation());
    }
    // May be null, hence the check before its drop.
    ISceneNode* copy = parent->clone();

    io::CAttributes* out = new io::CAttributes(nullptr);
    parent->serializeAttributes(out, &editor);
    child->serializeAttributes(out, nullptr);
    smgr->Root->serializeAttributes(out);
    out->drop();
    parent->drop();
    child->drop();
    if (copy) copy->drop();
    smgr->drop();
    return 0;
}
