// The text node: its state, registration in the transparent pass without material, and the text
// drawn by a font centred on the projected node position, read back from OpenGL ES 2.0 (Mesa,
// headless). The test font draws each character as a solid box through the 2D renderer.
#include "RenderListTestSupport.h"

#include "ContentEffectsTestSupport.h"
#include "SceneOnGLES2Support.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CTextSceneNode.h"
#include "video/C2DRenderer.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace zorvik;

// Glyphs are 3 x 5 boxes, 4 pixels apart; spaces leave their box empty.
class CBoxFont : public gui::IGUIFont {
public:
    static constexpr s32 GlyphWidth = 3;
    static constexpr s32 GlyphHeight = 5;
    static constexpr s32 Advance = 4;

    explicit CBoxFont(video::C2DRenderer* renderer) : Renderer(renderer) {}

    void draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter, bool vcenter,
              const core::recti* clip) override {
        Calls.push_back({text ? text : L"", position, color, hcenter, vcenter, clip != nullptr});
        if (!text || !Renderer) return;
        const core::position2di origin = getTextOrigin(getDimension(text), position, hcenter, vcenter);
        video::IVideoDriver* driver = Renderer->getDriver();
        driver->begin2D();
        for (s32 i = 0; text[i]; ++i) {
            if (text[i] == L' ') continue;
            const s32 x = origin.X + i * Advance;
            Renderer->draw2DRectangle(color, core::recti(x, origin.Y, x + GlyphWidth, origin.Y + GlyphHeight), clip);
        }
        driver->end2D();
    }
    core::dimension2di getDimension(const wchar_t* text) const override {
        const s32 n = text ? static_cast<s32>(std::wcslen(text)) : 0;
        return n ? core::dimension2di(n * Advance - 1, GlyphHeight) : core::dimension2di(0, 0);
    }

    struct SCall {
        std::wstring Text;
        core::recti Position;
        video::SColor Color;
        bool HCenter, VCenter, Clipped;
    };
    std::vector<SCall> Calls;
    video::C2DRenderer* Renderer;
};

