// The menu movies of the game states: six players loading the movies each state's movie set
// lists, drawing them on the device screen, on the external display or into textures on the
// screen nodes of the menu scene, passing them touches, keys and the mouse's hover (the keys'
// focus: MenuNavigator), and calling their ActionScript.
// Starts the Flash player at game start and shuts it down at exit. Main thread only; movies load
// synchronously.
#pragma once

#include "core/Singleton.h"
#include "menus/MenuNavigator.h"
#include "menus/T_SWFMovie.h"

#include "swfplayer/as_value.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace swfplayer {
class render_handler;
}
namespace zorvik::io {
class IReadFile;
}
namespace zorvik::scene {
class ISceneNode;
}
namespace zorvik::video {
class IRenderTarget;
class ITexture;
class IVideoDriver;
} // namespace zorvik::video

// What the movie manager asks of the rest of the game; the shell and the other areas install the
// entries they own. Unset entries: no external display, no race load, no multiplayer track, no
// menu camera, scene nodes looked up by name in the game's scene manager, a touch on a screen
// node missing it, no HUD layout capture.
struct SwfGameHooks {
    std::function<bool()> externalDisplay;
    // The loading screen is loading a race's movie.
    std::function<bool()> raceLoading;
    // The multiplayer session's track index while a session runs, else -1.
    std::function<int32_t()> multiplayerTrack;
    // -1 no menu camera, 1 its intro move is running, 0 it has finished.
    std::function<int32_t()> menuCameraIntro;
    std::function<void()> resetLoadingScreen;
    std::function<void()> unloadLoadingMovies;
    std::function<void(T_SWFMovie* hud)> captureHudLayout;

    std::function<zorvik::scene::ISceneNode*(const char* name)> findNode;
    std::function<void(zorvik::scene::ISceneNode*)> registerNode;
    std::function<void(zorvik::scene::ISceneNode*)> unregisterNode;
    // The texture coordinates a screen point hits on the node's mesh; false for a miss.
    std::function<bool(zorvik::scene::ISceneNode*, int32_t x, int32_t y, float& u, float& v)> screenToTexel;
    // The other way: the screen point showing the texture coordinates; false when none does.
    std::function<bool(zorvik::scene::ISceneNode*, float u, float v, int32_t& x, int32_t& y)> texelToScreen;
    // Sets (or, with null, clears) the texture of the node's material.
    std::function<void(zorvik::scene::ISceneNode*, const boost::intrusive_ptr<zorvik::video::ITexture>&)>
        setNodeTexture;
};
SwfGameHooks& GetSwfGameHooks();
void ResetSwfGameHooks();

// The screen point mapped into a movie of width × height through texture coordinates and a screen
// node's mapping flags (bit 0 swaps the axes, bit 1 mirrors the horizontal, bit 2 the vertical).
void MapTexelToMovie(float u, float v, int32_t flags, int32_t width, int32_t height, float& x, float& y);
// Its inverse: a movie point back to the texture coordinates.
void MapMovieToTexel(float x, float y, int32_t flags, int32_t width, int32_t height, float& u, float& v);

class T_SWFManager : public Singleton<T_SWFManager> {
public:
    static constexpr int kPlayerCount = 6;
    static constexpr int kTouchPoints = 4;

    // The cursor record of one touch point of a movie slot.
    struct TouchRecord {
        float x = -1.f;
        float y = -1.f;
        int32_t state = 0;
        int32_t rawX = -1;
        int32_t rawY = -1;
        bool captured = false;
        // A touch went down since the last Update, here: the movie gets its press even when it
        // came up again before that Update (a tap whose press and release arrive together).
        bool pressPending = false;
        float pressX = -1.f;
        float pressY = -1.f;
    };

    T_SWFManager();
    ~T_SWFManager() override;
    T_SWFManager(const T_SWFManager&) = delete;
    T_SWFManager& operator=(const T_SWFManager&) = delete;

    // Null for ids outside 1..32 and ids no loaded movie has.
    T_SWFMovie* GetMovie(int32_t movieId);
    T_SWFMovie* GetMovieInSlot(int32_t slot);
    int32_t FindSlotOfMovie(int32_t movieId);
    // 0 when no loaded movie has the id.
    int32_t CallMethod(int32_t movieId, const char* path, const char* method, const swfplayer::as_value* args,
                       int32_t count);
    // As CallMethod, with the method's result as text; false when no loaded movie has the id.
    bool CallMethodForResult(int32_t movieId, const char* path, const char* method, const swfplayer::as_value* args,
                             int32_t count, std::string& result);
    int32_t SetUseState(int32_t movieId, int32_t controller, int32_t value);
    int32_t RefreshFlashData(int32_t movieId, int32_t controller);
    void ApplyUseStates(bool force, bool includeUnshown);

