// The texture loader of the scene files' images: from an image's file name it picks the texture
// file this device loads (2-bit PVRTC files on old devices, "lowRes_" and no-mipmap files on
// small screens, low-detail car bodies while a car is loaded so), registers textures under
// upper-case names so that names differing in case share one texture, and sets the sampling of
// every texture it returns. Game owns the one instance and installs it as the resource-file
// manager's texture loader.
#pragma once

#include "GameRenderValues.h"

#include "collada/CTextureLoader.h"

#include <string>

// Process-wide switches the resolver reads (set by the race car and the detail settings).
// The name variants (small-screen tries and upper-case names); true at start.
extern bool textureNameVariants;
// The small-screen tries; set for screens of at most 480 x 320.
extern bool smallScreenTextures;
// Car body textures resolve to their "_low" files; set while a car model loads so.
extern bool lowDetailCarBody;

class TextureNameResolver : public zorvik::collada::CTextureLoader {
public:
    using ITexture = zorvik::video::ITexture;

    static constexpr const char* kLowResPrefix = "lowRes_";
    static constexpr const char* kMarker = "NOMIPMAP";
    static constexpr const char* kLowerMarker = "nomipmap";
    // The marker and the one character after it are cut from the name.
    static constexpr std::size_t kMarkerCut = 9;
    static constexpr float kLODBias = -2.0f;
    static constexpr float kMaxAnisotropy = 4.0f;

    TextureNameResolver();
    ~TextureNameResolver() override;

    boost::intrusive_ptr<ITexture> getTexture(const zorvik::c8* directory, zorvik::io::IFileArchive* archive,
                                              zorvik::video::CTextureManager* textureManager,
                                              const zorvik::collada::SSceneImage& image) override;

    // The values read (the process-wide record unless replaced; null restores it): the old-device
    // detail setting and the requested driver type.
    void setRenderValues(const GameRenderValues* values);

    // The sampling every returned texture gets: LOD bias -2; on OpenGL ES 2.0 also linear
    // magnification, linear mipmap minification when it has two levels or more, anisotropy 4.
    static void adjustSampling(ITexture* texture, bool es2);
    static std::string upperCase(std::string text);

protected:
    // One load attempt (file name, registered name): findOrLoadTexture by default.
    virtual boost::intrusive_ptr<ITexture> attempt(const zorvik::c8* directory, zorvik::io::IFileArchive* archive,
                                                   zorvik::video::CTextureManager* textureManager,
                                                   const std::string& fileName, const std::string& registeredName);

private:
    const GameRenderValues* m_values;
};