TEST(GUIFont, CentringMovesByIntegerHalves) {
    struct Case {
        core::dimension2di Text;
        core::recti Rect;
        bool H, V;
        core::position2di Origin;
    };
    const Case cases[] = {
        {{7, 5}, {32, 16, 33, 17}, true, true, {29, 14}},
        {{8, 6}, {32, 16, 33, 17}, true, true, {29, 14}}, // (1 - 8) / 2 = -3
        {{7, 5}, {10, 10, 30, 20}, true, false, {16, 10}},
        {{7, 5}, {10, 10, 30, 20}, false, true, {10, 12}},
        {{7, 5}, {10, 10, 30, 20}, false, false, {10, 10}},
        {{40, 30}, {10, 10, 30, 20}, true, true, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::IGUIFont::getTextOrigin(c.Text, c.Rect, c.H, c.V), c.Origin)
            << c.Text.Width << " in " << c.Rect.UpperLeftCorner.X << ".." << c.Rect.LowerRightCorner.X;
}

} // namespace

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace text_node_gl_test {
namespace {

class TextNodeTest : public SceneFixture {};

TEST_F(TextNodeTest, NewNodeState) {
    auto font = adopt(new CBoxFont(nullptr));
    const s32 fontReferences = font->getReferenceCount();
    {
        auto node = adopt(new CTextSceneNode(5, font.get(), Smgr->getSceneCollisionManager(),
                                             core::vector3df(1.f, 2.f, 3.f), L"hello", SColor(1, 2, 3, 4)));
        EXPECT_EQ(font->getReferenceCount(), fontReferences + 1);
        EXPECT_EQ(node->getType(), static_cast<u32>(ESNT_TEXT));
        EXPECT_EQ(node->getID(), 5);
        EXPECT_EQ(node->getPosition(), core::vector3df(1.f, 2.f, 3.f));
        EXPECT_EQ(node->getRotation(), noRotation());
        EXPECT_EQ(node->getScale(), core::vector3df(1.f, 1.f, 1.f));
        EXPECT_TRUE(node->getText() == L"hello");
        EXPECT_EQ(node->getTextColor(), SColor(1, 2, 3, 4));
        EXPECT_EQ(node->getFont(), font.get());
        EXPECT_EQ(node->getCollisionManager(), Smgr->getSceneCollisionManager());
        EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
        EXPECT_EQ(node->getBoundingBox(), core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
        node->setText(L"a much longer text than before");
        EXPECT_EQ(node->getBoundingBox(), core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
        node->setText(nullptr);
        EXPECT_TRUE(node->getText().empty());
        node->setTextColor(SColor(9, 9, 9, 9));
        EXPECT_EQ(node->getTextColor(), SColor(9, 9, 9, 9));
    }
    EXPECT_EQ(font->getReferenceCount(), fontReferences);

    // A null text is empty; the defaults are the factory's white at alpha 100.
    auto bare = adopt(new CTextSceneNode(-1, nullptr, nullptr));
    EXPECT_TRUE(bare->getText().empty());
    EXPECT_EQ(bare->getTextColor(), SColor(255, 255, 255, 100));
    EXPECT_EQ(bare->getPosition(), core::vector3df(0.f, 0.f, 0.f));
}

// Every frame in the transparent pass, without material or render data, on the node's own layer.
TEST_F(TextNodeTest, RegistersForTheTransparentPassEvenWithoutAFont) {
    auto* node = new CTextSceneNode(-1, nullptr, Smgr->getSceneCollisionManager(), core::vector3df(0.f, 0.f, 0.f),
                                    L"example");
    Smgr->Root->addChild(node);
    node->drop();
    node->setRenderingLayer(3);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_TRUE(node->onRegisterSceneNode());
        ASSERT_EQ(Smgr->TransparentEntries.size(), 1u);
        EXPECT_EQ(Smgr->TransparentEntries[0].Node, node);
        EXPECT_EQ(Smgr->TransparentEntries[0].Material, nullptr);
        EXPECT_EQ(Smgr->TransparentEntries[0].RenderData, nullptr);
        EXPECT_EQ(Smgr->TransparentEntries[0].Layer, 3);
        EXPECT_TRUE(Smgr->SolidEntries.empty());
        Smgr->clearRenderLists();
    }
    // Drawn without a font: nothing reaches the driver.
    Smgr->drawAll();
    EXPECT_TRUE(Driver->Draws.empty());
}

TEST_F(TextNodeTest, NeedsBothFontAndCollisionManagerToDraw) {
    auto font = adopt(new CBoxFont(nullptr));
    auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
    Smgr->Root->addChild(camera);
    camera->drop();
    Smgr->setActiveCamera(camera);

    auto withoutManager = adopt(new CTextSceneNode(-1, font.get(), nullptr, core::vector3df(0.f, 0.f, 0.f), L"x"));
    withoutManager->render(nullptr);
    EXPECT_TRUE(font->Calls.empty());

    auto* node = new CTextSceneNode(-1, font.get(), Smgr->getSceneCollisionManager(), core::vector3df(0.f, 0.f, 0.f),
                                    L"label", SColor(10, 20, 30, 40));
    Smgr->Root->addChild(node);
    node->drop();
    Smgr->drawAll();
    ASSERT_EQ(font->Calls.size(), 1u);
    const CBoxFont::SCall& call = font->Calls[0];
    EXPECT_TRUE(call.Text == L"label");
    EXPECT_EQ(call.Color, SColor(10, 20, 30, 40));
    EXPECT_TRUE(call.HCenter);
    EXPECT_TRUE(call.VCenter);
    EXPECT_FALSE(call.Clipped);
    // A one-pixel rectangle at the projected position: the centre of the 64 x 48 screen.
    EXPECT_EQ(call.Position, core::recti(32, 24, 33, 25));
}

} // namespace
}  // namespace text_node_gl_test
} // namespace rendertest

