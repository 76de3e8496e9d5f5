/*
 * Runs the game's menu movies. The static part sets up and takes down one process-wide context,
 * render handler and set of callbacks; each object then holds one player with its movie. Load
 * needs a context, from Initialize or from the caller, and Update and Render then carry the movie
 * forward until Unload drops it. The lookups turn a dotted path into a character, which the calls
 * for methods, texts, positions and colours act on. Scripts can unload the movie in the middle of
 * a call, so Update compares m_movieSerial before it goes on, and smart pointers keep the player
 * alive until the call returns.
 */
#include "menufx/RenderFX.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/bitmap_font.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/rt_shared_lib.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/standard_properties.h"
#include "swfplayer/string_table.h"
#include "swfplayer/tag_loader.h"

#include "IFileSystem.h"
#include "IReadFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace swfplayer;

namespace {

// Holds one reference, taken in Initialize and dropped in Shutdown.
player_context* s_context = nullptr;
// Borrowed: nothing here frees it. Shutdown leaves it set, so it also serves the next Initialize.
zorvik::io::IFileSystem* s_fileSystem = nullptr;
// The render handler Initialize made on the game's driver.
render_handler* s_handler = nullptr;
// Initialize installed openEngineFile as the player's engine-file opener (the game had none).
bool s_ownsEngineOpener = false;

// Keeps NaN and infinity out of the matrices and colour transforms.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Movies and font files: through the file system the game set, else from the local disk.
zorvik::io::IReadFile* openEngineFile(const char* path) {
    if (!path) return nullptr;
    if (s_fileSystem) return s_fileSystem->createAndOpenFile(path);
    return zorvik::io::createReadFile(path);
}

// abort need not flush the streams, so the message is flushed before it.
[[noreturn]] void fail(const char* assertion) {
    std::fprintf(stderr, "menufx: assertion failed: %s\n", assertion);
    std::fflush(stderr);
    std::abort();
}

} // namespace

// The enabled flag is left as it is, so a controller that was switched off stays off when another
// movie is loaded.
void RenderFX::Controller::Clear() {
    focus = nullptr;
    hover = nullptr;
    cursorClip = nullptr;
    clicked = nullptr;
    pressed = nullptr;
}

// ---- static part ----

void RenderFX::SetFileSystem(zorvik::io::IFileSystem* fileSystem) { s_fileSystem = fileSystem; }

player_context* RenderFX::GetContext() { return s_context; }

// A second call returns the existing context, ignores its record and takes no further reference,
// so a single Shutdown ends the layer however often this was called.
player_context* RenderFX::Initialize(const InitRecord& init) {
    if (s_context) return s_context;
    if (!rt_types_validate()) fail("swfplayer::rt_types_validate()");
    register_file_opener_callback(OpenFile);
    // The glyph providers open their font files through the same files as the movies.
    if (!get_game_file_opener()) {
        set_game_file_opener(openEngineFile);
        s_ownsEngineOpener = true;
    }
    register_fscommand_callback(FSCommandHandler);
    // The verbose setting is read at this moment: switching it on later does not install
    // LogHandler.
    if (get_verbose_output()) set_log_callback(LogHandler);
    // Headless (no driver): nothing draws, so no render handler is made.
    if (init.videoDriver) {
        render_handler_zorvik* handler = create_render_handler_zorvik(init.videoDriver);
        s_handler = handler;
        set_render_handler(handler);
        handler->reserved_40();
        handler->reserved_33(true);
    }
    if (init.bitmapSubstitution) set_bitmap_substitution_callback(init.bitmapSubstitution);
    register_builtin_methods();
    s_context = CreateContext(init);
    // This is the reference that s_context stands for; CreateContext takes none itself.
    s_context->add_ref();
    return s_context;
}

player_context* RenderFX::CreateContext(const InitRecord& init) {
    player_context* context = new player_context;
    freetype_provider* truetype = new freetype_provider(init.glyphTextureWidth, init.glyphTextureHeight);
    truetype->m_scale = init.glyphScale;
    // The cache needs both sizes: 256 by 0 counts as no cache, and the provider then gets 0 and 0.
    const bool cache = init.bitmapCacheWidth > 0 && init.bitmapCacheHeight > 0;
    bitmap_glyph_provider* bitmaps =
        new bitmap_glyph_provider(cache ? init.bitmapCacheWidth : 0, cache ? init.bitmapCacheHeight : 0,
                                  init.glyphFlag != 0);
    context->set_glyph_provider(truetype);
    context->set_bitmap_glyph_provider(bitmaps);
    context->set_video_driver(init.videoDriver);
    return context;
}

