// The portal's avatar chooser: a picture from the user's pictures folder (there is no camera)
// becomes a 64 x 64 avatar, encoded as PNG for the portal manager, which uploads it.
#pragma once

#include <functional>
#include <string>

class KVLiveStateKVLIVE;

namespace zorvik::video {
class CImage;
}

class AvatarChooser {
public:
    static constexpr int kAvatarSize = 64;

    AvatarChooser();
    ~AvatarChooser();
    AvatarChooser(const AvatarChooser&) = delete;
    AvatarChooser& operator=(const AvatarChooser&) = delete;

    // The manager that receives the avatar (the existing one by default, never made here).
    void SetManagerLookup(std::function<KVLiveStateKVLIVE*()> lookup) { managerLookup = std::move(lookup); }
    // Shows the library (a file dialog in the folder); false when it cannot be shown.
    void SetLibraryOpener(std::function<bool(const std::string& folder)> opener) { libraryOpener = std::move(opener); }
    // The alert for a camera request (the portal's alert by default).
    void SetAlert(std::function<void(const std::string& message)> alert) { alertShower = std::move(alert); }

    // Opens the library; a camera request shows the no-camera alert. False: nothing was opened.
    bool startPhotoLibraryPiker(bool doPhoto);
    // The library's answer: the picture's file. False when it could not be read (nothing kept).
    bool PictureChosen(const std::string& path);
    void Cancelled();

    bool ViewShown() const { return viewShown; }
    // The last avatar (64 x 64), or null.
    zorvik::video::CImage* MyImage() const { return myImage; }

    // The picture stretched to exactly width x height (a new image with one reference).
    static zorvik::video::CImage* ResizeImage(const zorvik::video::CImage& image, int width, int height);
    // Encodes the picture as PNG into the manager's avatar data; without a manager the assertion
    // line is printed and nothing is stored.
    static bool UIImageToPNGBuffer(zorvik::video::CImage* image, KVLiveStateKVLIVE* manager);
    // A picture file read with the engine's image loaders (null when none reads it).
    static zorvik::video::CImage* LoadPicture(const std::string& path);
    // $XDG_PICTURES_DIR, else ~/Pictures when it exists, else the home folder.
    static std::string PicturesFolder();

private:
    std::function<KVLiveStateKVLIVE*()> managerLookup;
    std::function<bool(const std::string&)> libraryOpener;
    std::function<void(const std::string&)> alertShower;
    zorvik::video::CImage* myImage = nullptr;
    bool viewShown = false;
};
