/*
 * Drives the promo page controller against a recording view and a manual clock, so no real web
 * view, network or waiting is involved. The fixture fills a temporary bundle with images and sets
 * the process-wide device, version and host values that links and layouts are built from. A test
 * then starts the page, feeds it link requests, finished loads, control events and device turns,
 * and reads the outcome back from the view's recorded frames, loads, alerts and opened links. Time
 * moves only through the clock, and timers are seen to act when Update runs afterwards, so the
 * time-out tests always advance first and tick second.
 */
#include "services/promo/IgpImages.h"
#include "services/promo/IgpPage.h"
#include "services/promo/PromoLinks.h"
#include "services/promo/RecordingIgpView.h"

#include "CMemoryWriteFile.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "support/TestSupport.h"
#include "video/CImage.h"
#include "video/IImageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace promo;

// A PNG of the size, written by the engine's writer.
std::string pngBytes(unsigned w, unsigned h) {
    using namespace zorvik::video;
    // The false argument makes the pointer take over the reference the new object already has.
    // Adding another one here would leave the image, the memory file and the writer alive after
    // the function returns.
    boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, zorvik::core::dimension2d<zorvik::u32>(w, h)), false);
    boost::intrusive_ptr<zorvik::io::CMemoryWriteFile> out(new zorvik::io::CMemoryWriteFile(), false);
    boost::intrusive_ptr<IImageWriter> writer(createPNGWriter(), false);
    EXPECT_TRUE(writer->writeImage(out.get(), image.get()));
    // The length is passed explicitly because PNG data contains zero bytes, and the string copies
    // the bytes before the memory file that holds them goes away.
    return std::string(reinterpret_cast<const char*>(out->getData()), static_cast<std::size_t>(out->getSize()));
}

// Gives each test its own bundle and documents folders, a clock that stands still until moved, and
// helpers to start the page and walk it through links. The view and the controller are not built
// in SetUp, because the model and the screen size must be chosen first; tests call start for that.
class IgpPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The country=IT in the expected links comes from this locale, while lg comes from the
        // language number given to start. LC_ALL outranks LANG under POSIX, so it is removed to
        // keep the machine running the tests from deciding the country.
        setenv("LANG", "it_IT.UTF-8", 1);
        unsetenv("LC_ALL");
        std::filesystem::create_directories(bundle.path() / "IGP_RES");
        // No plain footer image is among these, and the image test relies on that gap to see a
        // footer shown without one.
        for (const char* name : {"BS_on.png", "BS_off.png", "WN_on.png", "WN_off.png", "TOPDEALS_on.png",
                                 "TOPDEALS_off.png", "PROMO_on.png", "PROMO_off.png", "footer_mask_2.png"})
            qxtest::writeFileBytes(bundle.file(std::string("IGP_RES/") + name), pngBytes(30, 20));
        platform::device::setBundlePath(bundle.path().string());
        platform::device::setDocumentsPath(documents.path().string());
        // The space matters: the link's g_ver value is expected as 1.2betav, with the space
        // removed and a v appended.
        platform::device::setBundleVersion("1.2 beta");
        promo::SetSystemVersionText("6.8.0");
        // The position decides the role. Pages load from the first host, the exit link is on the
        // second, and links to the third and fourth are opened outside the page.
        promo::SetPromoHosts({"promo.test", "maker.test", "store.test", "shop.test"});
    }
    // These values belong to the process, not to the fixture, so a later test would otherwise
    // inherit this one's hosts, version and folders, which by then are deleted.
    void TearDown() override {
        promo::SetPromoHosts({});
        promo::SetSystemVersionText({});
        platform::device::setBundlePath({});
        platform::device::setDocumentsPath({});
        platform::device::setBundleVersion("1.0.0");
        platform::device::setDeviceModelName({});
    }
    // The model name is set before the controller exists, since the layout depends on it. On a
    // second call in one test the old view is destroyed before the old controller, so tests that
    // start twice have the page closed first, by quitIGP, the exit link or the connection alert.
    void start(const char* model, double w, double h, int language = 0, int orientation = 1) {
        platform::device::setDeviceModelName(model);
        view = std::make_unique<RecordingIgpView>(w, h);
        view->SetDeviceOrientation(orientation);
        page = std::make_unique<igpHtmlNewViewController>(view.get());
        page->startIgpHtmlWithLanguage(language, "QRVX");
    }
    // The web view asks for a link and, when allowed, the page finishes loading.
    bool navigate(const std::string& url, bool finish = true) {
        const bool allowed = page->webViewShouldStartLoadWithRequest(page->webView(), url);
        // With finish false the page stays in its loading state, which the connection time-out and
        // the exit-while-loading tests need. A refused link never reports a finish.
        if (allowed && finish) page->webViewDidFinishLoad(page->webView());
        return allowed;
    }
    const RecordingIgpView::View& v(ViewId id) {
        const RecordingIgpView::View* found = view->Find(id);
        // A missing view is recorded as a failure without ending the test, because the fatal
        // ASSERT macros cannot be used in a function that returns a value. The caller then gets an
        // empty record instead of a null dereference.
        EXPECT_NE(found, nullptr);
        // Static, so that the returned reference stays valid after the call.
        static RecordingIgpView::View none;
        return found ? *found : none;
    }

    qxtest::TempDir bundle;
    qxtest::TempDir documents;
    // Declared before useClock, which holds its address; members are destroyed in reverse order,
    // so the clock outlives its user.
    platform::clock::ManualTimeSource clock{1000, 0};
    platform::clock::ScopedTimeSource useClock{&clock};
    // Declared before page for the same reason: the controller keeps a plain pointer to this view
    // and must be destroyed first.
    std::unique_ptr<RecordingIgpView> view;
    std::unique_ptr<igpHtmlNewViewController> page;
};

