// Keys, the game controller and the mouse's hover over the menu movies: the desktop form of touch.
// A focus moves between the buttons the shown movies offer: the arrows and the d-pad to the
// nearest button in their direction, Tab through the reading order (rows top to bottom, each left
// to right). The focused button is drawn in its roll-over state; Return, Space or A press it with
// the press and release a tap sends, so the page does what a tap does; Esc, Backspace or B go back
// the way the page's back button does, open the race's pause menu while racing and ask before
// quitting on the main menu. The mouse's hover moves the same focus; a key brings it back to the
// keys (the first button when none is focused).
//
// The movie manager owns one and steps it once a frame before the movies take their cursors.
// Buttons are the characters the menu layer lets take part (a "btn" name, or a script's mouse
// handler, the text fields' press covers among them), visible and enabled along their parents,
// with an area on the screen; a button inside another one is the outer one's. While the race
// runs the keys reach no movie (Esc pauses); with its pause menu open only that menu.
#pragma once

#include "swfplayer/character.h"

#include <cstdint>
#include <string>
#include <vector>

class T_SWFManager;
class T_SWFMovie;

enum class MenuKey : int32_t { Up, Down, Left, Right, Next, Previous, Press, Back };

class MenuNavigator {
public:
    struct Target {
        T_SWFMovie* movie = nullptr;
        int32_t slot = -1;
        swfplayer::smart_ptr<swfplayer::character> character;
        std::string name;
        // Device screen pixels.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float CentreX() const { return (x0 + x1) * 0.5f; }
        float CentreY() const { return (y0 + y1) * 0.5f; }
    };

    // The in-game menu's movie id: the only one the keys reach while it is open.
    static constexpr int32_t kInGameMenuMovie = 12;
    static constexpr int32_t kRaceHudMovie = 9;
    // The states whose Esc asks to quit the game: the main menu's, the splash screen, the first
    // language screen.
    static bool QuitsOnBack(int32_t stateId);
    // The states whose arrows turn the camera (the showroom's free look): there only Tab moves.
    static bool ArrowsLook(int32_t stateId);

    // Down edges of the keys; applied at the next Step, in order.
    void QueueKey(MenuKey key);
    // The mouse moved with no button held (device screen pixels); the latest one counts.
    void Hover(int32_t x, int32_t y);
    void Step(T_SWFManager& movies);
    // Forgets the focus (its highlight undone), the keys and the hover.
    void Reset();

    // The buttons the keys reach now, in reading order.
    std::vector<Target> CollectTargets(T_SWFManager& movies) const;
    // The index of the nearest target in the key's direction from target `from`; -1 for none.
    static int32_t Nearest(const std::vector<Target>& targets, int32_t from, MenuKey direction);
    // Puts targets into reading order: rows from the top, each from the left; the buttons of a
    // tab group (a clip whose member qxTabGroup is true) stay together, the group placed in the
    // order by the bounds of its buttons.
    static void SortReadingOrder(std::vector<Target>& targets);
    // While a pop-up shows (a button of the pop-ups' closing list), only the buttons of its panel
    // (the closing button's parent clip): the page behind it takes no keys.
    static void KeepPopupOnly(std::vector<Target>& targets);
    // The focus's rank of a button: its qxFocus mark, 2 when unmarked.
    // A slider of the menu tools (it steps with Left and Right).
    static bool IsSlider(swfplayer::character* ch);
    static int32_t FocusRank(swfplayer::character* ch);
    // The target a page's focus starts on: the lowest rank, the first in reading order among
    // equals; -1 for none.
    static int32_t StartIndex(const std::vector<Target>& targets);

    T_SWFMovie* GetFocusMovie() const { return m_focusMovie; }
    swfplayer::character* GetFocus() const { return m_focus.get_ptr(); }
    // The focused character's name; "" without a focus.
    const char* GetFocusName() const;
    // True since the last key, false since the last hover.
    bool IsKeyMode() const { return m_keyMode; }

private:
    // The geometric reading order of SortReadingOrder, without the groups.
    static void SortRows(std::vector<Target>& targets);
    void ApplyKey(T_SWFManager& movies, MenuKey key);
    void ApplyHover(T_SWFManager& movies);
    void Back(T_SWFManager& movies, const std::vector<Target>& targets);
    bool FocusValid() const;
    // Drops a focus that went; in key mode puts a missing one on the first button.
    void PlaceFocus(T_SWFManager& movies);
    void SetFocus(T_SWFMovie* movie, swfplayer::character* ch);
    int32_t FocusIndex(const std::vector<Target>& targets) const;
    bool Tap(T_SWFMovie* movie, swfplayer::character* ch, const char* what);
    // A focused slider's key step; false when the focus is not a slider.
    bool StepSlider(MenuKey key);

    std::vector<MenuKey> m_keys;
    bool m_hoverPending = false;
    int32_t m_hoverX = 0, m_hoverY = 0;
    bool m_keyMode = false;
    T_SWFMovie* m_focusMovie = nullptr;
    unsigned m_focusSerial = 0;
    swfplayer::smart_ptr<swfplayer::character> m_focus;
    // The focus is where the page started it (no key nor hover moved it since).
    bool m_focusPlaced = false;
    // The pop-up answer seen last step: a new one takes the focus.
    swfplayer::smart_ptr<swfplayer::character> m_popupAnswer;
};
