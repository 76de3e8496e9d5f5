/*
 * Runs the game's Flash movies in a fixed pool of players and shows them flat on the screen or in
 * textures on 3D scene nodes. The current movie set gives each slot a movie id, a use-state value
 * and a screen code; LoadMovies binds players to slots from it, and AttachScreens pairs slots with
 * nodes and render textures. SetTouch only stores touches, which Update hands to the movies before
 * advancing them. Render then draws either the textures or the screen. On a change of set,
 * UnloadMovies has to run before LoadMovies to free players.
 */
#include "menus/T_SWFManager.h"

#include "menus/FlashDataBase.h"
#include "menus/SWFTables.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/ScreenLayout.h"
#include "core/GameAccessors.h"
#include "core/InputKind.h"
#include "core/StateStack.h"
#include "render/LoadingScreenHook.h"
#include "render/PostEffectManager.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CTextureManager.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include "swfplayer/freetype_provider.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"

#include "os.h"

#include <cmath>
#include <cstring>

namespace {

namespace swf_manager {
zorvik::IDevice* gameDevice() {
    Game* game = Game::GetInstance();
    return game ? game->GetDevice() : nullptr;
}
} // namespace swf_manager

zorvik::video::IVideoDriver* gameDriver() {
    zorvik::IDevice* device = swf_manager::gameDevice();
    return device ? device->getVideoDriver() : nullptr;
}

namespace swf_manager {
int32_t deviceModel() {
    Game* game = Game::GetInstance();
    return game ? game->m_nDeviceModel : 0;
}
} // namespace swf_manager

bool externalDisplay() {
    const SwfGameHooks& hooks = GetSwfGameHooks();
    return hooks.externalDisplay && hooks.externalDisplay();
}

// The file of a movie in the current layout: a movie with a tablet variant loads
// "<name>_IPAD.swf" in the tablets' layout.
std::string layoutFile(const SwfMovieRecord* record) {
    // The suffix replaces the extension: "garage.swf" becomes "garage_IPAD.swf".
    std::string path = record->file;
    if (record->ipadVariant && IsTabletLayout()) path = path.substr(0, path.rfind('.')) + "_IPAD.swf";
    return path;
}

// A set row is three blocks of kSwfSetSlots values: movie ids, then use states, then screen codes.
// A missing row reads as code 0, which BindPlayer takes as not shown.
int32_t screenCode(const int32_t* set, int32_t slot) { return set ? set[2 * kSwfSetSlots + slot] : 0; }

zorvik::scene::ISceneNode* findNode(const char* name) {
    const SwfGameHooks& hooks = GetSwfGameHooks();
    if (hooks.findNode) return hooks.findNode(name);
    Game* game = Game::GetInstance();
    zorvik::scene::ISceneManager* scene = game ? game->GetSceneManager() : nullptr;
    return scene ? scene->getSceneNodeFromName(name) : nullptr;
}

void setNodeTexture(zorvik::scene::ISceneNode* node, const boost::intrusive_ptr<zorvik::video::ITexture>& texture) {
    const SwfGameHooks& hooks = GetSwfGameHooks();
    if (hooks.setNodeTexture) {
        hooks.setNodeTexture(node, texture);
        return;
    }
    // The first texture parameter of each material shows the screen.
    for (zorvik::u32 m = 0; m < node->getMaterialCount(); ++m) {
        boost::intrusive_ptr<zorvik::video::CMaterial> material = node->getMaterial(m);
        if (!material) continue;
        // setParameter's result tells whether the parameter took the texture; the search stops at
        // the first that does, so one material gets the texture once.
        for (zorvik::u16 p = 0; p < 16; ++p)
            if (material->setParameter(p, 0, texture)) break;
    }
}

// The post effects' colour texture, shared by the screens of smaller devices.
boost::intrusive_ptr<zorvik::video::ITexture> sharedScreenTexture() {
    Game* game = Game::GetInstance();
    PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr;
    return effects ? effects->GetColorTarget() : nullptr;
}

// Gives null without a texture manager or with an empty size, so callers have to check the result
// before making a target from it.
boost::intrusive_ptr<zorvik::video::ITexture> makeRenderTexture(const char* name, int32_t width, int32_t height) {
    zorvik::video::IVideoDriver* driver = gameDriver();
    zorvik::video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures || width <= 0 || height <= 0) return nullptr;
    zorvik::video::STextureDesc desc;
    desc.Type = zorvik::video::ETT_2D;
    desc.Format = zorvik::video::EPF_R8G8B8A8;
    desc.Width = static_cast<zorvik::u32>(width);
    desc.Height = static_cast<zorvik::u32>(height);
    desc.HasMipMaps = false;
    desc.IsRenderTarget = true;
    return textures->addTexture(name, desc);
}

} // namespace

SwfGameHooks& GetSwfGameHooks() {
    static SwfGameHooks hooks;
    return hooks;
}