TEST_F(IgpPageTest, StartsLayoutsByModelAndScreen) {
    struct Case {
        const char* model;
        double w, h;
        int orientation;
        bool large;
        // True only for a tablet model that falls back to the phone layout: its link then carries
        // type=iphone. A real phone sends no such field.
        bool phoneSuffix;
        // The orientation the controller holds after starting. In the last row the device reports
        // 1 but the initial 4 is kept, whereas the phone row expects 1.
        int expectOrientation;
        Rect web;
        double firstTab;
        double buttonY;
    };
    // The web area leaves 49 points for the footer, and button centres lie 25 below its edge: 480
    // - 49 = 431 and 431 + 25 = 456 on the phone, 975 and 1000 on the upright tablet, 719 and 744
    // on its side.
    const Case cases[] = {
        {"iPhone3,1", 320, 480, 1, false, false, 1, {0, 0, 320, 431}, 47, 456},
        {"iPad3,1", 768, 1024, 1, true, false, 1, {0, 0, 768, 975}, 247, 1000},
        {"iPad3,1", 1024, 768, 3, true, false, 3, {0, 0, 1024, 719}, 375, 744},
        // none, face up and face down take the last valid orientation (4 at start)
        {"iPad3,1", 1024, 768, 0, true, false, 4, {0, 0, 1024, 719}, 375, 744},
        {"iPad3,1", 1024, 768, 5, true, false, 4, {0, 0, 1024, 719}, 375, 744},
        {"iPad3,1", 1024, 768, 6, true, false, 4, {0, 0, 1024, 719}, 375, 744},
        // a tablet with a smaller screen runs the phone layout
        {"iPad2,1", 800, 600, 1, false, true, 4, {0, 0, 320, 431}, 47, 456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(int(c.w)) + " o" + std::to_string(c.orientation));
        start(c.model, c.w, c.h, 0, c.orientation);
        ASSERT_TRUE(page->isInIGP());
        EXPECT_EQ(page->isLarge(), c.large);
        EXPECT_EQ(page->lastValidOrientationValue(), c.expectOrientation);
        // On the large layout the root is 1024 wide in either orientation, so one square covers
        // both 768 by 1024 and 1024 by 768.
        EXPECT_EQ(v(page->rootView()).frame.w, c.large ? 1024 : 320);
        EXPECT_EQ(v(page->webView()).frame, c.web);
        EXPECT_FALSE(v(page->webView()).opaque);
        EXPECT_EQ(v(page->webView()).background, (Colour{0.54, 0.54, 0.54, 1}));
        for (int t = 1; t <= 4; ++t) {
            // Tabs are 100 apart on the large layout and 76 on the phone, so the fourth lies at
            // 247 + 300 = 547 on the upright tablet and at 47 + 228 = 275 on the phone.
            EXPECT_EQ(v(page->tabButton(t)).centre, (Point{c.firstTab + (t - 1) * (c.large ? 100 : 76), c.buttonY}));
            EXPECT_EQ(v(page->tabCaption(t)).centre.y, c.buttonY + 18);
        }
        // Fatal on purpose: the next line reads the first load, which must exist.
        ASSERT_EQ(view->loads.size(), 1u);
        const std::string& link = view->loads[0];
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. What follows d= varies with the model.
        EXPECT_EQ(link.rfind("http://promo.test/redir/igphtml/hit.php?from=QRVX&country=IT&lg=EN&ver=1.6.0&d=", 0), 0u)
            << link;
        EXPECT_NE(link.find("&udid=&g_ver=1.2betav"), std::string::npos) << link;
        EXPECT_EQ(link.find("&type=iphone") != std::string::npos, c.phoneSuffix) << link;
        EXPECT_TRUE(v(page->activityIndicator()).animating);
        // Closes the page before the next round's start replaces the view under it.
        page->quitIGP();
    }
}

