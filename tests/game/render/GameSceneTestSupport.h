// Support for the game scene manager's tests: the game manager over the engine tests' recording
// driver (which also records every change of the batching option), an active camera, a render
// record owned by the test, and nodes that register as told and log their renders.
#pragma once

#include "zorvik/scene/RenderListTestSupport.h"

#include "render/GameSceneManager.h"
#include "scene/CCameraSceneNode.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gamerender {

using namespace rendertest;
using zorvik::core::vector3df;

// The recording driver, logging "batch:on" and "batch:off" whenever the batching option changes.
class CGameRecordingDriver : public CSceneRecordingDriver {
public:
    void setOption(u32 bits, bool on) override {
        if ((bits & EDO_BATCHING) && getOption(EDO_BATCHING) != on) Log.push_back(on ? "batch:on" : "batch:off");
        CSceneRecordingDriver::setOption(bits, on);
    }
};

// A recording node of a chosen type and object-space box.
class TypedNode : public RenderNode {
public:
    TypedNode(const std::string& name, std::vector<std::string>* log, u32 type, const core::aabbox3df& box,
              const vector3df& position = vector3df(0.f, 0.f, 0.f))
        : RenderNode(name, log, position), Type(type) {
        Box = box;
    }
    u32 getType() const override { return Type; }
    s32 getBatchSize(void* data) const override { return BatchSize >= 0 ? BatchSize : RenderNode::getBatchSize(data); }
    u32 Type;
    // Below 0: the base's answer (above any limit).
    s32 BatchSize = -1;
};

struct GameSceneFixture : public ::testing::Test {
    void SetUp() override {
        initCleanupCallbacks();
        Driver = adopt(new CGameRecordingDriver());
        Smgr = adopt(new GameSceneManager(Driver.get(), nullptr, nullptr, nullptr));
        Smgr->setRenderValues(&Values);
        Values.frameCounter = 1;
        Solid = makeSceneRenderer(Driver.get(), "GameSolid", false);
        Blend = makeSceneRenderer(Driver.get(), "GameBlend", true);
        Camera = new CCameraSceneNode(-1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 100.f));
        Camera->setName("camera");
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
    }
    void TearDown() override {
        Smgr = nullptr;
        Solid = nullptr;
        Blend = nullptr;
        Driver = nullptr;
    }

    // A node under parent (the root when null) that registers into the pass.
    TypedNode* addNode(const std::string& name, s32 pass, const boost::intrusive_ptr<CMaterial>& material = nullptr,
                       ISceneNode* parent = nullptr, const vector3df& position = vector3df(0.f, 0.f, 0.f)) {
        auto* n = new TypedNode(name, &Driver->Log, ESNT_UNKNOWN, core::aabbox3df(), position);
        if (pass >= -1000) n->add(pass, material);
        (parent ? parent : Smgr->Root)->addChild(n);
        n->drop();
        return n;
    }
    boost::intrusive_ptr<CMaterial> solidMaterial(const c8* name = "solid") { return CMaterial::allocate(Solid, name); }
    boost::intrusive_ptr<CMaterial> blendMaterial(const c8* name = "blend") { return CMaterial::allocate(Blend, name); }

    // One application frame's render of the current viewport.
    void frame(bool keepDepth = false, bool force = false, ISceneNode* root = nullptr) {
        Smgr->animate(0.f);
        Smgr->drawAll(root, keepDepth, false, force);
    }
    // The node renders ("name:pass") in the driver's log, in order.
    std::vector<std::string> renders() const {
        std::vector<std::string> out;
        for (const std::string& line : Driver->Log)
            if (line.find(':') != std::string::npos && line.rfind("batch:", 0) != 0 && line.rfind("clear", 0) != 0 &&
                line.rfind("transform", 0) != 0 && line.rfind("colormask", 0) != 0)
                out.push_back(line);
        return out;
    }
    bool logged(const std::string& line) const {
        return std::find(Driver->Log.begin(), Driver->Log.end(), line) != Driver->Log.end();
    }

    qxtest::RecordingLogger Logger;
    GameRenderValues Values;
    boost::intrusive_ptr<CGameRecordingDriver> Driver;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    boost::intrusive_ptr<CMaterialRenderer> Solid;
    boost::intrusive_ptr<CMaterialRenderer> Blend;
    CCameraSceneNode* Camera = nullptr;
};

} // namespace gamerender
