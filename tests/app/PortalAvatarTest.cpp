// The avatar chooser: the picture stretched to 64 x 64, its PNG for the portal manager read back
// through the engine's loader, the camera request, a second avatar replacing the first, and no
// manager.
#include "app/PortalAvatar.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/KVLiveState.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "support/TestSupport.h"

#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IWriteFile.h"
#include "video/CImage.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace portal_avatar_test {

namespace video = zorvik::video;
using zorvik::u32;

// Writes straight into the pixel memory with no check of format or bounds, so the image must be
// A8R8G8B8, x and y must lie inside it, and its rows must follow each other without padding. In an
// image 64 wide, pixel (10, 10) starts at byte (10 * 64 + 10) * 4 = 2600.
void Put(video::CImage* image, u32 x, u32 y, video::SColor c) {
    // A8R8G8B8: the bytes a, r, g, b in memory order
    uint8_t* p = static_cast<uint8_t*>(image->getData()) + (size_t(y) * image->getDimension().Width + x) * 4;
    p[0] = c.a;
    p[1] = c.r;
    p[2] = c.g;
    p[3] = c.b;
}

// A picture whose four quarters have their own colours.
video::CImage* Quarters(u32 w, u32 h) {
    // The reference made by new passes to the caller, so each test drops its picture itself.
    auto* image = new video::CImage(video::EPF_A8R8G8B8, zorvik::core::dimension2d<u32>(w, h));
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            // Integer halves: at 1024 x 768 the right half starts at x = 512 and the bottom half
            // at y = 384. With an odd size the extra column or row goes to the right or bottom.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            Put(image, x, y, !right && !bottom ? video::SColor(255, 0, 0, 255)
                                  : right && !bottom ? video::SColor(0, 255, 0, 255)
                                  : !right           ? video::SColor(0, 0, 255, 255)
                                                     : video::SColor(255, 255, 255, 255));
        }
    return image;
}

// Encodes in memory. It serves both to make the picture files for the chooser and to give the
// bytes expected in the manager.
std::vector<uint8_t> Png(video::CImage* image) {
    video::IImageWriter* writer = video::createPNGWriter();
    auto* file = new zorvik::io::CMemoryWriteFile();
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(writer->writeImage(file, image));
    // The bytes are copied out while the memory file is still held; its data must not be used
    // after the drop below.
    std::vector<uint8_t> bytes(file->getData(), file->getData() + file->getSize());
    file->drop();
    writer->drop();
    return bytes;
}

// Returns null when the loader refuses or fails to decode the bytes, so callers check before
// reading pixels. Otherwise the caller owns the converted image and drops it.
video::CImage* ReadPng(const std::vector<uint8_t>& bytes) {
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), copy);
    zorvik::io::IReadFile* file = zorvik::io::createMemoryReadFile(copy, static_cast<zorvik::s32>(bytes.size()), "avatar.png", true);
    video::IImageLoader* loader = video::createPNGLoader();
    // The format check reads from the file, so the position goes back to the start before the
    // decoding; the comma expression keeps both steps in the one branch.
    video::CImage* image = loader->isALoadableFileFormat(file) ? (file->seek(0), loader->loadImage(file)) : nullptr;
    loader->drop();
    file->drop();
    if (!image) return nullptr;
    // in the format the checks read
    auto* converted = new video::CImage(video::EPF_A8R8G8B8, *image);
    image->drop();
    return converted;
}

// Expects the colours of Quarters at the four extreme pixels, for 64 x 64 at (0, 0), (63, 0), (0,
// 63) and (63, 63). The picture must not be empty: the sizes are unsigned, so w - 1 would wrap at
// zero.
void ExpectCorners(const video::CImage& image) {
    const u32 w = image.getDimension().Width, h = image.getDimension().Height;
    EXPECT_EQ(image.getPixel(0, 0), video::SColor(255, 0, 0, 255));
    EXPECT_EQ(image.getPixel(w - 1, 0), video::SColor(0, 255, 0, 255));
    EXPECT_EQ(image.getPixel(0, h - 1), video::SColor(0, 0, 255, 255));
    EXPECT_EQ(image.getPixel(w - 1, h - 1), video::SColor(255, 255, 255, 255));
}

// Collects the printed lines for as long as the object lives. The sink holds this object's
// address, so the destructor must clear it, or a later print would write into a dead string.
struct Prints {
    Prints() {
        kvlive::PortSetPrintSink([this](const std::string& l) { lines += l; });
    }
    ~Prints() { kvlive::PortSetPrintSink(nullptr); }
    std::string lines;
};

TEST(PortalAvatar, APictureIsStretchedToSixtyFourSquare) {
    Prints prints;
    video::CImage* picture = Quarters(1024, 768);
    video::CImage* avatar = AvatarChooser::ResizeImage(*picture, 64, 64);
    EXPECT_EQ(avatar->getDimension().Width, 64u);
    EXPECT_EQ(avatar->getDimension().Height, 64u);
    // stretched, not cropped: each quarter keeps its corner, and the split lies in the middle
    ExpectCorners(*avatar);
    // The last pixel of the top left quarter and the first of the bottom right one: half of 64 is
    // 32, so the colours change between 31 and 32.
    EXPECT_EQ(avatar->getPixel(31, 31), video::SColor(255, 0, 0, 255));
    EXPECT_EQ(avatar->getPixel(32, 32), video::SColor(255, 255, 255, 255));
    EXPECT_NE(prints.lines.find("return copy image size = 64 x 64\n"), std::string::npos);
    avatar->drop();
    picture->drop();
}

