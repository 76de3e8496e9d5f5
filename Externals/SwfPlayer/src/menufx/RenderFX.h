// The menu layer: what the game sees of the Flash player. The static part sets the player up once
// for the process and tears it down; each RenderFX is one menu object that loads one movie into a
// player of its own, advances and draws it, routes up to four controller cursors into it and
// reaches into it by character paths. Main thread only (loading included).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "swfplayer/array.h"
#include "swfplayer/as_value.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/character.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::io {
class IFileSystem;
}

namespace swfplayer {
class player;
class player_context;
class root;
class rt_file;
class sprite_instance;
} // namespace swfplayer

// One event of the cursor code, handed to the listener and then to the character's script handler.
struct RenderFXEvent {
    enum Type {
        FOCUS_IN = 0,
        FOCUS_OUT = 1,
        CLICKED = 2,
        UNUSED = 3,
        PRESS = 4,
        MOVED = 5,
        RELEASE = 6,
        RELEASE_OUTSIDE = 7,
        ROLL_OVER = 8,
        ROLL_OUT = 9,
        DRAG_OVER = 10,
        DRAG_OUT = 11,
    };

    swfplayer::character* character = nullptr;
    const char* name = "";
    int type = 0;
    // Twips in the character's own coordinates.
    float x = 0;
    float y = 0;
    float reserved0 = 0;
    int down = 0;
    float reserved1 = 0;
    int controller = 0;
    // A listener sets it to keep the script handler from running.
    bool handled = false;
    bool reserved2 = false;

    // The script handler of the type, or null.
    static const char* HandlerName(int type);
};

class RenderFXEventListener {
public:
    virtual ~RenderFXEventListener() = default;
    // Every dispatched event, before its script handler.
    virtual void OnEvent(RenderFXEvent& event) = 0;
    // The movie's fscommand calls.
    virtual void OnFSCommand(const char* command, const char* arguments) = 0;
    // Asked before focus-in, release, roll and drag events; false drops the event.
    virtual bool AcceptEvent(RenderFXEvent& event) = 0;
};

class RenderFX {
public:
    static constexpr int CONTROLLER_COUNT = 4;

    // Option flags.
    enum Flags {
        FLAG_KEEP_FOCUS = 0x01,          // a press on nothing keeps the focus; no release-outside
        FLAG_HIT_CURRENT_ROOT = 0x04,    // hit tests start from the root's current movie clip
        FLAG_FOCUS_ON_PRESS = 0x10,      // the focus follows the cursor only when the button goes down
        FLAG_WAIT_CLICK = 0x20,          // a controller with a click animation playing ignores its cursor
        FLAG_NO_ANIMATION = 0x40,        // no frame-label animations, focus events, moves or deferred clicks
        FLAG_FOCUS_FOLLOWS_DRAG = 0x80,  // while held and moving, the focus follows the hit character
    };

    // The fit modes of SetViewportScaled (the root's).
    enum FitMode { FIT_STRETCH = 0, FIT_EXPAND = 1, FIT_SHRINK = 2 };

    // What Initialize reads.
    struct InitRecord {
        zorvik::video::IVideoDriver* videoDriver = nullptr;
        // Supplies the game's own texture for a named bitmap; may be null.
        swfplayer::bitmap_substitution_callback bitmapSubstitution = nullptr;
        int unused = 0;
        int glyphTextureWidth = 1024;
        int glyphTextureHeight = 1024;
        // Both above 0: the bitmap glyph provider gets a cache of this size.
        int bitmapCacheWidth = 0;
        int bitmapCacheHeight = 0;
        unsigned char glyphFlag = 1;
        float glyphScale = 1.0f;
    };

    // One cursor sample of a controller.
    struct Cursor {
        float x = 0;      // screen pixels
        float y = 0;
        float angle = 0;  // rotation of the controller's cursor clip, radians
        int down = 0;     // non-zero while the touch or button is down
    };

    struct Controller {
        Cursor cursor;
        swfplayer::smart_ptr<swfplayer::character> focus;
        swfplayer::smart_ptr<swfplayer::character> hover;
        // A clip that follows the cursor; the game places it here.
        swfplayer::smart_ptr<swfplayer::character> cursorClip;
        // Its click animation is playing; Update reports the click when it stops.
        swfplayer::smart_ptr<swfplayer::character> clicked;
        swfplayer::smart_ptr<swfplayer::character> pressed;
        bool enabled = true;