void ResetSwfGameHooks() { GetSwfGameHooks() = SwfGameHooks(); }

// Flag 1 swaps the axes, 2 mirrors u and 4 mirrors v, in that order. With flags 5 on a 101 by 51
// movie, (0.2, 0.5) is swapped to (0.5, 0.2), mirrored to (0.5, 0.8) and lands on (50, 40).
void MapTexelToMovie(float u, float v, int32_t flags, int32_t width, int32_t height, float& x, float& y) {
    if (flags & 1) std::swap(u, v);
    if (flags & 2) u = 1.f - u;
    if (flags & 4) v = 1.f - v;
    x = u * static_cast<float>(width - 1);
    y = v * static_cast<float>(height - 1);
}

// The exact reverse of MapTexelToMovie: the mirrors are undone before the swap, so (50, 40) with
// flags 5 on 101 by 51 goes back to (0.2, 0.5). Changing the order in one function means changing
// it in the other. A side of one pixel gives 0 instead of a division by zero.
void MapMovieToTexel(float x, float y, int32_t flags, int32_t width, int32_t height, float& u, float& v) {
    u = width > 1 ? x / static_cast<float>(width - 1) : 0.f;
    v = height > 1 ? y / static_cast<float>(height - 1) : 0.f;
    if (flags & 4) v = 1.f - v;
    if (flags & 2) u = 1.f - u;
    if (flags & 1) std::swap(u, v);
}

// The whole pool is created here and lives until the destructor, so the loops over m_players
// elsewhere can use a player without a null check. An index of -1 marks a slot with no player or
// no screen.
T_SWFManager::T_SWFManager() {
    for (int i = 0; i < kPlayerCount; ++i) {
        m_slotPlayer[i] = -1;
        m_slotScreen[i] = -1;
        m_players[i] = new T_SWFMovie();
    }
}

T_SWFManager::~T_SWFManager() {
    m_navigator.Reset();
    // This has to come before the players are deleted, because UnloadMovies reaches them through
    // the slot table.
    UnloadMovies(true);
    for (T_SWFMovie*& player : m_players) {
        delete player;
        player = nullptr;
    }
    for (ScreenSlot& screen : m_screens) {
        screen.target = nullptr;
        screen.texture = nullptr;
        screen.node = nullptr;
    }
}

int32_t T_SWFManager::GetCurrentMovieSet() const {
    // A set source, when given, wins over the game state. Without one, the set is that of the
    // current state, or 0 when there is no state information.
    if (m_setSource) return m_setSource();
    StateStack* stack = StateStack::FindInstance();
    const StateInfo* info = stack ? GetStateInfo(stack->GetCurrentId()) : nullptr;
    return info ? info->movieSet : 0;
}

// A row stored in m_setRow overrides the state's set altogether. The result can be null, which
// callers check for.
const int32_t* T_SWFManager::CurrentSet() const { return m_setRow ? m_setRow : GetSwfMovieSet(GetCurrentMovieSet()); }

zorvik::scene::ISceneNode* T_SWFManager::GetScreenNode(int32_t screen) const {
    return screen >= 0 && screen < kPlayerCount ? m_screens[screen].node : nullptr;
}

zorvik::video::ITexture* T_SWFManager::GetScreenTexture(int32_t screen) const {
    return screen >= 0 && screen < kPlayerCount ? m_screens[screen].texture.get() : nullptr;
}

// Searches the slots rather than the pool, so a player no slot points to is not found. Id 0 is
// refused because unloaded players carry it.
T_SWFMovie* T_SWFManager::GetMovie(int32_t movieId) {
    if (movieId < 1 || movieId >= kSwfMovieCount) return nullptr;
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (player && player->m_nMovieId == movieId) return player;
    }
    return nullptr;
}

T_SWFMovie* T_SWFManager::GetMovieInSlot(int32_t slot) {
    const int32_t index = GetSlotPlayer(slot);
    return index >= 0 ? m_players[index] : nullptr;
}

int32_t T_SWFManager::FindSlotOfMovie(int32_t movieId) {
    if (movieId < 1 || movieId >= kSwfMovieCount) return -1;
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (player && player->m_nMovieId == movieId) return slot;
    }
    return -1;
}

int32_t T_SWFManager::CallMethod(int32_t movieId, const char* path, const char* method,
                                 const swfplayer::as_value* args, int32_t count) {
    T_SWFMovie* player = GetMovie(movieId);
    if (!player || !path || !method) return 0;
    return player->CallMethod(path, method, args, count) ? 1 : 0;
}

bool T_SWFManager::CallMethodForResult(int32_t movieId, const char* path, const char* method,
                                       const swfplayer::as_value* args, int32_t count, std::string& result) {
    // Cleared first, so a failed call does not leave the caller with an earlier answer.
    result.clear();
    T_SWFMovie* player = GetMovie(movieId);
    if (!player || !path || !method) return false;
    return player->CallMethodForText(path, method, args, count, result);
}

