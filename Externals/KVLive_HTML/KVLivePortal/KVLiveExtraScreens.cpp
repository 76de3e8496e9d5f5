#include "KVLivePortal/KVLiveExtraScreens.h"

#include "KVLivePortal/KVLiveViewController.h"

namespace kvlive {

PortalExtraScreens::PortalExtraScreens(KVLiveViewController& p) : portal(p), interaction(p), session(p) {}

void PortalExtraScreens::ShowFriendsList(const std::vector<SocialNetworkFriend>& friends) {
    std::vector<FriendsListItem> items;
    for (const SocialNetworkFriend& f : friends) {
        FriendsListItem item{f.uid, f.name, false, {}};
        for (const SocialFriendRecord& r : session.Friends())
            if (r.uid == f.uid && !r.noPicture) {
                item.hasPicture = true;
                item.picture = r.pictureImage;
                break;
            }
        items.push_back(std::move(item));
    }
    friendsList = std::make_unique<FaceBookFriendsTableViewController>(portal.Layout());
    friendsList->SetPortalBack([this] { portal.goBack(); });
    friendsList->setListOfItems(std::move(items));
    friendsList->Show();
}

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
    for (const SocialFriendRecord& r : session.Friends()) out.push_back({r.uid, r.name});
    return out;
}

void PortalExtraScreens::ShowInteraction(const InteractionSetup& setup) {
    interactionMade = true;
    interaction.Show(setup);
}

std::optional<std::string> PortalExtraScreens::InteractionUserName() const {
    if (!interactionMade) return std::nullopt;
    return interaction.Properties().userName;
}

}  // namespace kvlive