        // Releases the five references; the cursor and the enabled flag stay.
        void Clear();
    };

    // Static part. Returns the shared context, made on the first call.
    static swfplayer::player_context* Initialize(const InitRecord& init);
    // Frees the shared context and the render handler and empties every process-wide table, so
    // that a later Initialize starts clean. Players still alive are detached from the context.
    static void Shutdown();
    // Empties every text field of every owned movie and drops the loaded fonts (language change).
    static void ClearFonts(swfplayer::player_context* context = nullptr);
    static swfplayer::player_context* CreateContext(const InitRecord& init);
    static swfplayer::player_context* GetContext();
    // The engine file system movies and font files are read through (the game sets it before
    // Initialize); without one, files are opened from the local disk. Initialize installs this
    // as the player's engine-file opener unless the game installed its own.
    static void SetFileSystem(zorvik::io::IFileSystem* fileSystem);
    static void LogHandler(bool isError, const char* text);
    static void FSCommandHandler(swfplayer::character* movie, const char* command, const char* arguments);
    // Opens the path for reading through the engine-file opener (the game's, or the layer's own).
    static swfplayer::rt_file* OpenFile(const char* path);

    RenderFX();
    virtual ~RenderFX();
    RenderFX(const RenderFX&) = delete;
    RenderFX& operator=(const RenderFX&) = delete;

    // The root movie clip, or null (logged) when the movie cannot be loaded or there is no
    // context; the object is then empty.
    virtual swfplayer::sprite_instance* Load(const char* path, swfplayer::player_context* context = nullptr);
    virtual void Unload();
    // Advances the movie by the frame time and reports the clicks whose animation has ended.
    virtual void Update(int deltaMs, int catchUp);
    virtual void UpdateCursor(const Cursor& cursor, int index);

    void Render();
    void SetViewport(int x, int y, int width, int height);
    void SetViewportScaled(int x, int y, int width, int height, int fitMode);
    swfplayer::root* GetRoot() const { return m_root.get_ptr(); }
    swfplayer::sprite_instance* GetRootMovie() const;
    swfplayer::player* GetPlayer() const { return m_player.get_ptr(); }
    const char* GetFileName() const { return m_fileName.c_str(); }
    bool IsLoaded() const { return m_root != nullptr; }

    void SetFlags(int flags) { m_flags = flags; }
    int GetFlags() const { return m_flags; }
    void SetListener(RenderFXEventListener* listener) { m_listener = listener; }
    RenderFXEventListener* GetListener() const { return m_listener; }
    void SetTextOnTop(bool on);

    void SetControllerEnabled(int index, bool enabled);
    Controller& GetController(int index);

    // Dotted paths, each name searched breadth-first below the previous match (case-sensitive).
    swfplayer::character* FindCharacter(const char* path);
    swfplayer::character* FindCharacterFrom(const char* path, swfplayer::character* start);
    // Filter bits: 1 skips invisible subtrees, 2 disabled clips' subtrees, 4 unnamed characters.
    enum FindFilter { FILTER_VISIBLE = 1, FILTER_ENABLED = 2, FILTER_NAMED = 4 };
    // The characters under the clip whose names contain the pattern (null: all), parents first;
    // valid until the next collection.
    const swfplayer::array<swfplayer::character*>& FindCharacters(swfplayer::character* clip, const char* pattern,
                                                                  int filter);

    // True when the character is (or sits in) a movie clip; a missing method is not an error.
    bool InvokeMethod(swfplayer::character* ch, const char* method, const swfplayer::as_value* args, int count);
    bool InvokeMethodForText(swfplayer::character* ch, const char* method, const swfplayer::as_value* args, int count,
                             std::string& result);
    bool CallMethod(const char* path, const char* method, const swfplayer::as_value* args, int count);
    // As CallMethod, with the method's result as text (a boolean reads "true" or "false").
    bool CallMethodForText(const char* path, const char* method, const swfplayer::as_value* args, int count,
                           std::string& result);
    bool GotoFrame(swfplayer::character* ch, const char* label, bool play);
    bool GotoAndPlay(swfplayer::character* ch, const char* label) { return GotoFrame(ch, label, true); }
    void SetCharacterText(swfplayer::character* ch, const char* text, bool html);
    void SetText(const char* path, const char* text, bool html);
    // Pixels; scale and rotation stay.
    void SetPosition(swfplayer::character* ch, int x, int y);
    void SetAlpha(const char* path, float alpha);
    float GetAlpha(swfplayer::character* ch) const;
    bool SetCharacterDisplayCallback(swfplayer::character* ch, swfplayer::display_callback callback, void* user);
    bool SetDisplayCallback(const char* path, swfplayer::display_callback callback, void* user);
    // Renders every glyph of the text fields under the clip (null: the whole movie) into the caches.
    bool PreloadGlyphs(swfplayer::character* clip);