TEST_F(IgpPageTest, GeometryOfTheLargePageFollowsRotation) {
    start("iPad3,1", 768, 1024, 0, 1);
    struct Case {
        int orientation;
        double rotation;
        // Screen coordinates stay upright, 768 by 1024, while the square root turns about its
        // centre. At orientation 2 a page column x lands on 256 - (x - 512) = 768 - x, so columns
        // 0 to 768 fill the screen. With the centre left at 512 they would land on 1024 - x and
        // partly run off it.
        Point centre;
        bool portrait;
        Rect footer;
        // A 36-point square, centred across the page and 30 above its middle. Upright: 366 + 18 =
        // 384 and 464 + 18 = 482 = 512 - 30. On its side: 494 + 18 = 512 and 336 + 18 = 354 = 384
        // - 30.
        Rect indicator;
        // The two values differ by 128, half of 1024 - 768, so the row of tabs keeps its place
        // relative to the middle of the page.
        double firstTab;
    };
    // The rows are successive turns of one page, not separate starts. Orientation 1 comes last so
    // that it is reached by a real turn, and the face-up check below expects it as the value kept.
    const Case cases[] = {
        {2, M_PI, {256, 512}, true, {0, 975, 768, 49}, {366, 464, 36, 36}, 247},
        {3, M_PI / 2, {256, 512}, false, {0, 719, 1024, 49}, {494, 336, 36, 36}, 375},
        {4, 3 * M_PI / 2, {512, 512}, false, {0, 719, 1024, 49}, {494, 336, 36, 36}, 375},
        {1, 0, {512, 512}, true, {0, 975, 768, 49}, {366, 464, 36, 36}, 247},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        view->TurnDevice(c.orientation);
        EXPECT_DOUBLE_EQ(v(page->rootView()).rotation, c.rotation);
        EXPECT_EQ(v(page->rootView()).centre, c.centre);
        EXPECT_EQ(v(page->rootView()).bounds, (Rect{0, 0, 1024, 1024}));
        EXPECT_EQ(page->isPortrait(), c.portrait);
        EXPECT_EQ(v(page->footerView()).frame, c.footer);
        EXPECT_EQ(v(page->activityIndicator()).frame, c.indicator);
        EXPECT_EQ(view->statusBarOrientation, c.orientation);
        for (int t = 1; t <= 4; ++t) EXPECT_EQ(v(page->tabButton(t)).centre.x, c.firstTab + (t - 1) * 100);
        // the marker sits 2 points below the selected tab's button
        EXPECT_EQ(v(page->selectedImage()).centre.y, v(page->tabButton(1)).centre.y + 2);
    }
    // face up changes nothing
    view->TurnDevice(5);
    EXPECT_EQ(page->lastValidOrientationValue(), 1);
    // a keyboard shown in the page is given up on turning
    const ViewId field = view->AddPageView(page->webView(), ViewKind::Plain);
    page->webViewDidFinishLoad(page->webView());
    view->SetFirstResponder(field);
    view->TurnDevice(3);
    EXPECT_FALSE(view->IsFirstResponder(field));
}