// Works without a context too: that part is skipped and the callbacks and tables are still
// cleared. Callbacks that others may have replaced are compared first, so only the ones installed
// here are taken out.
void RenderFX::Shutdown() {
    if (s_context) {
        // Players that outlive the context must never reach it again.
        const array<player*> players = s_context->get_players();
        // The loop runs over a copy of the list, so a change to the context's own list while
        // players detach does not disturb it.
        for (player* p : players) p->detach_context();
        player_context* context = s_context;
        // Cleared before the reference is dropped, so code that runs while the context is
        // destroyed gets null from GetContext instead of a dying object.
        s_context = nullptr;
        context->drop_ref();
    }
    // A handler someone else installed is theirs to free.
    if (s_handler) {
        // Unhooked before the delete, or the player would keep a pointer to freed memory. When
        // another handler has taken its place, that one stays installed and only ours is deleted.
        if (get_render_handler() == s_handler) set_render_handler(nullptr);
        delete s_handler;
        s_handler = nullptr;
    }
    clear_tag_loaders();
    release_extension_libraries();
    event_id::clear_function_names();
    register_file_opener_callback(nullptr);
    // An opener the game has set since then stays in place.
    if (s_ownsEngineOpener && get_game_file_opener() == openEngineFile) set_game_file_opener(nullptr);
    s_ownsEngineOpener = false;
    register_fscommand_callback(nullptr);
    set_bitmap_substitution_callback(nullptr);
    if (get_log_callback() == LogHandler) set_log_callback(standard_log_handler);
    clear_standard_properties();
    // The built-in method tables and the string table refill when the menus start again.
    clear_method_tables();
}

// A null context means the process-wide one. The edit texts reached from the owned root movies are
// emptied before the faces and cached glyphs go, so the menus have to set their texts again
// afterwards.
void RenderFX::ClearFonts(player_context* context) {
    if (!context) context = s_context;
    if (!context) {
        log_error("menufx: ClearFonts without a context\n");
        return;
    }
    const array<player*> players = context->get_players();
    for (player* p : players) {
        // Players no menu object owns (a movie a script loaded, a test's own) keep their texts.
        RenderFX* owner = p ? p->get_owner() : nullptr;
        if (!owner || !owner->GetRootMovie()) continue;
        // A copy, because FindCharacters returns the owner's reused result array, which the next
        // search overwrites.
        const array<character*> found = owner->FindCharacters(owner->GetRootMovie(), nullptr, 0);
        for (character* ch : found)
            if (ch->is(AS_EDIT_TEXT)) static_cast<edit_text_character*>(ch)->set_text_value(rt_string(""), false);
    }
    // A missing provider, or one of another type, fails the cast and is left alone.
    if (auto* truetype = dynamic_cast<freetype_provider*>(context->get_glyph_provider())) {
        truetype->clear_faces();
        if (truetype->get_cache()) truetype->get_cache()->reset();
    }
    if (auto* bitmaps = dynamic_cast<bitmap_glyph_provider*>(context->get_bitmap_glyph_provider())) {
        bitmaps->clear_fonts();
        if (bitmaps->get_cache()) bitmaps->get_cache()->reset();
    }
}

// An error goes to both standard output and standard error, other text to standard output only.
// The verbose setting is tested on each call, so switching it off silences a handler that is
// already installed.
void RenderFX::LogHandler(bool isError, const char* text) {
    if (!text || !get_verbose_output()) return;
    const std::size_t n = std::strlen(text);
    // A missing line end is added, so an empty text prints a bare line.
    const bool ended = n > 0 && text[n - 1] == '\n';
    for (std::FILE* stream : {stdout, isError ? stderr : nullptr}) {
        if (!stream) continue;
        std::fputs(text, stream);
        if (!ended) std::fputc('\n', stream);
        std::fflush(stream);
    }
}