TEST(PortalAvatar, ThePngGoesToTheManagerAndReadsBackAndASecondReplacesTheFirst) {
    KVLiveStateKVLIVE* manager = KVLiveStateKVLIVE::GetInstance();
    video::CImage* first = Quarters(64, 64);
    ASSERT_TRUE(AvatarChooser::UIImageToPNGBuffer(first, manager));
    const size_t firstLength = manager->AvatarLength();
    ASSERT_GT(firstLength, 8u);
    video::CImage* second = Quarters(64, 64);
    // One pixel sets the second picture apart; with equal pictures the comparison below would pass
    // even if the first PNG were still stored.
    Put(second, 10, 10, video::SColor(1, 2, 3, 255));
    ASSERT_TRUE(AvatarChooser::UIImageToPNGBuffer(second, manager));
    std::vector<uint8_t> data = manager->AvatarData();
    // Cuts the data to the reported length, so that the comparison covers the length as well as
    // the bytes.
    data.resize(manager->AvatarLength());
    EXPECT_EQ(data, Png(second));
    video::CImage* back = ReadPng(data);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getDimension().Width, 64u);
    ExpectCorners(*back);
    EXPECT_EQ(back->getPixel(10, 10), video::SColor(1, 2, 3, 255));
    back->drop();
    first->drop();
    second->drop();
}

TEST(PortalAvatar, AChosenFileBecomesTheAvatarAndAsksForTheUpload) {
    qxtest::TempDir tmp;
    const std::string path = tmp.file("holiday.png");
    video::CImage* picture = Quarters(1024, 768);
    {
        const std::vector<uint8_t> bytes = Png(picture);
        qxtest::writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
    }
    picture->drop();
    KVLiveStateKVLIVE* manager = KVLiveStateKVLIVE::GetInstance();
    AvatarChooser chooser;
    std::string opened;
    // Stands in for the desktop's folder window: it notes the folder and reports success, which
    // lets the view count as shown.
    chooser.SetLibraryOpener([&](const std::string& folder) {
        opened = folder;
        return true;
    });
    chooser.SetManagerLookup([manager] { return manager; });
    ASSERT_TRUE(chooser.startPhotoLibraryPiker(false));
    EXPECT_EQ(opened, AvatarChooser::PicturesFolder());
    EXPECT_TRUE(chooser.ViewShown());
    ASSERT_TRUE(chooser.PictureChosen(path));
    EXPECT_FALSE(chooser.ViewShown());
    ASSERT_NE(chooser.MyImage(), nullptr);
    EXPECT_EQ(chooser.MyImage()->getDimension().Width, 64u);
    ExpectCorners(*chooser.MyImage());
    EXPECT_TRUE(manager->PendingWork().uploadAvatar);
    std::vector<uint8_t> data = manager->AvatarData();
    data.resize(manager->AvatarLength());
    video::CImage* back = ReadPng(data);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getDimension().Height, 64u);
    back->drop();
    // a file that is no picture keeps the avatar as it was
    qxtest::writeFileBytes(tmp.file("notes.png"), "not a picture");
    // Unreadable content and a missing file both answer false, and the 64 wide avatar from the
    // earlier choice must survive both.
    EXPECT_FALSE(chooser.PictureChosen(tmp.file("notes.png")));
    EXPECT_FALSE(chooser.PictureChosen(tmp.file("missing.png")));
    EXPECT_EQ(chooser.MyImage()->getDimension().Width, 64u);
}

TEST(PortalAvatar, TheCameraAnswersNoWithTheAlertAndNoLibraryAnswersNo) {
    AvatarChooser chooser;
    std::vector<std::string> alerts;
    bool opened = false;
    chooser.SetAlert([&](const std::string& m) { alerts.push_back(m); });
    // The assignment is also the return value, so the opener would report success if it were
    // called; the camera request must fail without reaching it.
    chooser.SetLibraryOpener([&](const std::string&) { return opened = true; });
    EXPECT_FALSE(chooser.startPhotoLibraryPiker(true));
    EXPECT_EQ(alerts, std::vector<std::string>{kvlive::PortalText(10)});
    EXPECT_FALSE(opened);
    EXPECT_FALSE(chooser.ViewShown());
    chooser.SetLibraryOpener([](const std::string&) { return false; });
    EXPECT_FALSE(chooser.startPhotoLibraryPiker(false));
    // Still the one alert from the camera request: an opener that fails adds none.
    EXPECT_EQ(alerts.size(), 1u);
}

TEST(PortalAvatar, WithoutAManagerTheAssertionLineAndNothingStored) {
    qxtest::TempDir tmp;
    const std::string path = tmp.file("a.png");
    video::CImage* picture = Quarters(32, 32);
    {
        const std::vector<uint8_t> bytes = Png(picture);
        qxtest::writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
    }
    Prints prints;
    AvatarChooser chooser;
    chooser.SetManagerLookup([] { return nullptr; });
    // True although no avatar results: the answer tells that the picture could be read, not that
    // it was stored.
    EXPECT_TRUE(chooser.PictureChosen(path));
    EXPECT_EQ(chooser.MyImage(), nullptr);
    EXPECT_FALSE(AvatarChooser::UIImageToPNGBuffer(picture, nullptr));
    const std::string line = "assert 0 != Singleton failed(172) Externals/KVLive_HTML/KVLiveManager/KVLiveState ";
    EXPECT_NE(prints.lines.find(line), std::string::npos) << prints.lines;
    // Searching from one past the first match demands a second copy of the line, since both the
    // chooser's call and the direct one ran without a manager.
    EXPECT_NE(prints.lines.find(line, prints.lines.find(line) + 1), std::string::npos);
    picture->drop();
}

}  // namespace portal_avatar_test