// On the phone layout a turn neither rotates the root nor replaces the remembered orientation, so
// the tabs stay where the start put them.
TEST_F(IgpPageTest, PhonesDoNotRotate) {
    start("iPhone3,1", 320, 480);
    view->TurnDevice(3);
    EXPECT_EQ(v(page->rootView()).rotation, 0);
    EXPECT_EQ(page->lastValidOrientationValue(), 1);
    EXPECT_EQ(v(page->tabButton(4)).centre, (Point{275, 456}));
}

TEST_F(IgpPageTest, TabSwitchesLoadTheirPagesAndColourTheCaptions) {
    start("iPhone3,1", 320, 480, 2);
    const Colour white{1, 1, 1, 1}, grey{0.5, 0.5, 0.5, 1};
    EXPECT_EQ(v(page->tabCaption(1)).text, "Bestseller");
    EXPECT_EQ(v(page->tabCaption(1)).textColour, white);
    EXPECT_EQ(v(page->tabCaption(2)).textColour, grey);
    EXPECT_EQ(v(page->tabIcon(1)).imageName, "BS_on.png");
    // At start the marker shares the button's centre height, 456; after a press it sits 2 lower,
    // at 458.
    EXPECT_EQ(v(page->selectedImage()).centre, (Point{47, 456}));
    // Entry 0 is a filler, so that tab numbers 1 to 4 index the table directly.
    const char* pages[] = {"", "bestsellers", "whatsnew", "topdeals", "catalog"};
    // Ends with the same tab twice to show that pressing the selected tab loads it again, and
    // leaves tab 1 selected for the checks after the loop.
    for (int t : {3, 2, 4, 1, 1}) {
        SCOPED_TRACE(t);
        const std::size_t loads = view->loads.size();
        view->SendActions(page->tabButton(t), ControlEvent::TouchDown);
        EXPECT_EQ(page->currentPage(), t);
        ASSERT_EQ(view->loads.size(), loads + 1);  // pressed twice: loaded again
        EXPECT_EQ(view->loads.back().rfind(std::string("http://promo.test/redir/igphtml/index.php?page=") + pages[t] +
                                               "&from=QRVX&country=IT&lg=DE&ver=1.6.0&",
                                           0),
                  0u)
            << view->loads.back();
        for (int other = 1; other <= 4; ++other) {
            EXPECT_EQ(v(page->tabCaption(other)).textColour, other == t ? white : grey);
            EXPECT_EQ(v(page->tabIcon(other)).imageName.find("_on") != std::string::npos, other == t);
        }
        EXPECT_EQ(v(page->selectedImage()).centre, (Point{47 + (t - 1) * 76.0, 458}));
        EXPECT_TRUE(v(page->activityIndicator()).animating);
    }
    // resetButtonsImage outside 1..4 does nothing
    page->resetButtonsImage(0);
    page->resetButtonsImage(5);
    EXPECT_EQ(v(page->tabCaption(1)).textColour, white);
    // an unknown button shows the current tab unselected, loads nothing and keeps the page
    const int disables = view->cacheDisables;
    const std::size_t loads = view->loads.size();
    page->footerActionMethod(12345);
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(view->loads.size(), loads);
    EXPECT_EQ(v(page->tabCaption(1)).textColour, grey);
    // The count rises although nothing was loaded, so this step does not depend on the button
    // being a known tab.
    EXPECT_EQ(view->cacheDisables, disables + 1);
}

