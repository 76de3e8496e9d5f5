/*
 * Shows the promotion page: a web view above a footer of four tabs, built from plain view ids
 * through the IIgpView interface. Starting the page picks a layout, builds the views and loads the
 * first link; after that, taps, web view callbacks and rotations change the shared state. Nothing
 * here waits: delays are timers that Update polls, so it has to be called regularly while the page
 * is in use. quitIGP takes the views down again and is reached from an exit link, a failed
 * connection, a restart, a missing service or the destructor.
 */
#include "services/promo/IgpPage.h"

#include "services/promo/PromoLinks.h"

#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include "os.h"
#include "video/CImage.h"

#include <cmath>

namespace promo {

// Web view and footer together fill the page height: 431 + 49 = 480 here, 975 + 49 = 1024 in large
// portrait and 719 + 49 = 768 in large landscape. The large root is a 1024 square, so either
// orientation fits into it without resizing.
const IgpLayout kIgpSmallLayout = {{0, 0, 320, 480}, {0, 0, 320, 431}, {0, 431, 320, 49}, {142, 192, 36, 36},
                                   47, 76, 456, 474};
const IgpLayout kIgpLargePortrait = {{0, 0, 1024, 1024}, {0, 0, 768, 975}, {0, 975, 768, 49}, {366, 464, 36, 36},
                                     247, 100, 1000, 1018};
const IgpLayout kIgpLargeLandscape = {{0, 0, 1024, 1024}, {0, 0, 1024, 719}, {0, 719, 1024, 49}, {494, 336, 36, 36},
                                      375, 100, 744, 762};

namespace {

// Rows are indexed by the language number, columns by tab number minus one. The column order must
// match kIconsOn, kIconsOff and kTabPages, and the row order must match kMessages.
const char* const kCaptions[10][4] = {
    {"Bestsellers", "What's New", "Top Deals", "Catalog"},
    {"Meill. ventes", "Nouveautés", "Bons Plans", "Catalogue"},
    {"Bestseller", "Neuheiten", "Top Deals", "Katalog"},
    {"+ vendidos", "Novedades", "Ofertas", "Catálogo"},
    {"Più venduti", "Novità", "Offerte", "Catalogo"},
    {"ベストセラー", "新着情報", "今週のお得情報", "カタログ"},
    {"Mais vendidos", "Novidades", "Ofertas", "Catálogo"},
    {"畅销王牌", "最近更新", "热卖排行", "种类"},
    {"베스트셀러", "신작 소개", "화제의 게임", "카탈로그"},
    {"Mais vendidos", "Novidades", "Ofertas", "Catálogo"},
};

const char* const kMessages[10] = {
    "No internet connection available. Please make sure your device is connected to the internet.",
    "Aucune connexion Internet disponible. Veuillez vous assurer que votre appareil est connecté à Internet",
    "Keine Internetverbindung verfügbar. Versichere dich bitte, dass dein Gerät mit dem Internet verbunden ist.",
    "No hay ninguna conexión a internet disponible. Por favor, asegúrate de que tu dispositivo esté conectado a internet.",
    "Connessione internet non disponibile. Assicurati che il tuo dispositivo sia connesso a internet.",
    "インターネット接続を利用できません\nデバイスがインターネットに接続されているかご確認ください",
    "Não há conexão disponível. Certifique-se de que seu aparelho está conectado à internet.",
    "无网络连接。请确认您的设备已经连入网络。",
    "인터넷에 연결되어 있지 않습니다. 장치가 인터넷에 연결되어 있는지 확인하세요.",
    "Não há conexão disponível. Certifique-se de que seu aparelho está conectado à internet.",
};

const char* const kIconsOn[4] = {"BS_on.png", "WN_on.png", "TOPDEALS_on.png", "PROMO_on.png"};
const char* const kIconsOff[4] = {"BS_off.png", "WN_off.png", "TOPDEALS_off.png", "PROMO_off.png"};
const char* const kTabPages[4] = {"bestsellers", "whatsnew", "topdeals", "catalog"};

const Colour kWhite = {1, 1, 1, 1};
const Colour kGrey = {0.5, 0.5, 0.5, 1};
const Colour kClear = {0, 0, 0, 0};
const Colour kWebGrey = {0.54, 0.54, 0.54, 1};

// Guards the ten-row tables: a language of -1 or 10 becomes 0, the English row.
int clampLanguage(int language) { return language >= 0 && language < 10 ? language : 0; }

void startTimer(IgpTimer& timer, uint64_t periodMs, bool repeats) {
    timer.running = true;
    timer.repeats = repeats;
    timer.periodMs = periodMs;
    timer.dueMs = platform::clock::MonotonicMs() + periodMs;
}

// True once when the timer is due; a repeating one is moved to its next period.
bool takeDue(IgpTimer& timer, uint64_t now) {
    // A repeating timer moves on by one period per call, not to the present. With a period of
    // 1000, due at 1000 and first polled at 3500, it reports true on three calls in a row and is
    // then due at 4000.
    if (!timer.running || now < timer.dueMs) return false;
    if (timer.repeats)
        timer.dueMs += timer.periodMs;
    else
        timer.running = false;
    return true;
}

bool beginsWithHost(const std::string& url, const std::string& host) {
    if (host.empty()) return false;
    const std::string prefix = "http://" + host;
    if (url.compare(0, prefix.size(), prefix) != 0) return false;
    if (url.size() == prefix.size()) return true;
    // The character after the host must end it: with host "abc", a link to "abc/x" matches, while
    // one to "abcd" does not because 'd' follows. An unset host matches nothing.
    const char next = url[prefix.size()];
    return next == '/' || next == '?' || next == ':';
}

} // namespace

const char* IgpTabCaption(int language, int tab) {
    return tab >= 1 && tab <= 4 ? kCaptions[clampLanguage(language)][tab - 1] : "";
}
const char* IgpConnectionMessage(int language) { return kMessages[clampLanguage(language)]; }
const char* IgpConnectionButton(int language) { return clampLanguage(language) == 3 ? "Acep." : "OK"; }

double IgpRotationFor(int orientation) {
    switch (orientation) {
    case 2: return M_PI;
    case 3: return M_PI / 2;
    case 4: return 3 * M_PI / 2;
    default: return 0;
    }
}

Point IgpRootCentreFor(int orientation) {
    // Moves the square's centre so that the used part of the page lands on the 768 by 1024 screen
    // after turning. For orientation 2 the page spans x from -512 to 256 around the centre; half a
    // turn makes that -256 to 512, and a centre at 256 puts it at 0 to 768.
    return orientation == 2 || orientation == 3 ? Point{256, 512} : Point{512, 512};
}

} // namespace promo

