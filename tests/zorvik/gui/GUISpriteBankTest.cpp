// The sprite bank: frames chosen by time with and without looping, the texture table, centring,
// and the cases that draw nothing.
#include "GUITestSupport.h"

#include "gui/CGUISpriteBank.h"
#include "video/CNullTexture.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_sprite_bank_test {

using namespace guitest;

namespace {

// The caller holds the single reference, so a texture's count starts at 1; the reference count
// checks below build on that.
boost::intrusive_ptr<video::ITexture> texture(const char* name) {
    video::STextureDesc desc;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = 64;
    desc.Height = 32;
    return qxtest::adopt<video::ITexture>(new video::CNullTexture(name, nullptr, desc));
}

class GUISpriteBank : public ::testing::Test {
protected:
    void SetUp() override {
        Device = qxtest::adopt(new CRecordingDevice({200, 100}, Folder.path().string()));
        Bank = qxtest::adopt(new CGUISpriteBank(Device->getGUIEnvironment()));
    }
    // The bank is released before the device whose environment it was made with.
    void TearDown() override {
        Bank.reset();
        Device.reset();
    }
    // Four frames 100 ms apart, frame n showing rectangle n (n pixels wide).
    void fourFrames() {
        // The temporary pointer dies at the end of this statement, so the texture lives on through
        // the bank's own reference.
        Bank->addTexture(texture("sheet").get());
        SGUISprite sprite;
        sprite.frameTime = 100;
        for (u32 n = 0; n < 4; ++n) {
            // Rectangle n starts at 10n and is n + 1 wide: n = 2 runs from 20 to 23. Since the
            // widths differ, the drawn quad alone tells which frame was chosen.
            Bank->getPositions().push_back({static_cast<s32>(10 * n), 0, static_cast<s32>(10 * n + n + 1), 8});
            sprite.Frames.push_back({0, n});
        }
        Bank->getSprites().push_back(sprite);
    }
    // Reads the texture back from the quad's material and gives null if there is no material. The
    // local reference ends on return, so the raw pointer is good only while the bank or the
    // material still holds the texture.
    video::ITexture* drawnTexture(const SQuad& q) const {
        auto* renderer = static_cast<video::C2DRenderer*>(Device->get2DDriver());
        boost::intrusive_ptr<video::ITexture> t;
        if (q.Material) q.Material->getParameter(renderer->getTextureAlphaParameter(), 0, t);
        return t.get();
    }

    // Members are destroyed in reverse order, so the guard and the folder outlast the device that
    // uses the folder.
    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    boost::intrusive_ptr<CRecordingDevice> Device;
    boost::intrusive_ptr<CGUISpriteBank> Bank;
};

} // namespace

TEST_F(GUISpriteBank, FrameByTimeWithAndWithoutLoop) {
    fourFrames();
    struct Case {
        u32 Start, Now;
        bool Loop;
        u32 Frame;
    };
    // The frame is the elapsed time divided by 100, then wrapped by 4 when looping or held at 3
    // when not. 950 ms gives 9, so 9 % 4 = 1 with the loop and 3 without. 99 and 100 ms, and 700
    // and 800 ms, test the edges between frames.
    const Case cases[] = {
        {1000, 1950, true, 1}, {1000, 1950, false, 3}, {1000, 1000, false, 0}, {1000, 1099, true, 0},
        {1000, 1100, true, 1}, {1000, 1399, false, 3}, {0, 700, true, 3},      {0, 800, true, 0},
    };
    for (const Case& c : cases) {
        // The driver collects quads across draws, so the list is emptied for the count of one to
        // hold.
        Device->Driver->Quads.clear();
        Bank->draw2DSprite(0, {50, 20}, nullptr, video::SColor(255, 255, 255, 255), c.Start, c.Now, c.Loop);
        ASSERT_EQ(Device->Driver->Quads.size(), 1u);
        const SQuad& q = Device->Driver->Quads[0];
        const s32 n = static_cast<s32>(c.Frame);
        EXPECT_EQ(str(q.Source), str({10 * n, 0, 10 * n + n + 1, 8})) << c.Now - c.Start << (c.Loop ? " loop" : "");
        EXPECT_EQ(str(q.Rect), str({50, 20, 50 + n + 1, 28}));
    }
    // Not animated: always the first frame.
    Bank->getSprites()[0].frameTime = 0;
    // A frame time of zero must be caught before the division by it.
    EXPECT_EQ(CGUISpriteBank::frameAt(Bank->getSprites()[0], 0, 123456, true), 0u);
}

TEST_F(GUISpriteBank, DrawsWithTheTexturesAlphaTintedAndClipped) {
    fourFrames();
    const core::recti clip(0, 0, 52, 100);
    // 250 ms selects frame 2, which is 3 wide and runs from x = 50 to 53, past the clip's right
    // edge at 52. The clip must arrive at the driver with the quad.
    Bank->draw2DSprite(0, {50, 20}, &clip, video::SColor(10, 20, 30, 40), 0, 250, false);
    ASSERT_EQ(Device->Driver->Quads.size(), 1u);
    const SQuad& q = Device->Driver->Quads[0];
    auto* renderer = static_cast<video::C2DRenderer*>(Device->get2DDriver());
    EXPECT_EQ(q.Material, renderer->getTextureAlphaMaterial().get());
    EXPECT_STREQ(drawnTexture(q)->getName().c_str(), "sheet");
    // All corners carry the same colour, so the tint is even.
    for (const video::SColor& c : q.Colors) EXPECT_EQ(c, video::SColor(10, 20, 30, 40));
    ASSERT_TRUE(q.Clip);
    EXPECT_EQ(str(*q.Clip), str(clip));
}

