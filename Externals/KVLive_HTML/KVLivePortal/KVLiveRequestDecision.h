// What an address asks of the portal controller before it is loaded: the address words that steer
// the next page change and the signal it carries. Only https addresses on the portal's own host
// and port carry either; any other address is an ordinary one.
#pragma once

#include "KVLivePortal/KVLivePageView.h"

#include <optional>
#include <string>

namespace kvlive {

enum class PortalSignal {
    kNone,
    kChoosePhoto,   // avatar from the photo library (letter case kept)
    kUserCamera,    // avatar from the camera (letter case kept)
    kUpload,        // the save file to the portal
    kDownload,      // the save file from the portal
    kSocialLogin,
    kSocialLogout,
    kSocialInvite,  // the page's invitation text to the social network
    kInviteMail,    // tapped links only
    kEmailSearch,   // tapped links only
    kSocialSearch,  // tapped links only
};

struct PortalRequest {
    bool portal = false;                // https on the portal's host and port
    std::optional<int> transition;      // "transition=" followed by no_transition (0) or transition_left (2)
    std::optional<int> pagesToRemove;   // "iDelete=" followed by a number
    bool noBackground = false;          // "bNoBackground"
    bool logout = false;                // forget the password, then go on
    PortalSignal signal = PortalSignal::kNone;
};

// True for an https address on the host and port of the base address (itself https).
bool IsPortalAddressOf(const std::string& base, const std::string& url);
// The words and the signal of url for a portal at base. A signal for tapped links only is given
// only when type is a tapped link. withSignals false: the words only (the controller's own pages).
PortalRequest ClassifyPortalRequest(const std::string& base, const std::string& url, NavigationType type,
                                    bool withSignals = true);
// The leading decimal integer of text (an optional sign first; 0 when none), clamped to int.
int PortalLeadingInt(const std::string& text);

}  // namespace kvlive