using namespace promo;

igpHtmlNewViewController* igpHtmlNewViewController::sharedSingleton() {
    // made once, thread-safe by the language's rules for function statics
    static igpHtmlNewViewController instance;
    return &instance;
}

igpHtmlNewViewController::igpHtmlNewViewController(IIgpView* view) : m_view(view) {}

igpHtmlNewViewController::~igpHtmlNewViewController() {
    // The orientation observer and the button targets capture this object, so an open page is
    // closed before the object goes. The view must still exist at this point.
    if (m_isInIGP && m_view) quitIGP();
}

void igpHtmlNewViewController::setGameCode(const std::string& code) {
    YOUR_GAME_CODE = code;
    zorvik::os::Log::writef(1, "YOUR_GAME_CODE IS %s\n", code.c_str());
}

const IgpLayout& igpHtmlNewViewController::layout() const {
    if (!m_isLarge) return kIgpSmallLayout;
    return m_isPortrait ? kIgpLargePortrait : kIgpLargeLandscape;
}

// Tabs count from 1 while the arrays count from 0; a tab outside 1 to 4 gives 0, the id that
// stands for no view.
ViewId igpHtmlNewViewController::tabButton(int tab) const { return tab >= 1 && tab <= 4 ? m_buttons[tab - 1] : 0; }
ViewId igpHtmlNewViewController::tabIcon(int tab) const { return tab >= 1 && tab <= 4 ? m_icons[tab - 1] : 0; }
ViewId igpHtmlNewViewController::tabCaption(int tab) const { return tab >= 1 && tab <= 4 ? m_labels[tab - 1] : 0; }

// Creates just the root, which buildPage needs as the parent of its views. The size test repeats
// the one for m_isLarge, and both need m_bPlatformIPad to be set beforehand.
void igpHtmlNewViewController::loadView() {
    const bool large = m_bPlatformIPad && (static_cast<int>(m_view->ScreenWidth()) == 1024 ||
                                           static_cast<int>(m_view->ScreenHeight()) == 1024);
    m_rootView = m_view->CreateView(ViewKind::Plain, large ? kIgpLargePortrait.root : kIgpSmallLayout.root);
}