// The way back from a script to the menu object goes from the character to its player to the
// player's owner. Unload clears the owner, so commands from a player that outlives its movie end
// here. The listener gets empty texts in place of null ones.
void RenderFX::FSCommandHandler(character* movie, const char* command, const char* arguments) {
    player* p = movie ? movie->get_player() : nullptr;
    RenderFX* owner = p ? p->get_owner() : nullptr;
    if (!owner || !owner->m_listener) return;
    owner->m_listener->OnFSCommand(command ? command : "", arguments ? arguments : "");
}

rt_file* RenderFX::OpenFile(const char* path) {
    if (!path) return nullptr;
    // Read again for each file, so an opener that the game sets later applies from the next file
    // on.
    const game_file_opener opener = get_game_file_opener();
    zorvik::io::IReadFile* file = opener ? opener(path) : openEngineFile(path);
    if (!file) return nullptr;
    return new rt_file(file);
}

// ---- per object ----

RenderFX::RenderFX() = default;

// A destructor does not reach a derived class's override, hence the qualified call; a class that
// overrides Unload has to run its own version in its own destructor.
RenderFX::~RenderFX() {
    RenderFX::Unload();
    ClearControllers();
    m_root = nullptr;
    m_player = nullptr;
}

void RenderFX::ClearControllers() {
    for (Controller& c : m_controllers) c.Clear();
}

// The old movie is unloaded before anything is checked, so a failed Load leaves the object without
// a movie and not with the previous one.
sprite_instance* RenderFX::Load(const char* path, player_context* context) {
    if (!context) context = s_context;
    RenderFX::Unload();
    if (!path) {
        log_error("menufx: Load without a path\n");
        return nullptr;
    }
    m_fileName = path;
    if (!context) {
        log_error("menufx: can't load %s: the menu layer is not initialised\n", path);
        return nullptr;
    }
    m_player = new player(context);
    // Set before the file is loaded, so anything that runs during the load can already find this
    // object through the player.
    m_player->set_owner(this);
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* sep = slash > backslash ? slash : backslash;
    if (sep) {
        // The separator stays in the directory: "menus/main.swf" gives "menus/". A path without a
        // separator sets no working directory.
        const std::string dir(path, static_cast<std::size_t>(sep - path + 1));
        m_player->set_working_directory(dir.c_str());
    }
    m_root = m_player->load_file(path);
    const auto* def = m_root ? dynamic_cast<const movie_def_impl*>(m_root->get_movie_definition()) : nullptr;
    // A file that opened but has no movie header is treated as a failed load. A definition of
    // another type cannot be asked and passes.
    if (m_root && def && !def->has_movie_header()) m_root = nullptr;
    if (!m_root) {
        log_error("menufx: can't load the movie %s\n", path);
        m_player->set_owner(nullptr);
        m_player = nullptr;
        return nullptr;
    }
    m_rootMovie = m_root->root_clip();
    return m_rootMovie;
}

// Also runs at the start of each Load and when nothing is loaded, so every step has to cope with
// null members.
void RenderFX::Unload() {
    // Tells an Update further up the call stack that its movie is gone, even if a new one has been
    // loaded by the time it looks.
    m_movieSerial++;
    if (render_handler* handler = get_render_handler()) handler->release_resources();
    ClearControllers();
    // The movie goes: its characters need no colours back.
    m_highlight = nullptr;
    m_forcedHit = nullptr;
    m_root = nullptr;
    if (m_player) {
        // Update or InvokeMethodForText may still hold the player; without an owner it no longer
        // leads back to this object.
        m_player->set_owner(nullptr);
        m_player = nullptr;
    }
    m_fileName = "";
    m_rootMovie = nullptr;
    // The remembered lookups point into the movie that has just gone.
    m_found.clear();
}

sprite_instance* RenderFX::GetRootMovie() const { return m_root ? m_root->root_clip() : nullptr; }