int32_t T_SWFManager::SetUseState(int32_t movieId, int32_t controller, int32_t value) {
    const char* path = GetSwfControllerPath(controller);
    if (!path) return 0;
    const swfplayer::as_value arg(static_cast<double>(value));
    return CallMethod(movieId, path, "useState", &arg, 1);
}

int32_t T_SWFManager::RefreshFlashData(int32_t movieId, int32_t controller) {
    const char* path = GetSwfControllerPath(controller);
    if (!path) return 0;
    return CallMethod(movieId, path, "refresh_flash_data", nullptr, 0);
}

// Sends each movie the use state its slot has in the set. While the menu camera's intro runs, 99
// is sent instead unless force is set; FinishLoading sends the set's own values once the intro
// reads 0. Slots that are not shown are passed over unless includeUnshown is set.
void T_SWFManager::ApplyUseStates(bool force, bool includeUnshown) {
    const int32_t* set = CurrentSet();
    if (!set) return;
    const SwfGameHooks& hooks = GetSwfGameHooks();
    const bool introRunning = !force && hooks.menuCameraIntro && hooks.menuCameraIntro() == 1;
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (!player || (!player->m_bShown && !includeUnshown)) continue;
        const SwfMovieRecord* record = player->GetMovieRecord();
        if (!record) continue;
        const int32_t value = introRunning ? 99 : set[kSwfSetSlots + slot];
        // At most one call goes to a movie, however many controllers its record counts.
        for (int c = 0; c < record->controllerCount && c < 1; ++c)
            SetUseState(player->m_nMovieId, record->controller, value);
    }
}

void T_SWFManager::SetPlayerViewport(T_SWFMovie* player) {
    // The size is read again on every call, which is why Update and Render call this before they
    // use a player.
    const int32_t w = player->GetTargetWidth();
    const int32_t h = player->GetTargetHeight();
    player->SetViewport(0, 0, w, h);
    // A movie on the screen is shown whole, letterboxed where the screen's shape differs from
    // its stage's; a movie drawn into a 3D screen's texture fills it.
    player->SetViewportScaled(0, 0, w, h, player->m_b2D ? RenderFX::FIT_SHRINK : RenderFX::FIT_STRETCH);
}

// Reloads the movies whose loaded file no longer fits the layout, such as "garage.swf" after a
// change to the tablets' layout. The result is true only if a movie was dropped and the set loaded
// again.
bool T_SWFManager::ReloadForLayout() {
    const int32_t* set = CurrentSet();
    if (!set) return false;
    bool reloaded = false;
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        const SwfMovieRecord* record = player ? player->GetMovieRecord() : nullptr;
        if (!record || !record->ipadVariant || player->IsFree() || layoutFile(record) == player->GetFileName())
            continue;
        // LoadMovies looks for a player by this name; left in place, it would make the old movie
        // count as already loaded.
        player->m_fileName.clear();
        player->Unload();
        player->m_bShown = false;
        player->m_nMovieSlot = -1;
        player->m_nMovieId = 0;
        reloaded = true;
    }
    if (!reloaded) return false;
    // Slots are cleared in a second pass because one player can serve several of them, and the
    // loop above handles such a player only once.
    for (int slot = 0; slot < kPlayerCount; ++slot)
        if (T_SWFMovie* player = GetMovieInSlot(slot); player && player->IsFree()) m_slotPlayer[slot] = -1;
    if (zorvik::video::IVideoDriver* driver = gameDriver()) driver->restoreState();
    LoadMovies();
    ApplyUseStates(false, false);
    return true;
}

// Ties a player to a slot and takes its display from the slot's screen code: 0 is not shown, -1 to
// -4 is flat on the screen, and other codes are for 3D screens. Codes -2, -3 and -4 also set the
// flags that DrawsOnScreenPass and SkipsInUpdate test. Binding the same player again overwrites
// the earlier slot's values.
void T_SWFManager::BindPlayer(T_SWFMovie* player, int32_t playerIndex, int32_t slot, const int32_t* set) {
    const int32_t code = screenCode(set, slot);
    player->m_nMovieSlot = slot;
    player->m_bShown = code != 0;
    player->m_b2D = code >= -4 && code <= -1;
    player->m_nMovieId = set[slot];
    player->m_bCode3 = code == -3;
    player->m_bCode4 = code == -4;
    player->m_bCode2 = code == -2;
    m_slotPlayer[slot] = playerIndex;
    player->SetMovieRecord(GetSwfMovieRecordById(set[slot]));
    player->PreloadGlyphs(nullptr);
    SetPlayerViewport(player);
}