TEST_F(IgpPageTest, CaptionsAndAlertsInEveryLanguage) {
    const char* firstCaptions[10] = {"Bestsellers", "Meill. ventes", "Bestseller", "+ vendidos", "Più venduti",
                                     "ベストセラー", "Mais vendidos", "畅销王牌", "베스트셀러", "Mais vendidos"};
    // These are the codes put in the link, and several are not ISO language codes: SP, JP, KR and
    // CN, for example. Languages 6 and 9 share their captions and their message, and only BR and
    // PT tell them apart.
    const char* codes[10] = {"EN", "FR", "DE", "SP", "IT", "JP", "BR", "CN", "KR", "PT"};
    for (int language = 0; language < 10; ++language) {
        SCOPED_TRACE(language);
        start("iPhone3,1", 320, 480, language);
        EXPECT_EQ(v(page->tabCaption(1)).text, firstCaptions[language]);
        EXPECT_NE(view->loads[0].find(std::string("&lg=") + codes[language] + "&"), std::string::npos);
        ASSERT_TRUE(navigate("http://promo.test/redir/igphtml/next.php", false));
        // The limit is 60000 ms with the boundary included: at 59999 nothing happens, and one more
        // millisecond brings the alert.
        clock.advanceMs(59999);
        page->Update();
        EXPECT_TRUE(view->alerts.empty());
        clock.advanceMs(1);
        page->Update();
        ASSERT_EQ(view->alerts.size(), 1u);
        EXPECT_EQ(view->alerts[0].title, "");
        EXPECT_EQ(view->alerts[0].message, IgpConnectionMessage(language));
        EXPECT_EQ(view->alerts[0].button, language == 3 ? "Acep." : "OK");
        // The alert also closes the page, which is what lets the loop start the next language on a
        // new view.
        EXPECT_FALSE(page->isInIGP());
    }
    // The loop compares the alert with the same function that supplies its text, so it would
    // accept any wording. These literals pin the actual strings.
    EXPECT_EQ(std::string(IgpConnectionMessage(5)),
              "インターネット接続を利用できません\nデバイスがインターネットに接続されているかご確認ください");
    EXPECT_EQ(std::string(IgpConnectionMessage(9)), IgpConnectionMessage(6));
    EXPECT_EQ(std::string(IgpTabCaption(7, 4)), "种类");
}

// Each round lets a full time-out period pass. The watch keeps running, but raises no alert
// because the page has finished loading.
TEST_F(IgpPageTest, AFinishedPageKeepsTheWatchQuiet) {
    start("iPhone3,1", 320, 480);
    ASSERT_TRUE(navigate("http://promo.test/page"));
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(60000);
        page->Update();
    }
    EXPECT_TRUE(view->alerts.empty());
    EXPECT_TRUE(page->isInIGP());
    EXPECT_TRUE(page->connectionTimer().running);
    EXPECT_FALSE(v(page->activityIndicator()).animating);
}

TEST_F(IgpPageTest, LinkPolicy) {
    start("iPhone3,1", 320, 480);
    // the exit link closes the page even while a page is loading
    ASSERT_TRUE(navigate("http://promo.test/loading", false));
    EXPECT_FALSE(navigate("http://maker.test/redir/back"));
    EXPECT_FALSE(page->isInIGP());

    // The exit link closed the first page, so the store links need a new one, again with a load
    // still pending.
    start("iPhone3,1", 320, 480);
    ASSERT_TRUE(navigate("http://promo.test/loading", false));
    EXPECT_FALSE(navigate("http://store.test/app/123"));
    // Here the host is followed by a question mark with no path, which must still count as the end
    // of the host name.
    EXPECT_FALSE(navigate("http://shop.test?x"));
    EXPECT_EQ(view->openedUrls, (std::vector<std::string>{"http://store.test/app/123", "http://shop.test?x"}));
    EXPECT_FALSE(v(page->activityIndicator()).animating);
    // Handing a link to the outside ends the wait of the pending load: the indicator stops and the
    // connection counts as good, while the page stays open.
    EXPECT_TRUE(page->connectionWasOk());
    EXPECT_TRUE(page->isInIGP());
    // a host that only begins like the store's is an ordinary link
    EXPECT_TRUE(navigate("http://store.test.example/x", false));
    // An allowed link begins a new wait, so the good state left by the store links is cleared
    // until a load finishes.
    EXPECT_FALSE(page->connectionWasOk());
    EXPECT_EQ(view->openedUrls.size(), 2u);
}

