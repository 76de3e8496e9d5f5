/*
 * Keeps the places of the race's touch controls in one shared table and moves the movie's clips to
 * match. A capture fills both the default and the current places from the movie, a load puts the
 * profile's places over the current ones, a drag changes one record, and a save copies the current
 * places to the profile. A capture overwrites what a load or drag had set, so a load has to follow
 * it.
 */
#include "core/HudLayout.h"

#include "core/Game.h"

#include "menus/T_SWFManager.h"
#include "profile/ProfileManager.h"

#include "swfplayer/character.h"
#include "swfplayer/root.h"

#include <algorithm>

// The order matters: kRecordClips picks paths by index, so a path inserted in the middle would tie
// the records to other clips.
const char* const kRaceHudClipPaths[kRaceHudClipCount] = {
    "hud.btn_joystick_steering_wheel",
    "hud.stick",
    "hud.btn_brake",
    "hud.btn_nitro",
    "hud.btn_brake.mc_icon",
    "hud.btn_nitro.mc_icon",
    "hud.btn_pedal_brake",
    "hud.btn_pedal_brake_right",
    "hud.btn_nitro2",
    "hud.btn_pedal",
    "hud.btn_igm",
    "hud.btn_info",
    "hud.mc_touchToSkip.btn_skip",
};

namespace {

constexpr int32_t kHudMovieId = 9;
constexpr int kDragEvent = 5;
// Path index of each record: record 3 holds 8, which is "hud.btn_nitro2".
constexpr int32_t kRecordClips[kHudButtonCount] = {0, 6, 7, 8, 9};

// Looks the clip up anew on each call, and gives null without a movie or for an index outside the
// path table.
swfplayer::character* findClip(T_SWFMovie* movie, int record) {
    const int32_t clip = sHudButtonLayout[record].clip;
    if (!movie || clip < 0 || clip >= kRaceHudClipCount) return nullptr;
    return movie->FindCharacter(kRaceHudClipPaths[clip]);
}

// The clip lands on whole pixels (103.7 becomes 103), while the record keeps its fraction.
void moveClip(T_SWFMovie* movie, swfplayer::character* clip, float x, float y) {
    if (clip) movie->SetPosition(clip, static_cast<int>(x), static_cast<int>(y));
}

} // namespace

HudButtonRecord sHudButtonLayout[kHudButtonCount] = {
    {kRecordClips[0], 0, 0, 0, 0}, {kRecordClips[1], 0, 0, 0, 0}, {kRecordClips[2], 0, 0, 0, 0},
    {kRecordClips[3], 0, 0, 0, 0}, {kRecordClips[4], 0, 0, 0, 0},
};

T_SWFMovie* GetHudMovie() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(kHudMovieId) : nullptr;
    return movie && movie->IsLoaded() ? movie : nullptr;
}

void CaptureHudLayout(T_SWFMovie* movie) {
    if (!movie) movie = GetHudMovie();
    if (!movie || !movie->IsLoaded()) return;
    for (int i = 0; i < kHudButtonCount; ++i) {
        swfplayer::character* clip = findClip(movie, i);
        // A record whose clip is not found keeps its earlier values.
        if (!clip) continue;
        // The third matrix column is the translation in twips: 2400 gives 120 pixels.
        const float x = clip->get_matrix().m_[0][2] / 20.f;
        const float y = clip->get_matrix().m_[1][2] / 20.f;
        HudButtonRecord& r = sHudButtonLayout[i];
        r.defaultX = r.currentX = x;
        r.defaultY = r.currentY = y;
    }
}

namespace {

// Updates the table even when movie is null; only the clips then stay where they are.
void loadInto(const Profile* profile, T_SWFMovie* movie) {
    if (!profile) profile = GetCurrentProfile();
    if (!profile) return;
    for (int i = 0; i < kHudButtonCount; ++i) {
        // The profile stores x and y in turn, so button 3 uses slots 6 and 7. Only x tells whether
        // a place was saved; y is taken as it is.
        const float x = profile->m_hudButtonPositions[2 * i];
        const float y = profile->m_hudButtonPositions[2 * i + 1];
        // Negative (or not a number): nothing was saved for this button.
        if (!(x >= 0.f)) continue;
        HudButtonRecord& r = sHudButtonLayout[i];
        r.currentX = x;
        r.currentY = y;
        if (movie) moveClip(movie, findClip(movie, i), x, y);
    }
}

} // namespace

void LoadHudLayout(const Profile* profile) { loadInto(profile, GetHudMovie()); }

void SaveHudLayout() {
    Profile* profile = GetCurrentProfile();
    if (!profile) return;
    for (int i = 0; i < kHudButtonCount; ++i) {
        profile->m_hudButtonPositions[2 * i] = sHudButtonLayout[i].currentX;
        profile->m_hudButtonPositions[2 * i + 1] = sHudButtonLayout[i].currentY;
    }
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
}

// Only records whose clip is found go back, but all five are then written to the profile.
void ResetHudLayout() {
    T_SWFMovie* movie = GetHudMovie();
    if (!movie) return;
    for (int i = 0; i < kHudButtonCount; ++i) {
        swfplayer::character* clip = findClip(movie, i);
        if (!clip) continue;
        HudButtonRecord& r = sHudButtonLayout[i];
        r.currentX = r.defaultX;
        r.currentY = r.defaultY;
        moveClip(movie, clip, r.currentX, r.currentY);
    }
    SaveHudLayout();
}

void DragHudButton(RenderFXEvent& event) {
    T_SWFMovie* movie = GetHudMovie();
    if (!movie || !event.character) return;
    int record = -1;
    swfplayer::character* clip = nullptr;
    for (int i = 0; i < kHudButtonCount; ++i) {
        swfplayer::character* c = findClip(movie, i);
        if (c && c == event.character) {
            record = i;
            clip = c;
        }
    }
    // The event stays unhandled here, so one on another clip is left to other code.
    if (record < 0) return;
    if (event.controller < 0 || event.controller >= RenderFX::CONTROLLER_COUNT) return;
    const RenderFX::Cursor& cursor = movie->GetController(event.controller).cursor;
    swfplayer::root* root = movie->GetRoot();
    // Runs for every event on a button, not just a drag.
    movie->GotoFrame(clip, "init", false);
    if (event.type == kDragEvent && root) {
        // The cursor runs over the screen; the movie is shown whole in it (letterboxed where the
        // shapes differ), so the stage point is the movie's own mapping of the screen point.
        float x = cursor.x, y = cursor.y;
        root->screen_to_stage(&x, &y);
        HudButtonRecord& r = sHudButtonLayout[record];
        r.currentX = x;
        r.currentY = y;
        // A drag changes the table and the clip only; the profile gets the place when
        // SaveHudLayout() runs.
        moveClip(movie, clip, r.currentX, r.currentY);
    }
    event.handled = true;
}

// Clears the defaults too, so a reset before the next capture would send the buttons to 0, 0.
void ClearHudLayout() {
    for (int i = 0; i < kHudButtonCount; ++i) sHudButtonLayout[i] = {kRecordClips[i], 0, 0, 0, 0};
}

void InstallHudLayoutHooks() {
    // The movie's own places first, then the player's saved ones over them.
    GetSwfGameHooks().captureHudLayout = [](T_SWFMovie* hud) {
        CaptureHudLayout(hud);
        // The null profile stands for the current one.
        loadInto(nullptr, hud);
    };
    // Passes on the profile being applied, which need not be the current one.
    GetProfileHooks().loadHudLayout = [](const Profile& profile) { LoadHudLayout(&profile); };
}