// Loads what the current set lists and reuses players that already hold a listed file. Nothing is
// unloaded here, so players left over from another set stay taken unless UnloadMovies ran first.
// The slots run from last to first, so a player serving two slots ends up with the lower slot's
// number and display values.
void T_SWFManager::LoadMovies() {
    const int32_t* set = CurrentSet();
    if (!set) return;
    for (int slot = kPlayerCount - 1; slot >= 0; --slot) {
        m_slotPlayer[slot] = -1;
        const int32_t id = set[slot];
        const SwfMovieRecord* record = GetSwfMovieRecordById(id);
        if (!record) continue;
        // This movie is used only with an external display; otherwise its slot stays empty.
        if (std::strcmp(record->file, "splash_screen_ap.swf") == 0 && !externalDisplay()) continue;

        int32_t index = -1;
        // The comparison uses the record's plain name, not the layout's file name, because that is
        // what m_fileName holds even when the tablet variant is loaded.
        for (int p = 0; p < kPlayerCount && index < 0; ++p)
            if (m_players[p]->m_fileName == record->file) index = p;
        if (index < 0) {
            RefreshLoadingScreen();
            for (int p = 0; p < kPlayerCount && index < 0; ++p)
                if (m_players[p]->IsFree()) index = p;
            if (index < 0) {
                // The tables never list more than six movies in a set.
                zorvik::os::Log::writef(3, "T_SWFManager: no free player for %s", record->file);
                continue;
            }
            T_SWFMovie* player = m_players[index];
            player->m_fileName = record->file;
            const std::string path = layoutFile(record);
            // A failed load is logged and nothing more: the player is still bound to its slot.
            if (!player->Load(path.c_str()))
                zorvik::os::Log::writef(2, "T_SWFManager: movie %d (%s) did not load; its player stays empty", id,
                                        path.c_str());
            const bool hud = std::strcmp(record->file, "hud.swf") == 0;
            player->SetFlags(hud ? 0x80 : 0xd0);
            player->SetTextOnTop(record->textOnTop);
            if (hud) {
                // The hud is bound early, ahead of the binding that ends the loop, so that the
                // layout hook receives a player with its slot, record and viewport already set.
                // The second binding repeats the same values.
                BindPlayer(player, index, slot, set);
                player->PreloadGlyphs(nullptr);
                const SwfGameHooks& hooks = GetSwfGameHooks();
                if (hooks.captureHudLayout) hooks.captureHudLayout(player);
            }
            // The player runs a frame's actions once a whole frame's time has passed: the first
            // advance is one frame long, so the movie's first frame (its methods) is there before
            // the use states reach it.
            swfplayer::root* root = player->GetRoot();
            const float frame = root ? root->get_frame_time() : 0.f;
            // Rounded up so that the step is never shorter than a frame: 30 frames a second give
            // 33.3 ms, sent as 34. Without a root the step is 0.
            player->Update(static_cast<int>(std::ceil(frame * 1000.f)), 0);
        }
        BindPlayer(m_players[index], index, slot, set);
    }
}

// Frees the players whose files the current set does not list, so the state has to have changed to
// the new set before the call. Without a set, or with all, no slot's movie is kept.
void T_SWFManager::UnloadMovies(bool all) {
    const int32_t* set = CurrentSet();
    bool unloaded = false;
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (!player) continue;
        bool keep = false;
        if (!all && set)
            for (int s = 0; s < kSwfSetSlots && !keep; ++s) {
                const SwfMovieRecord* record = GetSwfMovieRecordById(set[s]);
                keep = record && player->m_fileName == record->file;
            }
        // Kept movies are hidden as well; they show again when LoadMovies binds them to their
        // slots.
        player->m_bShown = false;
        if (keep) continue;
        // A player serving two slots is unloaded once.
        if (!player->IsFree()) {
            player->m_fileName.clear();
            player->Unload();
            unloaded = true;
        }
        player->m_nMovieSlot = -1;
        player->m_nMovieId = 0;
        m_slotPlayer[slot] = -1;
    }
    if (unloaded)
        if (zorvik::video::IVideoDriver* driver = gameDriver()) driver->restoreState();
}

void T_SWFManager::RequestAttachScreens() { AttachScreens(); }

// Lets go of the screens whose nodes the current set does not name, or of all of them. A node
// loses its texture and its registration before the slot drops its own references.
void T_SWFManager::ReleaseScreenTargets(bool all) {
    const int32_t* set = CurrentSet();
    const SwfGameHooks& hooks = GetSwfGameHooks();
    for (ScreenSlot& screen : m_screens) {
        bool keep = false;
        if (!all && screen.node && set) {
            const char* name = screen.node->getName();
            for (int s = 0; s < kSwfSetSlots && !keep; ++s) {
                const char* wanted = GetSwfScreenNodeName(set, s);
                keep = wanted && name && std::strcmp(wanted, name) == 0;
            }
        }
        if (keep) continue;
        if (screen.node) {
            setNodeTexture(screen.node, nullptr);
            if (hooks.unregisterNode) hooks.unregisterNode(screen.node);
            screen.node = nullptr;
        }
        screen.target = nullptr;
        screen.texture = nullptr;
        screen.ownTexture = false;
        screen.drawn = false;
    }
    // The slot links are cleared even for screens that were kept; AttachScreens finds those again
    // by their node.
    for (int32_t& entry : m_slotScreen) entry = -1;
}

