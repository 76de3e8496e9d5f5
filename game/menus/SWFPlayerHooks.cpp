// The hooks the game installs in the Flash player: device fonts by language, images by device and
// language, files through the engine's file system, and the silent log.
#include "menus/FlashDataBase.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "track/TrackList.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "video/CTextureManager.h"
#include "video/EDriverOptions.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstring>
#include <string>

// Rows 0 and 1 name free faces in place of the commercial ones; 2 to 5 keep theirs.
const FlashFontRow kFlashFontTable[kFlashFontCount] = {
    {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf", false, false},
    {"japanese", "IPAGothic.ttf", false, false},
    {"chinese", "wqyzenhei.ttf", false, false},
    {"korean", "NanumGothic.ttf", false, false},
    {"Bitstream Vera Sans", "Vera.ttf", false, false},
    {"Bitstream Vera Sans", "Vera-Bold.ttf", true, false},
};

namespace {

zorvik::IDevice* gameDevice() {
    Game* game = Game::GetInstance();
    return game ? game->GetDevice() : nullptr;
}

// Index 0 stands in while there is no text manager, which leads to the default font row.
int32_t language() {
    TextManager* texts = TextManager::GetInstance();
    return texts ? texts->GetLanguageIndex() : 0;
}

int32_t deviceModel() {
    Game* game = Game::GetInstance();
    return game ? game->m_nDeviceModel : 0;
}

bool contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// The text put before the name's last ".".
std::string insertBeforeExtension(const std::string& name, const std::string& text) {
    // Splits at the last dot: "Hud.tga" with "_hires" becomes "Hud_hires.tga". A name without a
    // dot gets the text at its end.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + text;
    return name.substr(0, dot) + text + name.substr(dot);
}

// Takes the driver's current size and falls back to the global screen size while there is no
// device or driver.
void screenSize(int32_t& width, int32_t& height) {
    zorvik::IDevice* device = gameDevice();
    zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (driver) {
        width = driver->getScreenSize().Width;
        height = driver->getScreenSize().Height;
        return;
    }
    width = sScreenWidth;
    height = sScreenHeight;
}

} // namespace

// The results are rows of kFlashFontTable, so reordering that table means changing these numbers
// too.
int32_t GetDefaultFlashFont(int32_t languageIndex) {
    switch (languageIndex) {
    case 6: return 1;
    case 8: return 2;
    case 9: return 3;
    default: return 0;
    }
}

// Face, bold and italic must all match a row: "Bitstream Vera Sans" in bold gives Vera-Bold.ttf,
// while its italic matches none and falls to the default row. The return value tells whether the
// file opens; path may be filled even when it is false.
bool OpenFlashFontFile(const char* face, bool bold, bool italic, char* path, int pathSize) {
    int32_t row = -1;
    for (int i = 0; i < kFlashFontCount && row < 0; ++i) {
        const FlashFontRow& entry = kFlashFontTable[i];
        if (face && std::strcmp(entry.face, face) == 0 && entry.bold == bold && entry.italic == italic) row = i;
    }
    const int32_t lang = language();
    // These languages override the face the movie asked for: the row is searched again by language
    // name, and if none fits, GetDefaultFlashFont decides.
    if (lang == 6 || lang == 8 || lang == 9) {
        TextManager* texts = TextManager::GetInstance();
        const char* name = texts ? texts->GetLanguageName() : nullptr;
        row = -1;
        for (int i = 0; i < kFlashFontCount && row < 0 && name; ++i)
            if (std::strcmp(kFlashFontTable[i].face, name) == 0) row = i;
    }
    if (row < 0) row = GetDefaultFlashFont(lang);
    if (!path || pathSize <= 0) return false;
    // The longest file name in the table needs 20 bytes with its terminator; a shorter buffer cuts
    // it, and the cut name is what gets opened.
    std::snprintf(path, static_cast<std::size_t>(pathSize), "%s", kFlashFontTable[row].file);
    zorvik::io::IReadFile* file = FlashFileOpen(path);
    if (!file) return false;
    // The file was opened just to see that it exists. The caller gets the path, so this reference
    // is released here.
    file->drop();
    return true;
}

// Gathers the live state that the image choice depends on, so that the choice itself can work from
// its arguments. The track is looked up during race loading and left at its default otherwise.
FlashImageContext CurrentFlashImageContext() {
    FlashImageContext context;
    context.model = deviceModel();
    screenSize(context.screenWidth, context.screenHeight);
    context.language = language();
    TextManager* texts = TextManager::GetInstance();
    const char* name = texts ? texts->GetLanguageName() : nullptr;
    context.languageName = name ? name : "";
    const SwfGameHooks& hooks = GetSwfGameHooks();
    context.raceLoading = hooks.raceLoading && hooks.raceLoading();
    if (context.raceLoading) {
        // A multiplayer track wins; a negative one, or no hook, falls back to the track id in the
        // Flash database, which StartNextCareerEvent sets for career races.
        int32_t track = hooks.multiplayerTrack ? hooks.multiplayerTrack() : -1;
        if (track < 0) {
            FlashDataBase* data = FlashDataBase::FindInstance();
            track = data ? static_cast<int32_t>(data->GetNumber(FV_TRACK_ID)) : -1;
        }
        TrackList* tracks = TrackList::FindInstance();
        if (tracks) context.trackBase = tracks->GetTrackBaseName(track).c_str();
    }
    return context;
}

std::string ChooseFlashImageName(const char* image) { return ChooseFlashImageName(image, CurrentFlashImageContext()); }

std::string ChooseFlashImageName(const char* image, const FlashImageContext& context) {
    if (!image) return std::string();
    const std::string name = image;
    // Names come from movie content: no folders, no way up.
    if (name.empty() || contains(name, "/") || contains(name, "\\") || contains(name, "..")) {
        zorvik::os::Log::writef(2, "LoadFlashImage: refused the image name \"%s\"", image);
        return std::string();
    }
    // From here the first matching rule decides: loading pictures, then interface pictures, then
    // screen size. The order matters, because the size rule would otherwise add "_hires" to names
    // that go by device model.
    const int32_t model = context.model;
    const bool tablet = model == 7 || model == 11;
    const bool loading02 = contains(name, "Loading02.tga");
    const bool loadingAP = contains(name, "LoadingAP.tga");

    // During race loading the track's own picture replaces the movie's: with base "abc", model 12
    // loads "abc_loading_IPAD3.tga" for Loading02.tga. LoadingAP.tga has one version for all
    // models.
    if ((loading02 || loadingAP) && context.raceLoading) {
        if (loadingAP) return context.trackBase + "_loading_ap.tga";
        if (model == 12) return context.trackBase + "_loading_IPAD3.tga";
        if (tablet) return context.trackBase + "_loading_IPAD.tga";
        return name;
    }
    if (loading02 || loadingAP) {
        // Language 8 puts its name before the device suffix: with the name "chinese", model 7 gets
        // "Loading02_chinese_IPAD.tga". Models without a suffix keep the plain name in every
        // language.
        const std::string prefix = context.language == 8 ? "_" + context.languageName : std::string();
        if (model == 12) return insertBeforeExtension(name, prefix + "_IPAD3");
        if (tablet) return insertBeforeExtension(name, prefix + "_IPAD");
        return name;
    }
    static const char* const kInterfaceImages[] = {"QuorvexStore.tga", "CarSelect.tga", "Hud.tga", "MenuHud.tga",
                                                   "KVLive.tga", "KVLive_pressed.tga", "icon.tga"};
    // Names match by part, so "MenuHud.tga" already matches "Hud.tga"; the result is the same.
    // Screen size plays no part for these pictures.
    for (const char* part : kInterfaceImages) {
        if (!contains(name, part)) continue;
        if (tablet) return insertBeforeExtension(name, "_hires");
        if (model == 12) return insertBeforeExtension(name, "_hires_x2");
        return name;
    }
    // Both sides must be large enough: 960 x 640 gets "_hires", 1024 x 600 does not.
    if (context.screenWidth >= 960 && context.screenHeight >= 640) return insertBeforeExtension(name, "_hires");
    return name;
}

zorvik::video::ITexture* LoadFlashImage(const char* name, int width, int height) {
    (void)width;
    (void)height;
    const std::string chosen = ChooseFlashImageName(name);
    // A refused or null name ends here, so it never reaches the fallback below, and name is known
    // to be non-null from this point on.
    if (chosen.empty()) return nullptr;
    zorvik::IDevice* device = gameDevice();
    zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    zorvik::video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures) return nullptr;

    // These settings belong to the shared driver and texture manager, so they are saved, changed
    // for this load and put back. A return added before they are restored would leave them changed
    // for later textures.
    const bool commit = driver->getOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE);
    const bool mipmaps = driver->getOption(zorvik::video::EDO_TEXTURE_MIPMAPS);
    const zorvik::u32 flags = textures->getFlags();
    driver->setOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE, true);
    if (mipmaps) driver->setOption(zorvik::video::EDO_TEXTURE_MIPMAPS, false);
    textures->setFlags(flags | 2u);

    boost::intrusive_ptr<zorvik::video::ITexture> texture = textures->getTexture(chosen.c_str());
    // When the chosen variant cannot be loaded, the name from the movie is tried while the same
    // settings still hold.
    if (!texture && chosen != name) texture = textures->getTexture(name);

    textures->setFlags(flags);
    if (mipmaps) driver->setOption(zorvik::video::EDO_TEXTURE_MIPMAPS, true);
    driver->setOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE, commit);
    // The texture manager keeps its reference.
    return texture.get();
}

// The caller owns the returned file and must drop it, as OpenFlashFontFile does. Without a device
// the file is opened directly, not through the engine's file system.
zorvik::io::IReadFile* FlashFileOpen(const char* path) {
    if (!path || !*path) return nullptr;
    zorvik::IDevice* device = gameDevice();
    zorvik::io::IFileSystem* files = device ? device->getFileSystem() : nullptr;
    if (files) return files->createAndOpenFile(path);
    return zorvik::io::createReadFile(path);
}

// Errors are dropped along with ordinary messages.
void DiscardFlashLog(bool isError, const char* text) {
    (void)isError;
    (void)text;
}