void igpHtmlNewViewController::setImage(ViewId view, const char* name) {
    m_view->SetImage(view, IgpLoadImage(name), name);
}

void igpHtmlNewViewController::startIgpHtmlWithLanguage(int language, const std::string& gameCode) {
    if (!m_view) {
        zorvik::os::Log::write("IGP: no view to show the page on", 2);
        return;
    }
    // An open page is closed first; building over it would overwrite the stored ids, and the old
    // views could no longer be destroyed.
    if (m_isInIGP) quitIGP();
    setGameCode(gameCode);
    _gamelanguage = clampLanguage(language);
    m_isInIGP = true;
    // A rotation reported before loadView leaves the page alone, since updateOrientation returns
    // while m_rootView is 0.
    m_view->ObserveOrientationChanges([this] { didRotate(); });

    m_bPlatformIPad = platform::device::deviceModelName().rfind("iPad", 0) == 0;
    setInitOrientation(m_bPlatformIPad ? 4 : 1);
    m_isLarge = m_bPlatformIPad && (static_cast<int>(m_view->ScreenWidth()) == 1024 ||
                                    static_cast<int>(m_view->ScreenHeight()) == 1024);
    // The page is built upright at first; on a large screen updateOrientation below lays it out
    // again for the real orientation.
    m_isPortrait = true;
    loadView();
    buildPage();
    // Tab 1 is drawn as selected although the first link is the hit page of tab 0.
    // updateOrientation also needs this number to place the marker.
    m_currentPage = 1;

    const std::string link = BuildPageLink(0);
    zorvik::os::Log::writef(1, "IGP link: %s", link.c_str());
    loadLink(link);

    activityIndicator_ = m_view->CreateView(ViewKind::ActivityIndicator, layout().indicator);
    m_view->AddSubview(m_rootView, activityIndicator_);
    m_view->StartAnimating(activityIndicator_);

    if (m_isLarge) {
        const int o = m_view->DeviceOrientation();
        zorvik::os::Log::writef(1, "starting orientation :%d", o);
        // A device orientation outside 1 to 4 names no side to turn to, so the last valid one is
        // used.
        updateOrientation(o >= 1 && o <= 4 ? o : lastValidOrientation);
    }
    // Without a promotion service the game comes straight back.
    if (GetPromoHosts().service.empty()) {
        zorvik::os::Log::write("IGP: no promotion service is set; the page closes", 1);
        quitIGP();
    }
}

// Needs m_rootView and the layout flags to be set. Buttons and labels are made at the origin and
// get their places from placeTabs at the end.
void igpHtmlNewViewController::buildPage() {
    const IgpLayout& l = layout();
    footerView_ = m_view->CreateView(ViewKind::ImageView, l.footer);
    setImage(footerView_, "footer.png");
    m_view->AddSubview(m_rootView, footerView_);

    webView_ = m_view->CreateView(ViewKind::WebView, l.webView);
    m_view->SetOpaque(webView_, false);
    m_view->SetBackgroundColour(webView_, kWebGrey);
    m_view->AddSubview(m_rootView, webView_);

    IgpImage marker = IgpLoadImage("footer_mask_2.png");
    // An image that could not be loaded gives a view of size 0 by 0, so the rest of the page is
    // still built.
    const double mw = marker ? marker->getDimension().Width : 0;
    const double mh = marker ? marker->getDimension().Height : 0;
    selectedImage_ = m_view->CreateView(ViewKind::ImageView, {0, 0, mw, mh});
    m_view->SetImage(selectedImage_, marker, "footer_mask_2.png");
    m_view->AddSubview(m_rootView, selectedImage_);

    for (int t = 1; t <= 4; ++t) {
        ViewId& button = m_buttons[t - 1];
        button = m_view->CreateView(ViewKind::Button, {0, 0, 75, 49});
        m_view->SetBackgroundColour(button, kClear);
        const ViewId self = button;
        m_view->AddTarget(button, ControlEvent::TouchDown, [this, self] { footerActionMethod(self); });

        const char* iconName = t == 1 ? kIconsOn[0] : kIconsOff[t - 1];
        IgpImage icon = IgpLoadImage(iconName);
        const double iw = icon ? icon->getDimension().Width : 0;
        const double ih = icon ? icon->getDimension().Height : 0;
        m_icons[t - 1] = m_view->CreateView(ViewKind::ImageView, {0, 0, iw, ih});
        m_view->SetImage(m_icons[t - 1], icon, iconName);
        // Centres the icon in the 75 wide button with its top 5 below the button's: an icon 20
        // high gets its centre at 15 and spans 5 to 25.
        m_view->SetCenter(m_icons[t - 1], {37, ih / 2 + 5});
        m_view->AddSubview(button, m_icons[t - 1]);
        m_view->AddSubview(m_rootView, button);

        ViewId& label = m_labels[t - 1];
        label = m_view->CreateView(ViewKind::Label, {0, 0, 75, 15});
        m_view->SetBackgroundColour(label, kClear);
        m_view->SetText(label, IgpTabCaption(_gamelanguage, t));
        m_view->SetBoldFont(label, 10);
        m_view->SetTextCentred(label);
        m_view->SetTextColour(label, t == 1 ? kWhite : kGrey);
        m_view->AddSubview(m_rootView, label);
    }
    placeTabs(l);
    m_view->SetCenter(selectedImage_, {l.firstTabX, l.buttonY});
}