TEST_F(IgpPageTest, VideoButtonIsPressedOrHooked) {
    start("iPhone3,1", 320, 480);
    // a page that plays its video by itself: its first button is pressed 1.5 s later
    const ViewId holder = view->AddPageView(page->webView(), ViewKind::Plain);
    // This button lies one level down, while the other is a direct child of the web view. Only a
    // depth-first walk in tree order meets this one first; a level-by-level walk would pick the
    // other.
    const ViewId button = view->AddPageView(holder, ViewKind::Button);
    view->AddPageView(page->webView(), ViewKind::Button);  // later in the tree: not the first
    int presses = 0;
    view->AddTarget(button, ControlEvent::TouchUpInside, [&] { ++presses; });
    // Set before navigating, because the answer decides what the finished load does: true leads to
    // the delayed press, while false on a game-information page leads to the touch hooks.
    view->SetScriptAnswer("IsVideoButtonPlayed", "true");
    ASSERT_TRUE(navigate("http://promo.test/video"));
    EXPECT_EQ(page->videoButton(), button);
    EXPECT_TRUE(page->videoPressTimer().running);
    clock.advanceMs(1499);
    page->Update();
    EXPECT_EQ(presses, 0);
    clock.advanceMs(1);
    page->Update();
    EXPECT_EQ(presses, 1);

    // a game-information page hooks the button: a touch holds every link and tab back
    view->SetScriptAnswer("IsVideoButtonPlayed", "false");
    ASSERT_TRUE(navigate("http://promo.test/index.php?page=gameinformation&id=4"));
    EXPECT_TRUE(page->isInGameInformation());
    view->SendActions(button, ControlEvent::TouchDown);
    EXPECT_TRUE(page->isInPlayMovie());
    const std::size_t loads = view->loads.size();
    EXPECT_FALSE(navigate("http://promo.test/other"));
    // Even the exit link, which elsewhere works during a load, is refused while the video button
    // is touched.
    EXPECT_FALSE(navigate("http://maker.test/redir/back"));
    EXPECT_FALSE(navigate("http://store.test/app"));
    view->SendActions(page->tabButton(2), ControlEvent::TouchDown);
    EXPECT_EQ(view->loads.size(), loads);
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_TRUE(page->isInIGP());
    EXPECT_TRUE(view->openedUrls.empty());
    // A touch released outside the button starts no video, so the hold ends at once without
    // waiting for a timer.
    view->SendActions(button, ControlEvent::TouchUpOutside);
    EXPECT_FALSE(page->isInPlayMovie());
    // the play action holds navigation for 1.5 s
    view->SendActions(button, ControlEvent::TouchUpInside);
    // The flag was cleared just above, so it is the play action itself that sets it again, not an
    // earlier touch.
    EXPECT_TRUE(page->isInPlayMovie());
    clock.advanceMs(1500);
    page->Update();
    EXPECT_FALSE(page->isInPlayMovie());
    EXPECT_TRUE(navigate("http://promo.test/other"));
}

// The script asks for the delayed press but the page holds no button. The search leaves the id at
// 0, and no timer may start with nothing to press.
TEST_F(IgpPageTest, AVideoPageWithoutButtonStartsNoTimer) {
    start("iPhone3,1", 320, 480);
    view->SetScriptAnswer("IsVideoButtonPlayed", "true");
    ASSERT_TRUE(navigate("http://promo.test/video"));
    EXPECT_EQ(page->videoButton(), 0);
    EXPECT_FALSE(page->videoPressTimer().running);
}

TEST_F(IgpPageTest, QuitReleasesEveryView) {
    start("iPad3,1", 1024, 768, 0, 3);
    // A lower bound only: it shows that the page was really built, so the zero after quitting
    // means something.
    EXPECT_GT(view->LiveViews(), 15u);
    EXPECT_TRUE(view->Observing());
    // Leaves a load pending, so quitting must also stop a connection watch that is still waiting.
    ASSERT_TRUE(navigate("http://promo.test/x", false));
    page->quitIGP();
    EXPECT_EQ(view->LiveViews(), 0u);
    EXPECT_FALSE(view->Observing());
    EXPECT_FALSE(page->connectionTimer().running);
    EXPECT_EQ(page->webView(), 0);
    EXPECT_EQ(page->lastFinishedWebView(), 0);
    // a later tick does nothing, and the next start builds a new page
    clock.advanceMs(60000);
    // A watch that survived quitting would raise its alert on this tick, since the full 60000 ms
    // have passed. The same controller can then be started again.
    page->Update();
    EXPECT_TRUE(view->alerts.empty());
    page->startIgpHtmlWithLanguage(0, "QRVX");
    EXPECT_TRUE(page->isInIGP());
    EXPECT_GT(view->LiveViews(), 15u);
}