void RenderFX::Update(int deltaMs, int catchUp) {
    // Scripts may unload this object through the game's natives: the player outlives the call.
    smart_ptr<player> keep(m_player);
    // Both Unload and Load change the serial, so a different value later means that the
    // controllers no longer belong to the movie this call began with.
    const unsigned serial = m_movieSerial;
    if (m_player) {
        // Held for the length of the call, since a script may make the player let go of this root
        // while it advances. The step is passed in seconds: 34 ms becomes 0.034.
        smart_ptr<root> current(m_player->get_root());
        if (current) current->advance(static_cast<float>(deltaMs) / 1000.0f, catchUp != 0);
    }
    // With FLAG_NO_ANIMATION the movie still advances, but the waiting clicks below are not
    // reported.
    if ((m_flags & FLAG_NO_ANIMATION) || serial != m_movieSerial) return;
    for (int i = 0; i < CONTROLLER_COUNT; i++) {
        Controller& c = m_controllers[i];
        // Play state 1 is stopped, as in GotoFrame. A clip that is still playing keeps its click
        // waiting for a later Update.
        if (!c.clicked || c.clicked->get_play_state() != 1) continue;
        smart_ptr<character> clicked(c.clicked);
        // Emptied before the event goes out, so the click is reported once and a handler may store
        // a new one. The smart pointer above keeps the character alive meanwhile.
        m_controllers[i].clicked = nullptr;
        RenderFXEvent event = MakeEvent(clicked.get_ptr(), RenderFXEvent::CLICKED, i, false, 0);
        DispatchEvent(event);
        // The handler may have unloaded the movie, and the remaining controllers would then belong
        // to another one or to none.
        if (serial != m_movieSerial) return;
    }
}

void RenderFX::Render() {
    // Draws the root that the player has now, as Update does, and not the m_root that Load stored.
    root* current = m_player ? m_player->get_root() : nullptr;
    if (current) current->display();
}

void RenderFX::SetViewport(int x, int y, int width, int height) {
    // Handed straight to the current root and not kept here, so a call before Load has no effect
    // and a new movie needs its viewport set again.
    if (root* current = m_player ? m_player->get_root() : nullptr) current->set_display_viewport(x, y, width, height);
}

void RenderFX::SetViewportScaled(int x, int y, int width, int height, int fitMode) {
    if (root* current = m_player ? m_player->get_root() : nullptr)
        current->set_display_viewport_fit(x, y, width, height, fitMode);
}

void RenderFX::SetTextOnTop(bool on) {
    if (m_root) m_root->set_text_on_top(on);
}

// For callers that can simply skip a bad index. GetController has to return a reference and so
// ends the process instead.
bool RenderFX::ValidController(int index, const char* what) const {
    if (index >= 0 && index < CONTROLLER_COUNT) return true;
    log_error("menufx: %s: controllerID >= 0 && controllerID < CONTROLLER_COUNT fails for %d\n", what, index);
    return false;
}

void RenderFX::SetControllerEnabled(int index, bool enabled) {
    if (ValidController(index, "SetControllerEnabled")) m_controllers[index].enabled = enabled;
}

RenderFX::Controller& RenderFX::GetController(int index) {
    if (index < 0 || index >= CONTROLLER_COUNT) fail("controllerID >= 0 && controllerID < CONTROLLER_COUNT");
    return m_controllers[index];
}

// ---- lookups ----

character* RenderFX::SearchFrom(const char* path, character* start) {
    // Searches level by level, so the match nearest to start wins. m_queue keeps the entries of
    // all levels, m_levels the index where each level begins, and each entry carries the part of
    // the path still to be matched. For "panel.ok", a clip named panel hands "ok" to its children,
    // while other clips pass on the whole path; levels between panel and ok may therefore be left
    // out of the path.
    m_queue.resize(0);
    m_levels.resize(0);
    m_levels.push_back(0);
    m_queue.push_back(SearchEntry{start, path});
    for (int level = 0;; level++) {
        const int begin = m_levels[level];
        const int end = m_queue.size();
        m_levels.push_back(end);
        for (int i = begin; i < end; i++) {
            // A copy, because push_back below can move the queue's storage while the entry is
            // still in use.
            const SearchEntry entry = m_queue[i];
            const char* dot = std::strchr(entry.path, '.');
            // Length of the first part only: 5 for "panel.ok". The path runs on behind it, so the
            // comparison goes by length and not to the end of the text.
            const std::size_t length = dot ? static_cast<std::size_t>(dot - entry.path) : std::strlen(entry.path);
            const rt_string& name = entry.character->get_name();
            const char* rest = entry.path;
            if (static_cast<std::size_t>(name.length()) == length && std::memcmp(name.c_str(), entry.path, length) == 0) {
                // No dot means this was the last part, so the character is the one looked for. An
                // empty path matches the first character without a name.
                if (!dot) return entry.character;
                rest = dot + 1;
            }
            if (entry.character->is(AS_SPRITE)) {
                display_list& list = static_cast<sprite_instance*>(entry.character)->get_display_list();
                for (int k = 0; k < list.size(); k++) m_queue.push_back(SearchEntry{list.get_character(k), rest});
            }
        }
        // This level added no children, so there is nothing deeper to search.
        if (m_queue.size() == end) return nullptr;
    }
}

