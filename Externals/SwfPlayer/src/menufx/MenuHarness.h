// A headless menu object for tests: loads a movie through the menu layer, steps frames, feeds
// cursor records and writes what comes back (listener events, fscommands, native calls) into one
// ordered log of text lines. The game's menu tests use it with writer-made movies.
//
// Log lines:
//   "<event> <name> c<controller>"           every event the listener sees (press, release, ...)
//   "fscommand <command>|<arguments>"
//   "playSound <name|null> <value> <loop>", "stopSound <name|null>", "getString <group|null> <id|null>",
//   "setLanguage <language>", "getKeyState <a> <b>", "getGameData <name|null> <value>",
//   "setGameData <name|null> <value>"
#pragma once

#include "menufx/RenderFXGame.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class MenuHarness : public RenderFXGame {
public:
    // Initialises the menu layer headless when nobody did; shuts it down again on destruction then.
    MenuHarness();
    ~MenuHarness() override;

    bool LoadMovie(const std::string& path);
    // Frames of frameMs milliseconds each through Update.
    void Step(int frames = 1, int frameMs = 34);
    void Touch(float x, float y, bool down, int index = 0, float angle = 0);

    std::vector<std::string> TakeLog();
    const std::vector<std::string>& Log() const { return m_log; }

    // The short name of an event type ("press", "release_outside", ...).
    static const char* EventName(int type);

    // Answers of the overridden natives.
    std::map<std::string, std::string> strings;  // getString by id
    std::set<std::string> languages;              // setLanguage accepts these
    bool soundAnswer = true;
    int keyStateAnswer = 0;
    // Events of these types are marked handled; AcceptEvent refuses those in refused.
    std::set<int> handledTypes;
    std::set<int> refusedTypes;

    bool playSound(const SoundRequest& request) override;
    bool stopSound(const SoundRequest& request) override;
    const char* getString(const char* group, const char* id) override;
    bool setLanguage(const char* language) override;
    int getKeyState(const KeyState& state) override;
    bool getGameData(const char* name, const swfplayer::as_value& value) override;
    bool setGameData(const char* name, const swfplayer::as_value& value) override;
    void OnEvent(RenderFXEvent& event) override;
    void OnFSCommand(const char* command, const char* arguments) override;
    bool AcceptEvent(RenderFXEvent& event) override;

private:
    bool m_ownsLayer = false;
    std::vector<std::string> m_log;
};