void igpHtmlNewViewController::placeTabs(const IgpLayout& l) {
    for (int t = 1; t <= 4; ++t) {
        // In the small layout the centres are 47, 123, 199 and 275. Icons move with their buttons
        // as subviews; labels belong to the root and are placed separately.
        const double x = l.firstTabX + (t - 1) * l.tabStep;
        m_view->SetCenter(m_buttons[t - 1], {x, l.buttonY});
        m_view->SetCenter(m_labels[t - 1], {x, l.captionY});
    }
}

// The tab must be 1 to 4, as it is not checked here. The previous tab keeps its lit icon unless
// resetButtonsImage has run for it.
void igpHtmlNewViewController::showTabSelected(int tab, double markerOffset) {
    const IgpLayout& l = layout();
    setImage(m_icons[tab - 1], kIconsOn[tab - 1]);
    m_view->SetCenter(selectedImage_, {l.firstTabX + (tab - 1) * l.tabStep, l.buttonY + markerOffset});
    m_view->SetTextColour(m_labels[tab - 1], kWhite);
}

std::string igpHtmlNewViewController::BuildPageLink(int tab) const {
    const PromoHosts& hosts = GetPromoHosts();
    const std::string country = LocaleCountryCode();
    std::string version = platform::device::bundleVersion().substr(0, 15);
    // Each byte outside ASCII becomes '?', so a two-byte UTF-8 letter turns into two of them. The
    // cut to 15 above counts bytes too, and the "v" added later is not part of that limit.
    for (char& c : version)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    const std::string values = "from=" + PercentEncode(YOUR_GAME_CODE) +
                               "&country=" + PercentEncode(country.empty() ? "XX" : country) +
                               "&lg=" + PromoLanguageCode(_gamelanguage) + "&ver=1.6.0&d=" +
                               PercentEncode(platform::device::deviceModelName()) +
                               "&f=" + PercentEncode(SystemVersionText()) + "&udid=";
    std::string link = "http://" + hosts.service + "/redir/igphtml/";
    // Tabs 1 to 4 ask for their named page; any other number asks for the hit page, which alone
    // carries the game version, "1.2.0" going out as "1.2.0v".
    if (tab >= 1 && tab <= 4)
        link += std::string("index.php?page=") + kTabPages[tab - 1] + "&" + values;
    else
        link += "hit.php?" + values + "&g_ver=" + PercentEncode(WithoutSpaces(version + "v"));
    // Marks an iPad whose screen reports the small size, where the page uses the small layout.
    if (m_bPlatformIPad && !m_isLarge) link += "&type=iphone";
    return link;
}

void igpHtmlNewViewController::loadLink(const std::string& link) {
    // With no service set the link has an empty host, so it is not handed to the web view.
    if (GetPromoHosts().service.empty()) return;
    m_view->LoadRequest(webView_, link);
}

void igpHtmlNewViewController::footerActionMethod(ViewId button) {
    if (m_isInPlayMovie || !m_isInIGP) return;
    // Has to come before showTabSelected: when the current tab is tapped again, the reverse order
    // would leave it grey. Such a tap still reloads the page.
    resetButtonsImage(m_currentPage);
    for (int t = 1; t <= 4; ++t) {
        if (button != m_buttons[t - 1]) continue;
        m_currentPage = t;
        showTabSelected(t, 2);
        loadLink(BuildPageLink(t));
        m_view->StartAnimating(activityIndicator_);
        break;
    }
    m_view->DisableWebCaches();
}

