/*
 * Chooses the file and the registered name under which a scene image's texture is loaded.
 * getTexture rewrites a working copy of the file name, tries the small-screen variants until one
 * loads, then checks the two car body cases and at last uses the image's own file name. Each
 * return passes through one lambda that sets the sampling. The three switches are read anew on
 * each call, so they must be set before the load they are meant for.
 */
#include "TextureNameResolver.h"

#include "LoadingScreenHook.h"

#include "video/ITexture.h"

using namespace zorvik;

bool textureNameVariants = true;
bool smallScreenTextures = false;
bool lowDetailCarBody = false;

namespace {

// The result tells the caller whether the text was found, so that a second spelling can be tried
// when the first is absent.
bool replaceFirst(std::string& text, const char* from, const char* to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, std::char_traits<char>::length(from), to);
    return true;
}

} // namespace

TextureNameResolver::TextureNameResolver() : m_values(&GetGameRenderValues()) {}

TextureNameResolver::~TextureNameResolver() = default;

void TextureNameResolver::setRenderValues(const GameRenderValues* values) {
    // Only the pointer is kept: the caller's record must outlive its use here, and later changes
    // to it show in the next getTexture.
    m_values = values ? values : &GetGameRenderValues();
}

std::string TextureNameResolver::upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void TextureNameResolver::adjustSampling(ITexture* texture, bool es2) {
    // Failed loads arrive here as null too, since getTexture passes its results on without a test.
    if (!texture) return;
    texture->setLODBias(kLODBias);
    if (!es2) return;
    texture->setMagFilter(video::ETF_LINEAR);
    // A texture with a single level keeps its minification filter, because a mipmap filter needs
    // further levels to read.
    if (texture->getLevelCount() >= 2) texture->setMinFilter(video::ETF_LINEAR_MIPMAP_LINEAR);
    texture->setMaxAnisotropy(kMaxAnisotropy);
}

boost::intrusive_ptr<video::ITexture> TextureNameResolver::attempt(const c8* directory, io::IFileArchive* archive,
                                                                   video::CTextureManager* textureManager,
                                                                   const std::string& fileName,
                                                                   const std::string& registeredName) {
    return collada::findOrLoadTexture(directory, archive, textureManager, fileName.c_str(), registeredName.c_str());
}

boost::intrusive_ptr<video::ITexture> TextureNameResolver::getTexture(const c8* directory, io::IFileArchive* archive,
                                                                      video::CTextureManager* textureManager,
                                                                      const collada::SSceneImage& image) {
    RefreshLoadingScreen();
    const bool oldDevice = m_values->detail.oldDevice;
    const bool es2 = m_values->driverType != 0;
    auto finish = [es2](boost::intrusive_ptr<ITexture> texture) {
        adjustSampling(texture.get(), es2);
        return texture;
    };
    auto tryName = [&](const std::string& name) {
        // The file is looked for in the spelling given; only the registered name is put in upper
        // case.
        return attempt(directory, archive, textureManager, name, upperCase(name));
    };

    std::string w = image.File;
    // 2-bit PVRTC files on old devices: the lower-case marker first, else the upper-case one.
    if (oldDevice && w.size() >= 6 && !replaceFirst(w, "pvrtc4", "pvrtc2")) replaceFirst(w, "PVRTC4", "PVRTC2");

    if (textureNameVariants) {
        if (smallScreenTextures) {
            std::ptrdiff_t marker = -1;
            if (w.size() >= 8) {
                const std::size_t upper = w.find(kMarker);
                // An upper-case marker at the very start is passed over and the lower-case one is
                // searched instead.
                if (upper != std::string::npos && upper > 0) {
                    marker = static_cast<std::ptrdiff_t>(upper);
                } else {
                    const std::size_t lower = w.find(kLowerMarker);
                    if (lower != std::string::npos) marker = static_cast<std::ptrdiff_t>(lower);
                }
            }
            // The shortened name needs the marker and one more character in the name.
            const bool cut = marker >= 1 && static_cast<std::size_t>(marker) + kMarkerCut <= w.size();
            // "wall_NOMIPMAP_a.tga" has its marker at 5 and becomes "wall_a.tga". A marker at
            // index 0 is never cut.
            const std::string shortened = cut ? std::string(w).erase(static_cast<std::size_t>(marker), kMarkerCut) : "";
            if (oldDevice) {
                // Old devices go from the most specific name to the least: prefix with the full
                // name, prefix with the shortened one, then the shortened name alone. A null
                // result moves on to the next.
                if (auto t = tryName(kLowResPrefix + w)) return finish(t);
                if (cut)
                    if (auto t = tryName(kLowResPrefix + shortened)) return finish(t);
            }
            if (cut)
                if (auto t = tryName(shortened)) return finish(t);
        }
        // This waits until the tries are done, because they use w as a file name in its original
        // case.
        w = upperCase(w);
    }

    // Car bodies (case-sensitive: with the name variants on, W is upper case and never matches).
    const std::size_t body = w.find("_Body.tga");
    if (lowDetailCarBody && w.size() >= 9 && body != std::string::npos && body > 0) {
        // "sport_Body.tga" becomes "sport_Body_low.tga". This is the only attempt for such a name,
        // so a failed load returns null.
        const std::string name = w.substr(0, w.find(".tga")) + "_low.tga";
        return finish(attempt(directory, archive, textureManager, name, name));
    }
    if (w.size() >= 19 && w.find("Car_Body_Reflection") != std::string::npos) {
        const std::size_t pvrtc = w.find("PVRTC4.tga");
        const std::string name = (pvrtc == std::string::npos ? w : w.substr(0, pvrtc)) + "_Fixed.PVRTC4.tga";
        return finish(attempt(directory, archive, textureManager, name, name));
    }
    // Here w serves as the registered name only; it is in upper case while textureNameVariants is
    // on and keeps its case otherwise.
    return finish(attempt(directory, archive, textureManager, image.File, w));
}
