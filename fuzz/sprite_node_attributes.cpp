// Attribute blocks read from arbitrary XML into a spinning sprite and a particle-system node,
// which then go through a frame (the sprite draws on the null driver), particle updates with the
// emitter and affectors the attributes rebuilt, a copy and a save.
#include "attribute_fuzz_common.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSpinningSpriteSceneNode.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::scene;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    CSceneManager* smgr = new CSceneManager(driver, nullptr);
    CCameraSceneNode* camera =
        new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -50.f), core::vector3df(0.f, 0.f, 0.f));
    smgr->Root->addChild(camera);
    smgr->setActiveCamera(camera);
    camera->drop();

    SSpinningSpriteRecord record;
    record.SpinRate = 1.f;
    CSpinningSpriteSceneNode* sprite = new CSpinningSpriteSceneNode(driver, record, 0);
    smgr->Root->addChild(sprite);
    sprite->deserializeAttributes(in.get());
    CParticleSystemSceneNode* particles =
        new CParticleSystemSceneNode(true, -1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f),
                                     core::vector3df(1.f, 1.f, 1.f));
    smgr->Root->addChild(particles);
    io::SAttributeOptions editor;
    editor.Flags = 2;
    particles->deserializeAttributes(in.get(), &editor);

    smgr->animate(0.f);
    smgr->drawAll();
    // Start the clock, emit, let the affectors run, then age everything out.
    for (u32 now : {10u, 20u, 120u, 400u, 100000u}) particles->updateParticles(now);
    ISceneNode* copy = particles->clone();

    io::CAttributes* out = new io::CAttributes(nullptr);
    sprite->serializeAttributes(out);
    particles->serializeAttributes(out, &editor);
    if (copy) copy->serializeAttributes(out);
    out->drop();
    if (copy) copy->drop();
    sprite->drop();
    particles->drop();
    smgr->drop();
    driver->drop();
    return 0;
}