// Gives each slot that names a scene node a screen to draw into. A node that already has a screen
// keeps it with its texture, and two slots naming the same node share one. A slot whose node or
// movie is missing keeps the link -1 and is left out by Render.
void T_SWFManager::AttachScreens() {
    ReleaseScreenTargets(false);
    const int32_t* set = CurrentSet();
    if (!set) return;
    const SwfGameHooks& hooks = GetSwfGameHooks();
    zorvik::video::IVideoDriver* driver = gameDriver();
    const int32_t model = swf_manager::deviceModel();
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        const char* name = GetSwfScreenNodeName(set, slot);
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (!name || !player) continue;
        zorvik::scene::ISceneNode* node = findNode(name);
        if (!node) continue;
        int32_t k = -1;
        for (int s = 0; s < kPlayerCount && k < 0; ++s)
            if (m_screens[s].node == node) k = s;
        if (k < 0) {
            for (int s = 0; s < kPlayerCount && k < 0; ++s)
                if (!m_screens[s].node) k = s;
            if (k < 0) continue;
            ScreenSlot& screen = m_screens[k];
            const int32_t w = player->GetTargetWidth();
            const int32_t h = player->GetTargetHeight();
            // Render keeps the picture between frames only in a texture of the screen's own, so
            // this has to be false whenever the shared texture is used.
            screen.ownTexture = true;
            screen.drawn = false;
            if (std::strcmp(name, "MenuFlash_Screen_node03") == 0) {
                screen.texture = makeRenderTexture(name, w, h);
            } else if (model != 11 && model != 12 && sDriverType == 1 && !IsHighDetailLevel(false)) {
                // The post effects draw into this one every frame.
                screen.texture = sharedScreenTexture();
                screen.ownTexture = false;
            } else {
                screen.texture = makeRenderTexture("MenuRenderTarget", w, h);
            }
            // The node is not stored on failure, so the screen stays free and a later attach can
            // try again.
            if (!screen.texture || !driver) {
                zorvik::os::Log::writef(3, "T_SWFManager: no render texture for the screen %s", name);
                screen.texture = nullptr;
                continue;
            }
            // The false keeps intrusive_ptr from adding a reference of its own to the new target.
            screen.target = boost::intrusive_ptr<zorvik::video::IRenderTarget>(
                driver->createTextureRenderTarget(screen.texture, 0), false);
            screen.node = node;
            if (hooks.registerNode) hooks.registerNode(node);
            setNodeTexture(node, screen.texture);
        }
        m_slotScreen[slot] = k;
    }
}

void T_SWFManager::ReplaceScreenTexture(const zorvik::video::ITexture* before,
                                        const boost::intrusive_ptr<zorvik::video::ITexture>& after) {
    zorvik::video::IVideoDriver* driver = gameDriver();
    // Free screens have a null texture, so a null "before" would match them all.
    if (!before || !driver) return;
    for (ScreenSlot& screen : m_screens) {
        if (screen.texture.get() != before) continue;
        screen.texture = after;
        // The new texture does not hold the movie's picture yet; this makes Render draw it even if
        // the movie has not changed. With a null replacement the target goes too, and Render
        // passes the screen over.
        screen.drawn = false;
        screen.target = after ? boost::intrusive_ptr<zorvik::video::IRenderTarget>(
                                    driver->createTextureRenderTarget(after, 0), false)
                              : nullptr;
        if (screen.node) setNodeTexture(screen.node, after);
    }
}

void T_SWFManager::FinishLoading() {
    const SwfGameHooks& hooks = GetSwfGameHooks();
    // Acts only when the hook exists and reports 0. The movies shown then receive their set's use
    // states in place of any 99 sent earlier.
    if (hooks.menuCameraIntro && hooks.menuCameraIntro() == 0) ApplyUseStates(true, false);
}

bool T_SWFManager::ExternalPass() const {
    Game* game = Game::GetInstance();
    return game && game->m_bExternalScreenPass;
}

bool T_SWFManager::SecondScreenHud() const {
    Game* game = Game::GetInstance();
    return game && game->m_bSecondScreenHud;
}

// The condition is the one under which DrawsOnScreenPass refuses a code -4 movie, so such a movie
// neither advances nor takes touches while it is not drawn. The two have to stay in step.
bool T_SWFManager::SkipsInUpdate(const T_SWFMovie* player) const {
    return player->m_bCode4 && ExternalPass() && !SecondScreenHud();
}

