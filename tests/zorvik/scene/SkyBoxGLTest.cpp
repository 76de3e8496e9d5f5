// The sky box on OpenGL ES 2.0 (Mesa, headless) with the built-in renderers of
// "./DefaultEffects.bdae": six one-colour textures, and a camera looking along each axis reads the
// matching face's colour back; the cube stays around the camera wherever the camera or the node
// goes, a rotated node turns it, faces without a texture are not drawn, an orthographic camera
// gets its face as a full-screen image; and the attribute map table of a material's passes.
#include "ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CSkyBoxSceneNode.h"

#include <set>

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace sky_box_gl_test {
namespace {

using namespace zorvik::scene;

// Face colours in the constructor's order: y = 10, y = -10, x = 10, x = -10, z = -10, z = 10.
const Pixel kFaceColours[6] = {{250, 250, 40, 255}, {40, 90, 20, 255}, {220, 30, 30, 255},
                               {30, 200, 200, 255}, {30, 30, 220, 255}, {200, 40, 200, 255}};

struct SLook {
    const char* Name;
    core::vector3df Direction;
    u32 Texture; // constructor position of the face seen
};
const SLook kLooks[] = {
    {"+X", {1.f, 0.f, 0.f}, 2}, {"-X", {-1.f, 0.f, 0.f}, 3}, {"+Y", {0.f, 1.f, 0.f}, 0},
    {"-Y", {0.f, -1.f, 0.f}, 1}, {"+Z", {0.f, 0.f, 1.f}, 5}, {"-Z", {0.f, 0.f, -1.f}, 4},
};

class SkyBoxOnGLES2 : public GLES2TextureFixture {
protected:
    void SetUp() override {
        GLES2TextureFixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Driver->setOption(EDO_TEXTURE_MIPMAPS, false);
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects"});

        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, nullptr), false);
        Camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
        for (u32 i = 0; i < 6; ++i) {
            const Pixel& c = kFaceColours[i];
            Textures[i] = makeTexture(("sky" + std::to_string(i)).c_str(), EPF_R8G8B8A8, 4, 4);
            ASSERT_TRUE(Textures[i]);
            fillLevel(*Textures[i], 0, 0, [&](u32, u32) {
                return STexel{static_cast<u8>(c[0]), static_cast<u8>(c[1]), static_cast<u8>(c[2]), 255, 0};
            });
            setNearest(*Textures[i]);
        }
    }
    void TearDown() override {
        Smgr = nullptr;
        for (auto& t : Textures) t = nullptr;
        releaseDriver();
        Effects.reset();
        GLES2TextureFixture::TearDown();
    }

    CSkyBoxSceneNode* addSky(const std::array<bool, 6>& with = {true, true, true, true, true, true}) {
        auto t = [&](u32 i) { return with[i] ? Textures[i] : nullptr; };
        auto* sky = new CSkyBoxSceneNode(Driver, t(0), t(1), t(2), t(3), t(4), t(5), -1);
        Smgr->Root->addChild(sky);
        sky->drop();
        return sky;
    }

    void look(const core::vector3df& direction) {
        // Looking up or down, screen up is +Z.
        Camera->setUpVector(direction.Y != 0.f ? core::vector3df(0.f, 0.f, 1.f) : core::vector3df(0.f, 1.f, 0.f));
        Camera->setTarget(Camera->getPosition() + direction);
    }

    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 0, 0, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    // Every look shows its face's colour at the centre and off it (the screen's corners, 56 degrees
    // off the axis sideways, see the neighbouring faces).
    void expectEveryFace() {
        for (const SLook& l : kLooks) {
            SCOPED_TRACE(l.Name);
            look(l.Direction);
            frame();
            EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kFaceColours[l.Texture]));
            EXPECT_TRUE(pixelNear(pixel(Width / 2 - 10, Height / 2 - 8), kFaceColours[l.Texture]));
            EXPECT_TRUE(pixelNear(pixel(Width / 2 + 10, Height - 1), kFaceColours[l.Texture]));
        }
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    boost::intrusive_ptr<CSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<ITexture> Textures[6];
};

TEST_F(SkyBoxOnGLES2, EachAxisShowsItsFaceColour) {
    CSkyBoxSceneNode* sky = addSky();
    expectEveryFace();
    // The texture wrap was turned to clamp.
    for (const auto& t : Textures) EXPECT_EQ(t->getWrapU(), ETC_CLAMP_TO_EDGE);
    EXPECT_EQ(sky->getMaterialCount(), 6u);
}

TEST_F(SkyBoxOnGLES2, BoxFollowsTheCameraWhereverEitherGoes) {
    CSkyBoxSceneNode* sky = addSky();
    // Far beyond the cube's half side of 10, and the node elsewhere again: nothing changes.
    Camera->setPosition(core::vector3df(35.f, -12.f, 50.f));
    sky->setPosition(core::vector3df(-40.f, 3.f, 7.f));
    expectEveryFace();
}

TEST_F(SkyBoxOnGLES2, RotatedNodeTurnsTheCube) {
    CSkyBoxSceneNode* sky = addSky();
    // A half turn about Y swaps +X with -X and +Z with -Z.
    core::quaternion half;
    half.fromAngleAxis(core::PI, core::vector3df(0.f, 1.f, 0.f));
    sky->setRotation(half);
    const std::pair<core::vector3df, u32> looks[] = {
        {{1.f, 0.f, 0.f}, 3}, {{-1.f, 0.f, 0.f}, 2}, {{0.f, 0.f, 1.f}, 4}, {{0.f, 0.f, -1.f}, 5}, {{0.f, 1.f, 0.f}, 0}};
    for (const auto& [direction, texture] : looks) {
        look(direction);
        frame();
        EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kFaceColours[texture])) << texture;
    }
}

