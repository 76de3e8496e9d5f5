#include "KVLivePortal/KVLiveExtraScreens.h"

#include "KVLivePortal/KVLiveViewController.h"

namespace kvlive {

PortalExtraScreens::PortalExtraScreens(KVLiveViewController& p) : interaction(p) {}

void PortalExtraScreens::ShowInteraction(const InteractionSetup& setup) {
    interactionMade = true;
    interaction.Show(setup);
}

std::optional<std::string> PortalExtraScreens::InteractionUserName() const {
    if (!interactionMade) return std::nullopt;
    return interaction.Properties().userName;
}

}  // namespace kvlive
