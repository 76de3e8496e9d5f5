#include "KVLivePortal/KVLiveCompanions.h"

namespace kvlive {

void RecordingPortalCompanions::ShowNewMessage(const NewMessageSetup& setup) {
    if (messages.empty()) ++messageScreensMade;
    messages.push_back(setup);
    switch (setup.form) {
    case NewMessageForm::kFree: calls.push_back("message free"); break;
    case NewMessageForm::kWithText: calls.push_back("message text " + setup.text); break;
    case NewMessageForm::kToFriend: calls.push_back("message to " + setup.userId + " " + setup.userName); break;
    }
}

void RecordingPortalCompanions::ShowMail(const MailSetup& setup) {
    if (mails.empty()) ++mailScreensMade;
    mails.push_back(setup);
    calls.push_back(setup.recommendation ? "mail recommend " + setup.gameId + " " + setup.url : "mail");
}

void RecordingPortalCompanions::ShowInteraction(const InteractionSetup& setup) {
    if (interactions.empty()) ++interactionSheetsMade;
    interactions.push_back(setup);
    calls.push_back(setup.recommendGame ? "recommend " + setup.gameId + " " + setup.gameName
                                        : "interact " + setup.userId + " " + setup.userName);
}

std::optional<std::string> RecordingPortalCompanions::InteractionUserName() const {
    if (interactions.empty()) return std::nullopt;
    // A recommendation leaves the user fields of the sheet as they were.
    for (auto it = interactions.rbegin(); it != interactions.rend(); ++it)
        if (it->interactFriend) return it->userName;
    return std::string();
}

bool RecordingPortalCompanions::ResumeSocialNetworkSession() {
    calls.push_back(savedSocialLogin ? "social resume" : "social resume failed");
    return savedSocialLogin;
}

void RecordingPortalCompanions::StartSocialNetworkJob(const SocialNetworkJob& job) {
    socialJobs.push_back(job);
    std::string line = "social";
    if (job.login) line += " login";
    if (job.logout) line += " logout";
    if (job.searchFriends) line += " search";
    if (job.setStatus) line += " status " + job.status;
    calls.push_back(line);
}

void RecordingPortalCompanions::ShowFriendsList(const std::vector<SocialNetworkFriend>& list) {
    friendsLists.push_back(list);
    std::string line = "friends";
    for (const SocialNetworkFriend& f : list) line += " " + f.uid;
    calls.push_back(line);
}

bool RecordingPortalCompanions::StartAvatarChooser(bool makePhoto) {
    if (avatarChoosers.empty()) ++avatarChoosersMade;
    avatarChoosers.push_back(makePhoto);
    calls.push_back(std::string(makePhoto ? "avatar camera" : "avatar library") +
                    (avatarChooserStarts ? "" : " refused"));
    return avatarChooserStarts;
}

}  // namespace kvlive