namespace gles2test {
namespace {

using namespace zorvik::scene;

const Pixel Background{0, 0, 0, 255};

class TextNodeOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        // The 2D renderer's solid material comes from the built-in effects.
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects"});
        Renderer = boost::intrusive_ptr<C2DRenderer>(new C2DRenderer(Driver), false);
        Font = boost::intrusive_ptr<CBoxFont>(new CBoxFont(Renderer.get()), false);
        Scene = std::make_unique<SSceneWithCamera>(Driver);
        Smgr = Scene->Smgr.get();
        Text = new CTextSceneNode(-1, Font.get(), Smgr->getSceneCollisionManager(), core::vector3df(0.f, 0.f, 0.f),
                                  L"ab", SColor(255, 200, 0, 255));
        Smgr->Root->addChild(Text);
        Text->drop();
    }
    void TearDown() override {
        Scene.reset();
        Font.reset();
        Renderer.reset();
        releaseDriver();
        Effects.reset();
        GLES2Fixture::TearDown();
    }
    void frame() { Scene->frame(Driver, SColor(0, 0, 0, 255)); }
    // Which of the pixels of row y from x0 to x1 (end excluded) are lit.
    std::string row(int y, int x0, int x1) {
        std::string out;
        for (int x = x0; x < x1; ++x) out += pixelNear(pixel(x, y), Background) ? '.' : '#';
        return out;
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    boost::intrusive_ptr<C2DRenderer> Renderer;
    boost::intrusive_ptr<CBoxFont> Font;
    std::unique_ptr<SSceneWithCamera> Scene;
    CSceneManager* Smgr = nullptr;
    CTextSceneNode* Text = nullptr;
};

// "ab" is 7 x 5 pixels; centred on the screen centre (32, 16) its boxes cover 29..31 and 33..35,
// rows 14..18.
TEST_F(TextNodeOnGLES2, TextIsCentredOnTheProjectedPosition) {
    frame();
    EXPECT_EQ(row(16, 26, 39), "...###.###...");
    EXPECT_EQ(row(13, 26, 39), ".............");
    EXPECT_EQ(row(14, 26, 39), "...###.###...");
    EXPECT_EQ(row(18, 26, 39), "...###.###...");
    EXPECT_EQ(row(19, 26, 39), ".............");
    EXPECT_TRUE(pixelNear(pixel(30, 16), {255, 200, 0, 255}));
}

// World +X is screen left for a camera looking along +Z; the text follows the node's projection.
TEST_F(TextNodeOnGLES2, TextFollowsTheNodeAndItsColour) {
    struct Case {
        core::vector3df Position;
        SColor Colour;
    };
    const Case cases[] = {
        {{1.f, 0.f, 0.f}, SColor(0, 255, 0, 255)},
        {{-2.f, 1.f, 0.f}, SColor(0, 0, 255, 255)},
        {{0.f, -1.5f, 2.f}, SColor(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Position.X << ", " << c.Position.Y << ", " << c.Position.Z);
        Text->setPosition(c.Position);
        Text->setTextColor(c.Colour);
        frame();
        const core::vector2d<s32> at = Smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(c.Position);
        EXPECT_EQ(at.X < 32, c.Position.X > 0.f);
        const Pixel lit{c.Colour.r, c.Colour.g, c.Colour.b, 255};
        // First glyph at x - 3 .. x - 1, second at x + 1 .. x + 3, rows y - 2 .. y + 2.
        EXPECT_TRUE(pixelNear(pixel(at.X - 2, at.Y), lit));
        EXPECT_TRUE(pixelNear(pixel(at.X + 2, at.Y + 2), lit));
        EXPECT_TRUE(pixelNear(pixel(at.X, at.Y), Background));
        EXPECT_TRUE(pixelNear(pixel(at.X - 4, at.Y), Background));
        EXPECT_TRUE(pixelNear(pixel(at.X + 4, at.Y), Background));
        EXPECT_TRUE(pixelNear(pixel(at.X - 2, at.Y - 3), Background));
    }
    // An empty text draws nothing.
    Text->setText(L"");
    frame();
    for (int y = 0; y < Height; y += 3) EXPECT_EQ(row(y, 0, Width), std::string(Width, '.')) << y;
}

} // namespace
} // namespace gles2test