void T_SWFManager::Update(int32_t dtMs) {
    // Another input in use: the captions take its wording ("Press Return", "Click", "Press A" or
    // the touch one), the movies' own caption script reading them again.
    if (const char* wording = InputWordingSuffix(); wording != m_wording) {
        m_wording = wording;
        for (T_SWFMovie* player : m_players)
            if (player && player->IsLoaded()) player->CallMethod("_root", "qxCaptions", nullptr, 0);
    }
    for (T_SWFMovie* player : m_players)
        if (player->m_bShown && !SkipsInUpdate(player)) SetPlayerViewport(player);
    m_navigator.Step(*this);
    // Runs over players, not slots: a player bound to two slots advances once a frame and takes
    // the touches of the slot in m_nMovieSlot.
    for (T_SWFMovie* player : m_players) {
        if (!player->m_bShown || SkipsInUpdate(player)) continue;
        SetPlayerViewport(player);
        const int32_t slot = player->m_nMovieSlot;
        if (slot >= 0 && slot < kPlayerCount) {
            const int32_t w = player->GetTargetWidth();
            const int32_t h = player->GetTargetHeight();
            auto inside = [w, h](float x, float y) {
                // Coordinates are cut to whole pixels, and the -1 that SetTouch stores for an
                // unmapped point falls outside.
                const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
                return ix >= 0 && ix < w && iy >= 0 && iy < h;
            };
            for (int t = 0; t < kTouchPoints; ++t) {
                TouchRecord& touch = m_touches[slot][t];
                RenderFX::Cursor cursor;
                cursor.angle = 0.f;
                const bool pressed = touch.pressPending;
                // Taken once: a press is handled in the first update after it, whichever branch
                // follows.
                touch.pressPending = false;
                // By now the state already reads as up, so without this branch a quick tap would
                // never reach the movie. It sends the press where it began and the release where
                // it ended.
                if (pressed && touch.state == 0) {
                    // Down and up again since the last frame: the press, then the release.
                    if (inside(touch.pressX, touch.pressY)) {
                        cursor.x = touch.pressX;
                        cursor.y = touch.pressY;
                        cursor.down = 1;
                        player->UpdateCursor(cursor, t);
                        cursor.x = touch.x;
                        cursor.y = touch.y;
                        cursor.down = 0;
                        player->UpdateCursor(cursor, t);
                    }
                    touch.captured = false;
                    continue;
                }
                // A touch belongs to the movie once it starts inside or is dragged inside while
                // down. From then on it is followed even outside: pressed at (10, 10) on a 100 by
                // 50 movie and moved to (120, 10), it is still sent.
                if (touch.state == 1 && ((pressed && inside(touch.pressX, touch.pressY)) ||
                                         (touch.rawX >= 0 && touch.rawX < w && touch.rawY >= 0 && touch.rawY < h)))
                    touch.captured = true;
                if (touch.captured) {
                    cursor.x = touch.x;
                    cursor.y = touch.y;
                    cursor.down = touch.state;
                    player->UpdateCursor(cursor, t);
                }
                // Dropped only after the release was sent above, so the movie does not keep a
                // button held down.
                if (touch.state == 0) touch.captured = false;
            }
        }
        // Comes after the cursors, so the movie's step already sees this frame's touches.
        player->Update(dtMs, 0);
    }
}

// Decides by screen code whether a flat movie belongs to the current pass. Code -2 draws only in
// the external pass. In that pass, -3 is left out when the second-screen hud is on and -4 when it
// is off. Code -1 draws in both passes.
bool T_SWFManager::DrawsOnScreenPass(const T_SWFMovie* player) const {
    const bool external = ExternalPass();
    const bool hud = SecondScreenHud();
    if (player->m_bCode2 && !external) return false;
    if (player->m_bCode3 && external && hud) return false;
    if (player->m_bCode4 && external && !hud) return false;
    return true;
}

bool T_SWFManager::RenderTellsCover(T_SWFMovie* player, swfplayer::render_handler* handler) {
    // A movie that is not shown begins no display and covers nothing.
    const long long displays = swfplayer::get_render_stats().m_frames;
    player->Render();
    return handler && swfplayer::get_render_stats().m_frames != displays && handler->display_covered();
}

// Tells whether a flat movie hides everything behind it. Only movies that covered the screen when
// last checked are drawn again, into a fingerprint instead of the driver. A movie that starts to
// cover is therefore noticed after the next Render, while one that stops is noticed here.
bool T_SWFManager::ScreenCovered() {
    swfplayer::render_handler* handler = swfplayer::get_render_handler();
    if (!handler) return false;
    // The last movie drawn first: one that covers the screen hides the ones before it.
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (!player || !player->m_bShown || !player->m_b2D || !DrawsOnScreenPass(player)) continue;
        // Kept by player index, not by slot, as in Render.
        bool& covers = m_covers[m_slotPlayer[slot]];
        if (!covers) continue;
        if (!handler->begin_fingerprint()) return false;
        SetPlayerViewport(player);
        covers = RenderTellsCover(player, handler);
        handler->end_fingerprint();
        if (covers) return true;
    }
    return false;
}

