// The game's side of the social portal: opening it from the main loop's state 6, each frame of
// state 7 (the device step, the portal's update and its screen drawn over the game), its touches,
// its alerts as GUI message boxes, and the trophy forwarder.
#pragma once

#include <cstdint>
#include <string>

namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::gui {
class IGUIEnvironment;
}
namespace kvlive {
class KVLiveViewController;
}

// The portal language index of the game's current language.
int PortalLanguageOfGame();
// Opens the portal (state 6) in the portal language.
void OpenSocialPortal(int language);
bool IsSocialPortalOpen();
void QuitSocialPortal();
// One frame of state 7: device step, portal update, drawing and present; false when the device ended.
bool StepSocialPortal();
// A touch while the portal is open (window pixels; phase 2 taps).
void SocialPortalTouch(int phase, float x, float y);
// Draws the portal's screen with the driver (2D) and the GUI's font and message boxes.
void DrawPortalScreen(kvlive::KVLiveViewController& portal, zorvik::video::IVideoDriver* driver,
                      zorvik::gui::IGUIEnvironment* gui);

// The trophy manager's call, once per trophy earned for the first time.
// The message and mail composers laid over the portal, drawn with GUI elements.
void DrawPortalComposers(zorvik::video::IVideoDriver* driver, zorvik::gui::IGUIEnvironment* gui);
// A key while the portal is open: typed into the composer shown.
void SocialPortalKey(int keyCode, bool pressed, bool shift);

// False, with the reason in error when given, when the portal's trophy file was not written.
bool SendTrophyToPortal(int32_t trophyIndex, std::string* error = nullptr);
