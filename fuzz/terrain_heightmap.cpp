// Arbitrary bytes as a terrain heightmap on the null driver: images the loaders accept (up to 257
// pixels wide) build grids of a few patch sizes, which then run detail passes, index generation,
// height queries, texture scales and turns.
#include "IReadFile.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CTerrainSceneNode.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Concrete camera whose overrides hand back its own Frustum. The frustum's box spans -10000 to
// 10000 on each axis, so it holds the camera position and the whole area the height queries cover.
class FuzzCamera : public CCameraSceneNode {
public:
    FuzzCamera() : CCameraSceneNode(-1, core::vector3df(3.f, 40.f, 3.f), core::vector3df(10.f, 0.f, 10.f)) {
        Frustum.BoundingBox = core::aabbox3df(-1e4f, -1e4f, -1e4f, 1e4f, 1e4f, 1e4f);
    }
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Frustum.BoundingBox; }
    const SViewFrustum* getViewFrustum() const override { return &Frustum; }
    bool OnEvent(const SEvent&) override { return false; }
    SViewFrustum Frustum;
};

// Wraps the input without copying it, so the input must outlive the file. An empty input passes
// the address of a static byte with length 0, which keeps the pointer non-null. The trailing false
// makes the pointer adopt the creation reference instead of adding one.
boost::intrusive_ptr<io::IReadFile> openBytes(const uint8_t* data, size_t size) {
    static const uint8_t empty = 0;
    return boost::intrusive_ptr<io::IReadFile>(
        io::createMemoryReadFile(size ? data : &empty, static_cast<s32>(size), "fuzz.png", false), false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    boost::intrusive_ptr<video::CNullDriver> driver(new video::CNullDriver(nullptr, core::dimension2di(16, 16)), false);
    {
        // Wide images make large grids; the node itself accepts them, the fuzzer keeps to small ones.
        boost::intrusive_ptr<io::IReadFile> probe = openBytes(data, size);
        video::CImage* image = driver->getTextureManager()->createImageFromFile(probe.get());
        if (!image) return 0;
        const u32 width = image->getDimension().Width;
        // Released before the width test, so both outcomes free the image. Only the width is kept:
        // 257 goes on, 258 stops here.
        image->drop();
        if (width > 257) return 0;
    }

    boost::intrusive_ptr<CSceneManager> smgr(new CSceneManager(driver.get(), nullptr), false);
    auto* camera = new FuzzCamera();
    smgr->Root->addChild(camera);
    smgr->setActiveCamera(camera);
    camera->updateAbsolutePosition();
    // Gives up the creation reference last, once the scene root holds the camera as a child.
    camera->drop();

    for (const s32 patchVertices : {2, 3, 5, 17}) {
        auto* node = new CTerrainSceneNode(nullptr, -1, 0x60006, 17, patchVertices);
        smgr->Root->addChild(node);
        node->drop();
        boost::intrusive_ptr<io::IReadFile> file = openBytes(data, size);
        // The last argument is 2 for patch sizes 2, 5 and 17, and 0 for 3. A refused heightmap
        // leaves its node in the scene and moves on to the next size.
        if (!node->loadHeightmap(file.get(), video::SColor(255, 255, 255, 255), patchVertices % 3)) continue;
        node->onRegisterSceneNode();
        f32 h = 0.f;
        // Nine queries, from (-1, -0.5) to (19, 9.5), so the first lies at negative coordinates.
        for (f32 x = -1.f; x < 20.f; x += 2.5f) node->getHeight(x, x * 0.5f, h);
        node->setTextureScales(2.f, 0.f);
        // A turn of 45 degrees about Y: the components are the sine and cosine of 22.5 degrees.
        // Registering again makes the detail pass run on the turned node.
        node->setRotation(core::quaternion(0.f, 0.38268343f, 0.f, 0.92387953f));
        node->onRegisterSceneNode();
        // Levels cycle through -1, 0, 1, 2, 3, so patch 4 gets 3 and patch 5 gets -1 again. They
        // are set after the registration pass and before refreshIndices, which then meets patches
        // whose neighbours have different levels.
        for (u32 i = 0; i < node->getPatchCount(); ++i) node->getPatches()[i].Lod = static_cast<s32>(i % 5) - 1;
        node->refreshIndices();
    }
    return 0;
}