// Decides whether the web view may load the link. Exit links close the page, store links open
// outside it, and other links load under the connection watch; while a movie press is in progress
// everything is refused.
bool igpHtmlNewViewController::webViewShouldStartLoadWithRequest(ViewId, const std::string& url) {
    if (m_isInPlayMovie) return false;
    m_view->DisableWebCaches();
    zorvik::os::Log::writef(1, "%s", url.c_str());
    m_isInGameInformation = url.find("page=gameinformation") != std::string::npos;
    const PromoHosts& hosts = GetPromoHosts();
    if (!hosts.exit.empty() && url.rfind("http://" + hosts.exit + "/redir", 0) == 0) {
        quitIGP();
        return false;
    }
    if (beginsWithHost(url, hosts.storeFirst) || beginsWithHost(url, hosts.storeSecond)) {
        m_view->OpenURL(url);
        if (activityIndicator_) m_view->StopAnimating(activityIndicator_);
        // Nothing will finish loading in the web view for this link, so the flag is set here to
        // keep a running watch from reporting a lost connection.
        connection_was_ok = true;
        return false;
    }
    // Every accepted load clears the flag and restarts the watch, so the full period counts from
    // the latest request. webViewDidFinishLoad sets the flag again; if it has not done so when the
    // timer is due, the alert appears.
    connection_was_ok = false;
    startTimer(m_connectionTimer, kConnectionWatchMs, true);
    return true;
}

void igpHtmlNewViewController::webViewDidFinishLoad(ViewId web) {
    if (!m_isInIGP) return;
    m_view->DisableWebCaches();
    m_webView = web;
    m_view->StopAnimating(activityIndicator_);
    connection_was_ok = true;
    // The page's script can ask for its video to start: the button found in the web view is
    // pressed after a delay by Update. This branch returns before any touch handlers are attached.
    if (m_view->EvaluateScript(web, "IsVideoButtonPlayed") == "true") {
        yb_button = findButtonInView(web);
        if (yb_button && webView_) startTimer(m_videoPressTimer, kVideoPressDelayMs, false);
        return;
    }
    // The flag comes from the last link examined in webViewShouldStartLoadWithRequest, not from
    // the page that has just finished.
    if (m_isInGameInformation) {
        yb_button = findButtonInView(web);
        if (yb_button) {
            m_view->AddTarget(yb_button, ControlEvent::TouchUpInside, [this] { playMovie(); });
            m_view->AddTarget(yb_button, ControlEvent::TouchUpOutside, [this] { resetPlayMovie(); });
            m_view->AddTarget(yb_button, ControlEvent::TouchDown, [this] { playMovieDown(); });
        }
    }
    // The pending press is only forgotten here: a press already timed still happens.
}

void igpHtmlNewViewController::showHTTPErrorConnection() {
    // The watch repeats, so this also runs long after a good load; the flag makes those calls end
    // here.
    if (connection_was_ok) return;
    m_view->ShowAlert("", IgpConnectionMessage(_gamelanguage), IgpConnectionButton(_gamelanguage));
    quitIGP();
}

void igpHtmlNewViewController::touchYoutubeMoviePlayButton() {
    // The button is looked up again at the time of the press, as yb_button dates from when the
    // load finished. A closed page has webView_ at 0 and gets no press.
    if (!webView_) return;
    if (const ViewId button = findButtonInView(webView_)) m_view->SendActions(button, ControlEvent::TouchUpInside);
}

void igpHtmlNewViewController::playMovie() {
    // While this is true, tab taps and new loads are ignored; the one-shot timer lifts the block,
    // and another press starts its period again.
    m_isInPlayMovie = true;
    startTimer(m_playMovieTimer, kPlayMovieResetMs, false);
    zorvik::os::Log::write("play movie", 1);
}

// Blocks from the moment the finger goes down and starts no timer: release inside leads to
// playMovie, release outside to resetPlayMovie.
void igpHtmlNewViewController::playMovieDown() { m_isInPlayMovie = true; }
void igpHtmlNewViewController::resetPlayMovie() { m_isInPlayMovie = false; }

// Searches depth first, the view itself before its children, and returns the first button in
// subview order, or 0.
ViewId igpHtmlNewViewController::findButtonInView(ViewId view) const {
    if (!view || !m_view) return 0;
    if (m_view->KindOf(view) == ViewKind::Button) return view;
    for (ViewId child : m_view->Subviews(view))
        if (const ViewId found = findButtonInView(child)) return found;
    return 0;
}