TEST_F(GUISpriteBank, CentringMovesByHalfTheRectangleRoundedTowardZero) {
    Bank->addTexture(texture("t").get());
    Bank->getPositions().push_back({0, 0, 15, 9});
    Bank->getSprites().push_back(SGUISprite{{SGUISpriteFrame{0, 0}}, 0});
    // Half of 15 by 9 is 7 by 4 after integer division, so the corner moves from (100, 50) to (93,
    // 46) and the size stays. The second draw is the same without centring.
    Bank->draw2DSprite(0, {100, 50}, nullptr, video::SColor(255, 255, 255, 255), 0, 0, true, true);
    Bank->draw2DSprite(0, {100, 50}, nullptr, video::SColor(255, 255, 255, 255), 0, 0, true, false);
    ASSERT_EQ(Device->Driver->Quads.size(), 2u);
    EXPECT_EQ(str(Device->Driver->Quads[0].Rect), str({93, 46, 108, 55}));
    EXPECT_EQ(str(Device->Driver->Quads[1].Rect), str({100, 50, 115, 59}));
}

TEST_F(GUISpriteBank, TextureTableGrowsWithEmptyEntriesAndCountsItsTextures) {
    auto t = texture("t");
    EXPECT_EQ(Bank->getTextureCount(), 0u);
    // Setting entry 3 of an empty table makes four entries; the three before it are null. Reading
    // past the end also gives null.
    Bank->setTexture(3, t.get());
    ASSERT_EQ(Bank->getTextureCount(), 4u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(Bank->getTexture(i), nullptr) << i;
    EXPECT_EQ(Bank->getTexture(3).get(), t.get());
    EXPECT_EQ(Bank->getTexture(4), nullptr);
    // One reference is held by t and one by the bank.
    EXPECT_EQ(t->getReferenceCount(), 2);
    Bank->setTexture(3, t.get());
    EXPECT_EQ(t->getReferenceCount(), 2) << "the same texture again";
    auto other = texture("other");
    // Replacing an entry gives up the bank's reference to the old texture.
    Bank->setTexture(3, other.get());
    EXPECT_EQ(t->getReferenceCount(), 1);
    // A null texture still takes an entry, number 4, so the next one lands at 5 and the count is
    // 6.
    Bank->addTexture(nullptr);
    Bank->addTexture(t.get());
    EXPECT_EQ(Bank->getTextureCount(), 6u);
    EXPECT_EQ(Bank->getTexture(4), nullptr);
    EXPECT_EQ(t->getReferenceCount(), 2);
    // Destroying the bank releases the textures it still holds.
    Bank.reset();
    EXPECT_EQ(t->getReferenceCount(), 1);
    EXPECT_EQ(other->getReferenceCount(), 1);
}

TEST_F(GUISpriteBank, MissingFramesTexturesOrRectanglesDrawNothing) {
    Bank->addTexture(texture("t").get());
    Bank->addTexture(nullptr);
    Bank->getPositions().push_back({0, 0, 4, 4});
    auto& sprites = Bank->getSprites();
    sprites.push_back(SGUISprite{});                          // 0: no frames
    sprites.push_back(SGUISprite{{SGUISpriteFrame{2, 0}}, 0}); // 1: texture number past the table
    sprites.push_back(SGUISprite{{SGUISpriteFrame{1, 0}}, 0}); // 2: an empty texture entry
    sprites.push_back(SGUISprite{{SGUISpriteFrame{0, 1}}, 0}); // 3: rectangle number past the table
    sprites.push_back(SGUISprite{{SGUISpriteFrame{0, 0}}, 0}); // 4: drawable
    // There are five sprites, so 5 is the first index past the end and 1000 is far beyond it.
    for (u32 index : {0u, 1u, 2u, 3u, 5u, 1000u})
        Bank->draw2DSprite(index, {0, 0}, nullptr, video::SColor(255, 255, 255, 255));
    EXPECT_TRUE(Device->Driver->Quads.empty());
    // The counter-check: the same bank does draw a complete sprite, so the empty result above
    // comes from the missing parts.
    Bank->draw2DSprite(4, {0, 0}, nullptr, video::SColor(255, 255, 255, 255));
    EXPECT_EQ(Device->Driver->Quads.size(), 1u);

    // A bank made without an environment has no driver to draw with.
    auto bare = qxtest::adopt(new CGUISpriteBank(nullptr));
    bare->addTexture(texture("t").get());
    bare->getPositions().push_back({0, 0, 4, 4});
    bare->getSprites().push_back(SGUISprite{{SGUISpriteFrame{0, 0}}, 0});
    bare->draw2DSprite(0, {0, 0}, nullptr, video::SColor(255, 255, 255, 255));
    // Still the one quad from sprite 4; the bare bank added none and returned without a driver.
    EXPECT_EQ(Device->Driver->Quads.size(), 1u);
}

} // namespace gui_sprite_bank_test