    // Cursor code.
    void SetFocus(swfplayer::character* target, int index);
    void DispatchEvent(RenderFXEvent& event);
    bool IsActive(swfplayer::character* ch) const;

    // Keys and pads, the desktop form of a touch. The topmost character under the screen point,
    // as the cursor's hit test finds it; null for none or nothing loaded.
    swfplayer::character* HitTest(float x, float y);
    // Stage pixels to screen pixels in place (the inverse of the root's mapping); false when
    // nothing is loaded or the mapping has no inverse.
    bool StageToScreen(float& x, float& y) const;
    // The character's bound in stage pixels; false for a null character or one without area.
    static bool GetStageBounds(swfplayer::character* ch, float& x0, float& y0, float& x1, float& y1);
    // The events a tap on the character sends: the controller's cursor goes down and comes up at
    // the character's centre within one call, with the character taken as the one hit. False
    // (nothing sent) for a null character, one without area, a controller held down or an empty
    // object.
    bool TapCharacter(swfplayer::character* ch, int index);
    // Draws the character in its roll-over state: its "focus_in" frame when it has one ("focus_out"
    // when the highlight leaves it), else lit (its colour raised by kHighlightLift). Null clears.
    // One character of the object at a time; unloading forgets it.
    void SetHighlight(swfplayer::character* ch);
    swfplayer::character* GetHighlight() const { return m_highlight.get_ptr(); }
    static constexpr float kHighlightLift = 96.0f;
    // Moves on at every Unload.
    unsigned GetMovieSerial() const { return m_movieSerial; }

protected:
    struct SearchEntry {
        swfplayer::character* character;
        const char* path;
    };

    swfplayer::character* SearchFrom(const char* path, swfplayer::character* start);
    void CollectCharacters(swfplayer::character* ch, const char* pattern, int filter);
    bool ValidController(int index, const char* what) const;
    RenderFXEvent MakeEvent(swfplayer::character* ch, int type, int index, bool withPosition, int down) const;
    bool Accept(RenderFXEvent& event);
    void ClearControllers();

    swfplayer::array<swfplayer::character*> m_results;
    swfplayer::array<int> m_levels;
    swfplayer::array<SearchEntry> m_queue;
    // FindCharacter's finds by the display lists' search, kept while no display list changes.
    struct FoundEntry {
        swfplayer::character* character = nullptr;
        uint64_t generation = 0;
        swfplayer::character* from = nullptr;
        swfplayer::character* rootClip = nullptr;
    };
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    std::unordered_map<std::string, FoundEntry, PathHash, std::equal_to<>> m_found;
    static constexpr std::size_t kFoundLimit = 512;
    swfplayer::smart_ptr<swfplayer::player> m_player;
    swfplayer::smart_ptr<swfplayer::root> m_root;
    swfplayer::sprite_instance* m_rootMovie = nullptr;
    swfplayer::rt_string m_fileName;
    Controller m_controllers[CONTROLLER_COUNT];
    int m_flags = 0;
    RenderFXEventListener* m_listener = nullptr;
    // Moves on at every Unload (and so at every Load): a call that sees it change stops touching
    // the movie it started with.
    unsigned m_movieSerial = 0;
    // While TapCharacter runs: the character the cursor hits.
    swfplayer::smart_ptr<swfplayer::character> m_forcedHit;
    // The highlighted character; lit (not labelled) it had m_unlit before and shows m_lit.
    swfplayer::smart_ptr<swfplayer::character> m_highlight;
    bool m_highlightLabelled = false;
    swfplayer::cxform m_unlit;
    swfplayer::cxform m_lit;
};