// Goes by input focus and not by the kind of view, so the result can be any view that is first
// responder.
ViewId igpHtmlNewViewController::findTextViewInView(ViewId view) const {
    if (!view || !m_view) return 0;
    if (m_view->IsFirstResponder(view)) return view;
    for (ViewId child : m_view->Subviews(view))
        if (const ViewId found = findTextViewInView(child)) return found;
    return 0;
}

void igpHtmlNewViewController::resetButtonsImage(int tab) {
    // Tab 0 is the value after quitIGP and has no icon to reset.
    if (tab < 1 || tab > 4 || !m_icons[tab - 1]) return;
    setImage(m_icons[tab - 1], kIconsOff[tab - 1]);
    m_view->SetTextColour(m_labels[tab - 1], kGrey);
}

void igpHtmlNewViewController::didRotate() {
    const int o = m_view ? m_view->DeviceOrientation() : 0;
    if (o < 1 || o > 4) return;
    zorvik::os::Log::writef(1, "orientation -%d", o);
    // Set here for every device, since updateOrientation returns early unless the device is an
    // iPad.
    m_view->SetStatusBarOrientation(o);
    updateOrientation(o);
}

void igpHtmlNewViewController::updateOrientation(int o) {
    if (o < 1 || o > 4 || !m_bPlatformIPad || !m_rootView) return;
    lastValidOrientation = o;
    m_view->SetRotation(m_rootView, IgpRotationFor(o));
    m_view->SetBounds(m_rootView, {0, 0, 1024, 1024});
    m_view->SetCenter(m_rootView, IgpRootCentreFor(o));
    // Must be set before later calls to layout, which showTabSelected uses to place the marker in
    // the current orientation.
    m_isPortrait = o == 1 || o == 2;
    const IgpLayout& l = m_isPortrait ? kIgpLargePortrait : kIgpLargeLandscape;
    m_view->SetFrame(webView_, l.webView);
    m_view->SetFrame(footerView_, l.footer);
    if (activityIndicator_) m_view->SetFrame(activityIndicator_, l.indicator);
    placeTabs(l);
    if (m_currentPage >= 1 && m_currentPage <= 4)
        m_view->SetCenter(selectedImage_, {l.firstTabX + (m_currentPage - 1) * l.tabStep, l.buttonY + 2});
    m_view->SetStatusBarOrientation(o);
    // Takes the focus from a field in the web page after the turn. Before the first finished load
    // m_webView is 0, and the search then finds nothing.
    if (const ViewId holder = findTextViewInView(m_webView)) m_view->ResignFirstResponder(holder);
}

void igpHtmlNewViewController::Update() {
    // The time is read once for all three timers. The movie and press timers are polled even with
    // the page closed; the connection watch needs an open page.
    const uint64_t now = platform::clock::MonotonicMs();
    if (takeDue(m_playMovieTimer, now)) resetPlayMovie();
    if (takeDue(m_videoPressTimer, now)) touchYoutubeMoviePlayButton();
    if (m_isInIGP && takeDue(m_connectionTimer, now)) showHTTPErrorConnection();
}

void igpHtmlNewViewController::destroy(ViewId& view) {
    if (!view) return;
    m_view->RemoveFromSuperview(view);
    m_view->DestroyView(view);
    // The id is cleared through the reference, so destroying the same member again does nothing
    // and quitIGP can be called repeatedly.
    view = 0;
}

void igpHtmlNewViewController::quitIGP() {
    if (!m_view) return;
    for (ViewId button : m_buttons)
        if (button) m_view->SetEnabled(button, false);
    // These two ids only refer to views owned elsewhere, so they are cleared and not destroyed.
    m_webView = 0;
    yb_button = 0;
    destroy(activityIndicator_);
    destroy(webView_);
    destroy(footerView_);
    destroy(selectedImage_);
    // Icons go before the buttons that hold them, and the root goes after all its children.
    for (int t = 0; t < 4; ++t) {
        destroy(m_icons[t]);
        destroy(m_buttons[t]);
        destroy(m_labels[t]);
    }
    destroy(m_rootView);
    m_view->StopObservingOrientationChanges();
    m_isInIGP = false;
    m_connectionTimer = IgpTimer();
    // Page 0 means no tab is selected; the tab helpers and the marker placement skip it.
    m_currentPage = 0;
}
