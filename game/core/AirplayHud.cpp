/*
 * Shows a finished player's car in a scene far above the track, reaching the game through a table
 * of optional callbacks. Refresh clears the state and fixes the anchor and the host flag; Update
 * then copies places and finish flags, decides whether the presentation is active and places the
 * scenes. ShowFinishedCar works on the panel being drawn and uses what Update left behind, so it
 * does nothing until an Update has found the presentation active.
 */
#include "core/AirplayHud.h"

#include "core/AirplayManager.h"

namespace {

AirplayHudHooks sHooks;
CAirplayHud* sHud = nullptr;

// The fallback comes before the arguments of the hook, and its type must match the hook's result
// exactly for the template to deduce R.
template <typename R, typename... A>
R call(const std::function<R(A...)>& f, R fallback, A... args) {
    return f ? f(args...) : fallback;
}

} // namespace

AirplayHudHooks& GetAirplayHudHooks() { return sHooks; }
void ResetAirplayHudHooks() { sHooks = AirplayHudHooks{}; }

CAirplayHud::CAirplayHud() {
    m_anchor[0] = m_anchor[1] = m_anchor[2] = 0.f;
    m_rotation[0] = m_rotation[1] = m_rotation[2] = 0.f;
    m_rotation[3] = 1.f;
    Refresh();
}

CAirplayHud* CAirplayHud::Get() {
    if (!sHud) sHud = new CAirplayHud();
    return sHud;
}

CAirplayHud* CAirplayHud::Find() { return sHud; }

void CAirplayHud::Refresh() {
    for (int i = 0; i < kSlots; ++i) {
        m_finished[i] = false;
        m_ranks[i] = 0;
        m_places[i] = 0;
        m_carsOnShow[i] = nullptr;
    }
    m_shownCar = nullptr;
    m_bShowing = m_bShowAll = m_bHost = m_bActive = m_bEndClipPlayed = false;
    float camera[3] = {};
    if (sHooks.activeCamera && sHooks.activeCamera(camera)) {
        m_anchor[0] = camera[0];
        m_anchor[1] = camera[1] + 10000.f;
        m_anchor[2] = camera[2];
        const float anchor[3] = {m_anchor[0], m_anchor[1], m_anchor[2]};
        PlaceScenes(anchor, 0.f, 0.f, 0.f, 0.f, true);
        // Update reads this stored flag for m_bActive, so a change of host takes effect there
        // after the next Refresh with a camera.
        m_bHost = call(sHooks.host, false);
    }
}

namespace {

bool hostedLocalSessionWithScreen() {
    const int32_t mode = call(sHooks.sessionMode, 0);
    return call(sHooks.externalAttached, false) && call(sHooks.networkActive, false) && call(sHooks.host, false) &&
           (mode == 1 || mode == 2);
}

} // namespace

void CAirplayHud::FinishLocalPlayer() {
    if (!hostedLocalSessionWithScreen()) return;
    m_finished[0] = true;
    // With 2 session and 4 AI players this is rank 6, the last place. The finished flag lasts
    // until Refresh, while a later Update writes the rank anew.
    m_ranks[0] = call(sHooks.allPlayers, 0);
}

void CAirplayHud::Update() {
    const bool attached = call(sHooks.externalAttached, false);
    const bool network = call(sHooks.networkActive, false);
    if (hostedLocalSessionWithScreen()) {
        const int32_t players = call(sHooks.sessionPlayers, 0);
        int32_t i = 0;
        for (; i < players && i < kSlots; ++i) {
            m_ranks[i] = call(sHooks.playerPlace, 0, i);
            // The flag is set and not cleared here, so a finished player stays finished until
            // Refresh.
            if (call(sHooks.playerFinished, false, i)) m_finished[i] = true;
        }
        for (; i < kSlots; ++i) m_ranks[i] = 0;
        const int32_t all = call(sHooks.allPlayers, 0);
        int32_t j = 0;
        // Unlike m_ranks, this covers AI players too: with 2 session and 4 AI players, two ranks
        // but six places are filled, and 0 marks the rest.
        for (; j < all && j < kSlots; ++j) m_places[j] = call(sHooks.playerPlace, 0, j);
        for (; j < kSlots; ++j) m_places[j] = 0;
    }
    m_bActive = attached && network && m_bHost && call(sHooks.raceCarCount, 0) >= 2 &&
                call(sHooks.inRaceState, false) && call(sHooks.scenesLoaded, false);
    const float anchor[3] = {m_anchor[0], m_anchor[1], m_anchor[2]};
    // Clips start on the first active pass; PlaceScenes then sets m_bEndClipPlayed, and later
    // passes just place the scenes again.
    PlaceScenes(anchor, m_rotation[0], m_rotation[1], m_rotation[2], m_rotation[3], !m_bEndClipPlayed);
}

void CAirplayHud::PlaceScenes(const float anchor[3], float rx, float ry, float rz, float rw, bool playClips) {
    if (!m_bActive) return;
    const float rotation[4] = {rx, ry, rz, rw};
    if (sHooks.showScene) sHooks.showScene(kOutroScene, anchor, rotation);
    if (playClips && sHooks.playClip) sHooks.playClip(kOutroScene, "end", true);
    for (int r = 0; r < kSlots; ++r) {
        m_rankScenes[r] = kFirstRankScene + r;
        if (sHooks.showScene) sHooks.showScene(m_rankScenes[r], anchor, rotation);
    }
    if ((playClips || m_bShowing) && sHooks.playClip) {
        static const char* const kClips[kSlots] = {"r_1", "r_2", "r_3", "r_4", "r_5", "r_6"};
        for (int r = 0; r < kSlots; ++r) sHooks.playClip(m_rankScenes[r], kClips[r], false);
    }
    m_bEndClipPlayed = true;
    const int32_t players = call(sHooks.sessionPlayers, 0);
    m_sessionPlayers = players == 0 ? 1 : players;
}

void CAirplayHud::ShowFinishedCar() {
    const int32_t k = call(sHooks.activeCameraIndex, -1);
    void* car = sHooks.panelCar ? sHooks.panelCar() : nullptr;
    if (!m_bActive || !car || k < 0 || k >= kSlots || !(m_finished[k] || m_bShowAll)) return;
    m_bShowing = true;
    if (sHooks.followOutro) sHooks.followOutro();
    m_carsOnShow[k] = car;
    // The other cars are hidden when the shown car changes, so one car at a time stands at the
    // shared anchor.
    if (m_shownCar && m_shownCar != car) {
        if (sHooks.hideCar) {
            sHooks.hideCar(m_shownCar, true);
            for (void* shown : m_carsOnShow)
                if (shown && shown != car) sHooks.hideCar(shown, false);
        }
    }
    if (sHooks.showCar) sHooks.showCar(car, m_anchor, m_rotation);
    for (int r = 0; r < kSlots; ++r)
        if (sHooks.hideScene) sHooks.hideScene(kFirstRankScene + r);
    // Ranks index the six rank scenes; one outside 1..6 shows none.
    if (m_ranks[k] >= 1 && m_ranks[k] <= kSlots && sHooks.showScene)
        sHooks.showScene(4 + m_ranks[k], m_anchor, m_rotation);
    m_shownCar = car;
    const int32_t players = call(sHooks.sessionPlayers, 0);
    // With 2 players, k = 1 gives panel 4; k = 2 is past the players and gives panel 1.
    const int32_t panel = (players == 2 && k > 1) || (players == 3 && k > 2) || (players != 2 && players != 3 && k > 3)
                              ? 1
                              : AirplayPanelNumber(k, players);
    if (sHooks.hidePanel) sHooks.hidePanel(panel);
}