// The hosts are emptied after SetUp but before the start. The start then ends closed, with no load
// requested and no view left alive.
TEST_F(IgpPageTest, NoServiceHostClosesAtOnce) {
    promo::SetPromoHosts({});
    start("iPhone3,1", 320, 480);
    EXPECT_FALSE(page->isInIGP());
    EXPECT_TRUE(view->loads.empty());
    EXPECT_EQ(view->LiveViews(), 0u);
}

// Links can be built without starting the page, so the game code is set by hand. An unencoded
// ampersand in Q&R or in the system version would split the value into two fields, hence %26. A
// locale without a country gives XX, and only page 0, the start link, carries g_ver.
TEST_F(IgpPageTest, LinkValuesAreEncoded) {
    setenv("LANG", "C", 1);
    platform::device::setDeviceModelName("iPhone3,1");
    promo::SetSystemVersionText("6.8.0 #1 SMP&x");
    view = std::make_unique<RecordingIgpView>();
    page = std::make_unique<igpHtmlNewViewController>(view.get());
    page->setGameCode("Q&R");
    EXPECT_EQ(page->BuildPageLink(3), "http://promo.test/redir/igphtml/index.php?page=topdeals&from=Q%26R&country=XX"
                                      "&lg=EN&ver=1.6.0&d=iPhone3%2C1&f=6.8.0%20%231%20SMP%26x&udid=");
    EXPECT_EQ(page->BuildPageLink(0), "http://promo.test/redir/igphtml/hit.php?from=Q%26R&country=XX&lg=EN&ver=1.6.0"
                                      "&d=iPhone3%2C1&f=6.8.0%20%231%20SMP%26x&udid=&g_ver=1.2betav");
}

TEST_F(IgpPageTest, ImagesComeFromTheBundleThenTheDocuments) {
    // The size differs from the 30 by 20 of the bundle images, so the dimensions reveal which file
    // was read.
    qxtest::writeFileBytes(documents.file("only_here.png"), pngBytes(7, 5));
    qxtest::writeFileBytes(bundle.file("IGP_RES/broken.png"), "not a png");
    IgpImage fromBundle = IgpLoadImage("BS_on.png");
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(fromBundle->getDimension().Width, 30u);
    IgpImage fromDocuments = IgpLoadImage("only_here.png");
    ASSERT_TRUE(fromDocuments);
    EXPECT_EQ(fromDocuments->getDimension().Height, 5u);
    EXPECT_FALSE(IgpLoadImage("nowhere.png"));
    // A file that exists but cannot be decoded gives the same empty result as a missing one.
    EXPECT_FALSE(IgpLoadImage("broken.png"));
    char path[kIgpPathSize];
    // An absolute path passes through unchanged. Otherwise the flag chooses the folder: false
    // gives IGP_RES in the bundle, true gives the documents folder itself, without a subfolder.
    IgpResourcePath("/abs/x.png", false, path);
    EXPECT_STREQ(path, "/abs/x.png");
    IgpResourcePath("x.png", false, path);
    EXPECT_EQ(std::string(path), bundle.file("IGP_RES/x.png"));
    IgpResourcePath("x.png", true, path);
    EXPECT_EQ(std::string(path), documents.file("x.png"));
    // the footer image is missing from both: the page shows it without an image
    start("iPhone3,1", 320, 480);
    EXPECT_FALSE(v(page->footerView()).hasImage);
    EXPECT_TRUE(v(page->tabIcon(1)).hasImage);
    EXPECT_EQ(v(page->tabIcon(1)).centre, (Point{37, 15}));
}

} // namespace