// Draws one of two passes: with toTargets the movies of 3D screens go into their textures, without
// it the flat ones go onto the screen. Slots run from last to first, so slot 0 is drawn last and
// lies on top; ScreenCovered relies on this order.
void T_SWFManager::Render(bool toTargets) {
    zorvik::video::IVideoDriver* driver = gameDriver();
    swfplayer::render_handler* handler = swfplayer::get_render_handler();
    for (int slot = kPlayerCount - 1; slot >= 0; --slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (!player || !player->m_bShown) continue;
        if (player->m_b2D) {
            if (toTargets || !DrawsOnScreenPass(player)) continue;
            SetPlayerViewport(player);
            m_covers[m_slotPlayer[slot]] = RenderTellsCover(player, handler);
            continue;
        }
        const int32_t index = m_slotScreen[slot];
        if (!toTargets || index < 0 || !m_screens[index].target || !driver) continue;
        ScreenSlot& screen = m_screens[index];
        // From here to the pop there must be no early exit, or the target would stay pushed and
        // batching would stay off.
        driver->pushRenderTarget(screen.target);
        // The movie's quads are drawn unbatched into the screen's texture.
        const bool batching = driver->getOption(zorvik::video::EDO_BATCHING);
        driver->setOption(zorvik::video::EDO_BATCHING, false);
        SetPlayerViewport(player);
        // A screen of its own keeps its picture while the movie draws what it drew last time (the
        // same shapes, texts, places, colours and textures): a display that reaches no driver
        // tells, and only a change is drawn.
        bool draw = true;
        if (screen.ownTexture && handler && handler->begin_fingerprint()) {
            player->Render();
            uint64_t print = handler->end_fingerprint();
            // The player and the movie id are mixed in so that another movie taking over this
            // screen does not pass for the picture already there, even if it draws the same
            // things.
            print ^= (reinterpret_cast<uintptr_t>(player) + static_cast<uint64_t>(player->m_nMovieId)) *
                     0x9E3779B97F4A7C15ULL;
            // The first display after an attach or a texture change is drawn whatever the
            // fingerprint says.
            draw = !screen.drawn || print != screen.print;
            screen.print = print;
            screen.drawn = true;
        }
        if (draw) {
            // Cleared to transparent, and only when drawing: clearing an unchanged screen would
            // wipe the picture it is meant to keep.
            driver->setClearColor(zorvik::video::SColor(0, 0, 0, 0));
            driver->clearBuffers(zorvik::video::ECB_COLOR);
            player->Render();
            ++m_screenDraws;
        }
        driver->setOption(zorvik::video::EDO_BATCHING, batching);
        driver->popRenderTarget();
    }
}

// Turns a screen point into the slot's movie coordinates. Flat movies use the point after rotation
// to the current orientation; 3D screens ask the hook for the texel hit and map it with the node's
// flags. On failure the result is false and both coordinates are -1.
bool T_SWFManager::ScreenToMovie(int32_t slot, int32_t x, int32_t y, float& movieX, float& movieY) {
    movieX = movieY = -1.f;
    T_SWFMovie* player = GetMovieInSlot(slot);
    if (!player) return false;
    if (player->m_b2D) {
        int rx = x, ry = y;
        if (Game* game = Game::GetInstance()) game->RotatePointToOrientation(rx, ry);
        movieX = static_cast<float>(rx);
        movieY = static_cast<float>(ry);
        return true;
    }
    const SwfGameHooks& hooks = GetSwfGameHooks();
    const int32_t screen = m_slotScreen[slot];
    zorvik::scene::ISceneNode* node = screen >= 0 ? m_screens[screen].node : nullptr;
    float u = 0.f, v = 0.f;
    if (!node || !hooks.screenToTexel || !hooks.screenToTexel(node, x, y, u, v)) return false;
    const int32_t flags = GetSwfScreenNodeKind(CurrentSet(), slot);
    MapTexelToMovie(u, v, flags, player->GetTargetWidth(), player->GetTargetHeight(), movieX, movieY);
    return true;
}

// The way back from ScreenToMovie, with one more condition: a 3D screen's node has to be visible.
// When a 3D screen cannot be mapped, x and y keep the caller's values.
bool T_SWFManager::MovieToScreen(int32_t slot, float movieX, float movieY, float& x, float& y) {
    T_SWFMovie* player = GetMovieInSlot(slot);
    if (!player) return false;
    if (player->m_b2D) {
        x = movieX;
        y = movieY;
        if (Game* game = Game::GetInstance()) game->RotatePointFromOrientation(x, y);
        return true;
    }
    const SwfGameHooks& hooks = GetSwfGameHooks();
    const int32_t screen = m_slotScreen[slot];
    zorvik::scene::ISceneNode* node = screen >= 0 ? m_screens[screen].node : nullptr;
    if (!node || !node->isVisible() || !hooks.texelToScreen) return false;
    float u = 0.f, v = 0.f;
    MapMovieToTexel(movieX, movieY, GetSwfScreenNodeKind(CurrentSet(), slot), player->GetTargetWidth(),
                    player->GetTargetHeight(), u, v);
    int32_t sx = 0, sy = 0;
    if (!hooks.texelToScreen(node, u, v, sx, sy)) return false;
    x = static_cast<float>(sx);
    y = static_cast<float>(sy);
    return true;
}

