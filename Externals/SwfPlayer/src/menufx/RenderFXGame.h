// The class the game derives its menu objects from: a RenderFX that is its own event listener and
// gives every movie nine global natives (sounds, texts, language, key and cursor state, game
// data), each reaching the object that loaded the calling movie and answered by a virtual
// operation the game overrides. The defaults answer false or nothing.
#pragma once

#include "menufx/RenderFX.h"

namespace swfplayer {
class as_object;
}

class RenderFXGame : public RenderFX, public RenderFXEventListener {
public:
    // Argument of playSound and stopSound.
    struct SoundRequest {
        const char* name = nullptr;
        float value = 1.0f;
        bool loop = false;
    };

    // Argument of getKeyState and SendKeyState: 0, a key code and a state in the game's messages.
    struct KeyState {
        int a = 0;
        int b = 0;
        int c = 0;
    };

    RenderFXGame();
    ~RenderFXGame() override;

    void Unload() override;
    // Calls "onReceiveCursorState" (index, down) on the root movie when the down field changed.
    void UpdateCursor(const Cursor& cursor, int index) override;

    virtual bool playSound(const SoundRequest& request);
    virtual bool stopSound(const SoundRequest& request);
    virtual const char* getString(const char* group, const char* id);
    virtual bool setLanguage(const char* language);
    virtual int getKeyState(const KeyState& state);
    // The controller's cursor-state object (members x, y, state); null outside 0..3 or unloaded.
    virtual swfplayer::as_object* getCursorState(int index);
    virtual bool getGameData(const char* name, const swfplayer::as_value& value);
    virtual bool setGameData(const char* name, const swfplayer::as_value& value);
    // The game forwards menu events to its states through this one.
    virtual void OnFlashMouseEvent(const RenderFXEvent& event);
    virtual void MenuHook();
    virtual bool MenuQuery();

    // Calls "onReceiveKeyState" on the root movie with the three values.
    void SendKeyState(const KeyState& state);
    // After the game accepted a language: "onChangeLanguage" (language) on every clip.
    void SendChangeLanguage(const char* language);

    void OnEvent(RenderFXEvent& event) override;
    void OnFSCommand(const char* command, const char* arguments) override;
    bool AcceptEvent(RenderFXEvent& event) override;

    // Registers the nine natives in the built-in table (again after a Shutdown).
    static void RegisterNatives();

private:
    void ReleaseCursorStates();

    const swfplayer::rt_string* m_nameX = nullptr;
    const swfplayer::rt_string* m_nameY = nullptr;
    const swfplayer::rt_string* m_nameState = nullptr;
    swfplayer::array<swfplayer::smart_ptr<swfplayer::as_object>> m_cursorStates;
};
