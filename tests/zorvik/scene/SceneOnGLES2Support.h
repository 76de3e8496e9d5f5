// A scene manager on an OpenGL ES 2.0 test driver with an active camera at (0, 0, -5) looking
// at the origin, and one frame of it drawn over a cleared screen.
#pragma once

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"

namespace gles2test {

// Vertices placed by the world-view-projection matrix, coloured per vertex.
inline const char* const VertexColourVertex = "attribute highp vec4 Vertex;\n"
                                        "attribute lowp vec4 Color;\n"
                                        "uniform highp mat4 WorldViewProjectionMatrix;\n"
                                        "varying lowp vec4 vColor;\n"
                                        "void main() {\n"
                                        "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
                                        "    vColor = Color;\n"
                                        "}\n";

inline const char* const VertexColourFragment = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";

// Alpha blending, no culling, no depth test.
inline SRenderState alphaBlendingState() {
    SRenderState state;
    state.setCullEnable(false);
    state.setDepthTestEnable(false);
    state.setBlendEnable(true);
    state.setBlendSrc(EBLF_SRC_ALPHA);
    state.setBlendDst(EBLF_ONE_MINUS_SRC_ALPHA);
    return state;
}

struct SSceneWithCamera {
    explicit SSceneWithCamera(IVideoDriver* driver)
        : Smgr(new scene::CSceneManager(driver, nullptr), false),
          Camera(new scene::CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f))) {
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
    }

    // Animates, clears to the colour and draws the whole scene.
    void frame(IVideoDriver* driver, SColor clearColour) {
        Smgr->animate(0.f);
        driver->beginScene();
        driver->setClearColor(clearColour);
        driver->clearBuffers(ECB_ALL);
        Smgr->drawAll();
        driver->endScene();
    }

    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    scene::CCameraSceneNode* Camera;
};

// The driver, a solid and an alpha-blending material of per-vertex colour and the scene with its
// camera; frames start a new tick so segments collected in the last one are taken again.
class SceneOnGLES2Fixture : public GLES2Fixture {
protected:
    void setUpScene(const std::string& solidName, const std::string& blendName) {
        ASSERT_TRUE(makeDriver());
        SolidMaterial = makeMaterial(solidName, VertexColourVertex, VertexColourFragment);
        const SRenderState blending = alphaBlendingState();
        BlendMaterial = makeMaterial(blendName, VertexColourVertex, VertexColourFragment, &blending);
        ASSERT_TRUE(SolidMaterial && BlendMaterial);
        Scene = std::make_unique<SSceneWithCamera>(Driver);
        Smgr = Scene->Smgr;
        Camera = Scene->Camera;
    }
    void TearDown() override {
        BlendMaterial = nullptr;
        SolidMaterial = nullptr;
        Smgr = nullptr;
        Scene.reset();
        GLES2Fixture::TearDown();
    }

    void frame() {
        os::Timer::tick();
        Scene->frame(Driver, SColor(0, 0, 0, 255));
    }

    std::unique_ptr<SSceneWithCamera> Scene;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    scene::CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<CMaterial> SolidMaterial;
    boost::intrusive_ptr<CMaterial> BlendMaterial;
};

} // namespace gles2test