character* RenderFX::FindCharacterFrom(const char* path, character* start) {
    if (!path || !start) return nullptr;
    return SearchFrom(path, start);
}

character* RenderFX::FindCharacter(const char* path) {
    // Tries the remembered result, then the search from m_rootMovie, then from the root's present
    // clip, and last the player's own target lookup. Only results of the two searches are
    // remembered.
    if (!m_root) return nullptr;
    if (!path) return nullptr;
    sprite_instance* clip = m_root->root_clip();
    // While no display list has changed, the search finds what it found before.
    const uint64_t generation = display_list::generation();
    const auto known = m_found.find(std::string_view(path));
    // An entry counts only while the display lists and both starting points are the same as when
    // it was stored; otherwise its character may be gone.
    if (known != m_found.end() && known->second.generation == generation && known->second.from == m_rootMovie &&
        known->second.rootClip == clip)
        return known->second.character;
    character* found = FindCharacterFrom(path, m_rootMovie);
    if (!found) found = FindCharacterFrom(path, clip);
    if (found) {
        // Paths built from changing names would fill it: it starts again when full.
        if (m_found.size() >= kFoundLimit && known == m_found.end()) m_found.clear();
        // Overwrites an outdated entry for the same path, which does not make the map grow; that
        // is why the limit above applies to new paths only.
        m_found[path] = FoundEntry{found, generation, m_rootMovie, clip};
        return found;
    }
    if (!clip) return nullptr;
    as_object* target = clip->find_target(path);
    // A path can also lead to an object that is not a character; the cast would be wrong for it,
    // so the answer is null.
    return target && target->is(AS_CHARACTER) ? static_cast<character*>(target) : nullptr;
}

// Adds a parent before its children. A clip that fails the visible or enabled filter takes
// everything below it out of the search, while a name that does not fit leaves out only that
// character.
void RenderFX::CollectCharacters(character* ch, const char* pattern, int filter) {
    if (!ch) return;
    const bool clip = ch->is(AS_SPRITE);
    if ((filter & FILTER_VISIBLE) && !ch->get_visible()) return;
    if ((filter & FILTER_ENABLED) && clip && !static_cast<sprite_instance*>(ch)->get_enabled()) return;
    const rt_string& name = ch->get_name();
    // The pattern may stand anywhere in the name: "btn" fits both "btn_ok" and "my_btn".
    if (!pattern || std::strstr(name.c_str(), pattern)) {
        if (!((filter & FILTER_NAMED) && name.empty())) m_results.push_back(ch);
    }
    if (!clip) return;
    display_list& list = static_cast<sprite_instance*>(ch)->get_display_list();
    for (int i = 0; i < list.size(); i++) CollectCharacters(list.get_character(i), pattern, filter);
}

// The array is reused: the next call on this object overwrites it, so a caller that runs other
// code while going through it should take a copy. A null clip gives an empty array.
const array<character*>& RenderFX::FindCharacters(character* clip, const char* pattern, int filter) {
    m_results.resize(0);
    CollectCharacters(clip, pattern, filter);
    return m_results;
}

// ---- reaching into the movie ----

bool RenderFX::InvokeMethod(character* ch, const char* method, const as_value* args, int count) {
    std::string ignored;
    return InvokeMethodForText(ch, method, args, count, ignored);
}

