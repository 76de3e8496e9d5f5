#include "KVLivePortal/KVLiveComposers.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLivePortal/KVLivePathText.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"

#include <algorithm>

namespace kvlive {

namespace {

constexpr int kRowRecipient = 9;
constexpr int kRowEmptyMessage = 11;
constexpr int kRowDone = 12;
constexpr int kRowCancel = 13;
constexpr int kRowSend = 16;
constexpr int kRowChooseMail = 19;
constexpr int kRowNewMessage = 20;
constexpr int kMessageMeasureWidth = 230;

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace kvlive_composers {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace kvlive_composers

// "https://host:port" of the base address, the portal's domain in its links.
std::string Authority(const std::string& base) {
    std::string a = base;
    size_t scheme = a.find("://");
    if (scheme != std::string::npos) a = a.substr(scheme + 3);
    return a.substr(0, a.find('/'));
}

std::string WithBase(const std::string& base, const std::string& address) {
    if (address.empty() || address.find("://") != std::string::npos) return address;
    return base + address;
}

bool PostWentThrough(const PortalPost::Result& r) { return r.ok && r.status >= 200 && r.status < 400; }

void ActivityOn(KVLiveViewController& portal) {
    portal.setBrowser_haveActivity(true);
    portal.startActivityTimer();
}

}  // namespace

// ---- text ----

int ComposerTextMetrics::Width(const std::string& text, int maxWidth) const {
    int widest = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        widest = std::max(widest, static_cast<int>(CodePoints(line)) * CharWidth());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::min(widest, std::max(maxWidth, 0));
}

int ComposerTextMetrics::Height(const std::string& text, int maxWidth) const {
    if (text.empty()) return 0;
    const int perLine = std::max(1, maxWidth / std::max(1, CharWidth()));
    std::string body = text;
    if (body.back() == '\n') body.pop_back();
    int count = 0;
    size_t at = 0;
    while (true) {
        size_t end = body.find('\n', at);
        std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Words wrap to the next line; a word longer than a line is cut.
        int used = 0, rows = 1;
        size_t i = 0;
        while (i < line.size()) {
            size_t space = line.find(' ', i);
            std::string word = line.substr(i, space == std::string::npos ? std::string::npos : space - i + 1);
            int len = static_cast<int>(CodePoints(word));
            while (len > 0) {
                int room = perLine - used;
                int visible = word.back() == ' ' ? len - 1 : len;
                if (visible <= room) {
                    used += len;
                    len = 0;
                } else if (used == 0) {
                    len -= perLine;
                    ++rows;
                } else {
                    ++rows;
                    used = 0;
                }
            }
            i += word.size();
        }
        count += rows;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count * LineHeight();
}

std::string ComposerBodyValue(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (c == '%' || c == '&' || c == '+' || c == '=' || c >= 0x80) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

double ComposerSlide::Progress(uint64_t nowMs) const {
    if (!active) return 1.0;
    if (nowMs <= startMs) return 0.0;
    double t = static_cast<double>(nowMs - startMs) / static_cast<double>(PortalTransition::kDurationMs);
    t = std::min(t, 1.0);
    return 1.0 - (1.0 - t) * (1.0 - t);  // ease out
}

// ---- message screen ----

PortalMessageScreen::PortalMessageScreen(KVLiveViewController& p, const ComposerTextMetrics& m)
    : portal(p),
      metrics(m),
      row(BubbleRowConstantsFor(ComposerKind::kMessage, PortalLayoutKind::kTablet, false)) {
    SetFrames();
}

PortalMessageScreen::~PortalMessageScreen() = default;

void PortalMessageScreen::SetFrames() {
    if (layout == PortalLayoutKind::kPhone) {
        frames.view = {0, 0, 320, 480};
        frames.titleBar = {0, 0, 320, 40};
        frames.panel = {0, 204, 320, 60};
        frames.textBox = {15, 4, 245, 52};
        frames.sendButton = {263, 233, 55, 23};
        frames.webView = {0, 0, 320, 480};
        frames.closeButton = {273, 2, 45, 30};
    } else {
        const int w = portrait ? 768 : 1024, h = portrait ? 1024 : 768;
        const int boxH = portrait ? 577 : 220;
        frames.view = {0, 0, w, h};
        frames.titleBar = {0, 0, w, 40};
        frames.panel = {0, h - (portrait ? 308 : 401) - boxH, w, portrait ? 585 : 228};
        frames.textBox = {15, 4, w - 75, boxH};
        frames.sendButton = {w - 57, portrait ? 697 : 348, 55, 23};
        frames.webView = {0, 0, w, h};
        frames.closeButton = {w - 57, -5, 72, 44};
    }
    frames.toLabel = {0, 8, 40, 20};
}

void PortalMessageScreen::SetLayout(PortalLayoutKind l, bool p) {
    layout = l;
    portrait = p;
    SetFrames();
    row.SetConstants(BubbleRowConstantsFor(ComposerKind::kMessage, layout, portrait));
    MeasureLines();
}

void PortalMessageScreen::Open(const NewMessageSetup& setup, PortalLayoutKind l, bool p) {
    if (friendPageShown) CloseFriendPage();
    ++opening;
    shown = true;
    closing.active = false;
    names.clear();
    userIds.clear();
    row.Clear();
    SetLayout(l, p);
    text.clear();
    lines = 0;
    textScrolling = false;
    textScrollY = 0;
    textKeyboard = true;
    allowAddRecipients = setup.allowAddRecipients;
    if (setup.form == NewMessageForm::kToFriend) {
        names.push_back(setup.userName);
        userIds.push_back(setup.userId);
        AddBubble(setup.userName);
        row.Refresh();
    } else if (setup.form == NewMessageForm::kWithText) {
        row.Refresh();
        SetText(setup.text);
    }
}

void PortalMessageScreen::AddBubble(const std::string& name) {
    row.Add(name, row.BubbleWidth(metrics.Width(name, row.Constants().measureWidth)));
}

bool PortalMessageScreen::TapBubble(size_t i) {
    if (!shown || i >= names.size() || !row.Remove(i)) return false;
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    userIds.erase(userIds.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

void PortalMessageScreen::ShowFriends() {
    if (!shown || !allowAddRecipients || friendPageShown) return;
    friendPage = std::make_unique<PageView>(&portal.CookieJar());
    friendPage->SetDelegate(this);
    friendPage->frame = {frames.webView.x, frames.webView.y, frames.webView.width, frames.webView.height};
    friendPageShown = true;
    closeButtonShown = true;
    textKeyboard = false;
    ActivityOn(portal);
    const std::string address =
        portal.BaseAddress() + kFriendsPath + PortalFormValue(platform::device::installIdentifier());
    if (!friendPage->LoadUrl(address)) {
        PortPrint("friend list not loaded: %s\n", portal.BaseAddress().empty() ? "no portal address" : "refused");
        ActivityOff();
    }
}

void PortalMessageScreen::CancelLoadFriends() {
    if (friendPageShown) CloseFriendPage();
}

void PortalMessageScreen::CloseFriendPage() {
    if (friendPage) {
        friendPage->SetDelegate(nullptr);
        friendPage->Stop();
        retired.push_back(std::move(friendPage));
    }
    friendPageShown = false;
    closeButtonShown = false;
    textKeyboard = true;
    ActivityOff();
}

void PortalMessageScreen::ActivityOff() {
    portal.setBrowser_haveActivity(false);
    portal.stopActivityTimer();
}

bool PortalMessageScreen::ReadFriendLink(const std::string& url, std::string& name, std::string& id) {
    static const std::string kName = "user_name=", kId = "&user_id=";
    size_t n = url.find(kName);
    if (n == std::string::npos) return false;
    size_t from = n + kName.size();
    size_t m = url.find(kId, from);
    if (m == std::string::npos) return false;
    name = url.substr(from, m - from);
    id = url.substr(m + kId.size());
    return true;
}

bool PortalMessageScreen::ShouldStartLoad(PageView& page, const std::string& url, NavigationType type) {
    if (&page != friendPage.get()) return false;
    if (type != NavigationType::kLinkClicked) return true;
    const std::string signalBack = kvlive_composers::Lower(Authority(portal.BaseAddress())) + kSignalBack;
    if (kvlive_composers::Lower(url).find(signalBack) != std::string::npos) {
        CloseFriendPage();
        return false;
    }
    std::string name, id;
    if (!ReadFriendLink(url, name, id)) {
        PortPrint("friend list: link without a friend ignored\n");
        return false;
    }
    AddBubble(name);
    names.push_back(name);
    userIds.push_back(id);
    CloseFriendPage();
    return false;
}

void PortalMessageScreen::DidFinishLoad(PageView& page) {
    if (&page != friendPage.get()) return;
    ActivityOff();
    closeButtonShown = false;
}

void PortalMessageScreen::DidFailLoad(PageView& page, const std::string& error) {
    if (&page != friendPage.get()) return;
    PortPrint("friend list failed: %s\n", error.c_str());
    ActivityOff();
    closeButtonShown = true;  // the only way back
}

void PortalMessageScreen::MeasureLines() {
    const int L = std::max(1, metrics.LineHeight());
    if (text.empty()) {
        lines = 0;
        textScrolling = false;
        textScrollY = 0;
        return;
    }
    int fresh = metrics.Height(text, kMessageMeasureWidth) / L;
    if (text.back() == '\n') ++fresh;
    if (layout == PortalLayoutKind::kPhone) {
        // Between two and six lines the box shows them all; a text pasted past six lines still
        // opens it to six.
        const int old = (frames.textBox.height - 10) / L;
        const int shownLines = std::clamp(fresh, 2, 6);
        if (shownLines != old && (fresh >= 2)) {
            frames.textBox.height = shownLines * L + 10;
            frames.panel.height = shownLines * L + 18;
            frames.panel.y -= (shownLines - old) * L;
        }
    }
    lines = fresh;
    textScrolling = fresh >= 7;
    if (!textScrolling) textScrollY = 0;
}

void PortalMessageScreen::SetText(const std::string& t, bool caretAtEnd) {
    text = t;
    MeasureLines();
    if (textScrolling && caretAtEnd) textScrollY = std::max(0, lines * metrics.LineHeight() + 10 - frames.textBox.height);
}

void PortalMessageScreen::Send() {
    if (!shown || Sending()) return;
    textKeyboard = false;
    if (text.empty() || userIds.empty()) {
        portal.showAlert(PortalText(text.empty() ? kRowEmptyMessage : kRowRecipient));
        return;
    }
    std::string body;
    for (const std::string& id : userIds) body += "&user_id[]=" + ComposerBodyValue(id);
    body += "&message=" + ComposerBodyValue(text);
    if (!post) post = std::make_unique<PortalPost>(&portal.CookieJar());
    const int sentIn = opening;
    const std::string base = portal.BaseAddress();
    ActivityOn(portal);
    bool started = post->Post(base + kSendPath, body, [this, sentIn, base](const PortalPost::Result& r) {
        ActivityOff();
        if (!PostWentThrough(r)) {
            PortPrint("message not sent: %s\n", r.ok ? ("status " + std::to_string(r.status)).c_str() : r.error.c_str());
            if (sentIn == opening && shown) {
                textKeyboard = true;
                portal.showAlert(PortalText(kTextNoConnection));
            }
            return;
        }
        if (sentIn == opening && shown) Close();
        if (!portal.isInKVLive()) return;
        KVLiveViewController::SetPendingAddress(base + kSentPath);
        portal.gotoUrlAddress(true);
    });
    if (!started) {
        ActivityOff();
        PortPrint("message not sent: the post could not start\n");
        textKeyboard = true;
        portal.showAlert(PortalText(kTextNoConnection));
    }
}

void PortalMessageScreen::Cancel() {
    if (!shown) return;
    if (friendPageShown) CloseFriendPage();
    Close();
}

void PortalMessageScreen::Close() {
    textKeyboard = false;
    shown = false;
    closing.active = true;
    closing.startMs = platform::clock::MonotonicMs();
}

void PortalMessageScreen::Update() {
    retired.clear();
    if (friendPage) friendPage->Update();
    if (post) post->Update();
    if (closing.active && closing.Progress(platform::clock::MonotonicMs()) >= 1.0) closing.active = false;
}

// ---- mail screen ----

PortalMailScreen::PortalMailScreen(KVLiveViewController& p, const ComposerTextMetrics& m, const AddressBook& b)
    : portal(p),
      metrics(m),
      book(b),
      row(BubbleRowConstantsFor(ComposerKind::kMail, PortalLayoutKind::kTablet, false)) {
    SetFrames();
}

PortalMailScreen::~PortalMailScreen() = default;

void PortalMailScreen::SetFrames() {
    if (layout == PortalLayoutKind::kPhone) {
        frames.view = {0, 0, 320, 480};
        frames.bar = {0, 0, 320, 50};
        frames.rule1 = {0, 116, 320, 1};
        frames.subjectCaption = {0, 117, 75, 20};
        frames.subject = {75, 117, 235, 20};
        frames.rule2 = {0, 137, 320, 1};
        frames.preview = {0, 138, 320, 340};
        frames.toLabel = {0, 8, 40, 20};
    } else {
        const int w = portrait ? 768 : 1024, h = portrait ? 1024 : 768;
        frames.view = {0, 0, w, h};
        frames.bar = {0, 0, w, 50};
        frames.rule1 = {0, 120, w, 1};
        frames.subjectCaption = {5, 121, 75, 20};
        frames.subject = {70, 121, w - 70, 20};
        frames.rule2 = {0, 141, w, 1};
        frames.preview = {0, 142, w, h - 104 - row.CursorY()};
        frames.toLabel = {0, 12, 40, 20};
    }
    if (preview) preview->frame = {frames.preview.x, frames.preview.y, frames.preview.width, frames.preview.height};
}

void PortalMailScreen::SetLayout(PortalLayoutKind l, bool p) {
    layout = l;
    portrait = p;
    row.SetConstants(BubbleRowConstantsFor(ComposerKind::kMail, layout, portrait));
    SetFrames();
}

void PortalMailScreen::Open(const MailSetup& setup, PortalLayoutKind l, bool p) {
    picker.reset();
    typing = false;
    editText.clear();
    shown = true;
    closing.active = false;
    recipients.clear();
    row.Clear();
    SetLayout(l, p);
    std::string address = WithBase(portal.BaseAddress(), setup.url);
    if (size_t at = address.find("%@"); at != std::string::npos)
        address.replace(at, 2, PortalPathValue(setup.gameId));
    pageAddress = address;
    subject.clear();
    if (preview) {
        preview->SetDelegate(nullptr);
        preview->Stop();
        retired.push_back(std::move(preview));
    }
    preview = std::make_unique<PageView>(&portal.CookieJar());
    preview->SetDelegate(this);
    SetFrames();
    if (pageAddress.empty() || !preview->LoadUrl(pageAddress))
        PortPrint("invitation page not loaded: %s\n", pageAddress.empty() ? "no address" : pageAddress.c_str());
}

void PortalMailScreen::DidStartLoad(PageView& page) {
    if (&page == preview.get()) ActivityOn(portal);
}

void PortalMailScreen::DidFinishLoad(PageView& page) {
    if (&page != preview.get()) return;
    subject = page.Evaluate("sSubject");
    portal.setBrowser_haveActivity(false);
    portal.stopActivityTimer();
}

void PortalMailScreen::DidFailLoad(PageView& page, const std::string& error) {
    if (&page != preview.get()) return;
    PortPrint("invitation page failed: %s\n", error.c_str());
    portal.setBrowser_haveActivity(false);
    portal.stopActivityTimer();
}

void PortalMailScreen::AddRecipient(const AddressBookEntry& person) {
    recipients.push_back(person);
    const std::string name = DisplayName(person);
    row.Add(name, row.BubbleWidth(metrics.Width(name, row.Constants().measureWidth)));
}

bool PortalMailScreen::TapBubble(size_t i) {
    if (!shown || picker || i >= recipients.size()) return false;
    if (typing) EndTyping();
    if (!row.Remove(i)) return false;
    recipients.erase(recipients.begin() + static_cast<std::ptrdiff_t>(i));
    SetFrames();
    return true;
}

bool PortalMailScreen::StartAddMail() {
    if (!shown || picker) return false;
    if (typing) {
        EndTyping();
        return false;
    }
    typing = true;
    editText.clear();
    editField = row.EditFieldFrame(30);
    return true;
}

void PortalMailScreen::ResizeEditField() {
    const BubbleRowConstants& k = row.Constants();
    const int widest = k.rowLimit - 5;
    int limit = std::max(widest - row.CursorX(), 30);
    if (limit + row.CursorX() > k.rowLimit) limit = widest;
    editField.width = std::min(metrics.Width(editText, k.measureWidth) + 20, limit);
    editField.height = k.bubbleHeight;
}

void PortalMailScreen::Type(const std::string& s) {
    if (!typing) return;
    if (!s.empty() && std::string(" ;,").find(s) != std::string::npos) {
        EndTyping();
        return;
    }
    editText += s;
    ResizeEditField();
}

void PortalMailScreen::Backspace() {
    if (!typing || editText.empty()) return;
    size_t cut = editText.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(editText[cut]) & 0xC0) == 0x80) --cut;
    editText.erase(cut);
    ResizeEditField();
}

void PortalMailScreen::PressReturn() { EndTyping(); }

void PortalMailScreen::EndTyping() {
    if (!typing) return;
    typing = false;
    if (!editText.empty()) {
        AddressBookEntry person;
        person.lastName = editText;
        person.emails.push_back(editText);
        AddRecipient(person);
        row.Refresh();
        SetFrames();
    }
    editText.clear();
}

void PortalMailScreen::ShowPicker() {
    if (!shown || picker) return;
    EndTyping();
    std::vector<AddressBookEntry> people = book.People();
    std::stable_sort(people.begin(), people.end(), DisplayNameLess);
    people.erase(std::remove_if(people.begin(), people.end(), [](const AddressBookEntry& p) { return p.emails.empty(); }),
                 people.end());
    picker = std::make_unique<AddressBookPicker>(std::move(people));
    // The tablet's picker finds a name by any part of it; the phone's by its start.
    if (layout == PortalLayoutKind::kTablet) picker->SetNameMatch(AddressBookPicker::NameMatch::Contains);
}

void PortalMailScreen::DoneSelect() {
    if (!picker) return;
    std::vector<AddressBookEntry> chosen = picker->Selected();
    CancelSelect();
    for (const AddressBookEntry& p : chosen) AddRecipient(p);
    SetFrames();
}

void PortalMailScreen::CancelSelect() {
    if (!picker) return;
    picker->EndSearch();
    picker.reset();
}

std::string PortalMailScreen::Title() const { return PortalText(picker ? kRowChooseMail : kRowNewMessage); }
std::string PortalMailScreen::LeftButton() const { return PortalText(kRowCancel); }
std::string PortalMailScreen::RightButton() const { return PortalText(picker ? kRowDone : kRowSend); }

void PortalMailScreen::Send() {
    if (!shown || picker || Sending()) return;
    EndTyping();
    if (recipients.empty()) {
        portal.showAlert(PortalText(kRowRecipient));
        return;
    }
    std::string body;
    for (const AddressBookEntry& p : recipients)
        body += "&email[]=" + ComposerBodyValue(p.emails.empty() ? std::string() : p.emails.front());
    for (const AddressBookEntry& p : recipients) body += "&name[]=" + ComposerBodyValue(DisplayName(p));
    if (!post) post = std::make_unique<PortalPost>(&portal.CookieJar());
    ActivityOn(portal);
    bool started = post->Post(pageAddress, body, [this](const PortalPost::Result& r) {
        portal.setBrowser_haveActivity(false);
        portal.stopActivityTimer();
        if (PostWentThrough(r)) {
            if (shown) Close();
            return;
        }
        PortPrint("invitation not sent: %s\n", r.ok ? ("status " + std::to_string(r.status)).c_str() : r.error.c_str());
        if (shown) portal.showAlert(PortalText(kTextNoConnection));
    });
    if (!started) {
        portal.setBrowser_haveActivity(false);
        portal.stopActivityTimer();
        PortPrint("invitation not sent: the post could not start\n");
        portal.showAlert(PortalText(kTextNoConnection));
    }
}

void PortalMailScreen::Cancel() {
    if (!shown) return;
    EndTyping();
    CancelSelect();
    Close();
}

void PortalMailScreen::Close() {
    shown = false;
    closing.active = true;
    closing.startMs = platform::clock::MonotonicMs();
}

void PortalMailScreen::Update() {
    retired.clear();
    if (preview) preview->Update();
    if (post) post->Update();
    if (closing.active && closing.Progress(platform::clock::MonotonicMs()) >= 1.0) closing.active = false;
}

// ---- companion ----

PortalComposers::PortalComposers(KVLiveViewController& p, const AddressBook& b, PortalCompanions* o)
    : portal(p), book(b), others(o) {}

void PortalComposers::ShowNewMessage(const NewMessageSetup& setup) {
    if (!message) {
        message = std::make_unique<PortalMessageScreen>(portal, *metrics);
        ++messageScreensMade;
    }
    message->Open(setup, portal.Layout(), setup.portrait);
}

void PortalComposers::ShowMail(const MailSetup& setup) {
    if (!mail) {
        mail = std::make_unique<PortalMailScreen>(portal, *metrics, book);
        ++mailScreensMade;
    }
    mail->Open(setup, portal.Layout(), setup.portrait);
}

std::vector<AddressBookPerson> PortalComposers::AddressBookPeople() const {
    std::vector<AddressBookEntry> people = book.People();
    std::stable_sort(people.begin(), people.end(), DisplayNameLess);
    std::vector<AddressBookPerson> out;
    for (const AddressBookEntry& p : people) out.push_back({DisplayName(p), p.emails});
    return out;
}

void PortalComposers::Update() {
    if (message) message->Update();
    if (mail) mail->Update();
}

void PortalComposers::CloseAll() {
    if (message) message->Cancel();
    if (mail) mail->Cancel();
}

}  // namespace kvlive
