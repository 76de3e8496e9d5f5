/*
 * Lets menu scripts page through the device's songs, artists or playlists, choose an entry and
 * control its playback. The collection type, browse index and selected index live in the
 * SoundManager, so each call goes on from where the last one stopped. Choosing a collection type
 * resets both indexes, the page and step functions move the browse index, and selecting an item
 * turns later entries into songs. Without a sound manager the functions return and leave the
 * script's result unset.
 */
#include "sound/SoundMusicNatives.h"

#include "menus/TextManager.h"
#include "sound/SoundManager.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A script number as a signed 32-bit integer by truncation; NaN and numbers out of range give 0.
int32_t IntArg(const swfplayer::fn_call& fn, int n) {
    if (n >= fn.nargs) return 0;
    const double v = fn.arg(n).to_number();
    // The lower bound is one below the smallest 32-bit integer because truncation goes toward
    // zero: -2147483648.5 still becomes -2147483648. Casting a number outside the range would be
    // undefined.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return 0;
    return static_cast<int32_t>(v);
}

SoundManager* Manager() { return SoundManager::FindInstance(); }

zud::ZudEngineIPod* Bridge(SoundManager* manager) { return manager ? manager->GetEngine() : nullptr; }

// A negative count from the engine passes through, and IpodGetPage relies on that to see -2. Types
// without a case, such as the initial 4, count as 0.
int32_t CollectionCount(SoundManager* manager) {
    zud::ZudEngineIPod* engine = Bridge(manager);
    if (!engine) return 0;
    switch (manager->m_nCollectionType) {
    case 0: return engine->IPodGetSongCount();
    case 1: return engine->IPodGetArtistCount();
    case 2: return engine->IPodGetPlaylistCount();
    default: return 0;
    }
}

swfplayer::player* PlayerOf(const swfplayer::fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }

// Needs a manager with an engine. Callers make sure of it by checking the index against
// CollectionCount, which is 0 without an engine. Types 1 and 2 list artists or playlists only
// while nothing is selected; after that entries are songs of type 0.
swfplayer::as_object* ItemObject(SoundManager* manager, swfplayer::player* p, int32_t index) {
    zud::ZudEngineIPod* engine = Bridge(manager);
    const int32_t type = manager->m_nCollectionType;
    const bool collection = manager->m_nSelectedIndex == -1 && (type == 1 || type == 2);
    std::string name;
    if (collection)
        name = type == 1 ? engine->IPodGetArtistName(index) : engine->IPodGetPlaylistName(index);
    else
        name = engine->IPodGetSongName(index);
    auto* item = new swfplayer::as_object(p);
    item->set_member("index", swfplayer::as_value(index));
    item->set_member("type", swfplayer::as_value(collection ? type : 0));
    item->set_member("name", swfplayer::as_value(name.c_str()));
    return item;
}

} // namespace

void IpodGetPage(const swfplayer::fn_call& fn) {
    SoundManager* manager = Manager();
    swfplayer::player* p = PlayerOf(fn);
    if (!manager || !p || !fn.result) return;
    const int32_t type = manager->m_nCollectionType;
    if (type != 0 && type != 1 && type != 2) return;
    const int32_t mode = IntArg(fn, 0);
    int32_t s = IntArg(fn, 1);
    const int32_t c = CollectionCount(manager);
    // At this count the page holds placeholders with index -1, the first one carrying the message
    // text. The script's page size is capped, as there is no collection to limit it, and the
    // browse index stays where it is.
    if (c == -2) {
        TextManager* texts = TextManager::GetInstance();
        const char* text = texts ? texts->GetText(393219) : nullptr;
        auto* page = new swfplayer::as_array(p);
        const int32_t count = std::clamp(s, 0, kMusicPendingPageCap);
        for (int32_t i = 0; i < count; ++i) {
            auto* item = new swfplayer::as_object(p);
            item->set_member("index", swfplayer::as_value(-1));
            item->set_member("type", swfplayer::as_value(-1));
            item->set_member("name", swfplayer::as_value(i == 0 && text ? text : ""));
            page->push(swfplayer::as_value(item));
        }
        fn.result->set_as_object(page);
        return;
    }
    // Also keeps the upper bound of the clamp below from falling under its lower bound.
    if (c < 1) return;
    // A page size from a movie: below 1 an empty page, above the collection the collection.
    s = std::clamp(s, 0, c);
    const int32_t b = manager->m_nBrowseIndex;
    // The browse index b is one past the last entry shown. With b = 10, s = 5 and c = 30, entries
    // 5 to 9 are showing, and modes 0 to 5 give 9 to 13, 1 to 5, 0 to 4, 25 to 29, 6 to 10 and 4
    // to 8. 64 bits keep 2 * s from overflowing.
    int64_t o, e;
    switch (mode) {
    case 0: o = int64_t{b} - 1; e = int64_t{b} - 1 + s; break;
    case 1: o = int64_t{b} - 2 * int64_t{s} + 1; e = int64_t{b} - s + 1; break;
    case 2: o = 0; e = s; break;
    case 3: o = int64_t{c} - s; e = c; break;
    case 4: o = int64_t{b} - s + 1; e = int64_t{b} + 1; break;
    case 5: o = int64_t{b} - s - 1; e = int64_t{b} - 1; break;
    default: o = 0; e = s; break;
    }
    if (mode >= 0 && mode <= 5) {
        // A window past either end is shifted, not cut, so the page stays full. With b = 29, s = 5
        // and c = 30, mode 0 asks for 28 up to 33 and gets 25 up to 30.
        if (o < 0) {
            o = 0;
            e = s;
        } else if (e > c) {
            o = int64_t{c} - s;
            e = c;
        }
    }
    const int64_t end = std::max<int64_t>(std::min<int64_t>(e, c), 0);
    const int64_t start = std::min(std::max<int64_t>(o, 0), end);
    auto* page = new swfplayer::as_array(p);
    // Set to the start and counted up with the entries, so it ends one past the last.
    manager->m_nBrowseIndex = static_cast<int32_t>(start);
    for (int64_t i = start; i < end; ++i) {
        page->push(swfplayer::as_value(ItemObject(manager, p, static_cast<int32_t>(i))));
        ++manager->m_nBrowseIndex;
    }
    fn.result->set_as_object(page);
}

