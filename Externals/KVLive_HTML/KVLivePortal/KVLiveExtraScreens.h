// The portal's companion screens of this library: the interaction sheet (and, as they come, the
// social-network session and the avatar chooser). The message and mail screens and the address
// book belong to other screens, to which the calls are handed on.
#pragma once

#include "KVLivePortal/KVLiveCompanions.h"
#include "KVLivePortal/KVLiveInteraction.h"
#include "KVLivePortal/KVLiveSocialSession.h"

#include <functional>
#include <memory>

namespace kvlive {

class KVLiveViewController;

class PortalExtraScreens : public PortalCompanions {
public:
    explicit PortalExtraScreens(KVLiveViewController& portal);

    // The screens the other calls go to (not owned); null: a recording set of this object's own.
    void SetOtherScreens(PortalCompanions* others) { other = others; }
    PortalCompanions& Others() { return other ? *other : static_cast<PortalCompanions&>(fallback); }
    InteractViewController& Interaction() { return interaction; }
    FaceBookSessionViewController& SocialSession() { return session; }

    void ShowNewMessage(const NewMessageSetup& setup) override { Others().ShowNewMessage(setup); }
    void ShowMail(const MailSetup& setup) override { Others().ShowMail(setup); }
    void ShowInteraction(const InteractionSetup& setup) override;
    std::optional<std::string> InteractionUserName() const override;
    // With a social-network client the session does these; without one the other screens.
    bool ResumeSocialNetworkSession() override;
    void StartSocialNetworkJob(const SocialNetworkJob& job) override;
    std::vector<SocialNetworkFriend> SocialNetworkFriends() const override;
    void ShowFriendsList(const std::vector<SocialNetworkFriend>& friends) override { Others().ShowFriendsList(friends); }
    std::vector<AddressBookPerson> AddressBookPeople() const override { return OthersConst().AddressBookPeople(); }
    bool StartAvatarChooser(bool makePhoto) override {
        return avatarChooser ? avatarChooser(makePhoto) : Others().StartAvatarChooser(makePhoto);
    }
    // The avatar chooser of the platform (the other screens' when none is set).
    void SetAvatarChooser(std::function<bool(bool makePhoto)> chooser) { avatarChooser = std::move(chooser); }

private:
    const PortalCompanions& OthersConst() const {
        return other ? static_cast<const PortalCompanions&>(*other) : static_cast<const PortalCompanions&>(fallback);
    }

    PortalCompanions* other = nullptr;
    RecordingPortalCompanions fallback;
    InteractViewController interaction;
    FaceBookSessionViewController session;
    std::function<bool(bool)> avatarChooser;
    bool interactionMade = false;
};

}  // namespace kvlive