// Stores a touch for each shown movie and leaves the sending to Update. Phase 0 is a press, 1 a
// move and 2 a release; other phases change only the position. One touch is recorded in several
// slots, each with that movie's own coordinates.
void T_SWFManager::SetTouch(int32_t phase, int32_t x, int32_t y, int32_t index) {
    if (index < 0 || index >= kTouchPoints) return;
    for (int slot = 0; slot < kPlayerCount; ++slot) {
        T_SWFMovie* player = GetMovieInSlot(slot);
        if (!player || !player->m_bShown) continue;
        TouchRecord& touch = m_touches[slot][index];
        float fx = -1.f, fy = -1.f;
        if (!ScreenToMovie(slot, x, y, fx, fy)) fx = fy = -1.f;
        touch.rawX = static_cast<int32_t>(fx);
        touch.rawY = static_cast<int32_t>(fy);
        touch.x = fx;
        touch.y = fy;
        if (phase == 0) {
            // The press is remembered apart from the current state and position, so it survives a
            // move or release that arrives before the next Update.
            touch.pressPending = true;
            touch.pressX = fx;
            touch.pressY = fy;
        }
        if (phase == 2)
            touch.state = 0;
        else if (phase == 0 || phase == 1)
            touch.state = 1;
    }
}

void T_SWFManager::SendKeyEvent(int32_t action) {
    RenderFXGame::KeyState state;
    if (action != 0) {
        Game* game = Game::GetInstance();
        const int32_t highest = game ? game->GetHighestKey(KeyState::Pressed) : -1;
        // A highest pressed key of 0 to 3 is sent as 64 to 67, so key 2 goes out as 66; other
        // keys, or none, give 0. With action 0 the movies get an untouched default state instead.
        state.b = highest >= 0 && highest <= 3 ? 64 + highest : 0;
        state.c = action;
    }
    for (T_SWFMovie* player : m_players)
        if (player->m_bShown) player->SendKeyState(state);
}

void T_SWFManager::BroadcastLanguageChange(const char* language) {
    // Going by id through GetMovie reaches a movie once even if its player serves two slots.
    for (int32_t id = 1; id < kSwfMovieCount; ++id)
        if (T_SWFMovie* player = GetMovie(id)) player->SendChangeLanguage(language);
}

void T_SWFManager::UnloadAll() {
    m_navigator.Reset();
    const SwfGameHooks& hooks = GetSwfGameHooks();
    if (hooks.unloadLoadingMovies) hooks.unloadLoadingMovies();
    // Goes over the whole pool, unlike UnloadMovies, so players that no slot points to are
    // unloaded too. The player objects remain for later loads.
    for (int i = 0; i < kPlayerCount; ++i) {
        T_SWFMovie* player = m_players[i];
        player->m_fileName.clear();
        player->Unload();
        player->m_bShown = false;
        player->m_nMovieSlot = -1;
        player->m_nMovieId = 0;
        m_slotPlayer[i] = -1;
    }
    ReleaseScreenTargets(true);
    // Comes last, after the players have unloaded and the screens have let go of their targets.
    // Startup is what initializes RenderFX again.
    RenderFX::Shutdown();
}

// Installs the log, file and font callbacks and then initializes RenderFX with the game's driver.
// The file system and openers are set before Initialize.
void T_SWFManager::Startup() {
    swfplayer::set_log_callback(DiscardFlashLog);
    zorvik::IDevice* device = swf_manager::gameDevice();
    RenderFX::SetFileSystem(device ? device->getFileSystem() : nullptr);
    swfplayer::set_game_file_opener(FlashFileOpen);
    swfplayer::set_font_file_lookup(OpenFlashFontFile);
    RenderFX::InitRecord init;
    init.videoDriver = gameDriver();
    init.bitmapSubstitution = LoadFlashImage;
    init.glyphTextureWidth = 1024;
    init.glyphTextureHeight = 1024;
    init.bitmapCacheWidth = 0;
    init.bitmapCacheHeight = 0;
    init.glyphFlag = 1;
    init.glyphScale = 1.0f;
    RenderFX::Initialize(init);
    // Arrays of the Flash variables go into the player of the loaded movie.
    GetFlashArrayHooks().moviePlayer = [](int32_t movieId) -> swfplayer::player* {
        T_SWFManager* manager = T_SWFManager::FindInstance();
        T_SWFMovie* movie = manager ? manager->GetMovieInSlot(manager->FindSlotOfMovie(movieId)) : nullptr;
        return movie ? movie->GetPlayer() : nullptr;
    };
    const SwfGameHooks& hooks = GetSwfGameHooks();
    if (hooks.resetLoadingScreen) hooks.resetLoadingScreen();
}