// True means that the call was made, not that the method exists or returned something. An
// undefined value leaves result empty.
bool RenderFX::InvokeMethodForText(character* ch, const char* method, const as_value* args, int count,
                                   std::string& result) {
    result.clear();
    if (!ch || !method) return false;
    character* holder = ch;
    // Only clips have an environment, so for a text or another plain character the parent clip's
    // is used; ch itself is still passed as the object of the call.
    if (!holder->is(AS_SPRITE)) {
        holder = ch->get_parent();
        if (!holder || !holder->is(AS_SPRITE)) return false;
    }
    // The method may unload this object (a native of the game): its player outlives the call.
    smart_ptr<player> keep(ch->get_player());
    smart_ptr<character> hold(ch);
    smart_ptr<character> holdClip(holder);
    as_environment* env = static_cast<sprite_instance*>(holder)->get_environment();
    if (!env) return false;
    // Each call from the game starts with a fresh script budget and not with what earlier scripts
    // left of it.
    if (player* p = ch->get_player()) p->restart_script_budget();
    as_value value;
    call_method_by_name_value(&value, env, ch, method, args, count);
    rt_string scratch;
    if (!value.is_undefined()) result = value.convert_to_string(scratch).c_str();
    return true;
}

bool RenderFX::CallMethod(const char* path, const char* method, const as_value* args, int count) {
    return InvokeMethod(FindCharacter(path), method, args, count);
}

bool RenderFX::CallMethodForText(const char* path, const char* method, const as_value* args, int count,
                                 std::string& result) {
    return InvokeMethodForText(FindCharacter(path), method, args, count, result);
}

// An unknown label returns false before the play state is touched. The state is set after the
// jump: 0 plays on from the label, 1 stops there.
bool RenderFX::GotoFrame(character* ch, const char* label, bool play) {
    if (!ch || !ch->is(AS_SPRITE) || !label) return false;
    if (!ch->goto_labeled_frame(label)) return false;
    ch->set_play_state(play ? 0 : 1);
    return true;
}

void RenderFX::SetCharacterText(character* ch, const char* text, bool html) {
    // Characters of other types are ignored, since the cast below holds only for edit texts.
    if (!ch || !ch->is(AS_EDIT_TEXT)) return;
    static_cast<edit_text_character*>(ch)->set_text_value(rt_string(text ? text : ""), html);
}

void RenderFX::SetText(const char* path, const char* text, bool html) { SetCharacterText(FindCharacter(path), text, html); }

// Builds a new matrix from the present scales and rotation and replaces only the offset. Movie
// coordinates are twips, 20 to a pixel, so x = 15 is stored as 300.
void RenderFX::SetPosition(character* ch, int x, int y) {
    if (!ch) return;
    const matrix& current = ch->get_matrix();
    matrix m;
    m.set_scale_rotation(current.get_x_scale(), current.get_y_scale(), current.get_rotation());
    m.set(0, 2, finiteOrZero(20.0f * static_cast<float>(x)));
    m.set(1, 2, finiteOrZero(20.0f * static_cast<float>(y)));
    ch->set_matrix(m);
}

void RenderFX::SetAlpha(const char* path, float alpha) {
    character* ch = FindCharacter(path);
    if (!ch) return;
    // A new transform replaces the whole old one, so a tint set earlier goes along with the old
    // alpha.
    cxform cx;
    cx.set(3, 0, finiteOrZero(alpha));
    ch->set_cxform(cx);
}

// Reads the factor that SetAlpha writes. A null character gives 0, the same as a fully transparent
// one.
float RenderFX::GetAlpha(character* ch) const { return ch ? ch->get_cxform().m_[3][0] : 0.0f; }

bool RenderFX::SetCharacterDisplayCallback(character* ch, display_callback callback, void* user) {
    if (!ch) return false;
    ch->set_display_callback(callback, user);
    return true;
}

bool RenderFX::SetDisplayCallback(const char* path, display_callback callback, void* user) {
    // The path is resolved once, now: the callback belongs to the character found and does not
    // follow the path to a later one.
    return SetCharacterDisplayCallback(FindCharacter(path), callback, user);
}

bool RenderFX::PreloadGlyphs(character* clip) {
    // A null clip means the whole movie. With nothing loaded the search finds nothing and the
    // answer is still true.
    if (!clip) clip = m_root ? m_root->root_clip() : nullptr;
    const array<character*> found = FindCharacters(clip, nullptr, 0);
    for (character* ch : found)
        if (ch->is(AS_EDIT_TEXT)) static_cast<edit_text_character*>(ch)->reload_glyph_images();
    return true;
}
