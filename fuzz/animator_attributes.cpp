// Attribute blocks read from arbitrary XML into the path, rotation, texture and collision
// response animators, which then move a node over a floor, copy themselves and write their
// attributes again.
#include "attribute_fuzz_common.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/CSceneNodeAnimatorTexture.h"
#include "scene/ITriangleSelector.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// A floor of two triangles at y = 0.
class FloorSelector : public ITriangleSelector {
public:
    s32 getTriangleCount() const override { return 2; }
    // Copies as many floor triangles as fit into the caller's array, moved by the transform when
    // there is one, and reports how many were written. The stored floor itself is rebuilt on each
    // call and stays untransformed.
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outCount,
                      const core::matrix4* transform) override {
        outCount = 0;
        // The two halves share the diagonal from (100, 0, -100) to (-100, 0, 100) and wind the
        // same way, so both face the same side.
        const core::triangle3df floor[2] = {
            core::triangle3df({-100, 0, -100}, {100, 0, -100}, {-100, 0, 100}),
            core::triangle3df({100, 0, 100}, {-100, 0, 100}, {100, 0, -100})};
        for (const core::triangle3df& t : floor) {
            // Tested before the write: an array size of 0 yields nothing, and a size of 1 yields
            // the first half only.
            if (outCount >= arraySize) break;
            core::triangle3df out = t;
            if (transform) {
                transform->transformVect(out.pointA);
                transform->transformVect(out.pointB);
                transform->transformVect(out.pointC);
            }
            triangles[outCount++] = out;
        }
    }
    // The box is ignored, so a query far from the floor still gets both triangles as candidates.
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outCount, const core::aabbox3df&,
                      const core::matrix4* transform) override {
        getTriangles(triangles, arraySize, outCount, transform);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    io::SAttributeOptions editor;
    editor.Flags = 2;
    CSceneManager* smgr = new CSceneManager(nullptr, nullptr);
    CEmptySceneNode* node = new CEmptySceneNode();
    smgr->Root->addChild(node);
    // Above the middle of the floor, inside its 200 by 200 extent.
    node->setPosition(core::vector3df(0.f, 80.f, 0.f));
    FloorSelector* world = new FloorSelector();

    // Each animator starts from plain constructor values that the input may then replace. The
    // array holds the creation references, given back at the end of each pass below.
    ISceneNodeAnimator* animators[] = {
        new CSceneNodeAnimatorFlyCircle(0, core::vector3df(0, 0, 0), 1.f, 1.f, core::vector3df(0, 1, 0)),
        new CSceneNodeAnimatorFlyStraight(core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), 100, true, 0),
        new CSceneNodeAnimatorFollowSpline(0, {}, 1.f, 0.5f),
        new CSceneNodeAnimatorRotation(0, core::quaternion()),
        new CSceneNodeAnimatorTexture({}, 100, true, 0),
        new CSceneNodeAnimatorCollisionResponse(smgr, world, node),
    };
    u32 round = 0;
    for (ISceneNodeAnimator* animator : animators) {
        // Options alternate by position: the circle, spline and texture animators read without
        // them, the straight, rotation and collision ones with them.
        animator->deserializeAttributes(in.get(), (round++ % 2) ? &editor : nullptr);
        // Ordinary steps first, then the largest signed and largest unsigned 32-bit times. The
        // node is shared, so an animator starts from wherever the ones before it left the node.
        for (u32 t : {0u, 16u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) animator->animateNode(node, t);
        ISceneNodeAnimator* copy = animator->clone();
        io::CAttributes* out = new io::CAttributes(nullptr);
        animator->serializeAttributes(out, &editor);
        // A null copy is allowed; the original has been written either way. A copy adds its
        // attributes to the same container, this time without options.
        if (copy) {
            copy->animateNode(node, 33);
            copy->serializeAttributes(out, nullptr);
            copy->drop();
        }
        out->drop();
        animator->drop();
    }
    // Released after the loop, because the collision animator was built with the floor, the node
    // and the manager.
    world->drop();
    node->drop();
    smgr->drop();
    return 0;
}
