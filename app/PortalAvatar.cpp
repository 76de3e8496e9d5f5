/*
 * Turns a picture file into the portal's avatar, or refuses a camera request with an alert.
 * startPhotoLibraryPiker asks the opener callback to show the library, and the answer comes back
 * later through PictureChosen or Cancelled, both of which reset viewShown. PictureChosen runs the
 * chain of load, scale, encode to PNG and upload request. Engine objects here are reference
 * counted by hand: the code that creates or loads one drops it, and myImage holds the one
 * reference that lives on until the next avatar or the destructor.
 */
#include "app/PortalAvatar.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/KVLiveState.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "KVLivePortal/KVLiveViewController.h"

#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "video/CImage.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"

#include <cstdlib>
#include <filesystem>

namespace video = zorvik::video;

namespace {
constexpr int kNoCameraRow = 10;
constexpr const char* kManagerHeader = "Externals/KVLive_HTML/KVLiveManager/KVLiveState";
}  // namespace

AvatarChooser::AvatarChooser()
    : managerLookup([] { return KVLiveStateKVLIVE::Existing(); }),
      alertShower([](const std::string& m) { kvlive::KVLiveViewController::sharedSingleton().showAlert(m); }) {}

AvatarChooser::~AvatarChooser() {
    if (myImage) myImage->drop();
}

bool AvatarChooser::startPhotoLibraryPiker(bool doPhoto) {
    if (doPhoto) {
        // no camera on this platform
        if (alertShower) alertShower(kvlive::PortalText(kNoCameraRow));
        return false;
    }
    if (!libraryOpener || !libraryOpener(PicturesFolder())) return false;
    viewShown = true;
    return true;
}

void AvatarChooser::Cancelled() { viewShown = false; }

bool AvatarChooser::PictureChosen(const std::string& path) {
    // The chooser view counts as closed whatever happens next, so a file that fails to load does
    // not leave viewShown set.
    viewShown = false;
    video::CImage* picture = LoadPicture(path);
    if (!picture) {
        kvlive::PortPrint("avatar: %s is not a picture that can be read\n", path.c_str());
        return false;
    }
    video::CImage* avatar = ResizeImage(*picture, kAvatarSize, kAvatarSize);
    picture->drop();
    KVLiveStateKVLIVE* manager = managerLookup ? managerLookup() : nullptr;
    // Without a manager the scaled copy is dropped and myImage keeps the previous avatar, yet the
    // result is true, because false means that the picture could not be read.
    if (!manager) {
        kvlive::PortPrint("assert %s failed(%d) %s ", "0 != Singleton", 172, kManagerHeader);
        avatar->drop();
        return true;
    }
    if (myImage) myImage->drop();
    myImage = avatar;
    if (UIImageToPNGBuffer(myImage, manager)) manager->RequestAvatarUpload();
    return true;
}

video::CImage* AvatarChooser::ResizeImage(const video::CImage& image, int width, int height) {
    // A width or height of zero or less becomes 1, so the target image has at least one pixel.
    const zorvik::core::dimension2d<zorvik::u32> size(static_cast<zorvik::u32>(width > 0 ? width : 1),
                                                       static_cast<zorvik::u32>(height > 0 ? height : 1));
    auto* out = new video::CImage(video::EPF_A8R8G8B8, size);
    image.copyScaledTo(out);
    kvlive::PortPrint("return copy image size = %d x %d\n", static_cast<int>(size.Width), static_cast<int>(size.Height));
    return out;
}

bool AvatarChooser::UIImageToPNGBuffer(video::CImage* image, KVLiveStateKVLIVE* manager) {
    if (!manager) {
        kvlive::PortPrint("assert %s failed(%d) %s ", "0 != Singleton", 172, kManagerHeader);
        return false;
    }
    if (!image) return false;
    video::IImageWriter* writer = video::createPNGWriter();
    auto* file = new zorvik::io::CMemoryWriteFile();
    const bool ok = writer->writeImage(file, image) && file->getSize() > 0;
    // The encoded bytes belong to the memory file, so they are handed over before file->drop()
    // releases it.
    if (ok) manager->SetAvatarData(file->getData(), static_cast<size_t>(file->getSize()));
    else kvlive::PortPrint("avatar: the picture could not be encoded\n");
    file->drop();
    writer->drop();
    return ok;
}

video::CImage* AvatarChooser::LoadPicture(const std::string& path) {
    zorvik::io::IReadFile* file = zorvik::io::createReadFile(path.c_str());
    if (!file) return nullptr;
    video::IImageLoader* loaders[] = {video::createPNGLoader(), video::createJPEGLoader(), video::createBMPLoader(),
                                      video::createTGALoader()};
    video::CImage* image = nullptr;
    for (video::IImageLoader* loader : loaders) {
        if (!image) {
            // The format test reads from the file and moves its position, so the file is rewound
            // before each test and again before loading. Once an image exists the remaining
            // loaders are only dropped.
            file->seek(0);
            if (loader->isALoadableFileFormat(file)) {
                file->seek(0);
                image = loader->loadImage(file);
            }
        }
        loader->drop();
    }
    file->drop();
    // An image with no width or no height is treated as unreadable, so callers get either null or
    // something that can be scaled.
    if (image && (image->getDimension().Width == 0 || image->getDimension().Height == 0)) {
        image->drop();
        image = nullptr;
    }
    return image;
}

std::string AvatarChooser::PicturesFolder() {
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return ".";
    std::error_code ec;
    const std::string pictures = std::string(home) + "/Pictures";
    if (std::filesystem::is_directory(pictures, ec)) return pictures;
    return home;
}