    void LoadMovies();
    void UnloadMovies(bool all);
    // The shown set's movies that have a tablet variant load again in the current layout's
    // variant (ScreenLayout.h) when the loaded one is the other; the use states are applied
    // again. True when a movie was reloaded.
    bool ReloadForLayout();
    void RequestAttachScreens();
    void AttachScreens();
    void ReleaseScreenTargets(bool all);
    // The 3D screens drawn into the texture before (the post effects' colour texture, made again
    // for a new screen size) draw into the one after.
    void ReplaceScreenTexture(const zorvik::video::ITexture* before,
                              const boost::intrusive_ptr<zorvik::video::ITexture>& after);
    void FinishLoading();
    void Update(int32_t dtMs);
    void Render(bool toTargets);
    // A movie the device screen's pass draws covers the screen whole with an opaque rectangle: it
    // did at its last drawing and does again now (a display that reaches no driver tells), so
    // nothing drawn before it this frame (the scene, the 3D screens, the movies under it) shows.
    bool ScreenCovered();
    void SetTouch(int32_t phase, int32_t x, int32_t y, int32_t index);
    void SendKeyEvent(int32_t action);
    // The menus' keys and the mouse's hover, applied at the next Update before the touches.
    void QueueMenuKey(MenuKey key) { m_navigator.QueueKey(key); }
    void SetHover(int32_t x, int32_t y) { m_navigator.Hover(x, y); }
    MenuNavigator& GetNavigator() { return m_navigator; }
    // A device screen point in the pixels of the movie in the slot: turned to the interface
    // orientation for a 2D movie, through its node for a screen-node movie. False when the slot
    // shows no movie or the point misses its screen.
    bool ScreenToMovie(int32_t slot, int32_t x, int32_t y, float& movieX, float& movieY);
    // The other way; false when the slot's movie is not on the device screen.
    bool MovieToScreen(int32_t slot, float movieX, float movieY, float& x, float& y);
    void BroadcastLanguageChange(const char* language);
    void UnloadAll();
    void Startup();
    static void EmptyHook() {}

    // The movie set of the current state; tests set their own.
    void SetMovieSetSource(std::function<int32_t()> source) { m_setSource = std::move(source); }
    // A set row in the tables' layout (six movie ids, six use states, six screen codes) used in
    // place of the current state's set, for sets the tables do not list; null: the state's set.
    // The row must outlive its use.
    void SetMovieSetRow(const int32_t* row) { m_setRow = row; }
    int32_t GetCurrentMovieSet() const;

    T_SWFMovie* GetPlayer(int index) { return index >= 0 && index < kPlayerCount ? m_players[index] : nullptr; }
    int32_t GetSlotPlayer(int32_t slot) const { return slot >= 0 && slot < kPlayerCount ? m_slotPlayer[slot] : -1; }
    int32_t GetSlotScreen(int32_t slot) const { return slot >= 0 && slot < kPlayerCount ? m_slotScreen[slot] : -1; }
    zorvik::scene::ISceneNode* GetScreenNode(int32_t screen) const;
    zorvik::video::ITexture* GetScreenTexture(int32_t screen) const;
    // Times a 3D screen's texture was drawn (a screen whose movie drew the same as at its last
    // drawing keeps its texture).
    int64_t GetScreenDrawCount() const { return m_screenDraws; }
    const TouchRecord& GetTouch(int32_t slot, int32_t point) const { return m_touches[slot][point]; }

private:
    struct ScreenSlot {
        boost::intrusive_ptr<zorvik::video::IRenderTarget> target;
        zorvik::scene::ISceneNode* node = nullptr;
        boost::intrusive_ptr<zorvik::video::ITexture> texture;
        // The texture is the screen's own: nothing else draws into it, so what was drawn stays.
        bool ownTexture = false;
        // The texture holds the picture whose drawing fingerprint is `print`.
        bool drawn = false;
        uint64_t print = 0;
    };

    const int32_t* CurrentSet() const;
    void SetPlayerViewport(T_SWFMovie* player);
    void BindPlayer(T_SWFMovie* player, int32_t playerIndex, int32_t slot, const int32_t* set);
    bool ExternalPass() const;
    bool SecondScreenHud() const;
    bool SkipsInUpdate(const T_SWFMovie* player) const;
    // The 2D movie is drawn on this pass of Render(false).
    bool DrawsOnScreenPass(const T_SWFMovie* player) const;
    // Displays the movie; true when the display covered its whole frame (display_covered).
    bool RenderTellsCover(T_SWFMovie* player, swfplayer::render_handler* handler);

    int32_t m_slotPlayer[kPlayerCount];
    T_SWFMovie* m_players[kPlayerCount];
    int32_t m_slotScreen[kPlayerCount];
    ScreenSlot m_screens[kPlayerCount];
    TouchRecord m_touches[kPlayerCount][kTouchPoints];
    std::function<int32_t()> m_setSource;
    const int32_t* m_setRow = nullptr;
    MenuNavigator m_navigator;
    // The input wording the captions were last laid out with (core/InputKind.h).
    const char* m_wording = nullptr;
    int64_t m_screenDraws = 0;
    // By player: its last drawing on the screen covered it (display_covered).
    bool m_covers[kPlayerCount] = {};
};

// The player hooks the movie manager installs at start-up (also used directly by tests).
// The font file of a device font: the first row matching face and style; on Japanese, Chinese
// and Korean the row of the language's face; otherwise the language's default row.
bool OpenFlashFontFile(const char* face, bool bold, bool italic, char* path, int pathSize);
// The language's default font row: 1 for 6, 2 for 8, 3 for 9, else 0.
int32_t GetDefaultFlashFont(int32_t language);
// The font table: face, file, bold, italic.
struct FlashFontRow {
    const char* face;
    const char* file;
    bool bold;
    bool italic;
};
constexpr int kFlashFontCount = 6;
extern const FlashFontRow kFlashFontTable[kFlashFontCount];
// What the image names depend on.
struct FlashImageContext {
    int32_t model = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t language = 0;
    std::string languageName;
    // A race's loading screen is being loaded; its track's base name.
    bool raceLoading = false;
    std::string trackBase;
};
FlashImageContext CurrentFlashImageContext();
// The file name tried for an image a movie names; empty for a refused name (a path separator or
// ".."), logged.
std::string ChooseFlashImageName(const char* name, const FlashImageContext& context);
std::string ChooseFlashImageName(const char* name);
// The engine texture for an image a movie names, or null; the texture manager keeps it.
zorvik::video::ITexture* LoadFlashImage(const char* name, int width, int height);
// Opens a file the player asks for through the game's engine file system.
zorvik::io::IReadFile* FlashFileOpen(const char* path);
void DiscardFlashLog(bool isError, const char* text);
