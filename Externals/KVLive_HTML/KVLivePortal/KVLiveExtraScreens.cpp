/*
 * Answers the portal's companion calls from an interaction sheet and a social session held here.
 * HasClient is asked on every session call, so one without a client goes to the other screens.
 */
#include "KVLivePortal/KVLiveExtraScreens.h"

#include "KVLivePortal/KVLiveViewController.h"

namespace kvlive {

PortalExtraScreens::PortalExtraScreens(KVLiveViewController& p) : interaction(p), session(p) {}

bool PortalExtraScreens::ResumeSocialNetworkSession() {
    return session.HasClient() ? session.Resume() : Others().ResumeSocialNetworkSession();
}

void PortalExtraScreens::StartSocialNetworkJob(const SocialNetworkJob& job) {
    if (session.HasClient()) session.StartJob(job);
    else Others().StartSocialNetworkJob(job);
}

std::vector<SocialNetworkFriend> PortalExtraScreens::SocialNetworkFriends() const {
    if (!const_cast<FaceBookSessionViewController&>(session).HasClient()) return OthersConst().SocialNetworkFriends();
    std::vector<SocialNetworkFriend> out;
    // Only uid and name are passed on, in the session's order.
    for (const SocialFriendRecord& r : session.Friends()) out.push_back({r.uid, r.name});
    return out;
}

void PortalExtraScreens::ShowInteraction(const InteractionSetup& setup) {
    interactionMade = true;
    interaction.Show(setup);
}

std::optional<std::string> PortalExtraScreens::InteractionUserName() const {
    // Empty until the first ShowInteraction; the flag is never taken back, so afterwards the
    // sheet's current properties answer.
    if (!interactionMade) return std::nullopt;
    return interaction.Properties().userName;
}

}  // namespace kvlive
