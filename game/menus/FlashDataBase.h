// The named Flash values the game shares with its movies: 132 variables (settings, HUD values,
// race results, colours, menu selections) read and written by index from the game and in groups
// by the movies ("getGameData", "setGameData"), and the table of button names that turns the
// pressed button's name into a button number.
#pragma once

#include "core/Singleton.h"

#include "swfplayer/as_value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace swfplayer {
class as_object;
class player;
} // namespace swfplayer

// Variable indexes the game names.
enum FlashVariable : int {
    FV_BUTTON_CLICK = 0,
    FV_SOUND_MUSIC_LVL = 2,
    FV_TRACK_ID = 42,
    FV_PLAYER_POSITION = 80,
    FV_WRECKED_TOTAL = 97,
};

// Where SetIntArray and SetStringArray make their arrays: the player of a loaded movie (by movie
// id; null when the movie is not loaded), installed by the movie manager (without it no array is
// made), and a new Array object in a player (without it the script Array).
struct FlashArrayHooks {
    std::function<swfplayer::player*(int32_t movieId)> moviePlayer;
    std::function<swfplayer::as_object*(swfplayer::player*)> makeArray;
};
FlashArrayHooks& GetFlashArrayHooks();

class FlashDataBase : public Singleton<FlashDataBase> {
public:
    static constexpr int kVariableCount = 133;
    static constexpr int kButtonCount = 120;
    static constexpr int kScreenGroupCount = 6;

    // Every variable with its initial value.
    FlashDataBase();
    ~FlashDataBase() override;

    static const char* GetVariableName(int index);
    // The index of the variable with exactly this name, or -1.
    static int FindVariable(const char* name);
    static const char* GetButtonName(int position);

    // Indexes outside 0..131 are ignored by the setters and read as nothing by the getters.
    void SetInt(int index, int32_t value);
    void SetNumber(int index, double value);
    void SetBool(int index, bool value);
    void SetString(int index, const char* text);
    void SetValue(int index, const swfplayer::as_value& value);
    // A new Flash array in the player of the loaded movie, filled in list order; false (and the
    // variable unchanged) when the movie is not loaded or no array can be made.
    bool SetIntArray(int index, const std::vector<int32_t>& values, int32_t movieId);
    bool SetStringArray(int index, const std::vector<std::string>& texts, int32_t movieId);

    // The text of a string variable, else "".
    const char* GetString(int index) const;
    // The number of a number variable that is not NaN, else 0.
    double GetNumber(int index) const;
    // The boolean of a boolean variable, else false.
    bool GetBool(int index) const;
    const swfplayer::as_value& GetValue(int index) const;

    // The first position of the variable's text in the button table (position 83 repeats 80 and
    // is never answered); a variable without a string reads as "", which is position 111; -1 when
    // absent.
    int32_t GetButtonIndex(int index) const;
    // The HUD's numbers to -1 and its texts to "" (a race HUD starts).
    void ResetHudVariables();
    // "setGameData": every variable, in index order, whose name is a member of the object with a
    // value other than undefined takes a copy of it; whether any was set.
    bool SetFromObject(const char* eventName, swfplayer::as_object* object);

private:
    void SetInitialValues();
    bool SetArray(int index, int32_t movieId, size_t count,
                  const std::function<swfplayer::as_value(size_t)>& element);

    swfplayer::as_value m_values[kVariableCount];
};

// "getGameData": for one of the six screen names (exact match), writes each variable of its group
// into the target as a member of the variable's name, when the target is an object; true for the
// four names whose group has variables.
bool BindScreenVariables(const char* screenName, const swfplayer::as_value& target);
