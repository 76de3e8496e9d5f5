// The interaction sheet behind the portal pages' interact and recommend buttons: a menu of what
// to do with another portal user or with a game, its rating and deletion confirmations, and the
// portal page, message screen or mail screen each choice opens. The sheet only describes what is
// shown; a presenter puts the menu and the confirmations on the screen and reports the choice.
#pragma once

#include "KVLivePortal/KVLiveCompanions.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvlive {

class KVLiveViewController;

// A menu: its title and buttons in index order; the cancel button is the last.
struct SheetMenu {
    std::string title;
    std::vector<std::string> buttons;
    int cancelIndex = -1;
};

// A confirmation: no title, its message and buttons in index order (cancelIndex -1: none).
struct SheetAlert {
    enum Kind { kRating, kDelete };
    Kind kind = kRating;
    std::string message;
    std::vector<std::string> buttons;
    int cancelIndex = -1;
};

// The menu for a set-up; none when neither mode is set.
std::optional<SheetMenu> InteractionMenuFor(const InteractionSetup& setup);
// An id as it goes into an address: every byte but letters, digits and "-._~" percent-encoded.
std::string PortalIdValue(const std::string& id);

class InteractViewController {
public:
    using MenuPresenter = std::function<void(const SheetMenu&)>;
    using AlertPresenter = std::function<void(const SheetAlert&)>;

    explicit InteractViewController(KVLiveViewController& portal) : portal(portal) {}

    // Where the menu and the confirmations are shown; without them they are only kept (tests).
    void SetPresenters(MenuPresenter menu, AlertPresenter alert) {
        menuPresenter = std::move(menu);
        alertPresenter = std::move(alert);
    }

    // Lays the view over the portal, takes the page's values and shows the menu.
    void Show(const InteractionSetup& setup);
    void showActionSheet();
    // A menu button was chosen (Cancel included): the view leaves the screen, then the choice acts.
    void actionSheetClickedButtonAtIndex(int index);
    // A confirmation's button was chosen.
    void alertViewClickedButtonAtIndex(int index);

    const InteractionSetup& Properties() const { return properties; }
    bool ViewShown() const { return viewShown; }
    const std::optional<SheetMenu>& ShownMenu() const { return shownMenu; }
    const std::optional<SheetAlert>& ShownAlert() const { return shownAlert; }

private:
    void OpenPage(const std::string& path);

    KVLiveViewController& portal;
    MenuPresenter menuPresenter;
    AlertPresenter alertPresenter;
    InteractionSetup properties;
    bool viewShown = false;
    std::optional<SheetMenu> shownMenu;
    std::optional<SheetAlert> shownAlert;
};

}  // namespace kvlive
