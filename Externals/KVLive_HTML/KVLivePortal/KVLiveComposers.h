// The portal's two composers, laid over the portal: the message screen (portal messages to
// friends picked on the portal's friend-list page) and the mail invitation screen (recipients
// from the address book or typed, a preview page supplying the subject). PortalComposers is the
// controller's companion for them and for the address book; the other companion screens are
// handed on to another implementation.
#pragma once

#include "KVLivePortal/KVLiveAddressBook.h"
#include "KVLivePortal/KVLiveAddressPicker.h"
#include "KVLivePortal/KVLiveBubbleRow.h"
#include "KVLivePortal/KVLiveCompanions.h"
#include "KVLivePortal/KVLivePost.h"
#include "KVLivePortal/KVLiveViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace kvlive {

// Text measured in the composers' 17-point font. The default gives every character 9 points and
// a line 21 points; the game measures with its GUI font.
class ComposerTextMetrics {
public:
    virtual ~ComposerTextMetrics() = default;
    // Width of the text wrapped within maxWidth (at most maxWidth).
    virtual int Width(const std::string& text, int maxWidth) const;
    // Height of the text wrapped within maxWidth; a line feed at the very end adds no line.
    virtual int Height(const std::string& text, int maxWidth) const;
    virtual int LineHeight() const { return 21; }
    virtual int CharWidth() const { return 9; }
};

// A value put into a composer's post body: '%', '&', '+', '=' and bytes outside ASCII
// percent-encoded, so it arrives whole through the form decoding.
std::string ComposerBodyValue(const std::string& value);

// The composers' closing slide: the view leaves towards the bottom in 0.3 s.
struct ComposerSlide {
    bool active = false;
    uint64_t startMs = 0;
    // 0..1 of the way out at a time.
    double Progress(uint64_t nowMs) const;
};

class PortalMessageScreen : public PageViewDelegate {
public:
    static constexpr const char* kSendPath = "/kvlive/messages/send-message";
    static constexpr const char* kFriendsPath = "/kvlive/friends/?select=yes&udid=";
    static constexpr const char* kSentPath = "/kvlive/messages/sent/iDelete=1";
    static constexpr const char* kSignalBack = "/kvlive/signal-back";

    struct Frames {
        StripRect view, titleBar, panel, textBox, sendButton, webView, closeButton, toLabel;
    };

    PortalMessageScreen(KVLiveViewController& portal, const ComposerTextMetrics& metrics);
    ~PortalMessageScreen() override;

    // One of the three ways in: the screen is reset and set up as the form says.
    void Open(const NewMessageSetup& setup, PortalLayoutKind layout, bool portrait);
    // A rotation or a new layout: frames set again, bubbles flowed again.
    void SetLayout(PortalLayoutKind layout, bool portrait);
    bool Shown() const { return shown; }
    const ComposerSlide& Closing() const { return closing; }
    PortalLayoutKind Layout() const { return layout; }
    bool Portrait() const { return portrait; }

    // Recipients (names and ids in step with the bubbles).
    const std::vector<std::string>& Names() const { return names; }
    const std::vector<std::string>& UserIds() const { return userIds; }
    const BubbleRow& Row() const { return row; }
    bool AddControlsShown() const { return allowAddRecipients; }
    // A tap on bubble i removes that recipient.
    bool TapBubble(size_t i);

    // The friend-list page.
    void ShowFriends();
    void CancelLoadFriends();
    bool FriendPageShown() const { return friendPageShown; }
    bool CloseButtonShown() const { return closeButtonShown; }
    PageView* FriendPage() const { return friendPage.get(); }

    // The message box.
    void SetText(const std::string& text, bool caretAtEnd = true);
    const std::string& Text() const { return text; }
    int Lines() const { return lines; }
    bool TextScrolling() const { return textScrolling; }
    int TextScrollY() const { return textScrollY; }
    bool TextHasKeyboard() const { return textKeyboard; }
    const Frames& Frame() const { return frames; }

    // Send and Cancel.
    void Send();
    void Cancel();
    bool Sending() const { return post && post->Busy(); }

    // Pumps the friend page and the post (main thread).
    void Update();

    // The friend a clicked link names (the name before the id); false for any other link.
    static bool ReadFriendLink(const std::string& url, std::string& name, std::string& id);

    bool ShouldStartLoad(PageView& page, const std::string& url, NavigationType type) override;
    void DidStartLoad(PageView&) override {}
    void DidFinishLoad(PageView& page) override;
    void DidFailLoad(PageView& page, const std::string& error) override;

private:
    void AddBubble(const std::string& name);
    void CloseFriendPage();
    void ActivityOff();
    void Close();
    void SetFrames();
    void MeasureLines();

    KVLiveViewController& portal;
    const ComposerTextMetrics& metrics;
    PortalLayoutKind layout = PortalLayoutKind::kTablet;
    bool portrait = false;
    bool shown = false;
    ComposerSlide closing;
    std::vector<std::string> names, userIds;
    BubbleRow row;
    bool allowAddRecipients = true;
    std::unique_ptr<PageView> friendPage;
    std::vector<std::unique_ptr<PageView>> retired;
    bool friendPageShown = false;
    bool closeButtonShown = false;
    std::string text;
    int lines = 0;
    bool textScrolling = false;
    int textScrollY = 0;
    bool textKeyboard = false;
    Frames frames;
    std::unique_ptr<PortalPost> post;
    int opening = 0;
};