// At the end of the collection the result stays unset and the index does not move.
void IpodGetNext(const swfplayer::fn_call& fn) {
    SoundManager* manager = Manager();
    swfplayer::player* p = PlayerOf(fn);
    if (!manager || !p || !fn.result) return;
    const int32_t c = CollectionCount(manager);
    const int32_t b = manager->m_nBrowseIndex;
    if (b < 0 || b >= c) return;
    fn.result->set_as_object(ItemObject(manager, p, b));
    manager->m_nBrowseIndex = b + 1;
}

// The argument says how far before the browse index the entry lies, but the index moves back by
// one only: from 10 with argument 6 the script gets entry 4 and the index becomes 9.
void IpodGetPrevious(const swfplayer::fn_call& fn) {
    SoundManager* manager = Manager();
    swfplayer::player* p = PlayerOf(fn);
    if (!manager || !p || !fn.result) return;
    const int32_t c = CollectionCount(manager);
    const int64_t i = int64_t{manager->m_nBrowseIndex} - IntArg(fn, 0);
    if (i < 0 || i >= c) return;
    fn.result->set_as_object(ItemObject(manager, p, static_cast<int32_t>(i)));
    manager->m_nBrowseIndex -= 1;
}

// Fills the object the script passes in. Song members are written only in state 0, so in other
// states the object keeps what it held there. Without an engine player_state is -1.
void IpodGetInfo(const swfplayer::fn_call& fn) {
    SoundManager* manager = Manager();
    if (!manager || fn.nargs < 1) return;
    swfplayer::as_object* info = fn.arg(0).to_object();
    if (!info) return;
    zud::ZudEngineIPod* engine = Bridge(manager);
    info->set_member("collection_type", swfplayer::as_value(manager->m_nCollectionType));
    const int32_t c = CollectionCount(manager);
    const int32_t state = engine ? engine->IPodGetState() : -1;
    std::string title, artist, album;
    float time = 0.0f, duration = 0.0f;
    if (engine) engine->IPodGetNowPlaying(&title, &artist, &album, &time, &duration);
    info->set_member("current_collection_count", swfplayer::as_value(c));
    info->set_member("browse_index", swfplayer::as_value(manager->m_nBrowseIndex));
    info->set_member("selected_index", swfplayer::as_value(manager->m_nSelectedIndex));
    info->set_member("player_state", swfplayer::as_value(state));
    if (state == 0) {
        info->set_member("current_song_title", swfplayer::as_value(title.c_str()));
        info->set_member("current_song_artist", swfplayer::as_value(artist.c_str()));
        info->set_member("current_song_album", swfplayer::as_value(album.c_str()));
        info->set_member("current_song_time", swfplayer::as_value(static_cast<double>(time)));
        info->set_member("current_song_duration", swfplayer::as_value(static_cast<double>(duration)));
    }
}

void IpodSelectCollectionType(const swfplayer::fn_call& fn) {
    SoundManager* manager = Manager();
    if (!manager) return;
    manager->m_nCollectionType = IntArg(fn, 0);
    // Both indexes are positions in the old collection and mean nothing in the new one.
    manager->m_nBrowseIndex = 0;
    manager->m_nSelectedIndex = -1;
    zud::ZudEngineIPod* engine = Bridge(manager);
    if (engine && engine->IPodGetState() != 2) engine->IPodStop();
}

void IpodSelectItem(const swfplayer::fn_call& fn) {
    SoundManager* manager = Manager();
    if (!manager) return;
    zud::ZudEngineIPod* engine = Bridge(manager);
    if (!engine) return;
    if (engine->IPodGetState() != 2) engine->IPodStop();
    const int32_t index = IntArg(fn, 0);
    // From here on ItemObject lists songs, until another collection type is chosen.
    manager->m_nSelectedIndex = index;
    switch (manager->m_nCollectionType) {
    case 2: engine->IPodPlayPlaylist(index); break;
    case 1: engine->IPodPlayArtist(index); break;
    default: engine->IPodPlaySong(index); break;
    }
    engine->IPodPlay();
}

// State 0 is paused and answers 1; other states start playback and answer 0. The command is given
// even when the script takes no result.
void IpodPlayStopClicked(const swfplayer::fn_call& fn) {
    zud::ZudEngineIPod* engine = Bridge(Manager());
    if (!engine) return;
    if (engine->IPodGetState() == 0) {
        engine->IPodPause();
        if (fn.result) fn.result->set_double(1);
    } else {
        engine->IPodPlay();
        if (fn.result) fn.result->set_double(0);
    }
}

// Scripts reach the functions by these strings, so changing one breaks the movies that call it.
void RegisterMusicNatives() {
    swfplayer::register_native_function("IpodPlayStopClicked", IpodPlayStopClicked);
    swfplayer::register_native_function("IpodGetInfo", IpodGetInfo);
    swfplayer::register_native_function("IpodGetNext", IpodGetNext);
    swfplayer::register_native_function("IpodGetPrevious", IpodGetPrevious);
    swfplayer::register_native_function("IpodSelectCollectionType", IpodSelectCollectionType);
    swfplayer::register_native_function("IpodSelectItem", IpodSelectItem);
    swfplayer::register_native_function("IpodGetPage", IpodGetPage);
}
