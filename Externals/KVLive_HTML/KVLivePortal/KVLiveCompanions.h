// The companion screens the portal controller lays over its container: the message composer, the
// mail invitation, the interaction and recommendation sheet, the social-network session and its
// friends list, the address book and the avatar chooser. The controller decides what each is
// given and in which order; the screens themselves implement this interface.
// RecordingPortalCompanions keeps every call (the controller's default, and the tests').
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvlive {

// Which of the three ways of opening the message composer.
enum class NewMessageForm {
    kFree,      // New message button: recipients may be added
    kWithText,  // recipients may be added, the message text preset
    kToFriend,  // one fixed recipient
};

struct NewMessageSetup {
    NewMessageForm form = NewMessageForm::kFree;
    bool portrait = false;
    bool allowAddRecipients = true;
    std::string text;      // kWithText
    std::string userId;    // kToFriend
    std::string userName;  // kToFriend
};

struct MailSetup {
    bool recommendation = false;  // with a game id and the page address to send
    bool portrait = false;
    std::string gameId;
    std::string url;
};

// The interaction sheet: a friend's actions, or a game recommendation.
struct InteractionSetup {
    bool portrait = false;
    bool recommendGame = false;
    bool interactFriend = false;
    std::string userId;
    std::string userName;
    bool isFriend = false;
    bool showRate = false;
    bool showAddFriend = false;
    std::string gameId;
    std::string gameName;
    std::string message;
};

// What the social-network session controller is to do when its view is shown.
struct SocialNetworkJob {
    bool searchFriends = false;
    bool setStatus = false;
    bool login = false;
    bool logout = false;
    std::string status;
};

struct SocialNetworkFriend {
    std::string uid;
    std::string name;
};

// One address-book person with their e-mail addresses in the book's order.
struct AddressBookPerson {
    std::string name;
    std::vector<std::string> emails;
};

class PortalCompanions {
public:
    virtual ~PortalCompanions() = default;

    // Message composer: created when missing, laid over the container, its arrays re-initialised
    // and set up as the form says.
    virtual void ShowNewMessage(const NewMessageSetup& setup) = 0;
    // Mail invitation: created when missing, laid over the container, re-initialised.
    virtual void ShowMail(const MailSetup& setup) = 0;
    // Interaction sheet: created when missing, laid over the container, its action sheet shown.
    virtual void ShowInteraction(const InteractionSetup& setup) = 0;
    // The interaction sheet's user name while it exists; none before it was first shown.
    virtual std::optional<std::string> InteractionUserName() const = 0;

    // Social-network session: resume a saved login (false when there is none).
    virtual bool ResumeSocialNetworkSession() = 0;
    // Lays the session view over the container and starts its job.
    virtual void StartSocialNetworkJob(const SocialNetworkJob& job) = 0;
    // The session's friends as last fetched.
    virtual std::vector<SocialNetworkFriend> SocialNetworkFriends() const = 0;
    // A new friends list over the portal holding exactly these friends.
    virtual void ShowFriendsList(const std::vector<SocialNetworkFriend>& friends) = 0;

    // Every person of the address book, sorted by name in the user's sort order.
    virtual std::vector<AddressBookPerson> AddressBookPeople() const = 0;

    // Avatar chooser: created when missing, laid over the container and started (from the
    // camera when makePhoto is set, else the photo library). False when it could not start; its
    // view is then taken away again.
    virtual bool StartAvatarChooser(bool makePhoto) = 0;
};

// Keeps every call in order, as one line each, with the values handed over. The friends and the
// address book it answers are fixtures set by the caller.
class RecordingPortalCompanions : public PortalCompanions {
public:
    void ShowNewMessage(const NewMessageSetup& setup) override;
    void ShowMail(const MailSetup& setup) override;
    void ShowInteraction(const InteractionSetup& setup) override;
    std::optional<std::string> InteractionUserName() const override;
    bool ResumeSocialNetworkSession() override;
    void StartSocialNetworkJob(const SocialNetworkJob& job) override;
    std::vector<SocialNetworkFriend> SocialNetworkFriends() const override { return friends; }
    void ShowFriendsList(const std::vector<SocialNetworkFriend>& list) override;
    std::vector<AddressBookPerson> AddressBookPeople() const override { return people; }
    bool StartAvatarChooser(bool makePhoto) override;

    // Fixtures.
    bool savedSocialLogin = false;
    bool avatarChooserStarts = true;
    std::vector<SocialNetworkFriend> friends;
    std::vector<AddressBookPerson> people;

    // What was asked, in order ("message free", "mail recommend 1 https://…", …).
    std::vector<std::string> calls;
    // The last set-ups handed over.
    std::vector<NewMessageSetup> messages;
    std::vector<MailSetup> mails;
    std::vector<InteractionSetup> interactions;
    std::vector<SocialNetworkJob> socialJobs;
    std::vector<std::vector<SocialNetworkFriend>> friendsLists;
    std::vector<bool> avatarChoosers;
    // Times each screen was created (on first use).
    int messageScreensMade = 0;
    int mailScreensMade = 0;
    int interactionSheetsMade = 0;
    int avatarChoosersMade = 0;
};

}  // namespace kvlive
