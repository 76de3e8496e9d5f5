// The game's player of one menu movie: the menu layer's game object answering the movies' natives
// (sounds, texts, language, game data), forwarding menu events to the game, and telling the movie
// manager how large its render target is. Six exist, owned by T_SWFManager.
#pragma once

#include "menufx/RenderFXGame.h"

#include <cstdint>
#include <functional>
#include <string>

struct SwfMovieRecord;

// The menu event record the game states receive (the menu layer's, with its handled flag).
struct MenuEvent : RenderFXEvent {
    MenuEvent() = default;
    explicit MenuEvent(const RenderFXEvent& event) : RenderFXEvent(event) {}
};

// Where the movies' sound natives go; unset entries use the game's sound manager.
struct MenuSoundHooks {
    std::function<int32_t(const char* name)> findSound;
    std::function<void(int32_t id, bool loop)> play;
    std::function<void(int32_t id, int32_t fadeMs)> stop;
    std::function<void()> stopAll;
};
MenuSoundHooks& GetMenuSoundHooks();

class T_SWFMovie : public RenderFXGame {
public:
    T_SWFMovie();
    ~T_SWFMovie() override;

    bool playSound(const SoundRequest& request) override;
    bool stopSound(const SoundRequest& request) override;
    // The key is "pack:text" (the first argument of a two-argument call is ignored); a key without
    // ":" or with a pack name over 63 characters gives "".
    const char* getString(const char* group, const char* id) override;
    bool setLanguage(const char* language) override;
    int getKeyState(const KeyState& state) override;
    bool getGameData(const char* name, const swfplayer::as_value& value) override;
    bool setGameData(const char* name, const swfplayer::as_value& value) override;
    void OnFlashMouseEvent(const RenderFXEvent& event) override;
    void OnEvent(RenderFXEvent& event) override;

    void SetMovieRecord(const SwfMovieRecord* record) { m_pRecord = record; }
    const SwfMovieRecord* GetMovieRecord() const { return m_pRecord; }
    // A 2D movie: the current render target's size; a screen-node movie: the row's size (× 4 on
    // model 12, capped at 2048 × 1536; height × 2 uncapped with driver type 1).
    int32_t GetTargetWidth() const;
    int32_t GetTargetHeight() const;

    bool IsFree() const { return m_fileName.empty(); }

    int32_t m_nMovieSlot = -1;
    bool m_bShown = false;
    std::string m_fileName;
    bool m_b2D = true;
    int32_t m_nMovieId = 0;
    bool m_bCode3 = false;
    bool m_bCode4 = false;
    bool m_bCode2 = false;

private:
    static void ForwardMouseEvent(RenderFXEvent& event);

    const SwfMovieRecord* m_pRecord = nullptr;
    // The last text getString answered; the menu layer copies it at once.
    std::string m_string;
};
