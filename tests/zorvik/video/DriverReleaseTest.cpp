// releaseUnusedResources on a device's null driver: the 2D renderer's textures, unused renderers
// and shared instances, unused fallback textures and textures only the manager holds go; what a
// caller still holds stays.
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"

#include "CLinuxDevice.h"
#include "IFileSystem.h"
#include "SDeviceCreationParameters.h"
#include "video/C2DRenderer.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"

// Everything below stays inside this file when unity builds join test files.
namespace driver_release_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

class DriverRelease : public ::testing::Test {
protected:
    void SetUp() override {
        qxtest::writeFileBytes(Temp.file("DefaultEffects.bdae"), scenetest::compileContentEffects("DefaultEffects"));
        SDeviceCreationParameters p;
        p.windowWidth = 32;
        p.windowHeight = 32;
        Device = createLinuxDevice(p);
        ASSERT_NE(Device, nullptr);
        ASSERT_TRUE(Device->getFileSystem()->changeWorkingDirectoryTo(Temp.path().c_str()));
        Driver = Device->getVideoDriver();
        ASSERT_NE(Driver, nullptr);
        ASSERT_NE(Driver->get2DRenderer(), nullptr);
        Textures = Driver->getTextureManager();
        Renderers = Driver->getMaterialRendererManager();
    }
    void TearDown() override {
        if (Device) Device->drop();
    }

    boost::intrusive_ptr<ITexture> add(const char* name) {
        return Textures->addTexture2D(core::dimension2d<u32>(4, 4), name, EPF_R8G8B8A8);
    }
    bool registered(const char* name) const { return Textures->getTextureID(name) != 0xFFFF; }

    qxtest::RecordingLogger Log;
    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Temp;
    IDevice* Device = nullptr;
    IVideoDriver* Driver = nullptr;
    CTextureManager* Textures = nullptr;
    CMaterialRendererManager* Renderers = nullptr;
};

TEST_F(DriverRelease, FreesWhatOnlyTheManagersHoldAndKeepsWhatIsUsed) {
    // Textures: held by the test, by nobody, by a 2D material only; fallbacks held and not.
    boost::intrusive_ptr<ITexture> kept = add("kept");
    add("unused");
    Driver->draw2DImage(add("drawn").get(), core::position2di(0, 0));
    Driver->draw2DImage(add("drawnWithAlpha").get(), core::position2di(0, 0), core::recti(0, 0, 4, 4), nullptr,
                        SColor(255, 255, 255, 255), true);
    Textures->getFallbackTexture(0, ETT_2D);
    boost::intrusive_ptr<ITexture> heldFallback(Textures->getFallbackTexture(1, ETT_2D));
    ASSERT_TRUE(heldFallback);
    const std::string heldFallbackName = heldFallback->getName().c_str();

    // Renderers: the 2D renderer's three materials hold theirs; the test holds one material; a
    // shared instance nobody holds keeps another alive until it is released.
    C2DRenderer* twoD = Driver->get2DRenderer();
    ASSERT_TRUE(twoD->getSolidMaterial() && twoD->getTextureAlphaMaterial() && twoD->getOpaqueTextureMaterial());
    const u16 solid = twoD->getSolidMaterial()->getRenderer()->getID();
    const u16 alpha = twoD->getTextureAlphaMaterial()->getRenderer()->getID();
    const u16 opaque = twoD->getOpaqueTextureMaterial()->getRenderer()->getID();
    std::vector<u16> others;
    for (u32 i = 0; i < EBR_COUNT; ++i) {
        const u16 id = Renderers->getBuiltInSlot(i);
        if (id != 0xFFFF && id != solid && id != alpha && id != opaque) others.push_back(id);
    }
    ASSERT_GE(others.size(), 2u) << "the built-in effects give more renderers than the 2D ones";
    boost::intrusive_ptr<CMaterial> heldMaterial = Renderers->createBuiltInMaterial(Renderers->getBuiltInIndex(others[0]));
    ASSERT_TRUE(heldMaterial);
    const u16 sharedOnly = others[1];
    ASSERT_TRUE(Renderers->getMaterialInstance(sharedOnly, false));

    // The six made here and the sheet of the GUI's built-in font.
    EXPECT_EQ(Textures->getTextureCount(), 7);
    const u16 renderersBefore = Renderers->getMaterialRendererCount();

    Driver->releaseUnusedResources();

    const struct {
        const char* name;
        bool stays;
    } textures[] = {{"kept", true},          {"unused", false},
                    {"drawn", false},        {"drawnWithAlpha", false},
                    {"zorvik::texture-not-found-2d", false}, {heldFallbackName.c_str(), true},
                    {"#DefaultFont", true}};
    for (const auto& t : textures) EXPECT_EQ(registered(t.name), t.stays) << t.name;
    EXPECT_EQ(Textures->getTextureCount(), 3);
    EXPECT_EQ(Textures->getFallbackTexture(1, ETT_2D), heldFallback.get()) << "a held fallback keeps its slot";
    EXPECT_EQ(kept->getReferenceCount(), 2u) << "the manager's and the test's";

    const struct {
        const char* what;
        u16 id;
        bool stays;
    } renderers[] = {{"2D solid", solid, true},
                     {"2D texture alpha", alpha, true},
                     {"2D opaque texture", opaque, true},
                     {"held material", heldMaterial->getRenderer()->getID(), true},
                     {"unheld shared instance", sharedOnly, false}};
    for (const auto& r : renderers) EXPECT_EQ(Renderers->getMaterialRenderer(r.id) != nullptr, r.stays) << r.what;
    EXPECT_EQ(Renderers->getMaterialRendererCount(), 4);
    EXPECT_LT(Renderers->getMaterialRendererCount(), renderersBefore);

    // A second release finds nothing more to free.
    Driver->releaseUnusedResources();
    EXPECT_EQ(Textures->getTextureCount(), 3);
    EXPECT_EQ(Renderers->getMaterialRendererCount(), 4);
    // The 2D renderer draws again with a new texture afterwards.
    Driver->draw2DImage(kept.get(), core::position2di(0, 0));
    EXPECT_EQ(kept->getReferenceCount(), 3u);
}

TEST_F(DriverRelease, DriverWithoutAnythingMadeReleasesNothing) {
    Driver->releaseUnusedResources();
    // Only the sheet of the GUI's built-in font, which its font holds.
    EXPECT_EQ(Textures->getTextureCount(), 1);
    EXPECT_TRUE(registered("#DefaultFont"));
    EXPECT_EQ(Renderers->getMaterialRendererCount(), 0);
}

} // namespace

}  // namespace driver_release_test