class PortalMailScreen : public PageViewDelegate {
public:
    struct Frames {
        StripRect view, bar, rule1, subjectCaption, subject, rule2, preview, toLabel;
    };

    PortalMailScreen(KVLiveViewController& portal, const ComposerTextMetrics& metrics, const AddressBook& book);
    ~PortalMailScreen() override;

    // Resets the recipients and loads the invitation page (url with "%@" replaced by the game id;
    // a path is taken on the portal's base address).
    void Open(const MailSetup& setup, PortalLayoutKind layout, bool portrait);
    void SetLayout(PortalLayoutKind layout, bool portrait);
    PortalLayoutKind Layout() const { return layout; }
    bool Shown() const { return shown; }
    const ComposerSlide& Closing() const { return closing; }
    const std::string& PageAddress() const { return pageAddress; }
    const std::string& Subject() const { return subject; }
    PageView* PreviewPage() const { return preview.get(); }

    const std::vector<AddressBookEntry>& Recipients() const { return recipients; }
    const BubbleRow& Row() const { return row; }
    bool TapBubble(size_t i);

    // Typing an address (a tap on the strip): false when it ended a typed address instead.
    bool StartAddMail();
    bool Typing() const { return typing; }
    const std::string& EditText() const { return editText; }
    StripRect EditField() const { return editField; }
    // A typed string: " ", ";" or "," ends the address and is not kept.
    void Type(const std::string& s);
    void Backspace();
    void PressReturn();

    // The address-book picker.
    void ShowPicker();
    AddressBookPicker* Picker() const { return picker.get(); }
    void DoneSelect();
    void CancelSelect();
    // Bar texts of the state (title, left, right).
    std::string Title() const;
    std::string LeftButton() const;
    std::string RightButton() const;

    void Send();
    void Cancel();
    bool Sending() const { return post && post->Busy(); }
    void Update();
    const Frames& Frame() const { return frames; }

    bool ShouldStartLoad(PageView&, const std::string&, NavigationType) override { return true; }
    void DidStartLoad(PageView& page) override;
    void DidFinishLoad(PageView& page) override;
    void DidFailLoad(PageView& page, const std::string& error) override;

private:
    void EndTyping();
    void ResizeEditField();
    void AddRecipient(const AddressBookEntry& person);
    void Close();
    void SetFrames();

    KVLiveViewController& portal;
    const ComposerTextMetrics& metrics;
    const AddressBook& book;
    PortalLayoutKind layout = PortalLayoutKind::kTablet;
    bool portrait = false;
    bool shown = false;
    ComposerSlide closing;
    std::string pageAddress;
    std::string subject;
    std::unique_ptr<PageView> preview;
    std::vector<std::unique_ptr<PageView>> retired;
    std::vector<AddressBookEntry> recipients;
    BubbleRow row;
    bool typing = false;
    std::string editText;
    StripRect editField;
    std::unique_ptr<AddressBookPicker> picker;
    Frames frames;
    std::unique_ptr<PortalPost> post;
};

// The controller's companion for the composers and the address book.
class PortalComposers : public PortalCompanions {
public:
    // others: the remaining companion screens (a recording one when null).
    PortalComposers(KVLiveViewController& portal, const AddressBook& book, PortalCompanions* others = nullptr);

    void ShowNewMessage(const NewMessageSetup& setup) override;
    void ShowMail(const MailSetup& setup) override;
    std::vector<AddressBookPerson> AddressBookPeople() const override;

    void ShowInteraction(const InteractionSetup& setup) override { Others().ShowInteraction(setup); }
    std::optional<std::string> InteractionUserName() const override { return Others().InteractionUserName(); }
    bool ResumeSocialNetworkSession() override { return Others().ResumeSocialNetworkSession(); }
    void StartSocialNetworkJob(const SocialNetworkJob& job) override { Others().StartSocialNetworkJob(job); }
    std::vector<SocialNetworkFriend> SocialNetworkFriends() const override { return Others().SocialNetworkFriends(); }
    void ShowFriendsList(const std::vector<SocialNetworkFriend>& f) override { Others().ShowFriendsList(f); }
    bool StartAvatarChooser(bool makePhoto) override { return Others().StartAvatarChooser(makePhoto); }

    void SetOthers(PortalCompanions* o) { others = o; }
    void SetMetrics(const ComposerTextMetrics* m) { metrics = m ? m : &defaultMetrics; }

    // The screens, made on first use (null before).
    PortalMessageScreen* MessageScreen() const { return message.get(); }
    PortalMailScreen* MailScreen() const { return mail.get(); }
    int messageScreensMade = 0;
    int mailScreensMade = 0;

    // Pumps the screens; a screen that finished closing is no longer shown.
    void Update();
    // Everything the portal's quit ends: the screens are taken away.
    void CloseAll();

private:
    PortalCompanions& Others() const { return others ? *others : recording; }

    KVLiveViewController& portal;
    const AddressBook& book;
    PortalCompanions* others;
    mutable RecordingPortalCompanions recording;
    ComposerTextMetrics defaultMetrics;
    const ComposerTextMetrics* metrics = &defaultMetrics;
    std::unique_ptr<PortalMessageScreen> message;
    std::unique_ptr<PortalMailScreen> mail;
};

}  // namespace kvlive