TEST_F(SkyBoxOnGLES2, FacesWithoutATextureAreNotDrawn) {
    // Only the face above, as the game builds it.
    CSkyBoxSceneNode* top = addSky({true, false, false, false, false, false});
    const u32 before = Driver->getDrawCallCount();
    look(core::vector3df(0.f, 1.f, 0.f));
    frame();
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kFaceColours[0]));
    EXPECT_EQ(Driver->getDrawCallCount() - before, 1u);
    look(core::vector3df(1.f, 0.f, 0.f));
    frame();
    // Looking sideways the top face is out of view: the clear colour.
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(Width / 2, 0), {0, 0, 0, 255}));

    // No textures at all: the node still registers, and nothing is drawn.
    top->remove();
    addSky({false, false, false, false, false, false});
    frame();
    EXPECT_EQ(Driver->getDrawCallCount(), 0u);
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), {0, 0, 0, 255}));
}

TEST_F(SkyBoxOnGLES2, OrthographicCameraGetsItsFaceFullScreen) {
    addSky();
    Camera->setProjectionMatrix(core::matrix4(), true);
    // Along +X the z = -10 face (the fifth texture) shows, as along (1, 1, 0).
    for (const auto& direction : {core::vector3df(1.f, 0.f, 0.f), core::vector3df(1.f, 1.f, 0.f)}) {
        Camera->setTarget(direction);
        frame();
        EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kFaceColours[4]));
        EXPECT_TRUE(pixelNear(pixel(2, Height - 1), kFaceColours[4]));
    }
}

TEST_F(SkyBoxOnGLES2, AttributeMapsCoverEveryPassOfEveryTechnique) {
    qxtest::writeFileBytes(Folder.file("p.vsh"), "attribute highp vec4 Vertex;\nattribute mediump vec2 TexCoord0;\n"
                                                 "varying mediump vec2 vTex;\n"
                                                 "void main() { gl_Position = Vertex; vTex = TexCoord0; }\n");
    qxtest::writeFileBytes(Folder.file("p.fsh"), "varying mediump vec2 vTex;\n"
                                                 "void main() { gl_FragColor = vec4(vTex, 0.0, 1.0); }\n");
    boost::intrusive_ptr<IShader> program = glsl().createShaderProgram("p", "p.vsh", nullptr, "p.fsh", nullptr);
    ASSERT_TRUE(program);
    CSkyBoxSceneNode* sky = addSky();
    const boost::intrusive_ptr<CVertexStreams>& streams = sky->getVertexStreams();
    ASSERT_TRUE(streams);

    struct Case {
        const char* Name;
        std::vector<u8> PassCounts;
    };
    const Case cases[] = {{"one pass", {1}}, {"three techniques", {1, 3, 2}}, {"two of two", {2, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
        renderers.beginMaterialRenderer(c.Name, true);
        for (u8 passes : c.PassCounts) {
            renderers.beginTechnique(nullptr, false);
            for (u8 p = 0; p < passes; ++p) renderers.addRenderPass(program, SRenderState());
            renderers.endTechnique(true, 0);
        }
        const boost::intrusive_ptr<CMaterialRenderer> renderer =
            renderers.getMaterialRenderer(renderers.endMaterialRenderer());
        ASSERT_TRUE(renderer);

        const boost::intrusive_ptr<CMaterialVertexAttributeMap> table = createMaterialVertexAttributeMap(renderer, streams);
        ASSERT_TRUE(table);
        u32 total = 0;
        for (u8 n : c.PassCounts) total += n;
        EXPECT_EQ(table->getSlotCount(), total);
        EXPECT_EQ(table->getRenderer(), renderer.get());
        std::set<const CVertexAttributeMap*> seen;
        for (u8 t = 0; t < c.PassCounts.size(); ++t) {
            for (u8 p = 0; p < c.PassCounts[t]; ++p) {
                const boost::intrusive_ptr<CVertexAttributeMap>& map = table->get(t, p);
                ASSERT_TRUE(map) << int(t) << "/" << int(p);
                seen.insert(map.get());
                // Position and texture coordinates map to their records; nothing else is bound.
                EXPECT_EQ(map->getStreamIndex(EVA_POSITION), 0u);
                EXPECT_EQ(map->getStreamIndex(EVA_TEXCOORD0), 1u);
                EXPECT_EQ(map->getStreamIndex(EVA_COLOR0), CVertexAttributeMap::NoStream);
                EXPECT_EQ(map->getStreamIndex(EVA_NORMAL), CVertexAttributeMap::NoStream);
            }
            EXPECT_FALSE(table->get(t, c.PassCounts[t]));
        }
        EXPECT_EQ(seen.size(), total);
        EXPECT_FALSE(table->get(static_cast<u8>(c.PassCounts.size()), 0));
    }
    // Without a renderer there is no table.
    EXPECT_FALSE(createMaterialVertexAttributeMap(nullptr, streams));
}

} // namespace
}  // namespace sky_box_gl_test
} // namespace gles2test
