// The finish presentation of a local multiplayer race hosted here and shown split-screen on the
// external screen: a finished player's panel follows the outro camera, shows that player's car in
// the outro scene 10000 units above the active camera with the rank scene of its place, and the
// overview movie hides the panel's overlay. Also keeps the session players' places that the
// second screen's feed passes on. One object for the program, made on first use. Main thread.
#pragma once

#include <cstdint>
#include <functional>

// The rest of the game as the presentation sees it; cars are opaque handles (null: none). The
// game installs every entry (InstallAirplayGameHooks); unset entries read as nothing.
struct AirplayHudHooks {
    std::function<bool()> externalAttached;
    std::function<bool()> networkActive;
    std::function<bool()> host;
    std::function<int32_t()> sessionMode;            // 1 Wi-Fi, 2 Bluetooth
    std::function<int32_t()> sessionPlayers;         // NetworkManager::GetPlayerCount
    std::function<int32_t()> allPlayers;             // both player lists
    std::function<int32_t(int32_t player)> playerPlace;  // over both lists; 0 without a car
    std::function<bool(int32_t player)> playerFinished; // session players
    std::function<int32_t()> raceCarCount;
    std::function<bool()> inRaceState;               // the current state is "GS_Race"
    std::function<bool()> scenesLoaded;              // race camera animation scenes
    std::function<bool(float position[3])> activeCamera;
    std::function<int32_t()> activeCameraIndex;       // the panel being drawn
    std::function<void*()> panelCar;                  // race car of the panel being drawn
    std::function<void(int32_t scene, const float anchor[3], const float rotation[4])> showScene;
    std::function<void(int32_t scene)> hideScene;
    std::function<void(int32_t scene, const char* clip, bool loop)> playClip;
    std::function<void()> followOutro;                // the active camera follows scene 3
    // withParts: also the body, interior, rims and wheels, and the node's animation off.
    std::function<void(void* car, bool withParts)> hideCar;
    std::function<void(void* car, const float anchor[3], const float rotation[4])> showCar;
    std::function<void(int32_t panel)> hidePanel;     // "APHUDHide" on the overview movie
};
AirplayHudHooks& GetAirplayHudHooks();
void ResetAirplayHudHooks();

class CAirplayHud {
public:
    static constexpr int kSlots = 6;
    static constexpr int kOutroScene = 3;
    static constexpr int kFirstRankScene = 5;

    CAirplayHud();
    // The program's object, made on first use; never deleted.
    static CAirplayHud* Get();
    // The object when it exists.
    static CAirplayHud* Find();

    void Refresh();
    void Update();
    void PlaceScenes(const float anchor[3], float rx, float ry, float rz, float rw, bool playClips);
    void ShowFinishedCar();
    // The race ended for player slot 0: in a local session (Wi-Fi, Bluetooth) hosted here with an
    // external screen, slot 0 is finished with the rank of the count of both player lists.
    void FinishLocalPlayer();
    void RenderViewport() {}

    int32_t m_rankScenes[kSlots] = {};
    bool m_finished[kSlots] = {};
    int32_t m_ranks[kSlots] = {};
    int32_t m_places[kSlots] = {};
    void* m_carsOnShow[kSlots] = {};
    void* m_shownCar = nullptr;
    bool m_bShowing = false;
    bool m_bShowAll = false;
    bool m_bHost = false;
    bool m_bActive = false;
    bool m_bEndClipPlayed = false;
    int32_t m_sessionPlayers = 1;
    float m_anchor[3] = {0.f, 0.f, 0.f};
    float m_rotation[4] = {0.f, 0.f, 0.f, 1.f};
};
